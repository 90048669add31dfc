#ifndef LISTGEN_RUN_SCREEN_FIRST_H_
#define LISTGEN_RUN_SCREEN_FIRST_H_

#include <memory>
#include <string>
#include <vector>

#include "foundation/console.h"
#include "foundation/file_system.h"

namespace listgen {

/// The files of a run, asked nothing before what was drawn has been sent on:
/// every open, search and look at a path, and the commit of the bulletin,
/// first flushes the console. Reading, writing or finding a file may take
/// long, and the screen and a log stay live meanwhile. Between them the
/// console holds what it draws for a while, so that a run writes its screen
/// in a few writes.
class ScreenFirstFileSystem : public FileSystem {
 public:
  /// `console` and `files` must outlive it.
  ScreenFirstFileSystem(Console& console, FileSystem& files) : console_(console), files_(files) {}

  std::unique_ptr<InputFile> OpenForReading(const std::string& path) override;
  std::unique_ptr<InputFile> OpenInputForReading(const std::string& path) override;
  std::unique_ptr<OutputFile> OpenForReplacing(const std::string& path) override;
  void CheckReplacing(const std::string& path) override;
  HostFile Locate(const std::string& path) override;
  std::string CurrentDirectory() override { return files_.CurrentDirectory(); }
  std::string FindFirstFile(const std::string& pattern) override;
  std::vector<std::string> TakeWarnings() override { return files_.TakeWarnings(); }

 private:
  Console& console_;
  FileSystem& files_;
};

}  // namespace listgen

#endif  // LISTGEN_RUN_SCREEN_FIRST_H_
