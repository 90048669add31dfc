/*
 * Exercises the Windows file system against real files, together with the host helpers it rests
 * on: the mapping of error codes, the long path form and the reading of link targets. Helpers that
 * need no files are tested on plain tables of cases; the rest runs in a fixture that gives each
 * test its own temporary directory and file system. A test there usually lays out files with the
 * standard library, acts through board paths, and reads the result back with the standard library,
 * so that the code under test does not vouch for itself. Counts of directory entries catch
 * temporary files left behind.
 */
#include <windows.h>
#undef FindFirstFile

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "error_raised_by.h"
#include "platform/file_system.h"
#include "platform/win32_host.h"
#include "scoped_environment.h"

namespace listgen {
namespace {

namespace fs = std::filesystem;
using testing::ErrorRaisedBy;
using testing::ReasonRaisedBy;
using testing::ScopedVariable;

// Each pair is a Windows code and the number expected for it. Several codes share one number: 32
// and 33 both give 70, and 23, 25, 27, 29 and 30 all give 72.
TEST(Win32Errors, TheBoardSystemsCodesMapOntoTheErrorTable) {
  struct Case {
    unsigned long code;
    int number;
  };
  const Case cases[] = {
      {2, 53},   {3, 76},  {4, 67},   {5, 75},   {15, 68},  {19, 70},  {21, 71}, {23, 72},
      {25, 72},  {27, 72}, {29, 72},  {30, 72},  {32, 70},  {33, 70},  {17, 74}, {39, 61},
      {112, 61}, {80, 58}, {183, 58}, {123, 64}, {206, 64}, {161, 64}, {1, 51},  {87, 51},
  };
  // The loop sets no trace, so the streamed code is what tells which row failed.
  for (const Case& c : cases) EXPECT_EQ(ErrorNumberForWin32Error(c.code), c.number) << c.code;
}

TEST(Win32Errors, TheReasonIsWindowsOwnWordsOrTheTablesMeaning) {
  for (unsigned long code : {2ul, 3ul, 5ul, 32ul, 112ul}) {
    const std::string reason = ReasonRaisedBy([&] { RaiseWin32Error(code); });
    SCOPED_TRACE(std::to_string(code) + ": " + reason);
    // Rules out an empty or nearly empty reason before front() is called on it.
    ASSERT_GT(reason.size(), 5u);
    EXPECT_TRUE(reason.front() >= 'a' && reason.front() <= 'z') << "begins in lower case";
    EXPECT_EQ(reason.find_first_of(".\r\n"), std::string::npos) << "no full stop or line end";
    // The search is for the digits anywhere in the text, so for code 2 even a message that held
    // "12" would fail.
    EXPECT_EQ(reason.find(std::to_string(code)), std::string::npos) << "words, not the number";
  }
  // A code Windows has no message for.
  EXPECT_EQ(ReasonRaisedBy([] { RaiseWin32Error(0x2000FFFFul); }),
            "a failure listgen has no number for");
}

TEST(Win32LongPaths, APathOfMaxPathCharactersOrMoreTakesItsLongForm) {
  // Three such names and two separators come to 362 characters, past MAX_PATH (260) whatever
  // directory stands before them, while each single name stays within the 255 that a file system
  // allows.
  const std::wstring name(120, L'N');
  const std::wstring deep = name + L"\\" + name + L"\\" + name;
  const std::wstring relative = deep + L"\\X.TXT";
  // The limit is tested on both sides: 3 + 100 + 1 + 155 characters make 259 and stay as they are,
  // and one more makes 260 and takes the prefix. Length is measured on the completed path, but a
  // short path comes back exactly as given, which is why "RBBS/BULLETIN.TXT" keeps its "/". The
  // long prefix turns off Windows' own clean-up of a path, so "/", "." and ".." must be gone from
  // a long result.
  struct Case {
    const char* what;
    std::wstring path;
    std::wstring form;
  };
  // clang-format off
  const Case cases[] = {
      {"a short path", L"C:\\RBBS\\BULLETIN.TXT", L"C:\\RBBS\\BULLETIN.TXT"},
      {"a short relative path", L"RBBS/BULLETIN.TXT", L"RBBS/BULLETIN.TXT"},
      {"259 characters", L"C:\\" + std::wstring(100, L'A') + L"\\" + std::wstring(155, L'B'),
       L"C:\\" + std::wstring(100, L'A') + L"\\" + std::wstring(155, L'B')},
      {"260 characters", L"C:\\" + std::wstring(100, L'A') + L"\\" + std::wstring(156, L'B'),
       L"\\\\?\\C:\\" + std::wstring(100, L'A') + L"\\" + std::wstring(156, L'B')},
      {"a long path", L"C:\\" + relative, L"\\\\?\\C:\\" + relative},
      {"a long path with / . and ..", L"C:/RBBS/../" + deep + L"/./X.TXT",
       L"\\\\?\\C:\\" + relative},
      {"a long network path", L"\\\\NAS\\BBS\\" + relative,
       L"\\\\?\\UNC\\NAS\\BBS\\" + relative},
      {"a long path in the long form", L"\\\\?\\C:\\" + relative,
       L"\\\\?\\C:\\" + relative},
      {"a long relative path", relative,
       L"\\\\?\\" + fs::current_path().wstring() + L"\\" + relative},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A failed EXPECT_TRUE prints neither path; the trace above names the case.
    EXPECT_TRUE(LongPathForm(c.path) == c.form);
  }
}

TEST(Win32LongPaths, TheFinalPathLosesItsLongPrefix) {
  EXPECT_TRUE(WithoutLongPathPrefix(L"\\\\?\\C:\\RBBS\\X") == L"C:\\RBBS\\X");
  // The network prefix begins with the plain long prefix, so it has to be tried first. Taking off
  // only the four characters of the plain one would leave "UNC\NAS\BBS\X", a relative path.
  EXPECT_TRUE(WithoutLongPathPrefix(L"\\\\?\\UNC\\NAS\\BBS\\X") == L"\\\\NAS\\BBS\\X");
  EXPECT_TRUE(WithoutLongPathPrefix(L"C:\\RBBS\\X") == L"C:\\RBBS\\X");
}

/// A fresh directory below the host's temporary directory, removed at the end.
class Win32Board : public ::testing::Test {
 protected:
  Win32Board() {
    // The process number keeps test programs that run side by side apart. The counter keeps
    // fixtures of one process apart even when the tick count has not moved between them.
    dir_ = fs::temp_directory_path() /
           ("listgen-test-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(GetTickCount64()) + "-" + std::to_string(++made_));
    fs::create_directories(dir_);
  }
  ~Win32Board() override {
    // Tests leave read-only, hidden and system files behind, and Windows refuses to delete a
    // read-only one, so the attributes are reset before the removal.
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    // With an error code remove_all reports failure there instead of throwing, which must not
    // happen in a destructor.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  void Write(const fs::path& name, const std::string& bytes) {
    fs::create_directories((dir_ / name).parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a test opens it by another way. Binary mode keeps "\r\n" and lone "\n" as written.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string Read(const fs::path& name) {
    // A file that cannot be opened reads as "", the same as an empty one.
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  /// The directory, or one below it, as the error stream names it.
  std::string Shown(const fs::path& below = {}) {
    // The bytes are UTF-8, not code page 437, as in the host paths that HostText makes.
    const std::u8string name = (below.empty() ? dir_ : dir_ / below).u8string();
    return std::string(name.begin(), name.end());
  }
  /// The board path of a name in the directory (the directory as the host names it).
  std::string Board(const std::string& name) { return dir_.string() + "\\" + name; }

  static std::string ReadAll(InputFile& file) {
    // A single Read of at most 256 bytes, cut to the count returned, so longer files would come
    // back incomplete.
    std::string text(256, '\0');
    text.resize(file.Read(text.data(), text.size()));
    return text;
  }

  // Static because a new fixture object is made for each test; a plain member would start again at
  // 0 every time.
  static inline int made_ = 0;
  fs::path dir_;
  std::unique_ptr<FileSystem> files_ = MakeHostFileSystem();
};

TEST_F(Win32Board, NamesAreMatchedWithoutRegardToCase) {
  // The names are written in lower case on purpose. Opening relies on Windows to ignore case,
  // while the search upper-cases the name it found, so the expected results are "CATS.LST" and not
  // the spelling on disk.
  Write("rbbs/cats.lst", "categories");
  EXPECT_EQ(ReadAll(*files_->OpenForReading(Board("RBBS\\CATS.LST"))), "categories");
  EXPECT_EQ(ReadAll(*files_->OpenForReading(Board("Rbbs/Cats.Lst"))), "categories");
  EXPECT_EQ(files_->FindFirstFile(Board("RBBS\\CATS.LST")), "CATS.LST");
  EXPECT_EQ(files_->FindFirstFile(Board("RBBS\\*.L?T")), "CATS.LST");
}

TEST_F(Win32Board, ACodePage437NameIsTheSameNameOnTheHost) {
  // U+00C4, the capital A with umlaut, is byte 0x8E in code page 437, and its small form is 0x84.
  // The search below asks with the small letter and gets the capital back, which shows that
  // upper-casing covers letters beyond ASCII.
  Write(fs::path(u8"K\u00C4TS.LST"), "umlaut");
  EXPECT_EQ(ReadAll(*files_->OpenForReading(Board("K\x8eTS.LST"))), "umlaut");
  EXPECT_EQ(files_->FindFirstFile(Board("K\x84TS.LST")), "K\x8eTS.LST");
}

TEST_F(Win32Board, TheSearchFindsNormalFilesOnly) {
  Write("HIDDEN.LST", "h");
  Write("SYSTEM.LST", "s");
  Write("RDONLY.LST", "r");
  fs::create_directories(dir_ / "DIR.LST");
  SetFileAttributesW((dir_ / "HIDDEN.LST").c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW((dir_ / "SYSTEM.LST").c_str(), FILE_ATTRIBUTE_SYSTEM);
  // Read-only is the one attribute of the three that does not hide a file from the search, since
  // such a file can still be read.
  SetFileAttributesW((dir_ / "RDONLY.LST").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(files_->FindFirstFile(Board("HIDDEN.LST")), "");
  EXPECT_EQ(files_->FindFirstFile(Board("SYSTEM.LST")), "");
  EXPECT_EQ(files_->FindFirstFile(Board("DIR.LST")), "");
  EXPECT_EQ(files_->FindFirstFile(Board("RDONLY.LST")), "RDONLY.LST");
  // Windows answers the opening of a directory with "access denied"; the path is then looked at
  // again and found to be a directory, which gives 75.
  EXPECT_EQ(ErrorRaisedBy([&] { files_->OpenForReading(Board("DIR.LST")); }), 75);
}

TEST_F(Win32Board, FailuresToOpen) {
  Write("CATS.LST", "c");
  EXPECT_EQ(ErrorRaisedBy([&] { files_->OpenForReading(Board("NONE.LST")); }), 53);
  // Windows tells a missing file (53) from a missing directory on the way to it (76), and the two
  // must not merge.
  EXPECT_EQ(ErrorRaisedBy([&] { files_->OpenForReading(Board("NONE\\CATS.LST")); }), 76);
  EXPECT_EQ(ErrorRaisedBy([&] { files_->OpenForReading(Board("C*.LST")); }), 64);
  EXPECT_EQ(ErrorRaisedBy([&] { files_->OpenForReplacing(Board("NONE\\OUT.TXT")); }), 76);
  // The search turns the failure that opening would raise into an empty name.
  EXPECT_EQ(files_->FindFirstFile(Board("NONE\\CATS.LST")), "");
}

TEST_F(Win32Board, FailuresToOpenSayWhyInTheWordsOfEveryHost) {
  Write("RBBS/CATS.LST", "c");
  fs::create_directories(dir_ / "DIR.LST");
  struct Case {
    bool replacing;
    std::string name;
    int number;
    std::string reason;
  };
  // For a missing directory the reason names the first one not there and the place where it was
  // looked for. In "RBBS\NONE\CATS.LST" RBBS is found, so NONE is reported as missing in RBBS.
  // "RBBS\" gives 75 and not 76 because its directory exists and only the file name is empty.
  const Case cases[] = {
      {false, "NONE.LST", 53, "file not found in " + Shown()},
      {false, "RBBS\\NONE.LST", 53, "file not found in " + Shown("RBBS")},
      {false, "NONE\\CATS.LST", 76, "directory NONE not found in " + Shown()},
      {false, "RBBS\\NONE\\CATS.LST", 76, "directory NONE not found in " + Shown("RBBS")},
      {false, "DIR.LST", 75, "it is a directory"},
      {true, "NONE\\OUT.TXT", 76, "directory NONE not found in " + Shown()},
      {true, "RBBS\\", 75, "the name ends in a directory separator"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Run twice for each case, once for the number and once for the reason; this works because a
    // refused open changes nothing that the second run would see.
    const auto open = [&] {
      if (c.replacing) {
        files_->OpenForReplacing(Board(c.name));
      } else {
        files_->OpenForReading(Board(c.name));
      }
    };
    EXPECT_EQ(ErrorRaisedBy(open), c.number);
    EXPECT_EQ(ReasonRaisedBy(open), c.reason);
  }
}

/// A drive letter this machine does not have.
char MissingDrive() {
  // Bit 0 stands for A, bit 1 for B and so on, so Y is bit 24. The loop goes down from Y to D, and
  // 0 means that all of those are taken.
  const DWORD drives = GetLogicalDrives();
  for (char letter = 'Y'; letter > 'C'; --letter) {
    if ((drives & (1u << (letter - 'A'))) == 0) return letter;
  }
  return 0;
}

TEST_F(Win32Board, DriveLetters) {
  Write("rbbs/cats.lst", "mapped");
  const char missing = MissingDrive();
  ASSERT_NE(missing, 0);
  const std::string letter(1, missing);
  // No variable maps the letter yet, so the drive itself is missing: 68, before any directory is
  // looked for.
  EXPECT_EQ(ErrorRaisedBy([&] { files_->OpenForReading(letter + ":\\RBBS\\CATS.LST"); }), 68);
  EXPECT_EQ(files_->FindFirstFile(letter + ":\\RBBS\\CATS.LST"), "");
  EXPECT_EQ(ReasonRaisedBy([&] { files_->OpenForReplacing(letter + ":BULLETIN.TXT"); }),
            "drive " + letter + ": does not exist on this host (LISTGEN_DRIVE_" + letter +
                " maps it to a directory)");
  {
    ScopedVariable drive(("LISTGEN_DRIVE_" + letter).c_str(), dir_.string());
    EXPECT_EQ(ReadAll(*files_->OpenForReading(letter + ":\\RBBS\\CATS.LST")), "mapped");
    // Without a separator after the colon the path still starts at the mapped directory, because a
    // mapped drive has no current directory of its own here.
    EXPECT_EQ(ReadAll(*files_->OpenForReading(letter + ":rbbs\\cats.lst")), "mapped");
    EXPECT_EQ(files_->FindFirstFile(letter + ":\\RBBS\\CATS.LST"), "CATS.LST");
  }
  // A mapped drive counts as present even if its directory is not, so the failure changes from 68
  // to 76. For "CATS.LST" directly on the drive there is no directory name to report, and 76 comes
  // from the Windows code itself.
  ScopedVariable absent(("LISTGEN_DRIVE_" + letter).c_str(), (dir_ / "ABSENT").string());
  EXPECT_EQ(ErrorRaisedBy([&] { files_->OpenForReading(letter + ":\\RBBS\\CATS.LST"); }), 76);
  EXPECT_EQ(ErrorRaisedBy([&] { files_->OpenForReading(letter + ":CATS.LST"); }), 76);
  EXPECT_EQ(files_->FindFirstFile(letter + ":\\RBBS\\CATS.LST"), "");
}

TEST_F(Win32Board, ANameEndingInOneDotNamesTheFileWithoutIt) {
  // Windows drops a trailing dot when it completes a path, and the search returns the name as
  // stored, without the dot.
  Write("FMS", "plain");
  EXPECT_EQ(ReadAll(*files_->OpenForReading(Board("FMS."))), "plain");
  EXPECT_EQ(files_->FindFirstFile(Board("FMS.")), "FMS");
}

TEST_F(Win32Board, SequentialAndPositionalReadsKeepTheirOwnPlaces) {
  Write("FMS.LST", "0123456789");
  auto file = files_->OpenForReading(Board("FMS.LST"));
  PositionalInput* at_offsets = file->AtOffsets();
  ASSERT_NE(at_offsets, nullptr);
  ASSERT_EQ(at_offsets->Size(), 10u);
  char buffer[4] = {};
  ASSERT_EQ(file->Read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "012");
  // Only 3 of the 4 bytes asked for remain from offset 7 of 10, so a short count marks the end of
  // the file. The next sequential read must go on at offset 3, not at 10 where this one stopped.
  ASSERT_EQ(at_offsets->ReadAt(7, buffer, 4), 3u);
  EXPECT_EQ(std::string(buffer, 3), "789");
  ASSERT_EQ(file->Read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "345");
}

// The open file tells how long it has gone unchanged, from its times and the
// system time: a file just written has not gone unchanged for a second.
TEST_F(Win32Board, AFileJustWrittenHasNotGoneUnchangedForASecond) {
  Write("FMS.LST", "ONE.ZIP 1 UTL\r\n");
  auto file = files_->OpenForReading(Board("FMS.LST"));
  const std::chrono::nanoseconds unchanged = file->UnchangedFor(file->State());
  EXPECT_LT(unchanged, std::chrono::seconds(1));
  // The lowest possible answer: no time elapsed, less 2 seconds for a file system that keeps whole
  // seconds, less 16 ms for the clock's tick.
  EXPECT_GE(unchanged, -std::chrono::milliseconds(2016));
}

TEST_F(Win32Board, ReplacementKeepsTheOldFileUntilCommitAndLeavesNoTemporary) {
  Write("BULLETIN.TXT", "old");
  {
    // Dropped at the end of the block without a Commit, so what was written must vanish. The
    // lower-case name refers to the same file.
    auto out = files_->OpenForReplacing(Board("bulletin.txt"));
    out->Write("abandoned");
  }
  EXPECT_EQ(Read("BULLETIN.TXT"), "old");
  auto out = files_->OpenForReplacing(Board("BULLETIN.TXT"));
  out->Write("new");
  EXPECT_EQ(Read("BULLETIN.TXT"), "old");
  out->Commit();
  EXPECT_EQ(Read("BULLETIN.TXT"), "new");
  auto fresh = files_->OpenForReplacing(Board("FRESH.TXT"));
  fresh->Write("fresh");
  fresh->Commit();
  EXPECT_EQ(Read("FRESH.TXT"), "fresh");
  // BULLETIN.TXT and FRESH.TXT. Both writers are still alive here, so Commit itself, and not their
  // destruction, must have disposed of the temporaries.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) entries += entry.is_regular_file();
  EXPECT_EQ(entries, 2);
}

TEST_F(Win32Board, TemporariesOfDeadRunsAreRemovedThoseOfLiveOnesKept) {
  // Of the three, only the first will be both old and held by nobody. The second is recent and
  // held open, the third recent and closed, and both must survive.
  Write(".listgen-1-1", "left by a run that was ended");
  Write(".listgen-2-2", "being written by a run");
  Write(".listgen-3-3", "closed by a run that is putting it in place");
  HANDLE dead = CreateFileW((dir_ / ".listgen-1-1").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(dead, INVALID_HANDLE_VALUE);
  FILETIME written;
  GetSystemTimeAsFileTime(&written);
  // File times count units of 100 ns, 10,000,000 to the second, so two minutes are 1,200,000,000
  // units. The two halves are joined first because the subtraction may borrow from the high one.
  const std::uint64_t two_minutes_ago =
      ((std::uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime) -
      2ull * 60 * 10'000'000;
  written.dwLowDateTime = static_cast<DWORD>(two_minutes_ago);
  written.dwHighDateTime = static_cast<DWORD>(two_minutes_ago >> 32);
  ASSERT_TRUE(SetFileTime(dead, nullptr, nullptr, &written));
  // Closed before the replacement starts; a handle open without sharing would make this file look
  // like one in use.
  CloseHandle(dead);
  HANDLE live = CreateFileW((dir_ / ".listgen-2-2").c_str(), GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(live, INVALID_HANDLE_VALUE);
  auto out = files_->OpenForReplacing(Board("BULLETIN.TXT"));
  out->Write("new");
  out->Commit();
  CloseHandle(live);
  EXPECT_FALSE(fs::exists(dir_ / ".listgen-1-1"));
  EXPECT_TRUE(fs::exists(dir_ / ".listgen-2-2"));
  EXPECT_TRUE(fs::exists(dir_ / ".listgen-3-3"));
  EXPECT_EQ(Read("BULLETIN.TXT"), "new");
}

TEST_F(Win32Board, AReadOnlyBulletinIsRefusedAndKept) {
  Write("BULLETIN.TXT", "old");
  SetFileAttributesW((dir_ / "BULLETIN.TXT").c_str(), FILE_ATTRIBUTE_READONLY);
  // The refusal comes on opening, before anything could be written, and the single entry counted
  // below shows that neither attempt left a temporary.
  EXPECT_EQ(ErrorRaisedBy([&] { files_->OpenForReplacing(Board("BULLETIN.TXT")); }), 75);
  EXPECT_EQ(ReasonRaisedBy([&] { files_->OpenForReplacing(Board("BULLETIN.TXT")); }),
            "the file is read-only");
  EXPECT_EQ(Read("BULLETIN.TXT"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(Win32Board, EveryNameOfAFileHasItsIdentityAndAReplacementIsCheckedWithoutAWrite) {
  Write("FMS.LST", "listing");
  Write("OTHER.LST", "other");
  fs::create_directories(dir_ / "OUTDIR");
  ScopedVariable drive_q("LISTGEN_DRIVE_Q", dir_.string());
  const HostFile listing = files_->Locate(Board("FMS.LST"));
  ASSERT_TRUE(listing.identity.has_value());
  EXPECT_EQ(listing.directory, Shown());
  // Identity is the volume and file index, not the spelling, so another case and a mapped drive
  // lead to the same value. Names that start with Q are whole board paths already; the other is
  // put below the directory.
  for (const char* same : {"fms.lst", "Q:\\FMS.LST", "Q:FMS.LST"}) {
    const std::string path = same[0] == 'Q' ? same : Board(same);
    EXPECT_EQ(files_->Locate(path).identity, listing.identity) << same;
  }
  EXPECT_NE(files_->Locate(Board("OTHER.LST")).identity, listing.identity);
  EXPECT_FALSE(files_->Locate(Board("NEW.TXT")).identity.has_value());
  // A file that does not exist yet has no identity but still has a host path.
  EXPECT_EQ(files_->Locate(Board("NEW.TXT")).host_path, Shown() + "\\NEW.TXT");
  struct Case {
    const char* name;
    int error;
  };
  // An error of 0 stands for no failure raised.
  const Case cases[] = {{"NEW.TXT", 0}, {"FMS.LST", 0}, {"OUTDIR", 75}, {"NONE\\NEW.TXT", 76}};
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorRaisedBy([&] { files_->CheckReplacing(Board(c.name)); }), c.error) << c.name;
  }
  // FMS.LST, OTHER.LST and OUTDIR: checking NEW.TXT neither made it nor left a temporary.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);
}

/// Reparse data of the kind `tag`, the print name first and then the
/// substitute name, as Windows may lay them out.
std::vector<unsigned char> ReparseData(ULONG tag, std::wstring_view substitute,
                                       std::wstring_view print, ULONG flags) {
  // Reparse data gives lengths in bytes, two for each wchar_t on Windows, and its names have no
  // terminating null.
  const auto bytes = [](std::wstring_view name) {
    return static_cast<USHORT>(name.size() * sizeof(wchar_t));
  };
  struct {
    ULONG tag;
    USHORT data_length, reserved, substitute_offset, substitute_length, print_offset, print_length;
    // The name offsets count from the end of this 20-byte head. The print name is at 0 and the
    // substitute follows it: after "shown", 5 characters, it starts at 10. A reader that took the
    // first name it met would return the wrong one.
    ULONG flags;
  } head{tag, 0, 0, bytes(print), bytes(substitute), 0, bytes(print), flags};
  std::vector<unsigned char> data(sizeof head + bytes(print) + bytes(substitute));
  std::memcpy(data.data(), &head, sizeof head);
  std::memcpy(data.data() + sizeof head, print.data(), bytes(print));
  std::memcpy(data.data() + sizeof head + bytes(print), substitute.data(), bytes(substitute));
  return data;
}

TEST(Win32Links, ALinksTargetIsReadFromItsReparseData) {
  constexpr ULONG kRelative = 1;
  struct Case {
    const wchar_t* link;
    const wchar_t* substitute;
    ULONG flags;
    const wchar_t* target;
  };
  const Case cases[] = {
      {L"C:\\BBS\\BULLETIN.TXT", L"\\??\\D:\\RBBS\\REAL.TXT", 0, L"D:\\RBBS\\REAL.TXT"},
      {L"C:\\BBS\\BULLETIN.TXT", L"\\??\\UNC\\NAS\\BBS\\REAL.TXT", 0, L"\\\\NAS\\BBS\\REAL.TXT"},
      {L"C:\\BBS\\BULLETIN.TXT", L"..\\real\\LAST.TXT", kRelative, L"C:\\BBS\\..\\real\\LAST.TXT"},
      {L"BULLETIN.TXT", L"NEXT.TXT", kRelative, L"NEXT.TXT"},
      {L"C:\\BBS\\BULLETIN.TXT", L"\\real\\X.TXT", kRelative, L"C:\\real\\X.TXT"},
      {L"\\\\NAS\\BBS\\B.TXT", L"\\real\\X.TXT", kRelative, L"\\\\NAS\\BBS\\real\\X.TXT"},
  };
  for (const Case& c : cases) {
    const std::vector<unsigned char> data =
        ReparseData(IO_REPARSE_TAG_SYMLINK, c.substitute, L"shown", c.flags);
    EXPECT_EQ(SymbolicLinkTarget(c.link, data.data(), data.size()), std::wstring(c.target))
        << fs::path(c.substitute).string();
  }
  // A junction, and link data cut short, name no file.
  const std::vector<unsigned char> junction =
      ReparseData(IO_REPARSE_TAG_MOUNT_POINT, L"\\??\\C:\\RBBS", L"C:\\RBBS", 0);
  EXPECT_FALSE(SymbolicLinkTarget(L"B.TXT", junction.data(), junction.size()));
  const std::vector<unsigned char> link =
      ReparseData(IO_REPARSE_TAG_SYMLINK, L"\\??\\C:\\RBBS\\X", L"C:\\RBBS\\X", 0);
  // Four bytes hold the tag alone. Two bytes short of the end (62 of 64) cuts the last character
  // of the substitute name, which must give no target instead of a shorter path that might name
  // another file.
  for (std::size_t cut : {std::size_t{4}, link.size() - 2}) {
    EXPECT_FALSE(SymbolicLinkTarget(L"B.TXT", link.data(), cut)) << cut;
  }
}

// Wine makes no link of its own (its CreateSymbolicLinkW does nothing), and
// it hides a host link to nothing from every call: there the test is skipped.
TEST_F(Win32Board, ABulletinThatIsALinkToNothingIsMadeAtTheLinksTarget) {
  fs::create_directories(dir_ / "real");
  const fs::path link = dir_ / "BULLETIN.TXT";
  CreateSymbolicLinkW(link.c_str(), L"real\\LAST.TXT",
                      SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  // The call reports on the link itself and does not follow it, so it succeeds although LAST.TXT
  // does not exist.
  const DWORD made = GetFileAttributesW(link.c_str());
  if (made == INVALID_FILE_ATTRIBUTES || (made & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    GTEST_SKIP() << "this host made no symbolic link";
  }
  files_->CheckReplacing(Board("BULLETIN.TXT"));
  auto out = files_->OpenForReplacing(Board("BULLETIN.TXT"));
  out->Write("new");
  out->Commit();
  EXPECT_EQ(Read("real/LAST.TXT"), "new");
  EXPECT_NE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u)
      << "the link was replaced";
}

// Also a check on Wine: its ReplaceFileW leaves a file "rf*.tmp" beside a
// bulletin that it fails to replace, which Windows does not; listgen asks
// first whether the bulletin may be replaced, and so never meets that.
TEST_F(Win32Board, AFileAnotherProgramHoldsIsAFileLock) {
  Write("FMS.LST", "listing");
  Write("BULLETIN.TXT", "old");
  // Opened before the bulletin is held, so the lock is first met in Commit.
  auto out = files_->OpenForReplacing(Board("BULLETIN.TXT"));
  out->Write("new");
  // Held as a board holds a file it is writing: no sharing at all.
  for (const char* name : {"FMS.LST", "BULLETIN.TXT"}) {
    HANDLE held = CreateFileW((dir_ / name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << name;
    if (std::string(name) == "FMS.LST") {
      EXPECT_EQ(ErrorRaisedBy([&] { files_->OpenForReading(Board(name)); }), 70);
    } else {
      EXPECT_EQ(ErrorRaisedBy([&] { out->Commit(); }), 70);
    }
    CloseHandle(held);
  }
  EXPECT_EQ(Read("BULLETIN.TXT"), "old");
  // The failed Commit has removed its temporary although its writer still exists.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

/// The names in a folder given in its long form, "." and ".." aside (the
/// library's directory iterators do not take that form).
std::vector<std::wstring> NamesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  // A folder that cannot be searched gives an empty list, the same as an empty folder.
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L"..") names.emplace_back(name);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

/// Removes a folder given in its long form, with everything in it.
void RemoveLongFolder(const std::wstring& folder) {
  // All names are collected and the search is closed before anything is deleted, because an open
  // search handle would keep the folder from being removed.
  for (const std::wstring& name : NamesIn(folder)) {
    const std::wstring path = folder + L"\\" + name;
    if (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveLongFolder(path);
    } else {
      DeleteFileW(path.c_str());
    }
  }
  RemoveDirectoryW(folder.c_str());
}

TEST_F(Win32Board, APathLongerThanMaxPathIsReadFoundAndReplaced) {
  const std::string outer(120, 'D');
  const std::string deep = outer + "\\" + std::string(120, 'E');
  const std::wstring folder =
      LongPathForm((dir_ / std::wstring(deep.begin(), deep.end())).wstring());
  // Set up before the folders are made, so that a failed assertion also cleans up. It starts at
  // the outer folder, the path cut at its last separator. The writer below is declared later and
  // so is destroyed first, with its handles closed before the removal.
  struct Removal {  // before the fixture's own, which cannot walk the long form
    std::wstring folder;
    ~Removal() { RemoveLongFolder(folder); }
  } removal{folder.substr(0, folder.rfind(L'\\'))};
  ASSERT_TRUE(fs::create_directories(folder));
  std::ofstream(fs::path(folder + L"\\CATS.LST"), std::ios::binary) << "long";
  std::ofstream(fs::path(folder + L"\\BULLETIN.TXT"), std::ios::binary) << "old";
  // Makes sure that the temporary directory's own length really brings the path to the limit;
  // otherwise the test would prove nothing.
  ASSERT_GE(Board(deep + "\\BULLETIN.TXT").size(), std::size_t{MAX_PATH});
  EXPECT_EQ(ReadAll(*files_->OpenForReading(Board(deep + "\\cats.lst"))), "long");
  EXPECT_EQ(files_->FindFirstFile(Board(deep + "\\CATS.*")), "CATS.LST");
  EXPECT_EQ(ErrorRaisedBy([&] { files_->OpenForReading(Board(deep + "\\NONE\\CATS.LST")); }), 76);
  auto out = files_->OpenForReplacing(Board(deep + "\\BULLETIN.TXT"));
  out->Write("new");
  out->Commit();
  EXPECT_EQ(ReadAll(*files_->OpenForReading(Board(deep + "\\BULLETIN.TXT"))), "new");
  EXPECT_EQ(NamesIn(folder).size(), 2u) << "a temporary file was left";
}

}  // namespace
}  // namespace listgen
