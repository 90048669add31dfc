// A root run among files that another user can write: what that user plants
// (links, hard links, pipes, look-alike names) redirects no read or write to
// a file outside the board, and swapping a directory or the bulletin at any
// host call between the walk and the use changes nothing outside either.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "board_fixture.h"
#include "error_raised_by.h"
#include "hooked_host_calls.h"
#include "platform/file_times-posix.h"
#include "test_support.h"

namespace listgen {
namespace {

namespace fs = std::filesystem;
using testing::ErrorRaisedBy;
using testing::ReasonRaisedBy;
using testing::TempDir;

/// The user and group the planted files belong to.
constexpr uid_t kOther = 65534;

std::string Read(const fs::path& path) {
  std::string text;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
      text.append(buffer, n);
    std::fclose(file);
  }
  return text;
}

/// Everything below `root` as it stands: names, types, owners, modes,
/// link targets and contents.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> seen;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    // The link count makes a hard link added from elsewhere show up, and the path as key makes a
    // renamed entry differ even with the same contents.
    std::string what = std::to_string(info.st_mode) + " " + std::to_string(info.st_uid) + " " +
                       std::to_string(info.st_gid) + " " + std::to_string(info.st_nlink);
    if (S_ISLNK(info.st_mode)) what += " -> " + fs::read_symlink(entry.path()).string();
    if (S_ISREG(info.st_mode)) what += " " + Read(entry.path());
    seen[entry.path().string()] = what;
  }
  return seen;
}

/// The first bytes of the file at `path`, or the error that opening it raised.
std::string ReadAll(FileSystem& files, const std::string& path) {
  try {
    std::string text(64, '\0');
    text.resize(files.OpenForReading(path)->Read(text.data(), text.size()));
    return text;
  } catch (const Failure& failure) {
    return "error " + std::to_string(failure.number());
  }
}

void Replace(FileSystem& files, const std::string& path, const std::string& bytes) {
  auto out = files.OpenForReplacing(path);
  out->Write(bytes);
  out->Commit();
}

// lchown hands over a link itself, where chown would change the file it points to.
void HandToOther(const fs::path& path) { ASSERT_EQ(::lchown(path.c_str(), kOther, kOther), 0); }

/// A board directory of another user, and a directory of root's with a
/// root-only file, which no run on that board may read or change.
class SharedDirectories : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test's body from running.
    if (::geteuid() != 0) GTEST_SKIP() << "handing files to another user needs root";
    fs::create_directories(other_ / "d");
    fs::create_directories(victim_);
    ::chmod(victim_.c_str(), 0700);
    dir_.Write("victim/secret", "root's own\n");
    dir_.Write("other/d/own", "the other user's own\n");
    ::chmod((victim_ / "secret").c_str(), 0600);
    // Only these entries change hands; the victim directory and its file stay root's, and this
    // difference in owner is what the link rule looks at.
    for (const fs::path& path : {other_, other_ / "d", other_ / "d" / "own"}) HandToOther(path);
  }

  /// A link of the other user at `at`, pointing at `target`.
  void PlantLink(const fs::path& target, const fs::path& at) {
    fs::create_symlink(target, at);
    HandToOther(at);
  }

  void Replace(const std::string& path) { listgen::Replace(*files_, path, "the new bulletin\r\n"); }

  TempDir dir_;
  fs::path other_ = dir_.path() / "other";
  fs::path victim_ = dir_.path() / "victim";
  std::unique_ptr<FileSystem> files_ = MakePosixFileSystem(RealHostCalls());
};

TEST_F(SharedDirectories, AnotherUsersLinkIsFollowedOnlyToAFileOfItsOwn) {
  PlantLink(victim_ / "secret", other_ / "to-secret");
  PlantLink(victim_, other_ / "to-victim");
  PlantLink("d/own", other_ / "to-own");
  PlantLink("d", other_ / "to-d");
  fs::create_symlink(victim_ / "secret", other_ / "roots-link");  // the runner's own
  const auto before = Snapshot(victim_);
  struct Case {
    const char* what;
    std::string path;
    int error;  // 0: followed
  };
  const std::string base = other_.string() + "/";
  const Case cases[] = {
      {"a link to root's file", base + "TO-SECRET", kPermissionDenied},
      {"a linked directory into root's", base + "TO-VICTIM/SECRET", kPermissionDenied},
      {"a link to the user's own file", base + "TO-OWN", 0},
      {"a linked directory of the user's own", base + "TO-D/OWN", 0},
      {"the runner's own link", base + "ROOTS-LINK", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorRaisedBy([&] { files_->OpenForReading(c.path); }), c.error);
    EXPECT_EQ(ErrorRaisedBy([&] { Replace(c.path); }), c.error);
    EXPECT_EQ(Snapshot(victim_).size(), before.size());
  }
  EXPECT_EQ(ReasonRaisedBy([&] { files_->OpenForReading(base + "TO-SECRET"); }),
            base + "to-secret is a symbolic link of nobody (uid 65534) to " +
                (victim_ / "secret").string() +
                ", in a directory that not every user may search; a link of another user is "
                "followed only to a file of its own");
  EXPECT_EQ(Read(other_ / "d" / "own"), "the new bulletin\r\n");
  // The runner's own link was followed to the file it names.
  EXPECT_EQ(Read(victim_ / "secret"), "the new bulletin\r\n");
}

