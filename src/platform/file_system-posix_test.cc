#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "board_fixture.h"
#include "scoped_environment.h"
#include "test_support.h"

namespace listgen {
namespace {

using testing::ErrorRaisedBy;
using testing::ReasonRaisedBy;
using testing::ScopedVariable;
using testing::TempDir;

/// Puts something else in the listing's place just before it is opened,
/// that is, after the entry check found a regular file there.
class SwappingHostCalls : public HostCalls {
 public:
  explicit SwappingHostCalls(std::function<void(const char*)> swap) : swap_(std::move(swap)) {}
  int Open(const char* path, int flags, mode_t mode) override {
    if (std::string_view(path).ends_with("FMS.LST")) swap_(path);
    return HostCalls::Open(path, flags, mode);
  }

 private:
  std::function<void(const char*)> swap_;
};

TEST(PosixInputs, WhatIsNoLongerAFileWhenOpenedEndsInTheEntryChecksErrorNotAHang) {
  struct Case {
    const char* what;
    std::function<void(const char*)> swap;
  };
  const Case cases[] = {
      {"a named pipe", [](const char* path) {
         std::filesystem::remove(path);
         ASSERT_EQ(::mkfifo(path, 0600), 0);
       }},
      {"a link to an endless device", [](const char* path) {
         std::filesystem::remove(path);
         std::filesystem::create_symlink("/dev/zero", path);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::Board board("1,UTL,Utilities\r\n", testing::ListingLines("UTL", 3, 300));
    board.WriteBulletin("the last good bulletin\r\n");
    SwappingHostCalls calls(c.swap);
    testing::RunResult run = board.Run(calls);
    EXPECT_EQ(run.status, 53);
    EXPECT_EQ(run.Row(1), " ERROR 53, FILE NOT ACCESSABLE");
    EXPECT_EQ(board.Bulletin(), "the last good bulletin\r\n");
  }
}

// The state is that of the open file: its size and times move with a write,
// and the settled one is taken once the clock that file times come from has
// moved past them, so that a write just after it shows.
TEST(PosixInputs, TheStateOfAnOpenFileShowsEveryWriteAfterItSettled) {
  TempDir dir;
  const std::string path = dir.Write("FMS.LST", "ONE.ZIP 1 UTL\r\n");
  auto files = MakePosixFileSystem(RealHostCalls());
  auto file = files->OpenForReading(path);
  const FileState settled = file->SettledState();
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  EXPECT_LT(std::max(settled.modified_ns, settled.changed_ns),
            std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec);
  EXPECT_EQ(settled.size, 15u);
  EXPECT_EQ(file->State(), settled);
  std::ofstream(path, std::ios::binary | std::ios::app) << "TWO.ZIP 2 UTL\r\n";
  const FileState written = file->State();
  EXPECT_EQ(written.size, 30u);
  EXPECT_GT(written.modified_ns, settled.modified_ns);
  EXPECT_EQ(written.inode, settled.inode);
  EXPECT_EQ(written.device, settled.device);
}

std::string ReadAll(InputFile& file) {
  std::string text(64, '\0');
  text.resize(file.Read(text.data(), text.size()));
  return text;
}

class BoardFiles : public ::testing::Test {
 protected:
  TempDir dir_;
  std::unique_ptr<FileSystem> files_ = MakePosixFileSystem(RealHostCalls());
};

TEST_F(BoardFiles, AMappedDriveLetterResolvesInsideItsDirectory) {
  dir_.Write("rbbs/cats.lst", "categories");
  dir_.Write("top.cfg", "top");
  ScopedVariable drive("LISTGEN_DRIVE_C", dir_.path().string());
  EXPECT_EQ(ReadAll(*files_->OpenForReading("C:\\RBBS\\CATS.LST")), "categories");
  EXPECT_EQ(ReadAll(*files_->OpenForReading("c:/rbbs/Cats.Lst")), "categories");
  EXPECT_EQ(ReadAll(*files_->OpenForReading("C:TOP.CFG")), "top");
  EXPECT_EQ(files_->FindFirstFile("C:\\RBBS\\CATS.LST"), "CATS.LST");
  EXPECT_EQ(files_->FindFirstFile("C:\\RBBS\\*.LST"), "CATS.LST");
  auto out = files_->OpenForReplacing("C:\\RBBS\\BULLETIN.TXT");
  out->Write("bulletin");
  out->Commit();
  EXPECT_EQ(dir_.Read("rbbs/BULLETIN.TXT"), "bulletin");
}

TEST_F(BoardFiles, DotDotStaysInsideAMappedDrive) {
  dir_.Write("c/notes.txt", "inside");
  dir_.Write("notes.txt", "outside");
  ScopedVariable drive("LISTGEN_DRIVE_C", (dir_.path() / "c").string());
  EXPECT_EQ(ReadAll(*files_->OpenForReading("C:\\..\\NOTES.TXT")), "inside");
  EXPECT_EQ(ReadAll(*files_->OpenForReading("C:..\\NOTES.TXT")), "inside");
  auto out = files_->OpenForReplacing("C:\\..\\NOTES.TXT");
  out->Write("bulletin");
  out->Commit();
  EXPECT_EQ(dir_.Read("c/notes.txt"), "bulletin");
  EXPECT_EQ(dir_.Read("notes.txt"), "outside");
}

TEST_F(BoardFiles, DriveLettersThatNameNoDirectory) {
  ScopedVariable missing("LISTGEN_DRIVE_C", (dir_.path() / "absent").string());
  ScopedVariable unset("LISTGEN_DRIVE_D", "");
  const std::string absent = "LISTGEN_DRIVE_C names " + (dir_.path() / "absent").string() +
                             ", which is not a directory";
  const std::string no_drive =
      "drive D: does not exist on this host (LISTGEN_DRIVE_D maps it to a directory)";
  struct Case {
    const char* path;
    int error;
    std::string reason;
  };
  const Case cases[] = {
      {"C:\\RBBS\\CATS.LST", kPathNotFound, absent},
      {"C:CATS.LST", kPathNotFound, absent},
      {"D:\\RBBS\\CATS.LST", kDeviceUnavailable, no_drive},
      {"D:CATS.LST", kDeviceUnavailable, no_drive},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorRaisedBy([&] { files_->OpenForReading(c.path); }), c.error) << c.path;
    EXPECT_EQ(ReasonRaisedBy([&] { files_->OpenForReading(c.path); }), c.reason) << c.path;
    EXPECT_EQ(ErrorRaisedBy([&] { files_->OpenForReplacing(c.path); }), c.error) << c.path;
    EXPECT_EQ(files_->FindFirstFile(c.path), "") << c.path;
  }
}

TEST_F(BoardFiles, ANameEndingInOneDotNamesTheFileWithoutIt) {
  dir_.Write("fms", "plain");
  const std::string board = dir_.path().string() + "/";
  EXPECT_EQ(ReadAll(*files_->OpenForReading(board + "FMS.")), "plain");
  EXPECT_EQ(files_->FindFirstFile(board + "FMS."), "FMS");
  EXPECT_EQ(ErrorRaisedBy([&] { files_->OpenForReading(board + "FMS.."); }), kFileNotFound);
  auto out = files_->OpenForReplacing(board + "OUT.");
  out->Write("bulletin");
  out->Commit();
  EXPECT_EQ(dir_.Read("OUT"), "bulletin");
  EXPECT_FALSE(dir_.Exists("OUT."));
}

TEST_F(BoardFiles, AHostFileThatReallyEndsInTheDotIsFoundFirst) {
  dir_.Write("fms", "plain");
  dir_.Write("fms.", "dotted");
  const std::string board = dir_.path().string() + "/";
  EXPECT_EQ(ReadAll(*files_->OpenForReading(board + "FMS.")), "dotted");
  EXPECT_EQ(files_->FindFirstFile(board + "FMS."), "FMS");
  EXPECT_EQ(ReadAll(*files_->OpenForReading(board + "FMS")), "plain");
}

}  // namespace
}  // namespace listgen
