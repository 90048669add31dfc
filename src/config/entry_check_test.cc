#include "config/entry_check.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "hooked_host_calls.h"
#include "test_support.h"

namespace listgen {
namespace {

/// Sets both inputs and runs the entry check on the fixture's files.
template <typename Fixture>
class EntryCheck : public Fixture {
 protected:
  bool Check(const std::string& catdir, const std::string& fmsdir) {
    this->state_.settings.CATDIR = catdir;
    this->state_.settings.FMSDIR = fmsdir;
    return CheckEntries(this->state_);
  }
};

/// The check's screen, with the files in memory.
using EntryCheckTest = EntryCheck<testing::MemoryPhaseTest>;
/// What the host's files let pass, in a directory of its own.
using EntryCheckOnHostFilesTest = EntryCheck<testing::PhaseTest>;

TEST_F(EntryCheckTest, BothFoundGivesSixDotsAndDone) {
  files_.Add("CATS.LST", "");
  files_.Add("FMS.LST", "");
  EXPECT_TRUE(Check("CATS.LST", "FMS.LST"));
  EXPECT_EQ(Row(1), " Checking for valid Entries...... done");
  EXPECT_EQ(console_.At(1, 28), (Cell{'.', 11, 0}));  // the first dot is light cyan
  EXPECT_EQ(console_.At(1, 29), (Cell{'.', 7, 0}));
  EXPECT_EQ(console_.row(), 1);
  EXPECT_EQ(console_.column(), 39);
}

TEST_F(EntryCheckTest, MissingCategoryListStopsAtTheFirstDot) {
  files_.Add("FMS.LST", "");
  EXPECT_FALSE(Check("NOPE.LST", "FMS.LST"));
  EXPECT_EQ(Row(1), " Checking for valid Entries. No NOPE.LST Found!");
  EXPECT_EQ(console_.row(), 2);
}

TEST_F(EntryCheckTest, MissingListingStopsAtTheSecondDot) {
  files_.Add("CATS.LST", "");
  EXPECT_FALSE(Check("CATS.LST", "FMS.LST"));
  EXPECT_EQ(Row(1), " Checking for valid Entries.. No FMS.LST Found!");
}

TEST_F(EntryCheckTest, EmptyValueShowsTwoSpaces) {
  EXPECT_FALSE(Check("", ""));
  EXPECT_EQ(Row(1), " Checking for valid Entries. No  Found!");
}

TEST_F(EntryCheckTest, NotFoundTextPlacement) {
  // 41 to 68 characters no longer fit behind the progress text: row 2.
  EXPECT_FALSE(Check(std::string(41, 'U'), ""));
  EXPECT_EQ(Row(1), " Checking for valid Entries.");
  EXPECT_EQ(Row(2), " No " + std::string(41, 'U') + " Found!");

  console_.Clear();
  // 28 characters of progress text leave 52: a 40-character value fits exactly.
  EXPECT_FALSE(Check(std::string(40, 'V'), ""));
  EXPECT_EQ(Row(1), " Checking for valid Entries. No " + std::string(40, 'V') + " Found!");
  EXPECT_EQ(console_.row(), 3);  // column 80 written, then the line end

  console_.Clear();
  EXPECT_FALSE(Check(std::string(69, 'W'), ""));  // 81 characters: starts behind the dot
  EXPECT_EQ(console_.At(1, 29).character, ' ');
  EXPECT_EQ(console_.At(1, 30).character, 'N');
  EXPECT_EQ(Row(2), std::string(21, 'W') + " Found!");
}

TEST_F(EntryCheckOnHostFilesTest, WhatPassesAndWhatDoesNot) {
  dir_.Write("cats.lst", "");
  dir_.Write("A.B.C", "");
  dir_.Write("CATLIST", "");
  dir_.Write(".HIDDEN.LST", "");
  dir_.Write("FMS.LST", "");
  std::filesystem::create_directory(dir_.path() / "SUBDIR.LST");
  struct Case {
    std::string value;
    bool passes;
  };
  // clang-format off
  const Case cases[] = {
      {"CATS.LST", true},        // lower case on disk
      {"cats.lst", true},
      {"A.B.C", true},
      {"CATLIST", true},         // no extension: passes when the file exists
      {"*.LST", false},          // wildcards never pass
      {"CAT?.LST", false},
      {".HIDDEN.LST", false},    // hidden files are never found
      {"SUBDIR.LST", false},     // nor directories
      {"SUBDIR.LST\\", false},
      {"=CATS.LST", false},
      {"C:\\CATS.LST", false},   // no drives on this host
      {"MISSING\\CATS.LST", false},
  };
  // clang-format on
  testing::ScopedWorkingDirectory here(dir_.path());
  for (const Case& c : cases) {
    console_.Clear();
    EXPECT_EQ(Check(c.value, "FMS.LST"), c.passes) << c.value;
  }
}

/// Host calls that fail every directory listing and every open with `error`,
/// as a host out of descriptors or with a failing disk does.
class LookingFailsHostCalls : public testing::HookedHostCalls {
 public:
  explicit LookingFailsHostCalls(int error) : error_(error) {}

