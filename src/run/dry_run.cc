#include "run/dry_run.h"

namespace listgen {
namespace {

/// Takes the bulletin's bytes and keeps none of them.
class DiscardedOutput : public OutputFile {
 public:
  void Write(std::string_view) override {}
  void Commit() override {}
};

}  // namespace

std::unique_ptr<OutputFile> DryRunFileSystem::OpenForReplacing(const std::string& path) {
  if (!dry_) return files_.OpenForReplacing(path);
  files_.CheckReplacing(path);
  return std::make_unique<DiscardedOutput>();
}

}  // namespace listgen
