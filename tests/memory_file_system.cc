/*
 * Keeps files as byte strings in a map keyed by path, so that runs need no disk. Reading looks the
 * path up and fails if it is absent; writing gathers bytes apart from the map, and they replace
 * the entry only on commit. Until then readers see the old contents, and an output dropped
 * uncommitted changes nothing.
 */
#include "memory_file_system.h"

#include <functional>
#include <utility>

#include "foundation/failure.h"
#include "foundation/text.h"

namespace listgen::testing {
namespace {

/// Collects the bytes written and hands them over on Commit.
class MemoryOutputFile : public OutputFile {
 public:
  using CommitTo = std::function<void(std::string)>;
  explicit MemoryOutputFile(CommitTo commit) : commit_(std::move(commit)) {}

  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  void Commit() override { commit_(std::move(bytes_)); }

 private:
  CommitTo commit_;
  std::string bytes_;
};

}  // namespace

void MemoryFileSystem::Put(const std::string& path, Entry entry) {
  auto [place, added] = files_.try_emplace(path);
  // A replaced file keeps its identity, which must be read before the assignment below overwrites
  // the entry; a new path takes the next number.
  entry.identity = added ? ++last_identity_ : place->second.identity;
  place->second = std::move(entry);
}

void MemoryFileSystem::Add(const std::string& path, std::string_view bytes, std::size_t chunk,
                           bool regular) {
  Put(path, Entry{std::string(bytes), chunk, regular});
}

std::optional<std::string> MemoryFileSystem::Contents(const std::string& path) const {
  auto found = files_.find(path);
  if (found == files_.end()) return std::nullopt;
  return found->second.bytes;
}

std::unique_ptr<InputFile> MemoryFileSystem::OpenForReading(const std::string& path) {
  auto found = files_.find(path);
  if (found == files_.end()) Raise(kFileNotFound);
  const Entry& entry = found->second;
  return std::make_unique<MemoryInputFile>(entry.bytes, entry.chunk, entry.regular);
}

std::unique_ptr<OutputFile> MemoryFileSystem::OpenForReplacing(const std::string& path) {
  // The callback holds `this`, so the file system must outlive a commit. The chunk and regular
  // settings of a replaced entry fall back to the defaults.
  return std::make_unique<MemoryOutputFile>(
      [this, path](std::string bytes) { Put(path, Entry{std::move(bytes)}); });
}

HostFile MemoryFileSystem::Locate(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  HostFile found{path, "/", std::nullopt};
  // "BOARD\BOARD.CFG" gives "/BOARD"; a bare name stays in "/".
  if (separator != std::string::npos) found.directory.append(path, 0, separator);
  if (auto file = files_.find(path); file != files_.end()) {
    found.identity = FileIdentity{0, file->second.identity};
  }
  return found;
}

std::string MemoryFileSystem::FindFirstFile(const std::string& pattern) {
  if (!files_.contains(pattern)) return std::string();
  // Without a separator, npos + 1 wraps to 0 and the whole pattern is kept.
  return UpperCase(pattern.substr(pattern.find_last_of("\\/") + 1));
}

}  // namespace listgen::testing
