// Whole runs over files in memory, watched from outside: what has reached the
// transcript when each file is opened, and when the error stream is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/failure.h"
#include "memory_file_system.h"
#include "platform/terminal.h"
#include "run/run_sequence.h"
#include "sent_output.h"
#include "test_support.h"

namespace listgen {
namespace {

/// The files in memory, noting what the transcript showed when each was
/// opened, and what it still held whenever the files were asked anything.
class WatchedFiles : public testing::MemoryFileSystem {
 public:
  explicit WatchedFiles(const testing::SentOutput& out) : out_(out) {}
  std::unique_ptr<InputFile> OpenForReading(const std::string& path) override {
    shown_at_open.push_back({path, out_.sent});
    Asked("open " + path);
    return MemoryFileSystem::OpenForReading(path);
  }
  std::unique_ptr<OutputFile> OpenForReplacing(const std::string& path) override {
    shown_at_open.push_back({path, out_.sent});
    Asked("replace " + path);
    return std::make_unique<WatchedOutput>(MemoryFileSystem::OpenForReplacing(path), *this, path);
  }
  HostFile Locate(const std::string& path) override {
    Asked("locate " + path);
    return MemoryFileSystem::Locate(path);
  }
  std::string FindFirstFile(const std::string& pattern) override {
    Asked("search " + pattern);
    return MemoryFileSystem::FindFirstFile(pattern);
  }
  std::vector<std::pair<std::string, std::string>> shown_at_open;
  /// What was asked of the files, and what the transcript held back then.
  std::vector<std::pair<std::string, std::string>> held_when_asked;

 private:
  /// The bulletin, noting what was held back when it is committed.
  class WatchedOutput : public OutputFile {
   public:
    WatchedOutput(std::unique_ptr<OutputFile> file, WatchedFiles& files, std::string path)
        : file_(std::move(file)), files_(files), path_(std::move(path)) {}
    void Write(std::string_view bytes) override { file_->Write(bytes); }
    void Commit() override {
      files_.Asked("commit " + path_);
      file_->Commit();
    }

   private:
    std::unique_ptr<OutputFile> file_;
    WatchedFiles& files_;
    std::string path_;
  };

  void Asked(const std::string& what) { held_when_asked.push_back({what, out_.pending}); }

  const testing::SentOutput& out_;
};

/// The error stream's lines, each with the transcript as it stood then.
class WatchedErrors : public ErrorStream {
 public:
  explicit WatchedErrors(const testing::SentOutput& out) : out_(out) {}
  void WriteLine(std::string_view line) override {
    lines.push_back({std::string(line), out_.sent});
  }
  std::vector<std::pair<std::string, std::string>> lines;

