// The rule for an input changed within the last second. One write() sets a
// file's times once, at its start; a writer held off the processor midway
// leaves the file looking unchanged, at a size that is not its last or with
// new bytes before old ones. Here the writer goes on only while the run
// waits, and time passes only then.
#include "model/unchanged_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "memory_file_system.h"

namespace listgen {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

/// What a writer does to the file once the run has waited `at` in all: the
/// file then shows `shown`, and its change time is `changed_at`.
struct Step {
  milliseconds at;
  std::string shown;
  nanoseconds changed_at;
};

/// A file that writes are changing. Times are those of the file clock, less
/// its tick and grain as the host takes them off, from the start of the run.
/// One write() sets the change time once, at its start.
struct FileBeingWritten {
  std::string shown;
  nanoseconds changed_at;
  std::vector<Step> steps;
  int states_taken = 0;
};

/// A clock whose time moves only while the run waits, and the writers with it.
class WaitingClock : public testing::FixedClock {
 public:
  explicit WaitingClock(FileBeingWritten& file) : file_(file) {}
  void Wait(milliseconds duration) override {
    FixedClock::Wait(duration);
    waited += duration;
    while (!file_.steps.empty() && file_.steps.front().at <= waited) {
      file_.shown = file_.steps.front().shown;
      file_.changed_at = file_.steps.front().changed_at;
      file_.steps.erase(file_.steps.begin());
    }
  }
  milliseconds waited{0};

 private:
  FileBeingWritten& file_;
};

/// The open file: what it shows now, read at offsets, and its state.
class OpenFileBeingWritten : public InputFile, public PositionalInput {
 public:
  OpenFileBeingWritten(FileBeingWritten& file, const WaitingClock& clock)
      : file_(file), clock_(clock), size_at_open_(file.shown.size()) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t count = ReadAt(position_, buffer, size);
    position_ += count;
    return count;
  }
  PositionalInput* AtOffsets() override { return this; }
  std::uint64_t Size() const override { return size_at_open_; }
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    if (offset >= file_.shown.size()) return 0;
    const std::size_t count = std::min<std::size_t>(size, file_.shown.size() - offset);
    std::memcpy(buffer, file_.shown.data() + offset, count);
    return count;
  }
  FileState State() override {
    ++file_.states_taken;
    const std::int64_t changed = file_.changed_at.count();
    return FileState{1, 1, file_.shown.size(), changed, changed};
  }
  nanoseconds UnchangedFor(const FileState& state) override {
    return clock_.waited - nanoseconds(state.changed_ns);
  }

 private:
  FileBeingWritten& file_;
  const WaitingClock& clock_;
  std::size_t size_at_open_;
  std::size_t position_ = 0;
};

class FilesBeingWritten : public testing::MemoryFileSystem {
 public:
  FilesBeingWritten(FileBeingWritten& file, const WaitingClock& clock)
      : file_(file), clock_(clock) {}
  std::unique_ptr<InputFile> OpenForReading(const std::string&) override {
    return std::make_unique<OpenFileBeingWritten>(file_, clock_);
  }

 private:
  FileBeingWritten& file_;
  const WaitingClock& clock_;
};

/// One reading of the file through ReadUnchanged: what counted and the waits.
struct Reading {
  std::string counted;
  std::vector<milliseconds> waits;
  int states_taken = 0;
};

Reading ReadThrough(FileBeingWritten file) {
  WaitingClock clock(file);
  FilesBeingWritten files(file, clock);
  Console console;
  RunState state(Platform{console, files, clock});
  Reading reading;
  ReadUnchanged(state, "FMS.LST", ReadAs::kBoardInput, [&](InputFile& input) {
    reading.counted.clear();
    char block[7];
    while (const std::size_t count = input.Read(block, sizeof block)) {
      reading.counted.append(block, count);
    }
  });
  reading.waits = clock.waits;
  reading.states_taken = file.states_taken;
  return reading;
}

const std::string kListing = "ONE.ZIP 1 UTL\r\nTWO.ZIP 2 GAM\r\nTHREE.ZIP 3 UTL\r\n";
const std::string kOtherListing = "ONE.ZIP 9 GAM\r\nTWO.ZIP 8 UTL\r\nTHREE.ZIP 7 GAM\r\n";

TEST(QuietInput, AFileChangedOverASecondAgoIsTakenWithoutAWait) {
  for (const nanoseconds changed_at : {nanoseconds(seconds(-1)), nanoseconds(seconds(-3600))}) {
    SCOPED_TRACE(changed_at.count());
    const Reading reading = ReadThrough({kListing, changed_at});
    EXPECT_EQ(reading.counted, kListing);
    EXPECT_TRUE(reading.waits.empty());
  }
}

TEST(QuietInput, AFileChangedWithinTheLastSecondIsWaitedForAndLookedAtAgain) {
  struct Case {
    const char* what;
    nanoseconds changed_at;
    milliseconds wait;
  };
  // clang-format off
  const Case cases[] = {
      {"changed 300 ms ago",                  milliseconds(-300),        milliseconds(700)},
      {"changed 999.5 ms ago",                nanoseconds(-999'500'000), milliseconds(1)},
      {"just changed, less the clock's tick", milliseconds(4),           milliseconds(1004)},
      {"just changed, on whole seconds",      milliseconds(2004),        milliseconds(3004)},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reading reading = ReadThrough({kListing, c.changed_at});
    EXPECT_EQ(reading.counted, kListing);
    EXPECT_EQ(reading.waits, std::vector<milliseconds>{c.wait});
    EXPECT_EQ(reading.states_taken, 3) << "before the wait, after it, and after the reading";
  }
}

// A write() began 300 ms before the run and its writer is held off. The file
// shows part of the new listing, or the new listing's start over the old
// one's end. Either way the reading that counts is of the whole new listing.
TEST(QuietInput, AFileThatOneWriteLeftHalfDoneIsReadOnceTheWriteIsOver) {
  struct Case {
    const char* what;
    std::string shown;
    std::vector<Step> steps;
    std::vector<milliseconds> waits;
  };
  const std::size_t part = 20;
  const std::string in_place = kOtherListing.substr(0, part) + kListing.substr(part);
  const milliseconds began(-300);
  const std::vector<Step> write_goes_on = {{milliseconds(500), kOtherListing, began}};
  const std::vector<milliseconds> quiet_then_again = {milliseconds(700), milliseconds(100)};
  const Case cases[] = {
      {"cut to nothing", "", write_goes_on, quiet_then_again},
      {"part written", kOtherListing.substr(0, part), write_goes_on, quiet_then_again},
      {"all but its last byte", kOtherListing.substr(0, kOtherListing.size() - 1), write_goes_on,
       quiet_then_again},
      {"rewritten in place, the same size", in_place, write_goes_on, {milliseconds(700)}},
      // A second write in place begins at 500 ms and is over at 1300 ms.
      {"rewritten in place once more while the run waits",
       kListing,
       {{milliseconds(500), in_place, milliseconds(500)},
        {milliseconds(1300), kOtherListing, milliseconds(500)}},
       {milliseconds(700), milliseconds(100), milliseconds(700)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reading reading = ReadThrough({c.shown, began, c.steps});
    EXPECT_EQ(reading.counted, kOtherListing);
    EXPECT_EQ(reading.waits, c.waits);
  }
}

}  // namespace
}  // namespace listgen
