// A listing line of any length costs the scan no more memory than a short
// one. This binary counts every byte the program has on the heap; its
// allocator puts blocks right next to each other, as any allocator may.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "catalogue/parallel_scan.h"
#include "foundation/cache_line.h"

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

// The read blocks are page-aligned: counted too, the padding included.
namespace {

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  const auto alignment = static_cast<std::size_t>(align);
  auto* base = static_cast<char*>(Allocate(size + alignment));
  char* aligned = base + alignment - reinterpret_cast<std::uintptr_t>(base) % alignment;
  std::memcpy(aligned - sizeof base, &base, sizeof base);  // at least kHeader below
  return aligned;
}

void ReleaseAligned(void* pointer) {
  if (pointer == nullptr) return;
  char* base;
  std::memcpy(&base, static_cast<char*>(pointer) - sizeof base, sizeof base);
  Release(base);
}

}  // namespace

void* operator new(std::size_t size, std::align_val_t align) {
  return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return AllocateAligned(size, align);
}
void operator delete(void* pointer, std::align_val_t) noexcept { ReleaseAligned(pointer); }
void operator delete[](void* pointer, std::align_val_t) noexcept { ReleaseAligned(pointer); }
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept {
  ReleaseAligned(pointer);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept {
  ReleaseAligned(pointer);
}

namespace listgen {
namespace {

/// A listing made up byte by byte as it is read, so that nothing of it is
/// ever held whole. A `positional` one is read at offsets, in stretches on
/// threads.
class MadeUpListing : public InputFile, public PositionalInput {
 public:
  explicit MadeUpListing(bool positional) : positional_(positional) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t n = ReadAt(position_, buffer, size);
    position_ += n;
    return n;
  }
  PositionalInput* AtOffsets() override { return positional_ ? this : nullptr; }
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, Size() - offset));
    for (std::size_t i = 0; i < n; ++i) buffer[i] = ByteAt(offset + i);
    return n;
  }

 private:
  virtual char ByteAt(std::uint64_t offset) const = 0;

  bool positional_;
  std::uint64_t position_ = 0;
};

/// One line of `length` bytes ending in UTL, then a short line.
class LongLineListing : public MadeUpListing {
 public:
  LongLineListing(std::size_t length, bool positional)
      : MadeUpListing(positional), length_(length) {}
  std::uint64_t Size() const override { return length_ - 3 + kTail.size(); }

 private:
  char ByteAt(std::uint64_t offset) const override {
    const auto at = static_cast<std::size_t>(offset);
    return at < length_ - 3 ? (at == 20 ? '9' : ' ') : kTail[at - (length_ - 3)];
  }

  static constexpr std::string_view kTail = "UTL\r\nSHORT.ZIP        7 UTL\r\n";
  std::size_t length_;
};

TEST(ListingMemory, AHundredMegabyteLineIsReadInBoundedMemory) {
  for (unsigned threads : {1u, 4u}) {
    for (std::size_t length : {std::size_t{1000}, std::size_t{100} << 20}) {
      CategoryTable table;
      table[1].CategoryCode = "UTL";
      LongLineListing listing(length, threads > 1);
      const std::size_t before = live_bytes;
      peak_bytes = before;
      CountListing(listing, table, 1,
                   ScanOptions{.threads = threads, .min_stretch = 1, .min_share = 1});
      EXPECT_EQ(table[1].FileCount, 2);
      EXPECT_EQ(table[1].ByteTotal, 9 + 7);
      // A block and the counts of each stretch, whatever the line's length.
      EXPECT_LT(peak_bytes - before, std::size_t{threads} << 20)
          << "line of " << length << " bytes, " << threads << " threads";
    }
  }
}

/// 5-byte lines that end in each of the 17,576 three-letter lower-case
/// endings in turn, none of them a code; read at offsets.
class ManyEndingsListing : public MadeUpListing {
 public:
  explicit ManyEndingsListing(std::uint64_t lines) : MadeUpListing(true), lines_(lines) {}
  std::uint64_t Size() const override { return lines_ * kLine; }

 private:
  char ByteAt(std::uint64_t offset) const override {
    const std::uint64_t place = offset % kLine;
    const std::uint64_t letters_of_line = offset / kLine % (26 * 26 * 26);
    const std::uint64_t letter = place == 0   ? letters_of_line % 26
                                 : place == 1 ? letters_of_line / 26 % 26
                                              : letters_of_line / 676;
    return place < 3 ? static_cast<char>('a' + letter) : place == 3 ? '\r' : '\n';
  }

  static constexpr std::uint64_t kLine = 5;
  std::uint64_t lines_;
};

TEST(ListingMemory, ThousandsOfDistinctEndingsInManyStretchesAreKeptInBoundedMemory) {
  // 256 stretches, each meeting more distinct endings than a tally keeps.
  constexpr std::uint64_t kLines = 256 * 5000;
  CategoryTable table;
  table[1].CategoryCode = "UTL";
  ManyEndingsListing listing(kLines);
  ScanOptions options{4, 1, kListingBlockSize};
  options.stretches_per_thread = 64;
  options.min_share = 1;
  ListingSummary summary;
  const std::size_t before = live_bytes;
  peak_bytes = before;
  CountListing(listing, table, 1, options, &summary);
  EXPECT_EQ(summary.lines, kLines);
  EXPECT_EQ(summary.matched, 0u);
  ASSERT_FALSE(summary.unmatched_codes.empty());
  EXPECT_LT(peak_bytes - before, std::size_t{6} << 20)
      << "the endings of all the stretches together, and a block for each thread";
}

std::uintptr_t SpanOf(const void* address) {
  return reinterpret_cast<std::uintptr_t>(address) / kCacheLineSpan;
}

TEST(ListingMemory, WhatAThreadWritesAtEveryLineSharesNoCacheLineWithOtherBlocks) {
  // The code table that every thread reads, and the counts that each one
  // writes, are such vectors, small ones among small blocks: no other block
  // may begin in a span that holds their items.
  std::vector<CacheLineVector<int>> vectors;
  std::vector<std::unique_ptr<char>> others;
  for (int i = 0; i < 64; ++i) {
    vectors.emplace_back(static_cast<std::size_t>(1 + i % 5), i);
    others.push_back(std::make_unique<char>('x'));
  }
  for (const CacheLineVector<int>& items : vectors) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(items.data()) % kCacheLineSpan, 0u);
    const std::uintptr_t first = SpanOf(items.data());
    const std::uintptr_t last = SpanOf(items.data() + items.size() - 1);
    for (const std::unique_ptr<char>& other : others) {
      EXPECT_TRUE(SpanOf(other.get()) < first || SpanOf(other.get()) > last);
    }
  }
}

}  // namespace
}  // namespace listgen
