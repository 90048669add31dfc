#ifndef LISTGEN_RUN_DRY_RUN_H_
#define LISTGEN_RUN_DRY_RUN_H_

#include <memory>
#include <string>

#include "foundation/file_system.h"

namespace listgen {

/// The files of a dry run: read through `files` as ever, while a file to be
/// replaced is only checked, as opening it would check it, and what is
/// written to it goes nowhere. So the run fails where a real one would fail
/// before it writes, and creates, replaces and removes nothing.
class DryRunFileSystem : public FileSystem {
 public:
  /// `files` must outlive it. Unless `dry`, files are replaced through
  /// `files` until MakeDry, as "--strict" wants it: dry from the moment the
  /// run has warned about its inputs.
  explicit DryRunFileSystem(FileSystem& files, bool dry = true) : files_(files), dry_(dry) {}

  /// From now on a file to be replaced is only checked.
  void MakeDry() { dry_ = true; }

  std::unique_ptr<InputFile> OpenForReading(const std::string& path) override {
    return files_.OpenForReading(path);
  }
  std::unique_ptr<InputFile> OpenInputForReading(const std::string& path) override {
    return files_.OpenInputForReading(path);
  }
  std::unique_ptr<OutputFile> OpenForReplacing(const std::string& path) override;
  void CheckReplacing(const std::string& path) override { files_.CheckReplacing(path); }
  HostFile Locate(const std::string& path) override { return files_.Locate(path); }
  std::string CurrentDirectory() override { return files_.CurrentDirectory(); }
  std::vector<std::string> TakeWarnings() override { return files_.TakeWarnings(); }
  std::string FindFirstFile(const std::string& pattern) override {
    return files_.FindFirstFile(pattern);
  }

 private:
  FileSystem& files_;
  bool dry_;
};

}  // namespace listgen

#endif  // LISTGEN_RUN_DRY_RUN_H_
