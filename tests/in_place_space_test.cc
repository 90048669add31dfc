// A bulletin rewritten in place on a file system that cannot reserve space:
// the free space must be shown first, or the old bulletin stays byte for byte.
#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "board_fixture.h"
#include "platform/host_calls-posix.h"

namespace listgen {
namespace {

using testing::Board;
using testing::ListingLines;

/// A file system without fallocate that reports `free_blocks` of 4 KiB free,
/// or fails to report them with EIO when `free_blocks` is negative.
class NoReservationHostCalls : public HostCalls {
 public:
  explicit NoReservationHostCalls(long free_blocks) : free_blocks_(free_blocks) {}
  int Fallocate(int, off_t, off_t) override {
    errno = EOPNOTSUPP;
    return -1;
  }
  int Fstatvfs(int fd, struct statvfs* info) override {
    if (free_blocks_ < 0) {
      errno = EIO;
      return -1;
    }
    if (HostCalls::Fstatvfs(fd, info) != 0) return -1;
    info->f_frsize = info->f_bsize = 4096;
    info->f_bfree = info->f_bavail = static_cast<fsblkcnt_t>(free_blocks_);
    return 0;
  }

 private:
  long free_blocks_;
};

TEST(InPlaceRewrite, WithoutReservationTheFreeSpaceIsCheckedBeforeTheFirstByte) {
  const std::string old_bulletin = "the last good bulletin\r\n";
  struct Case {
    long free_blocks;
    int status;
  };
  // The new bulletin needs a few blocks; the margin asks for 64 more.
  const Case cases[] = {{0, 61}, {60, 61}, {1000, 0}, {-1, 57}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.free_blocks) + " blocks free");
    std::string categories;
    for (int i = 1; i <= 200; ++i) {
      categories += std::to_string(i) + ",C" + std::to_string(i) + ",D\r\n";
    }
    Board board(categories, ListingLines("C7", 3, 30));
    board.WriteBulletin(old_bulletin);
    std::filesystem::create_hard_link(board.Path("BULLETIN.TXT"), board.Path("OTHER.TXT"));
    NoReservationHostCalls calls(c.free_blocks);
    EXPECT_EQ(board.Run(calls).status, c.status);
    EXPECT_EQ(board.Bulletin() == old_bulletin, c.status != 0);
    EXPECT_EQ(board.dir().Read("OTHER.TXT"), board.Bulletin());
  }
}

}  // namespace
}  // namespace listgen