/// The board directories of SharedDirectories, and beside them directories
/// of root's with files of root's: one that every user may search, one that
/// others may not.
class SharedAndOpenDirectories : public SharedDirectories {
 protected:
  void SetUp() override {
    SharedDirectories::SetUp();
    if (IsSkipped()) return;
    ::chmod(dir_.path().c_str(), 0755);
    for (const fs::path& directory : {open_, open_ / "sub", closed_}) {
      fs::create_directory(directory);
    }
    ::chmod(closed_.c_str(), 0750);
    ::chmod((open_ / "sub").c_str(), 0750);
    for (const fs::path& directory : {open_, closed_, open_ / "sub"}) {
      dir_.Write(fs::relative(directory / "template", dir_.path()), "every user's\r\n");
      ::chmod((directory / "template").c_str(), 0644);
    }
    dir_.Write("open/private", "root's and its group's\r\n");
    ::chmod((open_ / "private").c_str(), 0640);
  }

  fs::path open_ = dir_.path() / "open";
  fs::path closed_ = dir_.path() / "closed";
};

// Messages name the type and the owner of what a refused link leads to only
// where every user may look them up: they tell a reader of the error stream
// nothing of a directory that others may not search.
TEST_F(SharedAndOpenDirectories, ARefusalNamesOnlyWhatEveryUserMayLookUp) {
  PlantLink("../", other_ / "up");
  PlantLink(open_ / "template", other_ / "to-open");
  PlantLink(open_ / "new", other_ / "to-open-nothing");
  PlantLink(victim_ / "secret", other_ / "to-secret");
  PlantLink(victim_ / "new", other_ / "to-victim-nothing");
  PlantLink(open_ / "private", other_ / "to-private");
  const std::string base = other_.string() + "/";
  const std::string rule = "; a link of another user is followed only to a file of its own";
  const std::string hidden = ", in a directory that not every user may search" + rule;
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string reason;
  };
  const Case cases[] = {
      {"a link to its directory's parent", [&] { Replace(base + "UP/BULLETIN.TXT"); },
       base + "up is a symbolic link of nobody (uid 65534) to " + base +
           "..,"
           " a directory of root (uid 0)" +
           rule},
      {"a link to a file in an open directory", [&] { Replace(base + "TO-OPEN"); },
       base + "to-open is a symbolic link of nobody (uid 65534) to " +
           (open_ / "template").string() + ", a file of root (uid 0)" + rule},
      {"a link to nothing in an open directory", [&] { Replace(base + "TO-OPEN-NOTHING"); },
       base + "to-open-nothing is a symbolic link of nobody (uid 65534) to " +
           (open_ / "new").string() + ", a file that does not exist" + rule},
      {"a link into a closed directory", [&] { Replace(base + "TO-SECRET"); },
       base + "to-secret is a symbolic link of nobody (uid 65534) to " +
           (victim_ / "secret").string() + hidden},
      {"a link to nothing in a closed directory", [&] { Replace(base + "TO-VICTIM-NOTHING"); },
       base + "to-victim-nothing is a symbolic link of nobody (uid 65534) to " +
           (victim_ / "new").string() + hidden},
      {"an input's link to a file that not every user may read",
       [&] { files_->OpenInputForReading(base + "TO-PRIVATE"); },
       base + "to-private is a symbolic link of nobody (uid 65534) to " +
           (open_ / "private").string() +
           ", a file of root (uid 0), which not every user may read" + rule +
           ", or to one that every user may read"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReasonRaisedBy(c.call), c.reason) << c.what;
  }
}

