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
  /// When a file to be replaced stops being replaced through `files`: from
  /// the start, or, as "--strict" wants it, from MakeDry on, once the run
  /// has warned about its inputs.
  enum class DryFrom { kStart, kMakeDry };

  /// `files` must outlive it, and so must `committed` where it is given:
  /// it then receives what a file to be replaced would hold once it is
  /// committed, and holds nothing of a file left uncommitted.
  explicit DryRunFileSystem(FileSystem& files, DryFrom from = DryFrom::kStart,
                            std::string* committed = nullptr)
      : files_(files), dry_(from == DryFrom::kStart), committed_(committed) {}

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
  std::string* committed_;
};

}  // namespace listgen

#endif  // LISTGEN_RUN_DRY_RUN_H_
