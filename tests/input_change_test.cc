// An input that a second process changes while a run reads it: truncated,
// rewritten shorter or longer the way cp does it (the file cut to nothing,
// then written), rewritten in place with the same size, replaced by a
// rename, appended to. The change is made through the host-call seam, at
// each read and state query of a reading in turn, on one thread and on
// several. Every scan ends with the counts of one whole listing, the old or
// the new; a file that keeps changing ends the run with error 57 after three
// readings, and the old bulletin stays.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "catalogue/fms_scan.h"
#include "catalogue/parallel_scan.h"
#include "error_raised_by.h"
#include "hooked_host_calls.h"
#include "model/unchanged_input.h"
#include "reference_scan.h"

namespace listgen {
namespace {

using std::chrono::milliseconds;
using testing::Board;
using testing::ListingLines;

/// One thing the second process does to the file at `path`.
using Step = std::function<void(const std::string& path)>;

void Check(bool done, const char* what) {
  if (!done) ADD_FAILURE() << what << ": " << std::strerror(errno);
}

Step CutTo(std::size_t size) {
  return [size](const std::string& path) {
    Check(::truncate(path.c_str(), static_cast<off_t>(size)) == 0, "truncate");
  };
}

/// Writes `bytes` at `offset` of the file, or at its end with O_APPEND.
Step WriteAt(std::string bytes, off_t offset, int flags = 0) {
  return [bytes, offset, flags](const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | flags);
    Check(fd >= 0, "open");
    const ssize_t written = (flags & O_APPEND) != 0
                                ? ::write(fd, bytes.data(), bytes.size())
                                : ::pwrite(fd, bytes.data(), bytes.size(), offset);
    Check(written == static_cast<ssize_t>(bytes.size()), "write");
    ::close(fd);
  };
}

Step RenameOver(std::string bytes) {
  return [bytes](const std::string& path) {
    const std::string beside = path + ".new";
    const int fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Check(fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
          "write beside");
    ::close(fd);
    Check(::rename(beside.c_str(), path.c_str()) == 0, "rename");
  };
}

/// How the file changes, and what it holds once it has changed.
struct Change {
  const char* what;
  std::vector<Step> steps;  // one at each read or state query, from the chosen one on
  std::string after;
  /// The file already open keeps its bytes: read whole, it counts as the old one.
  bool keeps_the_open_file = false;
};

/// The ways the second process changes `before` into a file of other content.
std::vector<Change> ChangesOf(const std::string& before, const std::string& shorter,
                              const std::string& longer, const std::string& same_size,
                              const std::string& appended) {
  const std::size_t cut = before.size() / 2 + 3;  // inside a line
  return {
      {"truncated", {CutTo(cut)}, before.substr(0, cut)},
      {"rewritten shorter as cp does", {CutTo(0), WriteAt(shorter, 0)}, shorter},
      {"rewritten longer as cp does", {CutTo(0), WriteAt(longer, 0)}, longer},
      {"the same size, new content", {WriteAt(same_size, 0)}, same_size},
      {"replaced by a rename", {RenameOver(shorter)}, shorter, true},
      {"appended", {WriteAt(appended, 0, O_APPEND)}, before + appended},
  };
}

/// Makes a change to the file at `path` from the `at`-th read or state query
/// of a run on, one step at each; `forever` makes it again at every one.
class ChangingHostCalls : public testing::HookedHostCalls {
 public:
  ChangingHostCalls(std::string path, const Change& change, int at, bool forever = false)
      : path_(std::move(path)), change_(change), at_(at), forever_(forever) {}
  int reads() const { return reads_; }

 private:
  bool OnCall(int, const char* call, int) override {
    const std::string name = call;
    if (name != "Read" && name != "ReadAt" && name != "Fstat") return false;
    if (++reads_ < at_) return false;
    if (forever_ && next_ == change_.steps.size()) next_ = 0;
    if (next_ < change_.steps.size()) change_.steps[next_++](path_);
    return false;
  }

  std::string path_;
  const Change& change_;
  int at_;
  bool forever_;
  int reads_ = 0;
  std::size_t next_ = 0;
};

/// Gives the file a time well before now: it was last written long ago, and
/// the run does not wait for the clock to move past its times.
void LastWrittenLongAgo(const std::string& path) {
  const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 60, 0}};
  Check(::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0, "utimensat");
}