// An input may be read through another user's link to a file that every
// user may read: it may read it, and every directory on the way may be
// searched by all. The configuration, which steers the run, and the
// bulletin, which it writes, keep the strict rule.
TEST_F(SharedAndOpenDirectories, AnInputFollowsAnotherUsersLinkToAFileThatEveryUserMayRead) {
  PlantLink(open_ / "template", other_ / "to-template");
  PlantLink(open_ / "private", other_ / "to-private");
  PlantLink(closed_ / "template", other_ / "to-closed-template");
  PlantLink(open_, other_ / "to-open");
  PlantLink(closed_, other_ / "to-closed");
  PlantLink("to-template", other_ / "to-link");
  struct Case {
    const char* path;  // below other_
    int input;         // error number of an input's open; 0: read
  };
  // clang-format off
  const Case cases[] = {
      {"TO-TEMPLATE", 0},
      {"TO-LINK", 0},                     // through a second link of the user's own
      {"TO-OPEN/TEMPLATE", 0},            // a linked directory, then the file
      {"TO-PRIVATE", kPermissionDenied},  // not for others to read
      {"TO-OPEN/PRIVATE", kPermissionDenied},
      {"TO-CLOSED-TEMPLATE", kPermissionDenied},  // in a directory others may not search
      {"TO-CLOSED/TEMPLATE", kPermissionDenied},
      {"TO-OPEN/SUB/TEMPLATE", kPermissionDenied},  // passing such a directory
      {"TO-OPEN/MISSING", kFileNotFound},  // what is not in an open directory is no secret
  };
  // clang-format on
  // Case twins in the closed directory: a warning would name them.
  dir_.Write("closed/Template", "another\r\n");
  const auto before = Snapshot(dir_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string path = other_.string() + "/" + c.path;
    EXPECT_EQ(ErrorRaisedBy([&] { files_->OpenInputForReading(path); }), c.input);
    if (c.input == 0) {
      std::string text(64, '\0');
      text.resize(files_->OpenInputForReading(path)->Read(text.data(), text.size()));
      EXPECT_EQ(text, "every user's\r\n");
    }
    EXPECT_EQ(ErrorRaisedBy([&] { files_->OpenForReading(path); }), kPermissionDenied);
    EXPECT_EQ(ErrorRaisedBy([&] { files_->CheckReplacing(path); }), kPermissionDenied);
    EXPECT_EQ(ErrorRaisedBy([&] { Replace(path); }), kPermissionDenied);
  }
  EXPECT_EQ(Snapshot(dir_.path()), before);
  EXPECT_EQ(files_->TakeWarnings(), std::vector<std::string>()) << "a closed directory was listed";
}

/// The host's calls, noting each file opened for more than a look at it
/// (without O_PATH), by its device and inode.
class OpensNotingHostCalls : public HostCalls {
 public:
  int OpenAt(int directory, const char* path, int flags, mode_t mode) override {
    const int fd = HostCalls::OpenAt(directory, path, flags, mode);
    struct stat info {};
    if ((flags & O_PATH) == 0 && fd >= 0 && ::fstat(fd, &info) == 0) {
      opened.insert({info.st_dev, info.st_ino});
    }
    return fd;
  }
  std::set<std::pair<dev_t, ino_t>> opened;
};

std::pair<dev_t, ino_t> IdentityOf(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return {info.st_dev, info.st_ino};
}

