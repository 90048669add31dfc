#include "run/dry_run.h"

#include <utility>

namespace listgen {
namespace {

/// Takes the bulletin's bytes and keeps none of them.
class DiscardedOutput : public OutputFile {
 public:
  void Write(std::string_view) override {}
  void Commit() override {}
};

/// Takes the bulletin's bytes and hands them over when they are committed.
class KeptOutput : public OutputFile {
 public:
  explicit KeptOutput(std::string& committed) : committed_(committed) {}
  void Write(std::string_view bytes) override { written_ += bytes; }
  void Commit() override { committed_ = std::move(written_); }

 private:
  std::string& committed_;
  std::string written_;
};

}  // namespace

std::unique_ptr<OutputFile> DryRunFileSystem::OpenForReplacing(const std::string& path) {
  if (!dry_) return files_.OpenForReplacing(path);
  files_.CheckReplacing(path);
  if (committed_ != nullptr) {
    committed_->clear();
    return std::make_unique<KeptOutput>(*committed_);
  }
  return std::make_unique<DiscardedOutput>();
}

}  // namespace listgen
