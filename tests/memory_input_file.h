#ifndef LISTGEN_TESTS_MEMORY_INPUT_FILE_H_
#define LISTGEN_TESTS_MEMORY_INPUT_FILE_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/file_system.h"

namespace listgen::testing {

/// An input file over bytes in memory, handed out at most `chunk` bytes a
/// read, as a slow device or a pipe would. A `regular` one also tells its
/// size and reads at offsets, from several threads at once.
class MemoryInputFile : public InputFile, public PositionalInput {
 public:
  explicit MemoryInputFile(std::string bytes, std::size_t chunk = SIZE_MAX, bool regular = false)
      : bytes_(std::move(bytes)), chunk_(std::max<std::size_t>(chunk, 1)), regular_(regular) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    std::size_t count = ReadAt(position_, buffer, size);
    position_ += count;
    return count;
  }

  PositionalInput* AtOffsets() override { return regular_ ? this : nullptr; }

  std::uint64_t Size() const override { return bytes_.size(); }

  /// Its size, whether or not it is read at offsets.
  FileState State() override {
    FileState state;
    state.size = bytes_.size();
    return state;
  }

  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    if (offset >= bytes_.size()) return 0;
    const auto start = static_cast<std::size_t>(offset);
    const std::size_t count = std::min({size, chunk_, bytes_.size() - start});
    std::memcpy(buffer, bytes_.data() + start, count);
    return count;
  }

 private:
  std::string bytes_;
  std::size_t chunk_;
  bool regular_;
  std::size_t position_ = 0;
};

}  // namespace listgen::testing

#endif  // LISTGEN_TESTS_MEMORY_INPUT_FILE_H_