// Opening has effects of its own: it releases a named pipe's waiting writer,
// and a device acts on it. What a link leads to is judged before anything
// there is opened, by the run and by the dry run alike.
TEST_F(SharedAndOpenDirectories, WhatARefusedLinkLeadsToIsNeverOpened) {
  ASSERT_EQ(::mkfifo((victim_ / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mknod((victim_ / "device").c_str(), S_IFCHR | 0600, ::makedev(1, 3)), 0);
  ASSERT_EQ(::mkfifo((open_ / "fifo").c_str(), 0644), 0);
  for (const char* name : {"fifo", "device"}) PlantLink(victim_ / name, other_ / name);
  PlantLink(victim_, other_ / "into-victim");
  PlantLink(open_ / "fifo", other_ / "open-fifo");
  const std::string base = other_.string() + "/";
  const std::string paths[] = {base + "FIFO", base + "DEVICE", base + "INTO-VICTIM/FIFO",
                               base + "INTO-VICTIM/DEVICE", base + "OPEN-FIFO"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    OpensNotingHostCalls calls;
    auto files = MakePosixFileSystem(calls);
    EXPECT_NE(ErrorRaisedBy([&] { files->OpenInputForReading(path); }), 0);
    EXPECT_NE(ErrorRaisedBy([&] { files->OpenForReading(path); }), 0);
    EXPECT_EQ(files->FindFirstFile(path), "");
    EXPECT_NE(ErrorRaisedBy([&] { files->CheckReplacing(path); }), 0);
    EXPECT_NE(ErrorRaisedBy([&] { listgen::Replace(*files, path, "new\r\n"); }), 0);
    for (const fs::path& target : {victim_ / "fifo", victim_ / "device", open_ / "fifo"}) {
      EXPECT_EQ(calls.opened.count(IdentityOf(target)), 0u) << target << " was opened";
    }
  }
}

// With no target there is no second owner to compare, so the owner of the link decides alone. The
// refused link must not bring its target into being, while the runner's creates it at the place
// the link names.
TEST_F(SharedDirectories, ALinkToNothingIsFollowedOnlyWhenItIsTheRunners) {
  PlantLink(victim_ / "new", other_ / "planted");
  EXPECT_EQ(ErrorRaisedBy([&] { Replace(other_.string() + "/PLANTED"); }), kPermissionDenied);
  EXPECT_FALSE(fs::exists(victim_ / "new"));
  fs::create_symlink(victim_ / "new", other_ / "mine");
  Replace(other_.string() + "/MINE");
  EXPECT_EQ(Read(victim_ / "new"), "the new bulletin\r\n");
}

TEST_F(SharedDirectories, AFileWithOtherNamesIsRewrittenInPlaceOnlyWhereItsOwnerOwnsTheDirectory) {
  fs::create_hard_link(victim_ / "secret", other_ / "HARD.TXT");
  // Taken after the hard link is made, since that raises the link count Snapshot records for the
  // secret.
  const auto before = Snapshot(victim_);
  // No symbolic link is involved, so the link rule has nothing to judge; what counts is that the
  // file belongs to uid 0 and the directory that names it to uid 65534.
  EXPECT_EQ(ErrorRaisedBy([&] { Replace(other_.string() + "/HARD.TXT"); }), kPermissionDenied);
  EXPECT_EQ(ReasonRaisedBy([&] { Replace(other_.string() + "/HARD.TXT"); }),
            "it would be rewritten in place, but it belongs to root (uid 0) and its directory "
            "to nobody (uid 65534)");
  EXPECT_EQ(Snapshot(victim_), before);
  // The other user's own file with two names is theirs to have rewritten.
  fs::create_hard_link(other_ / "d" / "own", other_ / "d" / "second");
  Replace(other_.string() + "/D/SECOND");
  // The new text read under the first name shows that the file itself was rewritten, not replaced
  // by a new one under the second name.
  EXPECT_EQ(Read(other_ / "d" / "own"), "the new bulletin\r\n");
}

TEST_F(SharedDirectories, APipeOrASocketAsTheBulletinIsRefusedBeforeAnythingIsWritten) {
  ASSERT_EQ(::mkfifo((other_ / "FIFO").c_str(), 0666), 0);
  // A reader that never reads: a write would wait for it for ever.
  const int reader = ::open((other_ / "FIFO").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // With a reader waiting, opening the pipe for writing would succeed, so the refusal has to come
  // from a look at its kind.
  EXPECT_EQ(ErrorRaisedBy([&] { Replace(other_.string() + "/FIFO"); }), kPathFileAccessError);
  EXPECT_EQ(ReasonRaisedBy([&] { Replace(other_.string() + "/FIFO"); }),
            "it is a named pipe (FIFO), which is not written");
  ::close(reader);
}

TEST_F(SharedDirectories, TheSweepRemovesOnlyTheRunnersOwnTemporaries) {
  // Sticky and writable for everyone, as /tmp is: a directory where files of several users lie
  // side by side.
  ASSERT_EQ(::chmod(other_.c_str(), 01777), 0);
  // Each entry that is kept differs in one point from what the sweep removes: this one in its
  // owner, two in their names, the last in being a link. Only .listgen-Dead01.tmp has the owner,
  // the name and the kind.
  dir_.Write("other/.listgen-Others.tmp", "another user's file");
  HandToOther(other_ / ".listgen-Others.tmp");
  dir_.Write("other/.listgen-Dead01.tmp", "left by a dead run");
  dir_.Write("other/.listgen-backup", "the sysop's own");
  dir_.Write("other/.listgen-Named1.tmp.old", "not a temporary");
  fs::create_symlink(victim_ / "secret", other_ / ".listgen-Link01.tmp");
  Replace(other_.string() + "/BULLETIN.TXT");
  EXPECT_FALSE(fs::exists(other_ / ".listgen-Dead01.tmp"));
  for (const char* kept : {".listgen-Others.tmp", ".listgen-backup", ".listgen-Named1.tmp.old",
                           ".listgen-Link01.tmp"}) {
    EXPECT_TRUE(fs::exists(fs::symlink_status(other_ / kept))) << kept;
  }
  EXPECT_EQ(Read(victim_ / "secret"), "root's own\n");
}

TEST(CaseTwins, SeveralNamesMatchingButForCaseAreNamedInAWarning) {
  TempDir dir;
  dir.Write("CATS.LST", "planted");
  dir.Write("cats.lst", "the sysop's");
  dir.Write("Fms.Lst", "only one");
  auto files = MakePosixFileSystem(RealHostCalls());
  std::string text(32, '\0');
  text.resize(files->OpenForReading(dir.path().string() + "/CATS.LST")->Read(text.data(), 32));
  EXPECT_EQ(text, "planted");  // the exact name wins, as before
  files->OpenForReading(dir.path().string() + "/FMS.LST");
  EXPECT_EQ(files->TakeWarnings(),
            std::vector<std::string>{"2 names in " + dir.path().string() +
                                     " match CATS.LST but for case (CATS.LST, cats.lst); "
                                     "CATS.LST is taken"});
  EXPECT_TRUE(files->TakeWarnings().empty());
}

// Code page 437 has É at 0x90 and é at 0x82, while UTF-8 takes two bytes for either. The name on
// disk therefore has to be brought back to the code page and folded in case there before it equals
// the one asked for.
TEST(HostNames, ACodePage437LetterMatchesItsUtf8Form) {
  TempDir dir;
  dir.Write("caté.lst", "categories");  // as a Linux tool names it
  const std::string board = dir.path().string() + "/";
  auto files = MakePosixFileSystem(RealHostCalls());
  std::string text(32, '\0');
  text.resize(files->OpenForReading(board + "CAT\x90.LST")->Read(text.data(), 32));
  EXPECT_EQ(text, "categories");
  EXPECT_EQ(files->FindFirstFile(board + "CAT\x90.LST"), "CAT\x90.LST");
  // "?" stands for one board character, though the letter takes two bytes in the name on disk.
  EXPECT_EQ(files->FindFirstFile(board + "CAT?.LST"), "CAT\x90.LST");
  auto out = files->OpenForReplacing(board + "BULLETIN\x90.TXT");
  out->Write("new");
  out->Commit();
  EXPECT_TRUE(dir.Exists("BULLETINÉ.TXT"));
}

/// The host's calls on a host without /proc, where a held file cannot be
/// opened again through it. `meanwhile` runs at each such try.
class NoProcHostCalls : public HostCalls {
 public:
  explicit NoProcHostCalls(std::function<void()> meanwhile = [] {})
      : meanwhile_(std::move(meanwhile)) {}
  int OpenAt(int directory, const char* path, int flags, mode_t mode) override {
    if (!std::string_view(path).starts_with("/proc/")) {
      return HostCalls::OpenAt(directory, path, flags, mode);
    }
    meanwhile_();
    errno = ENOENT;
    return -1;
  }

 private:
  std::function<void()> meanwhile_;
};

TEST(HeldFiles, WithoutProcAFileIsOpenedByItsNameAndMustStillBeTheFileJudged) {
  TempDir dir;
  dir.Write("CATS.LST", "the categories");
  dir.Write("OTHER.LST", "another file");
  const std::string path = dir.path().string() + "/CATS.LST";
  NoProcHostCalls calls;
  auto files = MakePosixFileSystem(calls);
  EXPECT_EQ(ReadAll(*files, path), "the categories");
  NoProcHostCalls swapping([&, swapped = false]() mutable {
    if (!std::exchange(swapped, true))
      fs::rename(dir.path() / "OTHER.LST", dir.path() / "CATS.LST");
  });
  auto swapped = MakePosixFileSystem(swapping);
  EXPECT_EQ(ReasonRaisedBy([&] { swapped->OpenForReading(path); }),
            "it changed while it was opened");
  EXPECT_EQ(ReadAll(*swapped, path), "another file");  // the name leads there now
}

// --- races -----------------------------------------------------------------

/// Host calls that do `swap` once, just before the n-th call.
class SwapAtCall : public testing::HookedHostCalls {
 public:
  SwapAtCall(int at, std::function<void()> swap) : at_(at), swap_(std::move(swap)) {}

 private:
  bool OnCall(int number, const char*, int) override {
    // Equality makes the swap happen at a single call; a run that makes fewer than at_ calls ends
    // without it.
    if (number == at_) swap_();
    return false;
  }
  int at_;
  std::function<void()> swap_;
};

// The exchange trades two existing names in one step, so neither is missing at any moment, and a
// second call puts them back.
void Exchange(const fs::path& a, const fs::path& b) {
  ASSERT_EQ(
      ::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), 2 /* RENAME_EXCHANGE */),
      0);
}

/// Replaces `path` while `swap` happens before each host call in turn.
/// Nothing below `victim` may change.
void RaceEveryCall(const std::string& path, const fs::path& victim,
                   const std::function<void()>& swap) {
  const auto before = Snapshot(victim);
  // The number of host calls need not be known: the loop ends after the first round in which the
  // run was over before call `at`, and that round also checks an undisturbed run.
  for (int at = 1;; ++at) {
    SCOPED_TRACE("swapped before call " + std::to_string(at));
    bool swapped = false;
    SwapAtCall calls(at, [&] {
      swap();
      swapped = true;
    });
    // Whether the run succeeds or raises depends on the moment of the swap; both are accepted, and
    // only the effects are judged below.
    try {
      auto files = MakePosixFileSystem(calls);
      auto out = files->OpenForReplacing(path);
      out->Write("the new bulletin\r\n");
      out->Commit();
    } catch (const Failure&) {
    }
    if (swapped) swap();  // back as it was, for the next round
    // The file system and the output are gone with the try block, so a descriptor still open here
    // would be a leak, in the failing rounds too.
    EXPECT_TRUE(calls.still_open().empty());
    ASSERT_EQ(Snapshot(victim), before);
    if (!swapped) break;
  }
}

// The swap puts a link of uid 65534 to root's directory where BULLETS was, in the middle of the
// path. A run that went back to the path after checking it could write into the victim directory.
TEST_F(SharedDirectories, ADirectorySwappedForALinkAtAnyCallLeadsNowhereElse) {
  fs::create_directories(other_ / "d" / "BULLETS");
  HandToOther(other_ / "d" / "BULLETS");
  PlantLink(victim_, other_ / "swap");
  RaceEveryCall(other_.string() + "/D/BULLETS/BULLETIN.TXT", victim_,
                [&] { Exchange(other_ / "d" / "BULLETS", other_ / "swap"); });
}

TEST_F(SharedDirectories, ALinkedBulletinWhoseDirectoryIsSwappedAtAnyCallLeadsNowhereElse) {
  PlantLink("d/own", other_ / "BULLETIN.TXT");
  // The link's target is d/own, so the victim directory needs a file of that name: once d is
  // swapped for the link to it, a write that went astray would hit that file.
  fs::rename(victim_ / "secret", victim_ / "own");
  PlantLink(victim_, other_ / "swap");
  RaceEveryCall(other_.string() + "/BULLETIN.TXT", victim_,
                [&] { Exchange(other_ / "d", other_ / "swap"); });
}

TEST_F(SharedDirectories, ABulletinSwappedBetweenAPipeAndALinkAtAnyCallIsNeitherWrittenNorAwaited) {
  ASSERT_EQ(::mkfifo((other_ / "BULLETIN.TXT").c_str(), 0666), 0);
  HandToOther(other_ / "BULLETIN.TXT");
  // O_NONBLOCK lets the open return without waiting for a writer, and the read at the end return
  // at once.
  const int reader = ::open((other_ / "BULLETIN.TXT").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  PlantLink(victim_ / "secret", other_ / "swap");
  RaceEveryCall(other_.string() + "/BULLETIN.TXT", victim_,
                [&] { Exchange(other_ / "BULLETIN.TXT", other_ / "swap"); });
  char byte;
  // An empty pipe gives 0 without a writer and -1 with one; a count of 1 would mean that bytes
  // arrived.
  EXPECT_LE(::read(reader, &byte, 1), 0) << "the pipe was written";
  ::close(reader);
}

// --- what a run learns of its directories -----------------------------------

/// Returns once a change to `directory` would give it other times, as it
/// does for a board that nobody changed in the last moments.
void WaitUntilSettled(const fs::path& directory) {
  for (;;) {
    struct stat info {};
    ASSERT_EQ(::stat(directory.c_str(), &info), 0);
    const std::int64_t remaining = NanosecondsUntilSettled(info);
    if (remaining <= 0) return;
    // Sleeps one tick past the computed time, then reads the times again, since the directory may
    // have changed meanwhile.
    std::this_thread::sleep_for(std::chrono::nanoseconds(remaining + FileTimeTick()));
  }
}

/// The host's calls, noting each directory entered and each listed, by the
/// host path of the directory they start from.
class WatchingHostCalls : public HostCalls {
 public:
  int OpenAt(int directory, const char* path, int flags, mode_t mode) override {
    const int fd = HostCalls::OpenAt(directory, path, flags, mode);
    struct stat info {};
    if ((flags & O_PATH) != 0 && fd >= 0 && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      entered.push_back(Where(directory) + "/" + path);
    }
    return fd;
  }
  int ListDirectoryAt(int directory, std::vector<std::string>& names) override {
    listed.push_back(Where(directory));
    return HostCalls::ListDirectoryAt(directory, names);
  }
  std::vector<std::string> entered;
  std::vector<std::string> listed;

 private:
  static std::string Where(int directory) {
    if (directory == AT_FDCWD) return "cwd";
    // The kernel's link for an open descriptor gives the real path of the directory, whatever name
    // led to it.
    return fs::read_symlink("/proc/self/fd/" + std::to_string(directory)).string();
  }
};

TEST(RunMemory, EachDirectoryIsEnteredAndListedOncePerRun) {
  testing::Board board(
      "1,UTL,Utilities\r\n", testing::ListingLines("UTL", 3, 300),
      {"CATDIR DATA\\CATS.LST", "FMSDIR DATA\\FMS.LST", "OUTPUTFILE DATA\\BULLETIN.TXT"});
  const fs::path data = board.dir().path() / "data";
  // The settings say DATA while the directory is data, so finding it takes a listing of the
  // directory above.
  fs::create_directory(data);
  fs::rename(board.Path("CATS.LST"), data / "CATS.LST");
  fs::rename(board.Path("FMS.LST"), data / "FMS.LST");
  board.dir().Write("data/BULLETIN.TXT", "the last good bulletin\r\n");
  WaitUntilSettled(board.dir().path());
  WaitUntilSettled(data);
  WatchingHostCalls calls;
  ASSERT_EQ(board.Run(calls).status, 0);
  // Where gives real paths, so links in the path of the temporary directory must be resolved in
  // the expected ones too.
  const std::string top = fs::canonical(board.dir().path()).string();
  // Three settings go through the same directory, yet it is opened once: the later walks get it
  // from Reenter.
  EXPECT_EQ(calls.entered, (std::vector<std::string>{"cwd/.", top + "/data"}));
  EXPECT_EQ(calls.listed, (std::vector<std::string>{top, top + "/data"}));
  EXPECT_NE(board.dir().Read("data/BULLETIN.TXT"), "the last good bulletin\r\n");
}

TEST(RunMemory, ADirectorySwappedSinceItWasWalkedIsWalkedAfresh) {
  TempDir dir;
  dir.Write("board/CATS.LST", "the old board's");
  dir.Write("next/CATS.LST", "the new board's");
  WaitUntilSettled(dir.path());
  auto files = MakePosixFileSystem(RealHostCalls());
  const std::string board = dir.path().string() + "/BOARD/";
  EXPECT_EQ(ReadAll(*files, board + "CATS.LST"), "the old board's");
  // The name board now leads to the directory that was next, while the one walked before lies
  // under next. A run that went by its held descriptor alone would go on with the old one.
  Exchange(dir.path() / "board", dir.path() / "next");
  EXPECT_EQ(ReadAll(*files, board + "CATS.LST"), "the new board's");
  EXPECT_EQ(files->FindFirstFile(board + "CATS.LST"), "CATS.LST");
  Replace(*files, board + "BULLETIN.TXT", "the new bulletin\r\n");
  EXPECT_TRUE(dir.Exists("board/BULLETIN.TXT"));
  EXPECT_FALSE(dir.Exists("next/BULLETIN.TXT")) << "written into the directory walked before";
}

TEST_F(SharedDirectories, ADirectorySwappedForALinkSinceItWasWalkedIsJudgedByTheLinkRule) {
  fs::create_directories(other_ / "d" / "BULLETS");
  dir_.Write("other/d/BULLETS/CATS.LST", "the board's");
  HandToOther(other_ / "d" / "BULLETS");
  HandToOther(other_ / "d" / "BULLETS" / "CATS.LST");
  PlantLink(victim_, other_ / "swap");
  WaitUntilSettled(other_);
  WaitUntilSettled(other_ / "d");
  const auto before = Snapshot(victim_);
  const std::string bullets = other_.string() + "/D/BULLETS/";
  EXPECT_EQ(ReadAll(*files_, bullets + "CATS.LST"), "the board's");
  // BULLETS is now the planted link, and the directory walked before stands at swap, where the
  // last check looks for a stray bulletin.
  Exchange(other_ / "d" / "BULLETS", other_ / "swap");
  EXPECT_EQ(ErrorRaisedBy([&] { Replace(bullets + "BULLETIN.TXT"); }), kPermissionDenied);
  EXPECT_EQ(ErrorRaisedBy([&] { files_->OpenForReading(bullets + "SECRET"); }), kPermissionDenied);
  EXPECT_EQ(Snapshot(victim_), before);
  EXPECT_FALSE(fs::exists(other_ / "swap" / "BULLETIN.TXT"))
      << "written into the directory walked before";
}

TEST(RunMemory, AListingIsNotUsedOnceItsDirectoryChanged) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&, FileSystem&)> change;
    std::function<void(const TempDir&, FileSystem&)> check;
  };
  const auto board = [](const TempDir& dir) { return dir.path().string() + "/BOARD/"; };
  const Case cases[] = {
      {"a name renamed to another case",
       [](const TempDir& dir, FileSystem&) {
         fs::rename(dir.path() / "board" / "cats.lst", dir.path() / "board" / "Cats.Lst");
       },
       [&](const TempDir& dir, FileSystem& files) {
         EXPECT_EQ(ReadAll(files, board(dir) + "CATS.LST"), "the categories");
         EXPECT_EQ(files.FindFirstFile(board(dir) + "CATS.LST"), "CATS.LST");
       }},
      {"the exact name made beside a case twin",
       [](const TempDir& dir, FileSystem&) { dir.Write("board/CATS.LST", "the exact one"); },
       [&](const TempDir& dir, FileSystem& files) {
         EXPECT_EQ(ReadAll(files, board(dir) + "CATS.LST"), "the exact one");
         // Before the change a single name matched, which gives no warning; had the remembered
         // match been used again, the count would be 0.
         EXPECT_EQ(files.TakeWarnings().size(), 1u) << "the twins are named";
       }},
      {"a dead run's temporary left since",
       [](const TempDir& dir, FileSystem&) {
         dir.Write("board/.listgen-Dead01.tmp", "half a bulletin");
       },
       [&](const TempDir& dir, FileSystem& files) {
         EXPECT_EQ(ErrorRaisedBy([&] { Replace(files, board(dir) + "BULLETIN.TXT", "new\r\n"); }),
                   0);
         EXPECT_FALSE(dir.Exists("board/.listgen-Dead01.tmp"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("board/cats.lst", "the categories");
    WaitUntilSettled(dir.path() / "board");
    auto files = MakePosixFileSystem(RealHostCalls());
    // These two calls fill the memory: the listing, and what CATS.LST stands for in it.
    EXPECT_EQ(files->FindFirstFile(board(dir) + "CATS.LST"), "CATS.LST");
    EXPECT_EQ(ReadAll(*files, board(dir) + "CATS.LST"), "the categories");
    c.change(dir, *files);
    c.check(dir, *files);
  }
}

/// The host's calls, but every directory shows the same times whatever is
/// done in it, as within one tick of the host's clock.
class StillDirectoryTimes : public HostCalls {
 public:
  int Fstat(int fd, struct stat* info) override { return Still(HostCalls::Fstat(fd, info), info); }
  int LstatAt(int directory, const char* name, struct stat* info) override {
    return Still(HostCalls::LstatAt(directory, name, info), info);
  }

 private:
  static int Still(int result, struct stat* info) {
    // Files keep their real times, and the result of a failed call is passed on as it is.
    if (result == 0 && S_ISDIR(info->st_mode)) info->st_mtim = info->st_ctim = timespec{};
    return result;
  }
};

TEST(RunMemory, WhatTheRunWritesInADirectoryIsSeenWhateverItsTimesShow) {
  TempDir dir;
  dir.Write("board/CATS.LST", "the categories");
  StillDirectoryTimes calls;
  auto files = MakePosixFileSystem(calls);
  const std::string board = dir.path().string() + "/BOARD/";
  // This first search lists the directory without NEW.TXT. As its times stay the same, they cannot
  // show that the listing is out of date; the later searches depend on the run having noted that
  // it writes there.
  EXPECT_EQ(files->FindFirstFile(board + "NEW.TXT"), "");
  Replace(*files, board + "NEW.TXT", "the new bulletin\r\n");
  EXPECT_EQ(files->FindFirstFile(board + "NEW.TXT"), "NEW.TXT");
  EXPECT_EQ(ReadAll(*files, board + "NEW.TXT"), "the new bulletin\r\n");
  Replace(*files, board + "NEW.TXT", "the next bulletin\r\n");
  EXPECT_EQ(dir.Read("board/NEW.TXT"), "the next bulletin\r\n");
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path() / "board")) {
    names.insert(entry.path().filename().string());
  }
  // Two replacements leave one new name: no temporary stays behind, and the second found NEW.TXT
  // rather than adding another spelling.
  EXPECT_EQ(names, (std::set<std::string>{"CATS.LST", "NEW.TXT"}));
}

}  // namespace
}  // namespace listgen