 private:
  bool OnCall(int, const char* call, int) override {
    const std::string name = call;
    return name == "ListDirectory" || name == "Open" || name == "OpenAt";
  }
  int ErrorFor(const char*, int) override { return error_; }
  int error_;
};

// A search that the host keeps from looking ends the run with the host's
// number, named after the setting; one that looked and found nothing, or was
// refused, keeps the check's own line.
TEST(EntryCheckOnAFailingHost, AHostThatCannotLookGivesItsReasonNotTheNotFoundLine) {
  struct Case {
    int error;
    int number;  // 0: the not-found line
  };
  const Case cases[] = {{EMFILE, kTooManyFiles}, {EIO, kDeviceIoError}, {EACCES, 0}};
  testing::TempDir dir;
  dir.Write("cats.lst", "");  // not its exact name: the listing of the directory is needed
  testing::ScopedWorkingDirectory here(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    LookingFailsHostCalls calls(c.error);
    auto files = MakePosixFileSystem(calls);
    Console console;
    testing::FixedClock clock;
    RunState state(Platform{console, *files, clock});
    state.settings.CATDIR = "CATS.LST";
    state.settings.FMSDIR = "FMS.LST";
    if (c.number == 0) {
      EXPECT_FALSE(CheckEntries(state));
      EXPECT_EQ(testing::TrimmedRow(console, 1), " Checking for valid Entries. No CATS.LST Found!");
      continue;
    }
    EXPECT_EQ(testing::ErrorRaisedBy([&] { (void)CheckEntries(state); }), c.number);
    EXPECT_EQ(state.diagnostics.subject.setting, "CATDIR");
    EXPECT_EQ(state.diagnostics.subject.value, "CATS.LST");
  }
}

/// The run state of an entry check on the host's files through `calls`.
struct HostEntryCheck {
  explicit HostEntryCheck(HostCalls& calls) : files(MakePosixFileSystem(calls)) {
    state.settings.FMSDIR = "FMS.LST";
  }
  /// The check of `catdir`, and the error stream's line for it.
  std::string Why(const std::string& catdir) {
    state.settings.CATDIR = catdir;
    EXPECT_FALSE(CheckEntries(state));
    const std::vector<std::string> lines = state.diagnostics.Lines();
    return lines.empty() ? "" : lines.back();
  }
  std::unique_ptr<FileSystem> files;
  Console console;
  testing::FixedClock clock;
  RunState state{Platform{console, *files, clock}};
};

/// Host calls under which the board's directory is swapped for another, which
/// holds the listing but not the category list, from the first look into it
/// until that other directory is listed.
class SwappedWhileSearchedHostCalls : public HostCalls {
 public:
  int OpenAt(int directory, const char* path, int flags, mode_t mode) override {
    if (!swapped_ && (flags & O_PATH) != 0 && std::string_view(path) == "board") {
      swapped_ = listing_ = true;
      Exchange();
    }
    return HostCalls::OpenAt(directory, path, flags, mode);
  }
  int ListDirectoryAt(int directory, std::vector<std::string>& names) override {
    const int result = HostCalls::ListDirectoryAt(directory, names);
    if (listing_ && std::find(names.begin(), names.end(), "FMS.LST") != names.end()) {
      listing_ = false;
      Exchange();
    }
    return result;
  }

 private:
  static void Exchange() {
    std::filesystem::rename("board", "swap");
    std::filesystem::rename("next", "board");
    std::filesystem::rename("swap", "next");
  }
  bool swapped_ = false;
  bool listing_ = false;
};

// When the search does not find what the open finds, the error stream says
// why: a hidden name, or a name that exists but was not there while it was
// looked at.
TEST(EntryCheckOnTheHost, WhatTheSearchMissesButOpensIsNamedForWhatHappened) {
  testing::TempDir dir;
  dir.Write(".CATS.LST", "");
  dir.Write("board/CATS.LST", "");
  dir.Write("next/FMS.LST", "");
  testing::ScopedWorkingDirectory here(dir.path());
  HostEntryCheck hidden(RealHostCalls());
  EXPECT_EQ(hidden.Why(".CATS.LST"),
            "listgen: CATDIR .CATS.LST: its name begins with a dot, and hidden files are never "
            "found");
  SwappedWhileSearchedHostCalls calls;
  HostEntryCheck swapped(calls);
  EXPECT_EQ(swapped.Why("BOARD\\CATS.LST"),
            "listgen: CATDIR BOARD\\CATS.LST: it changed while it was looked at: the directory "
            "search missed it, and finds it now");
}

// A search that meets a link the walk does not follow ends the run with
// error 70, as the open would, not with the not-found line.
TEST(EntryCheckOnTheHost, ALinkThatIsNotFollowedOnTheWayIsError70) {
  if (::geteuid() != 0) GTEST_SKIP() << "handing a link to another user needs root";
  testing::TempDir dir;
  dir.Write("vault/CATS.LST", "root's own");
  std::filesystem::create_directory(dir.path() / "shared");
  ::chmod((dir.path() / "vault").c_str(), 0700);
  std::filesystem::create_symlink(dir.path() / "vault", dir.path() / "shared" / "linked");
  std::filesystem::create_symlink(dir.path() / "vault" / "CATS.LST",
                                  dir.path() / "shared" / "CATS.LST");
  for (const char* name : {"shared", "shared/linked", "shared/CATS.LST"}) {
    ASSERT_EQ(::lchown((dir.path() / name).c_str(), 65534, 65534), 0);
  }
  testing::ScopedWorkingDirectory here(dir.path());
  for (const char* catdir : {"SHARED\\LINKED\\CATS.LST", "SHARED\\CATS.LST"}) {
    SCOPED_TRACE(catdir);
    HostEntryCheck check(RealHostCalls());
    check.state.settings.CATDIR = catdir;
    EXPECT_EQ(testing::ErrorRaisedBy([&] { (void)CheckEntries(check.state); }), kPermissionDenied);
    EXPECT_EQ(check.state.diagnostics.subject.setting, "CATDIR");
  }
}

}  // namespace
}  // namespace listgen
