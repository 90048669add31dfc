// The bulletin's replacement through the host-call seam: the order of the
// calls that make the new bulletin survive a power cut, a failed sync, and
// the rule for a rewrite in place, in a run and in a dry run alike.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "hooked_host_calls.h"

namespace listgen {
namespace {

using testing::Board;
using testing::ListingLines;

const std::string kOldBulletin = "the last good bulletin\r\n";

/// Host calls that fail the first call named `failed` (none for nullptr),
/// and refuse every rename with `refused_rename` (0 for none).
class FailFirst : public testing::HookedHostCalls {
 public:
  explicit FailFirst(const char* failed = nullptr, int refused_rename = 0)
      : HookedHostCalls(refused_rename), failed_(failed) {}

 private:
  bool OnCall(int, const char* call, int) override {
    if (failed_ == nullptr || call != std::string(failed_)) return false;
    failed_ = nullptr;
    return true;
  }
  const char* failed_;
};

/// A small board whose bulletin is the last good one.
struct OldBulletinBoard : Board {
  OldBulletinBoard() : Board("1,UTL,Utilities\r\n", ListingLines("UTL", 3, 3000)) {
    WriteBulletin(kOldBulletin);
  }
};

TEST(Durability, TheContentIsSyncedBeforeItTakesTheBulletinsPlaceAndTheRenameAfter) {
  struct Case {
    const char* what;
    bool second_name;
    int refused_rename;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"renamed over it",
       false,
       0,
       {"Write temporary", "Fsync temporary", "RenameAt", "Fsync directory"}},
      {"rewritten in place", true, 0, {"Write bulletin", "Ftruncate bulletin", "Fsync bulletin"}},
      {"in place once the host refuses the rename",
       false,
       EXDEV,
       {"Write temporary", "Fsync temporary", "RenameAt", "Write bulletin", "Ftruncate bulletin",
        "Fsync bulletin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OldBulletinBoard board;
    if (c.second_name) {
      std::filesystem::create_hard_link(board.Path("BULLETIN.TXT"), board.Path("OTHER.TXT"));
    }
    FailFirst calls(nullptr, c.refused_rename);
    ASSERT_EQ(board.Run(calls).status, 0);
    EXPECT_EQ(calls.placing_steps(), c.steps);
    EXPECT_NE(board.Bulletin(), kOldBulletin);
  }
}

TEST(Durability, AFailedSyncOfTheTemporaryKeepsTheOldBulletin) {
  OldBulletinBoard board;
  FailFirst calls("Fsync");
  testing::RunResult run = board.Run(calls);
  ASSERT_FALSE(calls.placing_steps().empty());
  EXPECT_EQ(calls.placing_steps().back(), "Fsync temporary");
  EXPECT_EQ(run.status, 57);
  EXPECT_EQ(run.Row(1).rfind(" ERROR 57, ", 0), 0u) << run.Row(1);
  EXPECT_EQ(board.Bulletin(), kOldBulletin);
  EXPECT_TRUE(board.LeftoverTemporaries().empty());
}

/// The host's calls, but for the owners of the bulletin and of its
/// directory, which are reported as given: another user's hard link needs
/// that user, and the host's protected hard links keep a user from linking
/// a file of root anyway.
class GivenOwners : public testing::HookedHostCalls {
 public:
  GivenOwners(const struct stat& file, uid_t file_owner, const struct stat& directory,
              uid_t directory_owner)
      : file_(file),
        directory_(directory),
        file_owner_(file_owner),
        directory_owner_(directory_owner) {}

  int Fstat(int fd, struct stat* info) override {
    return Given(HookedHostCalls::Fstat(fd, info), info);
  }
  int LstatAt(int directory, const char* name, struct stat* info) override {
    return Given(HookedHostCalls::LstatAt(directory, name, info), info);
  }

 private:
  bool OnCall(int, const char*, int) override { return false; }

  static bool Same(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  }
  int Given(int result, struct stat* info) const {
    if (result != 0) return result;
    if (Same(*info, file_)) info->st_uid = file_owner_;
    if (Same(*info, directory_)) info->st_uid = directory_owner_;
    return result;
  }

  struct stat file_, directory_;
  uid_t file_owner_, directory_owner_;
};

/// What a run, or a dry run, ended with: its status and its error stream.
struct Outcome {
  int status;
  std::vector<std::string> error_lines;
  bool operator==(const Outcome&) const = default;
};

Outcome RunIn(const Board& board, const std::vector<std::string>& arguments, HostCalls& calls) {
  testing::ScopedWorkingDirectory here(board.dir().path());
  testing::RunResult run = testing::RunListgenInProcess(arguments, calls);
  return {run.status, run.error_lines};
}

TEST(InPlaceRule, ARewriteInPlaceIsRefusedWhereAThirdUserCouldHavePutTheFileThere) {
  const uid_t runner = ::geteuid();
  const uid_t root = 0;
  const uid_t third = runner == 4242 ? 4243 : 4242;
  struct Case {
    const char* what;
    uid_t file_owner;
    uid_t directory_owner;
    mode_t directory_mode;
    std::string refusal;  // empty where the bulletin is written
  };
  const Case cases[] = {
      {"the runner's file in root's directory", runner, root, 0755, ""},
      {"a third user's file in root's directory", third, root, 0755, ""},
      {"root's file in the runner's directory", root, runner, 0755, ""},
      {"a third user's file in that user's directory", third, third, 0755, ""},
      {"root's file in a third user's directory", root, third, 0755,
       "it would be rewritten in place, but it belongs to root (uid 0) and its directory to uid " +
           std::to_string(third)},
      {"root's file in root's sticky directory that every user may write", root, root, 01777,
       "it would be rewritten in place, but its directory has mode 1777, so users other than "
       "its owner, root (uid 0), may put files there"},
      {"the runner's file in a directory that every user may write", runner, runner, 0777,
       "its directory has mode 0777"},
      {"the runner's file in a directory that its group may write", runner, runner, 0775,
       "its directory has mode 0775"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OldBulletinBoard board;
    // Another name of the bulletin, where only its owner would see it.
    std::filesystem::create_directory(board.Path("vault"));
    std::filesystem::create_hard_link(board.Path("BULLETIN.TXT"), board.Path("vault/VICTIM.TXT"));
    ASSERT_EQ(::chmod(board.dir().path().c_str(), c.directory_mode), 0);
    struct stat file {
    }, directory{};
    ASSERT_EQ(::stat(board.Path("BULLETIN.TXT").c_str(), &file), 0);
    ASSERT_EQ(::stat(board.dir().path().c_str(), &directory), 0);
    GivenOwners calls(file, c.file_owner, directory, c.directory_owner);

    const Outcome checked = RunIn(board, {"--check", "BOARD.CFG"}, calls);
    EXPECT_EQ(board.Bulletin(), kOldBulletin);
    const Outcome run = RunIn(board, {"BOARD.CFG"}, calls);
    EXPECT_EQ(checked, run) << "the dry run ends otherwise than the run";
    if (c.refusal.empty()) {
      EXPECT_EQ(run.status, 0);
      EXPECT_NE(board.Bulletin(), kOldBulletin);
    } else {
      EXPECT_EQ(run.status, 70);
      ASSERT_EQ(run.error_lines.size(), 1u);
      EXPECT_NE(run.error_lines[0].find(c.refusal), std::string::npos) << run.error_lines[0];
      EXPECT_EQ(board.Bulletin(), kOldBulletin);
    }
    EXPECT_EQ(board.dir().Read("vault/VICTIM.TXT"), board.Bulletin());
    ASSERT_EQ(::chmod(board.dir().path().c_str(), 0700), 0);
  }
}

}  // namespace
}  // namespace listgen
