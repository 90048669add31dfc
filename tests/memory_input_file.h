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
/// size and reads at offsets, from several threads at once, and shows its
/// bytes in place in windows of at most `chunk` bytes, as a mapped file.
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

  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    if (offset >= bytes_.size()) return 0;
    const auto start = static_cast<std::size_t>(offset);
    const std::size_t count = std::min({size, chunk_, bytes_.size() - start});
    std::memcpy(buffer, bytes_.data() + start, count);
    return count;
  }

  std::unique_ptr<MappedWindow> MapWindow(std::uint64_t offset, std::size_t size) override {
    const std::string_view all(bytes_);
    const auto start = static_cast<std::size_t>(std::min<std::uint64_t>(offset, all.size()));
    return std::make_unique<Window>(all.substr(start, std::min(size, chunk_)));
  }

 private:
  class Window : public MappedWindow {
   public:
    explicit Window(std::string_view bytes) : bytes_(bytes) {}
    std::string_view bytes() const override { return bytes_; }

   private:
    std::string_view bytes_;
  };

  std::string bytes_;
  std::size_t chunk_;
  bool regular_;
  std::size_t position_ = 0;
};

}  // namespace listgen::testing

#endif  // LISTGEN_TESTS_MEMORY_INPUT_FILE_H_
