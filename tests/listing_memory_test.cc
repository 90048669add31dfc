// A listing line of any length costs the scan no more memory than a short
// one. This binary counts every byte the program has on the heap.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "catalogue/fms_scan.h"

namespace {

std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};

constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
  auto* block = static_cast<char*>(std::malloc(size + kHeader));
  if (block == nullptr) throw std::bad_alloc();
  std::memcpy(block, &size, sizeof size);
  std::size_t now = live_bytes += size;
  for (std::size_t peak = peak_bytes; now > peak && !peak_bytes.compare_exchange_weak(peak, now);) {
  }
  return block + kHeader;
}

void Release(void* pointer) {
  if (pointer == nullptr) return;
  char* block = static_cast<char*>(pointer) - kHeader;
  std::size_t size;
  std::memcpy(&size, block, sizeof size);
  live_bytes -= size;
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Release(pointer); }

namespace listgen {
namespace {

/// A listing made up on the fly: one line of `length` bytes ending in UTL,
/// then a short line; nothing of it is ever held whole.
class LongLineListing : public InputFile {
 public:
  explicit LongLineListing(std::size_t length) : length_(length) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    const std::string tail = "UTL\r\nSHORT.ZIP        7 UTL\r\n";
    std::size_t total = length_ - 3 + tail.size();
    std::size_t n = std::min(size, total - position_);
    for (std::size_t i = 0; i < n; ++i, ++position_) {
      buffer[i] = position_ < length_ - 3 ? (position_ == 20 ? '9' : ' ')
                                          : tail[position_ - (length_ - 3)];
    }
    return n;
  }

 private:
  std::size_t length_;
  std::size_t position_ = 0;
};

TEST(ListingMemory, AHundredMegabyteLineIsReadInBoundedMemory) {
  for (std::size_t length : {std::size_t{1000}, std::size_t{100} << 20}) {
    CategoryTable table;
    table[1].CategoryCode = "UTL";
    LongLineListing listing(length);
    const std::size_t before = live_bytes;
    peak_bytes = before;
    TallyListing(listing, table, 1, ScanOptions{1, 1, ListingReader::kBlockSize});
    EXPECT_EQ(table[1].FileCount, 2);
    EXPECT_EQ(table[1].ByteTotal, 9 + 7);
    EXPECT_LT(peak_bytes - before, std::size_t{1} << 20) << "line of " << length << " bytes";
  }
}

}  // namespace
}  // namespace listgen
