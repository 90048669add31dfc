// Fails each file operation of a run in turn: every failure must end in the
// error report with its mapped number, close every file, leave the inputs
// and the old bulletin as they were, and leave no temporary file behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include "board_fixture.h"

namespace listgen {
namespace {

using testing::Board;
using testing::ListingLines;

/// Host calls that fail the n-th file operation (counted from 1) and keep
/// track of the descriptors they opened.
class FaultyHostCalls : public HostCalls {
 public:
  explicit FaultyHostCalls(int fail_at) : fail_at_(fail_at) {}

  int Open(const char* path, int flags, mode_t mode) override {
    if (Fails(EACCES)) return -1;
    return Opened(HostCalls::Open(path, flags, mode));
  }
  ssize_t Read(int fd, void* buffer, size_t size) override {
    return Fails(EIO) ? -1 : HostCalls::Read(fd, buffer, size);
  }
  ssize_t ReadAt(int fd, void* buffer, size_t size, off_t offset) override {
    return Fails(EIO) ? -1 : HostCalls::ReadAt(fd, buffer, size, offset);
  }
  ssize_t Write(int fd, const void* buffer, size_t size) override {
    return Fails(ENOSPC) ? -1 : HostCalls::Write(fd, buffer, size);
  }
  int Fsync(int fd) override { return Fails(EIO) ? -1 : HostCalls::Fsync(fd); }
  int Close(int fd) override {
    // The descriptor is gone whatever close reports, as on Linux.
    open_.erase(fd);
    int result = HostCalls::Close(fd);
    return Fails(EIO) ? -1 : result;
  }
  int Rename(const char* from, const char* to) override {
    return Fails(EACCES) ? -1 : HostCalls::Rename(from, to);
  }
  int MakeTemporary(char* name_template) override {
    if (Fails(ENOSPC)) return -1;
    return Opened(HostCalls::MakeTemporary(name_template));
  }
  int Fchmod(int fd, mode_t mode) override {
    return Fails(EPERM) ? -1 : HostCalls::Fchmod(fd, mode);
  }

  int operations() const { return count_; }
  bool failed() const { return failed_error_ != 0; }
  int failed_error() const { return failed_error_; }
  const std::set<int>& still_open() const { return open_; }

 private:
  bool Fails(int error) {
    if (++count_ != fail_at_) return false;
    failed_error_ = error;
    errno = error;
    return true;
  }
  int Opened(int fd) {
    if (fd >= 0) open_.insert(fd);
    return fd;
  }

  int fail_at_;
  int count_ = 0;
  int failed_error_ = 0;
  std::set<int> open_;
};

TEST(FaultInjection, NoFailurePointLosesTheOldBulletin) {
  const std::string categories = "1,UTL,Utilities\r\n2,GAM,Games\r\n";
  // Large enough for several reads and several writes of the bulletin.
  std::string listing = ListingLines("UTL", 3000, 3000000) + ListingLines("GAM", 2000, 1000);
  std::string many;
  for (int i = 1; i <= 300; ++i)
    many += std::to_string(i) + ",C" + std::to_string(i % 100) + ",D\r\n";
  const std::string old_bulletin = "the last good bulletin\r\n";

  for (const std::string& list : {categories, many}) {
    FaultyHostCalls counting(0);
    Board reference(list, listing + ListingLines("C7", 3, 30));
    ASSERT_EQ(reference.Run(counting).status, 0);
    const std::string good_bulletin = reference.Bulletin();
    ASSERT_GT(counting.operations(), 10);

    for (int fail_at = 1; fail_at <= counting.operations(); ++fail_at) {
      SCOPED_TRACE("failing operation " + std::to_string(fail_at));
      Board board(list, listing + ListingLines("C7", 3, 30));
      board.WriteBulletin(old_bulletin);
      const std::string inputs = board.dir().Read("CATS.LST") + board.dir().Read("FMS.LST") +
                                 board.dir().Read("BOARD.CFG");
      FaultyHostCalls calls(fail_at);
      testing::RunResult run = board.Run(calls);

      ASSERT_TRUE(calls.failed());
      EXPECT_TRUE(calls.still_open().empty()) << "a file was left open";
      EXPECT_TRUE(board.LeftoverTemporaries().empty());
      EXPECT_EQ(board.dir().Read("CATS.LST") + board.dir().Read("FMS.LST") +
                    board.dir().Read("BOARD.CFG"),
                inputs);
      if (run.status == 0) {
        // Only a failed close of a file already read may pass unnoticed.
        EXPECT_EQ(board.Bulletin(), good_bulletin);
      } else {
        EXPECT_EQ(run.status, ErrorNumberForErrno(calls.failed_error()));
        EXPECT_EQ(run.Row(1).rfind(" ERROR " + std::to_string(run.status) + ", ", 0), 0u)
            << run.Row(1);
        EXPECT_EQ(board.Bulletin(), old_bulletin);
      }
    }
  }
}

TEST(FaultInjection, ErrnoMapping) {
  struct Case {
    int error;
    int number;
  };
  const Case cases[] = {
      {ENOENT, 53}, {ENOTDIR, 76}, {EACCES, 70}, {EROFS, 70}, {ENAMETOOLONG, 64}, {EISDIR, 75},
      {ENOSPC, 61}, {EMFILE, 67},  {ENFILE, 67}, {EIO, 57},   {ENOMEM, 7},        {EXDEV, 51},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorNumberForErrno(c.error), c.number) << c.error;
}

}  // namespace
}  // namespace listgen
