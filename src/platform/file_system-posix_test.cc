/*
 * Runs the POSIX file system on real temporary directories and checks which host file a board path
 * reaches, which error a bad path raises and when a replacement is possible. Most tests pass the
 * real host calls; two subclasses of HostCalls override one call each, to swap a file just before
 * it is opened or to refuse write access. Drive variables and the working directory belong to the
 * whole process, hence the scoped objects that hold them for one test.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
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
using testing::ScopedWorkingDirectory;
using testing::TempDir;

/// Puts something else in the listing's place just before the walk takes
/// hold of it to open it, that is, after the entry check found a regular
/// file there.
class SwappingHostCalls : public HostCalls {
 public:
  SwappingHostCalls(std::string listing, std::function<void(const char*)> swap)
      : listing_(std::move(listing)), swap_(std::move(swap)) {}
  int OpenAt(int directory, const char* name, int flags, mode_t mode) override {
    // Compares the single name being opened, since the walk opens relative to a directory
    // descriptor. The swap runs on the first such open alone and before the call is forwarded, so
    // the real open already meets the new entry.
    if (std::string_view(name) == "FMS.LST" && !swapped_) {
      swapped_ = true;
      swap_(listing_.c_str());
    }
    return HostCalls::OpenAt(directory, name, flags, mode);
  }

 private:
  std::string listing_;
  std::function<void(const char*)> swap_;
  bool swapped_ = false;
};

TEST(PosixInputs, WhatIsNoLongerAFileWhenOpenedEndsInTheEntryChecksErrorNotAHang) {
  struct Case {
    const char* what;
    std::function<void(const char*)> swap;
  };
  const Case cases[] = {
      {"a named pipe",
       [](const char* path) {
         std::filesystem::remove(path);
         ASSERT_EQ(::mkfifo(path, 0600), 0);
       }},
      {"a link to an endless device",
       [](const char* path) {
         std::filesystem::remove(path);
         std::filesystem::create_symlink("/dev/zero", path);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::Board board("1,UTL,Utilities\r\n", testing::ListingLines("UTL", 3, 300));
    board.WriteBulletin("the last good bulletin\r\n");
    SwappingHostCalls calls(board.Path("FMS.LST"), c.swap);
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
  // The coarse clock moves in ticks, as file times do. Comparing with the precise clock could pass
  // while the next write still got the same stamp.
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  EXPECT_LT(std::max(settled.modified_ns, settled.changed_ns),
            std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec);
  EXPECT_EQ(settled.size, 15u);
  EXPECT_EQ(file->State(), settled);
  // The temporary stream closes at the end of this statement, which flushes its 15 bytes before
  // the state is taken: 15 + 15 gives the 30 expected below. Appending keeps the same inode, so
  // identity must hold while size and times move.
  std::ofstream(path, std::ios::binary | std::ios::app) << "TWO.ZIP 2 UTL\r\n";
  const FileState written = file->State();
  EXPECT_EQ(written.size, 30u);
  EXPECT_GT(written.modified_ns, settled.modified_ns);
  EXPECT_EQ(written.inode, settled.inode);
  EXPECT_EQ(written.device, settled.device);
}

// Makes one Read of at most 64 bytes and cuts the buffer to the count returned. That is enough for
// the short texts written here; a longer one would come back truncated.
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

// The components of a path fail in their order, as the host's own walk
// fails them: a missing directory before a name too long in it.
TEST_F(BoardFiles, APathFailsAtItsFirstComponentThatFails) {
  const std::string board = dir_.path().string() + "/";
  const std::string too_long = std::string(300, 'A') + ".TXT";
  struct Case {
    std::string path;
    int error;
  };
  // In the first two rows the missing DATA comes before the long name and decides the error; in
  // the third the long name comes first, though DATA is missing there too.
  const Case cases[] = {
      {board + "DATA\\" + too_long, kPathNotFound},
      {board + "DATA\\MISSING\\" + too_long, kPathNotFound},
      {board + too_long + "\\DATA\\BULLETIN.TXT", kBadFileName},
      {board + "BOARD\\" + too_long, kBadFileName},  // BOARD exists
      {board + "BOARD\\" + too_long + "\\BULLETIN.TXT", kBadFileName},
  };
  // Made in lower case: BOARD has to match it for the last two rows to get as far as the long
  // name.
  std::filesystem::create_directory(dir_.path() / "board");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.substr(board.size(), 20));
    EXPECT_EQ(ErrorRaisedBy([&] { files_->OpenForReading(c.path); }), c.error);
    EXPECT_EQ(ErrorRaisedBy([&] { files_->CheckReplacing(c.path); }), c.error);
    EXPECT_EQ(ErrorRaisedBy([&] { files_->OpenForReplacing(c.path); }), c.error);
  }
}

TEST_F(BoardFiles, AMappedDriveLetterResolvesInsideItsDirectory) {
  dir_.Write("rbbs/cats.lst", "categories");
  dir_.Write("top.cfg", "top");
  ScopedVariable drive("LISTGEN_DRIVE_C", dir_.path().string());
  EXPECT_EQ(ReadAll(*files_->OpenForReading("C:\\RBBS\\CATS.LST")), "categories");
  EXPECT_EQ(ReadAll(*files_->OpenForReading("c:/rbbs/Cats.Lst")), "categories");
  EXPECT_EQ(ReadAll(*files_->OpenForReading("C:TOP.CFG")), "top");
  EXPECT_EQ(files_->FindFirstFile("C:\\RBBS\\CATS.LST"), "CATS.LST");
  EXPECT_EQ(files_->FindFirstFile("C:\\RBBS\\*.LST"), "CATS.LST");
  // The directory rbbs exists and is matched in its own spelling; BULLETIN.TXT does not, so the
  // new file takes the name as the path spells it.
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
  const std::string absent =
      "LISTGEN_DRIVE_C names " + (dir_.path() / "absent").string() + ", which is not a directory";
  const std::string no_drive =
      "drive D: does not exist on this host (LISTGEN_DRIVE_D maps it to a directory)";
  struct Case {
    const char* path;
    int error;
    std::string reason;
  };
  // A drive mapped to a missing directory and a drive with no mapping raise different errors, and
  // each reason names the variable concerned.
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
    // A search turns the same failures into an empty result instead of raising.
    EXPECT_EQ(files_->FindFirstFile(c.path), "") << c.path;
  }
}

TEST_F(BoardFiles, ANameEndingInOneDotNamesTheFileWithoutIt) {
  dir_.Write("fms", "plain");
  const std::string board = dir_.path().string() + "/";
  EXPECT_EQ(ReadAll(*files_->OpenForReading(board + "FMS.")), "plain");
  EXPECT_EQ(files_->FindFirstFile(board + "FMS."), "FMS");
  EXPECT_EQ(ErrorRaisedBy([&] { files_->OpenForReading(board + "FMS.."); }), kFileNotFound);
  // No entry matches "OUT." or "OUT", and a new file takes the last candidate, the name without
  // the dot.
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
  // The match is "fms.", but the result passes through BoardName, which drops the dot.
  EXPECT_EQ(files_->FindFirstFile(board + "FMS."), "FMS");
  EXPECT_EQ(ReadAll(*files_->OpenForReading(board + "FMS")), "plain");
}

// --- where a path leads, and replacing checked without writing ------------

/// A board directory with FMS.LST and the names that lead to it.
class Located : public ::testing::Test {
 protected:
  // The symbolic link's target is relative, so it is resolved from the link's own directory; the
  // hard link is a second name for the same inode.
  Located() {
    dir_.Write("FMS.LST", "a listing\r\n");
    dir_.Write("OTHER.LST", "another file\r\n");
    std::filesystem::create_symlink("FMS.LST", dir_.path() / "LINK.LST");
    std::filesystem::create_hard_link(dir_.path() / "FMS.LST", dir_.path() / "HARD.LST");
  }

  TempDir dir_;
  // The scoped settings need the path of dir_ when built and are destroyed before it, as members
  // go in reverse order of declaration.
  ScopedWorkingDirectory in_board_{dir_.path()};
  ScopedVariable drive_c_{"LISTGEN_DRIVE_C", dir_.path().string()};
  std::unique_ptr<FileSystem> files_ = MakePosixFileSystem(RealHostCalls());
};

TEST_F(Located, EveryNameOfAFileHasItsIdentity) {
  const std::optional<FileIdentity> listing = files_->Locate("FMS.LST").identity;
  ASSERT_TRUE(listing.has_value());
  struct Case {
    const char* path;
    bool same;
  };
  // clang-format off
  const Case cases[] = {
      {"fms.lst", true},  {"LINK.LST", true},  {"HARD.LST", true},  {"C:\\FMS.LST", true},
      {"C:FMS.LST", true}, {".\\FMS.LST", true}, {"OTHER.LST", false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<FileIdentity> identity = files_->Locate(c.path).identity;
    ASSERT_TRUE(identity.has_value());
    // Device and inode decide: LINK.LST is followed to FMS.LST and HARD.LST shares its inode,
    // while OTHER.LST has an inode of its own.
    EXPECT_EQ(*identity == *listing, c.same);
  }
}

TEST_F(Located, TheHostPathIsTheHostsSpellingAndTheDirectoryIsAbsolute) {
  // Made canonical because the current directory is reported with links resolved, and the
  // temporary directory may itself lie behind one.
  const std::string board = std::filesystem::canonical(dir_.path()).string();
  dir_.Write("Sub/bulletin.txt", "old\r\n");
  struct Case {
    const char* path;
    const char* host_path;
    std::string directory;
    bool exists;
  };
  // Parts that exist come back as the host spells them, here Sub and /dev/null; NEW.TXT has no
  // entry, so it keeps the asked spelling and has no identity. The device row shows that Locate
  // asks for existence and not for a regular file.
  const Case cases[] = {
      {"FMS.LST", "FMS.LST", board, true},
      {"SUB\\BULLETIN.TXT", "Sub/bulletin.txt", board + "/Sub", true},
      {"SUB\\NEW.TXT", "Sub/NEW.TXT", board + "/Sub", false},
      {"/DEV/NULL", "/dev/null", "/dev", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const HostFile found = files_->Locate(c.path);
    EXPECT_EQ(found.host_path, c.host_path);
    EXPECT_EQ(found.directory, c.directory);
    EXPECT_EQ(found.identity.has_value(), c.exists);
  }
  EXPECT_EQ(files_->CurrentDirectory(), board);
}

TEST_F(Located, APathThatLeadsNowhereGivesNothing) {
  // Locate catches the failure each of these paths raises and returns an empty HostFile. The D:
  // path needs LISTGEN_DRIVE_D to be unset where the tests run.
  for (const char* path : {"NODIR\\FMS.LST", "D:\\FMS.LST", "*.LST", "", "SUB\\"}) {
    SCOPED_TRACE(path);
    const HostFile found = files_->Locate(path);
    EXPECT_EQ(found.host_path, "");
    EXPECT_FALSE(found.identity.has_value());
  }
}

TEST_F(Located, CheckingAReplacementRaisesWhatTheOpenWouldAndTouchesNothing) {
  std::filesystem::create_directory(dir_.path() / "OUTDIR");
  struct Case {
    const char* path;
    int error;
  };
  const Case cases[] = {
      {"NEW.TXT", 0},   {"FMS.LST", 0},      {"LINK.LST", 0},
      {"HARD.LST", 0},  {"OUTDIR", 75},      {"NODIR\\NEW.TXT", 76},
      {"OUTDIR\\", 75}, {"D:\\NEW.TXT", 68}, {"A*.TXT", 64},
  };
  auto names = [&] {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
      found.insert(entry.path().string());
    }
    return found;
  };
  const std::set<std::string> before = names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ErrorRaisedBy([&] { files_->CheckReplacing(c.path); }), c.error);
    // Just the failing paths are opened for real: a successful open would begin a replacement and
    // could change the names compared below.
    if (c.error != 0) {
      EXPECT_EQ(ErrorRaisedBy([&] { files_->OpenForReplacing(c.path); }), c.error);
    }
  }
  EXPECT_EQ(names(), before);
}

/// Host calls that refuse this user the writing of one directory and,
/// when asked, of the files in it.
class RefusingHostCalls : public HostCalls {
 public:
  RefusingHostCalls(std::string directory, bool files)
      : directory_(std::move(directory)), files_(files) {}
  // Turns the descriptor back into a path through /proc, whose link holds the absolute resolved
  // path; directory_ must be given in that form to match. The descriptor has to be an open one, as
  // AT_FDCWD has no entry there.
  int AccessAt(int directory, const char* name, int mode) override {
    const std::filesystem::path held =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(directory));
    const bool is_directory = std::string_view(name) == "." && held == directory_;
    const bool file_in_it = std::string_view(name) != "." && held == directory_;
    // Refuses write access alone, so reading and searching the directory are still answered by the
    // host. Answering here instead of changing permissions also works for root, whom the host
    // would let write.
    if ((mode & W_OK) != 0 && (is_directory || (files_ && file_in_it))) {
      errno = EACCES;
      return -1;
    }
    return HostCalls::AccessAt(directory, name, mode);
  }

 private:
  std::string directory_;  // without a separator at its end
  bool files_;
};

TEST(CheckingAReplacement, ADirectoryThatIsNotWritableIsNamedForANewFile) {
  TempDir dir;
  dir.Write("OLD.TXT", "old\r\n");
  const std::string board = std::filesystem::canonical(dir.path()).string();
  ScopedWorkingDirectory in_board(dir.path());
  struct Case {
    bool files_refused;
    const char* path;
    std::string reason;  // empty: no failure
  };
  // With the directory refused, a new file cannot be made; an existing one passes as long as it is
  // writable itself. The last row refuses both.
  const Case cases[] = {
      {false, "NEW.TXT",
       "the directory " + board + " is not writable, so no new file can be made in it"},
      {false, "OLD.TXT", ""},  // rewritten where it is
      {true, "OLD.TXT", "neither the file nor its directory " + board + " is writable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RefusingHostCalls calls(board, c.files_refused);
    auto files = MakePosixFileSystem(calls);
    const std::string absolute = board + "/" + c.path;
    EXPECT_EQ(ErrorRaisedBy([&] { files->CheckReplacing(absolute); }), c.reason.empty() ? 0 : 70);
    EXPECT_EQ(ReasonRaisedBy([&] { files->CheckReplacing(absolute); }), c.reason);
  }
  EXPECT_FALSE(dir.Exists("NEW.TXT"));
}

}  // namespace
}  // namespace listgen
