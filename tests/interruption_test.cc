// Ends runs by a signal at each host call in turn, in a child process: a
// termination signal must leave the old bulletin byte for byte (the child
// then dies of that signal) or, once the new one is in place, not end the run
// at all (it exits 0 with the complete new bulletin); no temporary file is
// left, and what was drawn and the terminal's restoring sequence are written
// out. A SIGKILL at the same points leaves the old or the new bulletin, and
// the next run removes the temporary it left.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "board_fixture.h"
#include "hooked_host_calls.h"
#include "platform/interruption-posix.h"

namespace listgen {
namespace {

using testing::Board;

/// Host calls that raise `signal` before the n-th call.
class SignallingHostCalls : public testing::HookedHostCalls {
 public:
  SignallingHostCalls(int at, int signal, int refused_rename)
      : HookedHostCalls(refused_rename), at_(at), signal_(signal) {}

 private:
  bool OnCall(int number, const char*, int) override {
    if (number == at_) ::raise(signal_);
    return false;
  }
  int at_;
  int signal_;
};

/// Never fails: counts the calls of a run.
class CountingHostCalls : public testing::HookedHostCalls {
 public:
  using HookedHostCalls::HookedHostCalls;
  int calls() const { return calls_; }

 private:
  bool OnCall(int number, const char*, int) override {
    calls_ = number;
    return false;
  }
  int calls_ = 0;
};

constexpr char kDrawn[] = "drawn, not yet written";
constexpr char kRestore[] = "\x1b[0m\x1b[?25h";
const std::string kOldBulletin = "the last good bulletin\r\n";

struct ChildEnd {
  int wait_status = 0;
  std::string terminal;  // what the child wrote to its "terminal"
};

/// Runs `board` in a child armed as the program arms itself, with the
/// terminal a pipe, raising `signal` before host call `at`.
ChildEnd RunInChild(const Board& board, int at, int signal, int refused_rename,
                    bool ignored_at_start = false) {
  int terminal[2];
  EXPECT_EQ(::pipe(terminal), 0);
  pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "fork failed: " << std::strerror(errno);
    ::close(terminal[0]);
    ::close(terminal[1]);
    return ChildEnd{};
  }
  if (child == 0) {
    ::close(terminal[0]);
    if (ignored_at_start) ::signal(signal, SIG_IGN);
    ArmInterruption(terminal[1], kRestore);
    PublishPendingOutput(kDrawn, sizeof kDrawn - 1);
    SignallingHostCalls calls(at, signal, refused_rename);
    ::_exit(board.Run(calls).status);
  }
  ::close(terminal[1]);
  ChildEnd end;
  char buffer[256];
  for (ssize_t n; (n = ::read(terminal[0], buffer, sizeof buffer)) > 0;) {
    end.terminal.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(terminal[0]);
  EXPECT_EQ(::waitpid(child, &end.wait_status, 0), child);
  return end;
}

struct Scenario {
  const char* name;
  std::function<void(const Board&)> prepare;
  int refused_rename = 0;
};

const Scenario kScenarios[] = {
    {"renamed over", [](const Board&) {}},
    {"rewritten in place (a second name)",
     [](const Board& board) {
       std::filesystem::create_hard_link(board.Path("BULLETIN.TXT"), board.Path("OTHER.TXT"));
     }},
    {"rewritten in place (the rename refused)", [](const Board&) {}, EXDEV},
};

Board MakeBoard(const Scenario& scenario) {
  Board board("1,UTL,Utilities\r\n2,GAM,Games\r\n",
              testing::ListingLines("UTL", 30, 30000) + testing::ListingLines("GAM", 20, 100));
  board.WriteBulletin(kOldBulletin);
  scenario.prepare(board);
  return board;
}

/// The new bulletin of the scenario, and the number of host calls its run makes.
std::pair<std::string, int> Reference(const Scenario& scenario) {
  Board board = MakeBoard(scenario);
  CountingHostCalls counting(scenario.refused_rename);
  EXPECT_EQ(board.Run(counting).status, 0);
  return {board.Bulletin(), counting.calls()};
}

TEST(Interruption, ATerminationSignalLeavesTheOldBulletinOrDoesNotEndTheRun) {
  for (const Scenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.name);
    const auto [new_bulletin, calls] = Reference(scenario);
    int ended = 0, ignored = 0;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      for (int at = 1; at <= calls; ++at) {
        SCOPED_TRACE(std::string(strsignal(signal)) + " before host call " + std::to_string(at));
        Board board = MakeBoard(scenario);
        ChildEnd end = RunInChild(board, at, signal, scenario.refused_rename);
        EXPECT_TRUE(board.LeftoverTemporaries().empty());
        if (WIFSIGNALED(end.wait_status)) {
          ++ended;
          EXPECT_EQ(WTERMSIG(end.wait_status), signal);
          EXPECT_EQ(board.Bulletin(), kOldBulletin);
          EXPECT_EQ(end.terminal, std::string(kDrawn) + kRestore);
        } else {
          ++ignored;
          ASSERT_TRUE(WIFEXITED(end.wait_status));
          EXPECT_EQ(WEXITSTATUS(end.wait_status), 0);
          EXPECT_EQ(board.Bulletin(), new_bulletin);
          EXPECT_EQ(end.terminal, "");
        }
        if (board.dir().Exists("OTHER.TXT")) {
          EXPECT_EQ(board.dir().Read("OTHER.TXT"), board.Bulletin());
        }
      }
    }
    // Both outcomes happen: before the replacement and after it.
    EXPECT_GT(ended, 0);
    EXPECT_GT(ignored, 0);
  }
}

TEST(Interruption, ASignalIgnoredAtTheStartStaysIgnored) {
  const Scenario& plain = kScenarios[0];
  const auto [new_bulletin, calls] = Reference(plain);
  Board board = MakeBoard(plain);
  ChildEnd end = RunInChild(board, calls / 2, SIGHUP, 0, /*ignored_at_start=*/true);
  ASSERT_TRUE(WIFEXITED(end.wait_status));
  EXPECT_EQ(WEXITSTATUS(end.wait_status), 0);
  EXPECT_EQ(board.Bulletin(), new_bulletin);
}

TEST(Interruption, AKilledRunLeavesAWholeBulletinAndTheNextRunRemovesItsTemporary) {
  for (const Scenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.name);
    const auto [new_bulletin, calls] = Reference(scenario);
    int left_behind = 0;
    for (int at = 1; at <= calls; ++at) {
      SCOPED_TRACE("SIGKILL before host call " + std::to_string(at));
      Board board = MakeBoard(scenario);
      ChildEnd end = RunInChild(board, at, SIGKILL, scenario.refused_rename);
      ASSERT_TRUE(WIFSIGNALED(end.wait_status));
      const std::string bulletin = board.Bulletin();
      EXPECT_TRUE(bulletin == kOldBulletin || bulletin == new_bulletin) << bulletin;
      if (!board.LeftoverTemporaries().empty()) ++left_behind;
      EXPECT_EQ(board.Run().status, 0);
      EXPECT_TRUE(board.LeftoverTemporaries().empty());
      EXPECT_EQ(board.Bulletin(), new_bulletin);
    }
    if (scenario.refused_rename == 0 && !std::string(scenario.name).ends_with("name)")) {
      EXPECT_GT(left_behind, 0) << "no kill came while the temporary existed";
    }
  }
}

}  // namespace
}  // namespace listgen