/// The waits before a file is read again. The others wait for a file
/// changed within the last second to go quiet. Every file here was changed
/// just before it was read, so each of those is of about a second.
std::vector<milliseconds> WaitsBeforeReadingAgain(const std::vector<milliseconds>& waits) {
  std::vector<milliseconds> before_readings;
  std::copy_if(waits.begin(), waits.end(), std::back_inserter(before_readings),
               [](milliseconds wait) { return wait < milliseconds(kQuietTime) / 2; });
  return before_readings;
}

const std::vector<std::string> kCodes = {"UTL", "GAM", "UTL"};

/// What a scan counted: files and bytes of each slot and the total.
std::vector<double> CountsOf(const CategoryTable& table, double total_files) {
  std::vector<double> counts{total_files};
  for (std::int64_t slot = 1; slot <= static_cast<std::int64_t>(kCodes.size()); ++slot) {
    counts.push_back(table[slot].FileCount);
    counts.push_back(table[slot].ByteTotal);
  }
  return counts;
}

std::vector<double> CountsOfOnePass(const std::string& listing) {
  CategoryTable table;
  for (std::size_t i = 0; i < kCodes.size(); ++i) {
    table[static_cast<std::int64_t>(i + 1)].CategoryCode = kCodes[i];
  }
  const testing::ReferenceScan scan =
      testing::ScanSlotBySlot(listing, table, static_cast<std::int64_t>(kCodes.size()));
  return CountsOf(table, scan.total_files);
}

/// The scan phase over the listing at `path` through `calls`.
struct ScanRun {
  ScanRun(HostCalls& calls, const std::string& path)
      : files(MakePosixFileSystem(calls)), state(Platform{console, *files, clock}) {
    state.settings.FMSDIR = path;
    state.CategoryCount = static_cast<std::int64_t>(kCodes.size());
    for (std::size_t i = 0; i < kCodes.size(); ++i) {
      state.table[static_cast<std::int64_t>(i + 1)].CategoryCode = kCodes[i];
    }
  }
  /// The error number it ended with, or 0.
  int Scan(const ScanOptions& options) {
    return testing::ErrorRaisedBy([&] {
      try {
        ScanFmsListing(state, options);
      } catch (const Failure& failure) {
        detail = failure.detail();
        throw;
      }
    });
  }
  std::vector<double> Counts() const { return CountsOf(state.table, state.TotalFiles); }

  Console console;
  std::unique_ptr<FileSystem> files;
  testing::FixedClock clock;
  RunState state;
  std::string detail;
};

std::string Listing(int utl, int gam, long long bytes) {
  return ListingLines("UTL", utl, bytes) + "A DESCRIPTION LINE.\r\n" +
         ListingLines("GAM", gam, bytes / 3);
}

const std::string kListing = Listing(90, 60, 4'500'000);

