#ifndef LISTGEN_CATALOGUE_CODE_INDEX_H_
#define LISTGEN_CATALOGUE_CODE_INDEX_H_

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/line_kernel.h"
#include "foundation/cache_line.h"
#include "model/run_state.h"

namespace listgen {

/// The category codes of slots 1 to the last one indexed, each distinct code
/// once, so a line is credited by one lookup whatever the number of slots
/// that share its code. Only codes of up to three characters can equal a
/// line's ending; longer ones are left out. Every thread of a parallel scan
/// looks up every line here, so the index and its table share no cache line
/// with what any thread writes. It also finds the codes that an ending is
/// but for letter case and blanks, its near codes, for the checks.
class alignas(kCacheLineSpan) CodeIndex {
 public:
  static constexpr int kNoCode = CodeBucket::kNoCode;

  /// Indexes slots 1 to `last_slot` of `table`.
  CodeIndex(const CategoryTable& table, std::int64_t last_slot);

  /// The length and the bytes of a line ending or a code of up to three
  /// characters, as one number: the length in the top byte, the first byte
  /// in the lowest.
  static std::uint32_t KeyOf(std::string_view code) {
    auto byte = [&](std::size_t i) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(code[i]));
    };
    if constexpr (std::endian::native == std::endian::little) {
      if (code.size() == 3) {  // nearly every line: its first two bytes in one load
        std::uint16_t first_two;
        std::memcpy(&first_two, code.data(), sizeof first_two);
        return 3u << 24 | byte(2) << 16 | first_two;
      }
    }
    std::uint32_t key = static_cast<std::uint32_t>(code.size()) << 24;
    for (std::size_t i = 0; i < code.size(); ++i) key |= byte(i) << (8 * i);
    return key;
  }
  /// The ending a key stands for.
  static std::string EndingOf(std::uint32_t key);

  /// The number of the code that a key stands for, or kNoCode.
  int CodeOf(std::uint32_t key) const { return codes_.Find(key); }
  std::size_t code_count() const { return code_count_; }
  /// For each slot from 1, its code number or kNoCode.
  const std::vector<int>& code_of_slot() const { return code_of_slot_; }

  /// The number of the near code whose key is `key`, or kNoCode. A slot's
  /// near code is its code upper-cased without the blanks around it, when
  /// that has three characters.
  int NearCodeOf(std::uint32_t key) const {
    // Most endings are no near code: a filter of a few cache lines tells
    // most of them so, without the table.
    const std::uint32_t bit = NearFilterBitOf(key);
    if ((near_filter_[bit / 64] >> (bit % 64) & 1) == 0) return kNoCode;
    return near_codes_.Find(key);
  }
  std::size_t near_code_count() const { return near_code_count_; }
  /// For each slot from 1, its near code number or kNoCode.
  const std::vector<int>& near_code_of_slot() const { return near_code_of_slot_; }

  /// What the scan's hot loop needs to look codes up here and count into
  /// `counts`, by code; the rest of the input is the caller's.
  LineKernelInput KernelInput(CodeCounts* counts) const {
    LineKernelInput input;
    input.buckets = codes_.buckets();
    input.bucket_mask = codes_.mask();
    input.counts = counts;
    return input;
  }

  /// The size of the largest table that BucketOf serves.
  static constexpr std::size_t kMostBuckets = std::size_t{1} << kBucketBits;
  /// How a key picks its first bucket in a table of `buckets` (a power of 2,
  /// at most kMostBuckets).
  static std::size_t BucketOf(std::uint32_t key, std::size_t buckets) {
    return FirstBucketOf(key, static_cast<std::uint32_t>(buckets - 1));
  }
  static constexpr std::uint32_t kNoKey = CodeBucket::kNoKey;

 private:
  using Bucket = CodeBucket;

  /// Keys and their numbers, each found by one lookup: a table of buckets,
  /// at most a quarter full, where a taken bucket sends the search on.
  class KeyTable {
   public:
    /// Holds each of `numbers`, a key and its number.
    void Hold(const std::map<std::uint32_t, int>& numbers);
    int Find(std::uint32_t key) const {
      for (std::size_t bucket = BucketOf(key, mask_ + 1);; bucket = (bucket + 1) & mask_) {
        const Bucket& entry = buckets_[bucket];
        if (entry.key == key) return entry.code;
        if (entry.key == kNoKey) return kNoCode;
      }
    }
    const Bucket* buckets() const { return buckets_.data(); }
    std::uint32_t mask() const { return static_cast<std::uint32_t>(mask_); }

   private:
    CacheLineVector<Bucket> buckets_;
    std::size_t mask_ = 0;  // the number of buckets less one
  };

  /// The bit of a key in the filter of the near codes.
  static std::uint32_t NearFilterBitOf(std::uint32_t key) {
    return (key * 0x85EBCA6Bu) >> (32 - kNearFilterBits);
  }
  static constexpr int kNearFilterBits = 12;

  KeyTable codes_;
  KeyTable near_codes_;
  /// A bit for each near code's key (NearFilterBitOf), others set too.
  std::array<std::uint64_t, (std::size_t{1} << kNearFilterBits) / 64> near_filter_{};
  std::size_t code_count_ = 0;
  std::size_t near_code_count_ = 0;
  std::vector<int> code_of_slot_;       // by slot, from 0
  std::vector<int> near_code_of_slot_;  // by slot, from 0
};

/// How many lines ended in each ending that matched no code, kept for a
/// bounded number of distinct endings (the first met); later ones are
/// left uncounted.
class UnmatchedEndings {
 public:
  static constexpr std::size_t kCapacity = 4096;
  static constexpr std::size_t kLeastCapacity = 64;
  static_assert(2 * kCapacity <= CodeIndex::kMostBuckets, "the table grows to twice the capacity");

  /// Keeps up to `capacity` endings, from kLeastCapacity to kCapacity.
  explicit UnmatchedEndings(std::size_t capacity = kCapacity)
      : capacity_(std::clamp(capacity, kLeastCapacity, kCapacity)) {}

  void Count(std::uint32_t key, std::uint64_t lines = 1) {
    if (2 * used_ >= entries_.size()) Grow();
    for (std::size_t bucket = CodeIndex::BucketOf(key, entries_.size());;
         bucket = (bucket + 1) & (entries_.size() - 1)) {
      Entry& entry = entries_[bucket];
      if (entry.key == key) {
        entry.lines += lines;
        return;
      }
      if (entry.key == CodeIndex::kNoKey) {
        if (used_ == capacity_) {
          dropped_ = true;
          return;
        }
        ++used_;
        entry = Entry{key, lines};
        return;
      }
    }
  }
  /// Adds the counts of the stretch that follows.
  void Add(const UnmatchedEndings& later);
  /// True once an ending was left uncounted, here or in a stretch added.
  bool dropped() const { return dropped_; }
  /// The `most` most frequent endings, ties in byte order.
  std::vector<std::pair<std::string, std::uint64_t>> MostFrequent(std::size_t most) const;

 private:
  struct Entry {
    std::uint32_t key = CodeIndex::kNoKey;
    std::uint64_t lines = 0;
  };
  /// Doubles the table, up to twice the capacity (rounded up to a power of
  /// 2): it holds only as many endings as were met, as each stretch of a
  /// parallel scan has one.
  void Grow();

  std::size_t capacity_;
  // Grown by the thread that reads the stretch, from its own heap. Whole
  // cache-line spans would only cost memory here, once per thread.
  std::vector<Entry> entries_;
  std::size_t used_ = 0;
  bool dropped_ = false;
};

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_CODE_INDEX_H_
