// Fails each host call of a run in turn, every one that can fail. Only the
// file mode mask, the runner's user id and the file size limit cannot fail.
// Each failure must end in one of three ways:
// - the error report, with the failure's mapped number;
// - the entry check's line, where the directory search met the failure;
// - nothing at all, where nothing was lost: a close, an owner the runner may
//   not give away, the removal of a dead run's temporary.
// After each run every file is closed and the inputs are as they were. The
// old bulletin stays byte for byte, unless the failure came once the new one
// was being put in place. Then the bulletin is the complete new one, except
// after a failed write over it in place. No temporary is left that the next
// run does not remove.
#include <sys/file.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>

#include "board_fixture.h"
#include "catalogue/parallel_scan.h"
#include "hooked_host_calls.h"
#include "memory_input_file.h"

namespace listgen {
namespace {

using testing::Board;
using testing::ListingLines;

/// Host calls that fail the n-th call.
class FaultyHostCalls : public testing::HookedHostCalls {
 public:
  explicit FaultyHostCalls(int fail_at, int refused_rename = 0)
      : HookedHostCalls(refused_rename), fail_at_(fail_at) {}

 private:
  bool OnCall(int number, const char*, int) override { return number == fail_at_; }
  int fail_at_;
};

const std::string kOldBulletin = "the last good bulletin\r\n";

/// One way the bulletin stands before the run.
struct Scenario {
  const char* name;
  std::function<void(const Board&)> prepare;
  int refused_rename = 0;  // errno every rename gets, 0 for none
};

const Scenario kScenarios[] = {
    {"a plain bulletin", [](const Board&) {}},
    {"a dead run's temporary beside it",
     [](const Board& board) { board.dir().Write(".listgen-Dead01.tmp", "half a bulletin"); }},
    {"a live run's temporary beside it",
     [](const Board& board) { board.dir().Write(".listgen-Live01.tmp", "being written"); }},
    {"a link to the bulletin",
     [](const Board& board) {
       board.dir().Write("REAL.TXT", kOldBulletin);
       std::filesystem::remove(board.Path("BULLETIN.TXT"));
       std::filesystem::create_symlink("REAL.TXT", board.Path("BULLETIN.TXT"));
     }},
    {"a bulletin with a second name",
     [](const Board& board) {
       std::filesystem::create_hard_link(board.Path("BULLETIN.TXT"), board.Path("OTHER.TXT"));
     }},
    {"a rename the host refuses (another file system)", [](const Board&) {}, EXDEV},
    {"a rename the host refuses (a mount point)", [](const Board&) {}, EBUSY},
    {"a link to a device",
     [](const Board& board) {
       std::filesystem::remove(board.Path("BULLETIN.TXT"));
       std::filesystem::create_symlink("/dev/null", board.Path("BULLETIN.TXT"));
     }},
};

/// A live run holds the lock of its temporary: this test's process stands
/// in for it, for as long as the object lives.
class LiveRunLock {
 public:
  explicit LiveRunLock(const Board& board)
      : fd_(::open(board.Path(".listgen-Live01.tmp").c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) ADD_FAILURE() << "cannot lock";
  }
  ~LiveRunLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

/// Calls whose failure may leave the run's own temporary file behind, for
/// the next run to remove: its removal.
bool MayLeaveTemporary(const std::string& call) { return call == "UnlinkAt"; }

/// Runs the board with the real host calls; the leftover temporaries after it.
std::vector<std::string> TemporariesAfterAnotherRun(const Board& board) {
  board.Run();
  return board.LeftoverTemporaries();
}

std::string Inputs(const Board& board) {
  return board.dir().Read("CATS.LST") + board.dir().Read("FMS.LST") + board.dir().Read("BOARD.CFG");
}

TEST(FaultInjection, NoFailurePointLosesTheOldBulletin) {
  const std::string categories = "1,UTL,Utilities\r\n2,GAM,Games\r\n";
  // Large enough for several reads and several writes of the bulletin.
  std::string listing = ListingLines("UTL", 3000, 3000000) + ListingLines("GAM", 2000, 1000);
  std::string many;
  for (int i = 1; i <= 300; ++i)
    many += std::to_string(i) + ",C" + std::to_string(i % 100) + ",D\r\n";
  listing += ListingLines("C7", 3, 30);
  std::set<std::string> failed_calls;

  for (const Scenario& scenario : kScenarios) {
    for (const std::string& list : {categories, many}) {
      SCOPED_TRACE(scenario.name);
      auto prepared = [&](const Board& board) {
        board.WriteBulletin(kOldBulletin);
        scenario.prepare(board);
      };
      FaultyHostCalls counting(0, scenario.refused_rename);
      Board reference(list, listing);
      prepared(reference);
      LiveRunLock reference_lock(reference);
      ASSERT_EQ(reference.Run(counting).status, 0);
      const std::string good_bulletin = reference.Bulletin();
      const std::string old_bulletin =
          scenario.name == std::string("a link to a device") ? std::string() : kOldBulletin;
      ASSERT_GT(counting.operations(), 10);

      for (int fail_at = 1; fail_at <= counting.operations(); ++fail_at) {
        Board board(list, listing);
        prepared(board);
        LiveRunLock live(board);
        const std::string inputs = Inputs(board);
        FaultyHostCalls calls(fail_at, scenario.refused_rename);
        testing::RunResult run = board.Run(calls);
        SCOPED_TRACE("failing operation " + std::to_string(fail_at) + ", " + calls.failed_call());

        ASSERT_TRUE(calls.failed());
        failed_calls.insert(calls.failed_call());
        EXPECT_TRUE(calls.still_open().empty()) << "a file was left open";
        EXPECT_EQ(Inputs(board), inputs);
        const std::string bulletin = board.Bulletin();
        std::vector<std::string> left = board.LeftoverTemporaries();
        std::erase(left, ".listgen-Live01.tmp");
        if (!MayLeaveTemporary(calls.failed_call())) {
          std::vector<std::string> own = left;
          std::erase(own, ".listgen-Dead01.tmp");
          EXPECT_TRUE(own.empty()) << own.front();
        }
        if (!left.empty()) {
          left = TemporariesAfterAnotherRun(board);
          std::erase(left, ".listgen-Live01.tmp");
          EXPECT_TRUE(left.empty()) << "not removed by the next run: " << left.front();
        }
        if (live.held()) {
          EXPECT_TRUE(board.dir().Exists(".listgen-Live01.tmp"))
              << "a live run's temporary was removed";
        }

        if (run.status == 0) {
          EXPECT_EQ(bulletin, good_bulletin);
        } else if (run.status == 53 && run.Row(1).find("Found!") != std::string::npos) {
          EXPECT_EQ(bulletin, old_bulletin);  // the directory search found nothing
        } else {
          EXPECT_EQ(run.status, ErrorNumberForErrno(calls.failed_error()));
          EXPECT_EQ(run.Row(1).rfind(" ERROR " + std::to_string(run.status) + ", ", 0), 0u)
              << run.Row(1);
          if (!calls.bulletin_changed_before_failure()) {
            EXPECT_EQ(bulletin, old_bulletin);
          } else if (calls.failed_call() != "Write") {
            // Only syncing or closing failed once the new bulletin was in place.
            EXPECT_EQ(bulletin, good_bulletin);
          }
        }
        if (board.dir().Exists("OTHER.TXT")) {
          EXPECT_EQ(board.dir().Read("OTHER.TXT"), bulletin) << "the names parted";
        }
      }
    }
  }
  // Every call that can fail was failed somewhere (reading at offsets below).
  for (const char* call :
       {"OpenAt",    "Read",       "Write",           "Fsync",    "Close",
        "RenameAt",  "UnlinkAt",   "MakeTemporaryAt", "Fchmod",   "Fchown",
        "Ftruncate", "Fallocate",  "Flock",           "Fcntl",    "Fstat",
        "LstatAt",   "ReadLinkAt", "ListDirectoryAt", "AccessAt", "MountRootAt"}) {
    EXPECT_EQ(failed_calls.count(call), 1u) << call << " was never failed";
  }
}

// A run reads at offsets only in listings of many megabytes; the scan of a
// small one is made to do it here, through the host's files: in one pass and
// in stretches.
TEST(FaultInjection, ReadingAtOffsetsFailsWithItsNumber) {
  testing::TempDir dir;
  const std::string path = dir.Write("FMS.LST", ListingLines("UTL", 200, 200000));
  for (unsigned threads : {1u, 2u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    int failed_reads = 0;
    for (int fail_at = 1;; ++fail_at) {
      SCOPED_TRACE("failing operation " + std::to_string(fail_at));
      FaultyHostCalls calls(fail_at);
      CategoryTable table;
      table[1].CategoryCode = "UTL";
      try {
        auto files = MakePosixFileSystem(calls);
        auto listing = files->OpenForReading(path);
        CountListing(
            *listing, table, 1,
            ScanOptions{.threads = threads, .min_stretch = 1, .block_size = 512, .min_share = 1});
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), ErrorNumberForErrno(calls.failed_error()));
      }
      if (!calls.failed()) break;
      EXPECT_TRUE(calls.still_open().empty());
      if (calls.failed_call() == std::string("ReadAt")) ++failed_reads;
    }
    EXPECT_GT(failed_reads, 1);
  }
}

TEST(FaultInjection, ErrnoMapping) {
  struct Case {
    int error;
    int number;
  };
  const Case cases[] = {
      {ENOENT, 53}, {ENOTDIR, 76}, {EACCES, 70}, {EROFS, 70},  {ENAMETOOLONG, 64},
      {EISDIR, 75}, {ENOSPC, 61},  {EMFILE, 67}, {ENFILE, 67}, {EIO, 57},
      {ENOMEM, 7},  {EXDEV, 51},   {EFBIG, 61},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorNumberForErrno(c.error), c.number) << c.error;
}

}  // namespace
}  // namespace listgen