std::vector<Change> ListingChanges() {
  std::string same_size = kListing;
  same_size.replace(same_size.find("UTL\r\n"), 3, "GAM");  // one file moves
  return ChangesOf(kListing, Listing(20, 30, 1'000), Listing(200, 90, 9'000'000), same_size,
                   ListingLines("GAM", 40, 7'777));
}

/// Reads at offsets in blocks of 512 bytes: in one pass, and in twelve
/// stretches on three threads.
const ScanOptions kReadings[] = {
    ScanOptions{.threads = 1, .min_stretch = 1, .block_size = 512},
    ScanOptions{.threads = 3, .min_stretch = 1, .block_size = 512, .min_share = 1}};

TEST(InputChange, AListingChangedWhileItIsScannedCountsAsOneWholeListing) {
  const std::vector<double> before = CountsOfOnePass(kListing);
  for (const ScanOptions& options : kReadings) {
    for (const Change& change : ListingChanges()) {
      SCOPED_TRACE(std::string(change.what) + ", " + std::to_string(options.threads) + " threads");
      const std::vector<double> after = CountsOfOnePass(change.after);
      ASSERT_NE(after, before);
      int new_counts = 0;
      int old_counts = 0;
      for (int at = 1;; ++at) {
        testing::TempDir dir;
        const std::string path = dir.Write("FMS.LST", kListing);
        LastWrittenLongAgo(path);
        ChangingHostCalls calls(path, change, at);
        SCOPED_TRACE("changed from read " + std::to_string(at) + " on");
        {
          ScanRun run(calls, path);
          const int failure = run.Scan(options);
          ASSERT_EQ(failure, 0) << run.detail;
          const std::vector<double> counts = run.Counts();
          EXPECT_TRUE(counts == before || counts == after);
          new_counts += counts == after;
          old_counts += counts == before;
          EXPECT_LE(WaitsBeforeReadingAgain(run.clock.waits).size(), change.steps.size());
        }
        // The run is over: its file system, which holds the directories it walked, is gone.
        EXPECT_TRUE(calls.still_open().empty());
        if (calls.reads() < at) break;  // the change came after the last read
      }
      EXPECT_GT(new_counts, 1);
      if (!change.keeps_the_open_file) {
        EXPECT_EQ(old_counts, 1) << "only a change after the scan leaves the old counts";
      }
    }
  }
}

TEST(InputChange, AListingThatKeepsChangingIsError57AfterThreeReadings) {
  const Change append{"appended at every read", {WriteAt("MORE.ZIP  1 UTL\r\n", 0, O_APPEND)}, ""};
  for (const ScanOptions& options : kReadings) {
    SCOPED_TRACE(std::to_string(options.threads) + " threads");
    testing::TempDir dir;
    const std::string path = dir.Write("FMS.LST", kListing);
    ChangingHostCalls calls(path, append, 1, true);
    ScanRun run(calls, path);
    EXPECT_EQ(run.Scan(options), kDeviceIoError);
    EXPECT_EQ(run.detail, "the file changed while it was read (3 attempts)");
    EXPECT_EQ(WaitsBeforeReadingAgain(run.clock.waits),
              (std::vector<milliseconds>{milliseconds(100), milliseconds(400)}));
  }
}

// A board that cuts its listing to nothing and writes it anew shows it
// empty for a moment: an empty listing counts only at the third reading.
TEST(InputChange, AnEmptyListingIsReadAgainBeforeItCounts) {
  const Change filled{"written into the empty file", {WriteAt(kListing, 0)}, kListing};
  for (const int at : {2, 5, 1000}) {
    SCOPED_TRACE("written at read " + std::to_string(at));
    testing::TempDir dir;
    const std::string path = dir.Write("FMS.LST", "");
    LastWrittenLongAgo(path);
    ChangingHostCalls calls(path, filled, at);
    ScanRun run(calls, path);
    ASSERT_EQ(run.Scan(kReadings[0]), 0) << run.detail;
    const bool written = calls.reads() >= at;
    EXPECT_EQ(run.Counts(), CountsOfOnePass(written ? kListing : ""));
    if (!written) {
      EXPECT_EQ(WaitsBeforeReadingAgain(run.clock.waits),
                (std::vector<milliseconds>{milliseconds(100), milliseconds(400)}));
    }
  }
}

TEST(InputChange, AListingCutShorterAfterItWasOpenedIsNoListing) {
  testing::TempDir dir;
  const std::string path = dir.Write("FMS.LST", kListing);
  for (const ScanOptions& options : kReadings) {
    SCOPED_TRACE(std::to_string(options.threads) + " threads");
    auto files = MakePosixFileSystem(RealHostCalls());
    auto listing = files->OpenForReading(path);
    ASSERT_EQ(::truncate(path.c_str(), 1000), 0);
    CategoryTable table;
    table[1].CategoryCode = "UTL";
    try {
      CountListing(*listing, table, 1, options);
      ADD_FAILURE() << "counted a listing shorter than when it was opened";
    } catch (const Failure& failure) {
      EXPECT_TRUE(IsChangeWhileRead(failure)) << failure.number() << " " << failure.detail();
    }
    dir.Write("FMS.LST", kListing);
  }
}

/// What a whole run left: its status and the bulletin.
struct Outcome {
  int status;
  std::string bulletin;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << "status " << outcome.status << ", bulletin of " << outcome.bulletin.size()
             << " bytes";
}

const std::string kOldBulletin = "the last good bulletin\r\n";
const std::string kCategories = "1,UTL,Utilities\r\n2,GAM,Games\r\n3,UTL,More utilities\r\n";

/// A board whose file `name` holds `bytes`, the others as usual, the old
/// bulletin in place and every file last written long ago.
struct ChangedBoard {
  ChangedBoard(const std::string& name, const std::string& bytes) : board(kCategories, kListing) {
    board.WriteBulletin(kOldBulletin);
    if (!bytes.empty()) board.dir().Write(name, bytes);
    for (const char* file : {"BOARD.CFG", "CATS.LST", "FMS.LST"}) {
      LastWrittenLongAgo(board.Path(file));
    }
  }
  Outcome Run(HostCalls& calls) {
    result = board.Run(calls);
    return Outcome{result.status, board.Bulletin()};
  }
  Board board;
  testing::RunResult result;
};

/// An input of a board and the ways it changes.
struct ChangedInput {
  const char* name;
  const char* setting;  // as the error stream names it
  std::vector<Change> changes;
};

std::vector<ChangedInput> BoardInputs() {
  const std::string config = testing::BoardConfiguration();
  const std::string longer_config = testing::BoardConfiguration({"OUTPUTFILE NEW.TXT"});
  const std::string more_categories = kCategories + "4,\"GAM\",\"More games\"\r\n";
  const std::vector<Change> listing = ListingChanges();
  return {
      {"BOARD.CFG",
       "BOARD.CFG",
       {{"truncated", {CutTo(20)}, config.substr(0, 20)},
        {"rewritten longer as cp does", {CutTo(0), WriteAt(longer_config, 0)}, longer_config}}},
      {"CATS.LST",
       "CATDIR CATS.LST",
       {{"truncated inside a record", {CutTo(20)}, kCategories.substr(0, 20)},
        {"rewritten longer as cp does", {CutTo(0), WriteAt(more_categories, 0)}, more_categories},
        {"replaced by a rename", {RenameOver(more_categories)}, more_categories}}},
      {"FMS.LST", "FMSDIR FMS.LST", {listing[1], listing[3], listing[4], listing[5]}},
  };
}

TEST(InputChange, AWholeRunOnInputsThatChangeEndsAsOnTheOldOnesOrTheNewOnes) {
  for (const ChangedInput& input : BoardInputs()) {
    for (const Change& change : input.changes) {
      SCOPED_TRACE(std::string(input.name) + " " + change.what);
      ChangedBoard unchanged(input.name, "");
      const Outcome old_outcome = unchanged.Run(RealHostCalls());
      ChangedBoard changed(input.name, change.after);
      const Outcome new_outcome = changed.Run(RealHostCalls());
      ASSERT_NE(old_outcome, new_outcome);
      for (int at = 1;; ++at) {
        ChangedBoard board(input.name, "");
        ChangingHostCalls calls(board.board.Path(input.name), change, at);
        const Outcome outcome = board.Run(calls);
        SCOPED_TRACE("changed from read " + std::to_string(at) + " on");
        EXPECT_TRUE(outcome == old_outcome || outcome == new_outcome) << outcome;
        EXPECT_TRUE(calls.still_open().empty());
        if (calls.reads() < at) break;
      }
    }
  }
}

TEST(InputChange, AnInputThatKeepsChangingEndsTheRunWithError57AndKeepsTheOldBulletin) {
  for (const ChangedInput& input : BoardInputs()) {
    SCOPED_TRACE(input.name);
    const Change& change = input.changes[1];  // one that changes the open file
    ChangedBoard board(input.name, "");
    ChangingHostCalls calls(board.board.Path(input.name), change, 1, true);
    EXPECT_EQ(board.Run(calls), (Outcome{kDeviceIoError, kOldBulletin}));
    EXPECT_EQ(board.result.Row(1), " ERROR 57, DEVICE I/O");
    ASSERT_FALSE(board.result.error_lines.empty());
    EXPECT_EQ(board.result.error_lines.back(),
              "listgen: " + std::string(input.setting) +
                  ": the file changed while it was read (3 attempts): error 57 (DEVICE I/O)");
  }
}

}  // namespace
}  // namespace listgen
