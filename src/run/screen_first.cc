/*
 * Passes file requests on to the wrapped file system, after a console flush wherever the call may
 * be slow. The output file is wrapped as well, because its commit comes later than its opening and
 * needs a flush of its own.
 */
#include "run/screen_first.h"

#include <utility>

namespace listgen {
namespace {

/// The bulletin, committed only once what was drawn has been sent on: the
/// sync may take long.
class ScreenFirstOutput : public OutputFile {
 public:
  ScreenFirstOutput(Console& console, std::unique_ptr<OutputFile> file)
      : console_(console), file_(std::move(file)) {}

  // No flush here, so the console may go on holding its text while the bulletin is written.
  void Write(std::string_view bytes) override { file_->Write(bytes); }

  void Commit() override {
    // If the flush throws, the commit below is not reached.
    console_.Flush();
    file_->Commit();
  }

 private:
  Console& console_;
  std::unique_ptr<OutputFile> file_;
};

}  // namespace

std::unique_ptr<InputFile> ScreenFirstFileSystem::OpenForReading(const std::string& path) {
  console_.Flush();
  return files_.OpenForReading(path);
}

std::unique_ptr<InputFile> ScreenFirstFileSystem::OpenInputForReading(const std::string& path) {
  console_.Flush();
  return files_.OpenInputForReading(path);
}

std::unique_ptr<OutputFile> ScreenFirstFileSystem::OpenForReplacing(const std::string& path) {
  console_.Flush();
  return std::make_unique<ScreenFirstOutput>(console_, files_.OpenForReplacing(path));
}

void ScreenFirstFileSystem::CheckReplacing(const std::string& path) {
  console_.Flush();
  files_.CheckReplacing(path);
}

HostFile ScreenFirstFileSystem::Locate(const std::string& path) {
  console_.Flush();
  return files_.Locate(path);
}

std::string ScreenFirstFileSystem::FindFirstFile(const std::string& pattern) {
  console_.Flush();
  return files_.FindFirstFile(pattern);
}

}  // namespace listgen
