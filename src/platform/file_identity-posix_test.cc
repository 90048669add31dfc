/*
 * Checks where board paths lead on a POSIX host and whether a file could be replaced there,
 * without replacing anything. The Located fixture makes a temporary directory the working
 * directory and drive C, then asks a real file system for identities, host spellings and error
 * numbers. The last test puts RefusingHostCalls beneath the file system instead, so that write
 * permission is refused on demand and the wording of the failure can be compared.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "scoped_environment.h"
#include "test_support.h"

namespace listgen {
namespace {

using testing::ErrorRaisedBy;
using testing::ReasonRaisedBy;
using testing::ScopedVariable;
using testing::ScopedWorkingDirectory;
using testing::TempDir;

/// A board directory with FMS.LST and the names that lead to it.
class Located : public ::testing::Test {
 protected:
  // The members are initialised before this body runs, so the directory exists by now. The
  // symbolic link holds a bare name, which the host resolves from the directory the link lies in.
  Located() {
    dir_.Write("FMS.LST", "a listing\r\n");
    dir_.Write("OTHER.LST", "another file\r\n");
    std::filesystem::create_symlink("FMS.LST", dir_.path() / "LINK.LST");
    std::filesystem::create_hard_link(dir_.path() / "FMS.LST", dir_.path() / "HARD.LST");
  }

  // The order of these members matters: the two guards take their values from dir_, and as members
  // are destroyed in reverse, dir_ outlives them.
  TempDir dir_;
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
    // An identity is a device and inode pair. A hard link shares the inode and a symbolic link is
    // followed to it, while OTHER.LST has an inode of its own.
    EXPECT_EQ(*identity == *listing, c.same);
  }
}

TEST_F(Located, TheHostPathIsTheHostsSpellingAndTheDirectoryIsAbsolute) {
  // The directories are compared as text, so the expected one has its links resolved first, in
  // case the temporary directory is itself reached through a link.
  const std::string board = std::filesystem::canonical(dir_.path()).string();
  dir_.Write("Sub/bulletin.txt", "old\r\n");
  struct Case {
    const char* path;
    const char* host_path;
    std::string directory;
    bool exists;
  };
  // Parts that exist take the spelling on disk, so SUB becomes Sub. NEW.TXT matches no entry and
  // keeps the spelling asked for, with no identity.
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
  // A directory as target gives 75, a missing directory on the way 76, a drive without a mapping
  // 68 and a wildcard 64.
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
    // Only the failing paths are opened as well, because an open that succeeds may put a temporary
    // in the directory and upset the comparison of names below.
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
  int Access(const char* path, int mode) override {
    std::string asked(path);
    // A directory may be asked about with its separator, as in "/b/", while directory_ is held as
    // "/b".
    if (asked.ends_with('/')) asked.pop_back();
    const bool directory = asked == directory_;
    const bool file_in_it = std::filesystem::path(asked).parent_path() == directory_;
    // Only questions about writing are refused. Asking to read or search the directory still gets
    // the host's own answer.
    if ((mode & W_OK) != 0 && (directory || (files_ && file_in_it))) {
      errno = EACCES;
      return -1;
    }
    return HostCalls::Access(path, mode);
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
  const Case cases[] = {
      {false, "NEW.TXT",
       "the directory " + board + " is not writable, so no new file can be made in it"},
      {false, "OLD.TXT", ""},  // rewritten where it is
      {true, "OLD.TXT", "neither the file nor its directory " + board + " is writable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The file system keeps a reference to these calls, so they are declared first and destroyed
    // last.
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