 private:
  const testing::SentOutput& out_;
};

/// Files whose listing cannot be opened with a failure numbered past the
/// error table, which only the last-resort line shows.
class FatallyFailingFiles : public WatchedFiles {
 public:
  using WatchedFiles::WatchedFiles;
  std::unique_ptr<InputFile> OpenForReading(const std::string& path) override {
    if (path == "FMS.LST") throw Failure(kFirstFatalErrorNumber, 1234);
    return WatchedFiles::OpenForReading(path);
  }
};

/// A run of the configuration file `config`, which names `catdir` as the
/// category list; CATS.LST holds `cats`. The clock stands still, so that
/// only the flushes the run asks for send the transcript on.
template <typename Files = WatchedFiles>
struct WatchedRun {
  explicit WatchedRun(const std::string& cats, const std::string& config = "BOARD.CFG",
                      const std::string& catdir = "CATS.LST")
      : files(out), errors(out) {
    files.Add(config, testing::CrLfLines(
                          {"CATDIR " + catdir, "FMSDIR FMS.LST", "OUTPUTFILE BULLETIN.TXT"}));
    files.Add("CATS.LST", cats);
    files.Add("FMS.LST", "DOOM.ZIP         1000 01-02-93 A game GAM\r\n");
    status = RunListgen({"listgen", config}, Platform{console, files, clock, &errors});
  }
  testing::SentOutput out;
  testing::FixedClock clock{{1995, 3, 15}};
  std::unique_ptr<Display> display = MakeTranscriptDisplay(out, clock);
  Console console{25, display.get()};
  Files files;
  WatchedErrors errors;
  int status = -1;
};

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(LiveScreen, EveryFileIsOpenedAfterTheScreenSoFarWasSent) {
  WatchedRun<> run("1,GAM,Games\r\n");
  ASSERT_EQ(run.status, 0);
  const auto& opened = run.files.shown_at_open;
  ASSERT_EQ(opened.size(), 4u) << "the scan reviews the listing as it counts: one open";
  EXPECT_EQ(opened[0].first, "BOARD.CFG");
  EXPECT_EQ(opened[0].second, "") << "nothing drawn before the configuration is read";
  EXPECT_EQ(opened[1].first, "CATS.LST");
  EXPECT_TRUE(EndsWith(opened[1].second, ": BULLETIN.TXT\n")) << opened[1].second;
  EXPECT_EQ(opened[2].first, "FMS.LST");
  EXPECT_TRUE(EndsWith(opened[2].second,
                       "   Compiling list, Categories without files will be skipped...\n"))
      << "a long scan shows its announcement: " << opened[2].second;
  EXPECT_EQ(opened[3].first, "BULLETIN.TXT");
  EXPECT_TRUE(run.errors.lines.empty()) << "a clean run writes nothing to the error stream";
}

TEST(LiveScreen, NoWholeLineIsHeldBackWhenTheFilesAreAskedAnything) {
  struct Case {
    const char* what;
    WatchedRun<> run;
    const char* asked;  // one of the calls that must find nothing held
  };
  const Case cases[] = {
      {"a whole run", WatchedRun<>("1,GAM,Games\r\n"), "commit BULLETIN.TXT"},
      {"the entry check finds no category list",
       WatchedRun<>("1,GAM,Games\r\n", "BOARD\\BOARD.CFG", "NONE.LST"), "locate NONE.LST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool met = false;
    for (const auto& [asked, held] : c.run.files.held_when_asked) {
      EXPECT_EQ(held.find('\n'), std::string::npos) << asked << " with " << held << " held";
      met = met || asked == c.asked;
    }
    EXPECT_TRUE(met) << c.asked;
  }
}

TEST(LiveScreen, TheErrorStreamFollowsTheCompleteScreen) {
  WatchedRun<> run("1,GAM\r\n");
  ASSERT_EQ(run.status, 62);
  ASSERT_EQ(run.errors.lines.size(), 1u);
  const auto& [line, shown] = run.errors.lines.front();
  EXPECT_EQ(line,
            "listgen: CATDIR CATS.LST: the file ends inside record 1, which has 2 of its 3 "
            "fields; the records first fall out of step on line 1, which holds only 2 fields of "
            "a record's 3: error 62 (UNEXPECTED END OF FILE)");
  EXPECT_TRUE(EndsWith(shown, " ERROR 62, UNEXPECTED END OF FILE \n" + std::string(18, ' ') +
                                  " Please double check your settings and rerun...\n"))
      << shown;
}

TEST(LiveScreen, AFailureOnlyTheLastResortShowsIsNamedOnTheErrorStreamToo) {
  WatchedRun<FatallyFailingFiles> run("1,GAM,Games\r\n");
  ASSERT_EQ(run.status, kFirstFatalErrorNumber);
  EXPECT_TRUE(EndsWith(run.out.sent, "\nError 241 at pgm-ctr: 1234\n")) << run.out.sent;
  ASSERT_EQ(run.errors.lines.size(), 1u);
  EXPECT_EQ(run.errors.lines.front().first, "listgen: error 241");
  EXPECT_EQ(run.errors.lines.front().second, run.out.sent) << "after the complete screen";
}

}  // namespace
}  // namespace listgen
