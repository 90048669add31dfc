/*
 * Maps a stretch of an open file into memory and hands it out as a window that unmaps itself when
 * destroyed. The start is moved down to a page boundary, so the window keeps both the whole
 * mapping, which munmap needs, and the view of the bytes asked for.
 */
#include "platform/mapped_window.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string_view>

namespace listgen {
namespace {

class PosixMappedWindow : public MappedWindow {
 public:
  PosixMappedWindow(void* mapping, std::size_t mapped, std::string_view bytes)
      : mapping_(mapping), mapped_(mapped), bytes_(bytes) {}
  ~PosixMappedWindow() override {
    if (mapped_ != 0) munmap(mapping_, mapped_);
  }
  PosixMappedWindow(const PosixMappedWindow&) = delete;
  PosixMappedWindow& operator=(const PosixMappedWindow&) = delete;

  std::string_view bytes() const override { return bytes_; }

 private:
  void* mapping_;
  std::size_t mapped_;
  std::string_view bytes_;
};

std::uint64_t PageSize() {
  static const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<std::uint64_t>(page) : 4096;
}

}  // namespace

std::unique_ptr<MappedWindow> MapFileWindow(int fd, std::uint64_t offset, std::size_t size) {
  // mmap refuses a length of 0, so an empty window holds no mapping, and its destructor has
  // nothing to unmap.
  if (size == 0) return std::make_unique<PosixMappedWindow>(nullptr, 0, std::string_view());
  // A mapping starts on a page: the window shows the bytes from `offset` on.
  const std::uint64_t lead = offset % PageSize();
  // With 4096-byte pages, offset 5000 and size 100 give a lead of 904: 1004 bytes are mapped from
  // 4096.
  const std::size_t mapped = size + static_cast<std::size_t>(lead);
  void* mapping =
      mmap(nullptr, mapped, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(offset - lead));
  if (mapping == MAP_FAILED) return nullptr;
  madvise(mapping, mapped, MADV_SEQUENTIAL);  // pages faulted in ahead, in large runs
  const char* bytes = static_cast<const char*>(mapping) + lead;
  return std::make_unique<PosixMappedWindow>(mapping, mapped, std::string_view(bytes, size));
}

}  // namespace listgen
