#ifndef LISTGEN_CATALOGUE_FMS_SCAN_H_
#define LISTGEN_CATALOGUE_FMS_SCAN_H_

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/listing_reader.h"
#include "foundation/cache_line.h"
#include "foundation/failure.h"
#include "foundation/text_to_number.h"
#include "model/run_state.h"

namespace listgen {

/// The category codes of slots 1 to the last one indexed, each distinct code
/// once, so a line is credited by one lookup whatever the number of slots
/// that share its code. Only codes of up to three characters can equal a
/// line's ending; longer ones are left out. Every thread of a parallel scan
/// looks up every line here, so the index and its table share no cache line
/// with what any thread writes.
class alignas(kCacheLineSpan) CodeIndex {
 public:
  static constexpr int kNoCode = -1;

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
  int CodeOf(std::uint32_t key) const {
    for (std::size_t bucket = BucketOf(key);; bucket = (bucket + 1) & bucket_mask_) {
      const Bucket& entry = buckets_[bucket];
      if (entry.key == key) return entry.code;
      if (entry.key == kNoKey) return kNoCode;
    }
  }
  std::size_t code_count() const { return code_count_; }
  /// The slots, in ascending order, whose code equals `ending` byte for byte.
  std::vector<std::int64_t> SlotsFor(std::string_view ending) const;
  /// For each slot from 1, its code number or kNoCode.
  const std::vector<int>& code_of_slot() const { return code_of_slot_; }

  /// The size of the largest table that BucketOf serves.
  static constexpr std::size_t kMostBuckets = 8192;
  /// How a key picks its first bucket in a table of `buckets` (a power of 2,
  /// at most kMostBuckets): the top bits of a product, as many as the largest
  /// table needs, and of those the lowest that this one does.
  static std::size_t BucketOf(std::uint32_t key, std::size_t buckets) {
    constexpr int kBits = std::countr_zero(kMostBuckets);
    return static_cast<std::size_t>((key * 0x9E3779B1u) >> (32 - kBits)) & (buckets - 1);
  }
  static constexpr std::uint32_t kNoKey = 0xFFFFFFFFu;

 private:
  struct Bucket {
    std::uint32_t key = kNoKey;
    int code = kNoCode;
  };
  std::size_t BucketOf(std::uint32_t key) const { return BucketOf(key, bucket_mask_ + 1); }

  CacheLineVector<Bucket> buckets_;
  std::size_t bucket_mask_ = 0;  // the number of buckets less one
  std::size_t code_count_ = 0;
  std::vector<int> code_of_slot_;  // by slot, from 0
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
  // Grown by the thread that reads the stretch, from its own heap: whole
  // cache-line spans would only cost memory here (1.5 MiB on 15 threads).
  std::vector<Entry> entries_;
  std::size_t used_ = 0;
  bool dropped_ = false;
};

/// The counts of one scan, or of one stretch of the listing, kept per code
/// while the lines go by and spread to the slots of the category table at
/// the end.
///
/// A stretch read on its own counts in exact mode: whole sizes below 2^53
/// only, non-negative ones and the magnitudes of negative ones summed apart,
/// so that stretches add up to what one pass gives; its first other size
/// stops it. One pass, or the rest of the listing after such a stop, counts
/// in order, every size added as it comes.
class ListingTally {
 public:
  /// Counts for slots 1 to `bound` of `table`, found through `index`; both
  /// must outlive it. With more than 400 slots in use, the first line not
  /// ending in a full stop raises error 9 once slots 1 to 400 are credited.
  /// Up to `unmatched_capacity` distinct endings that match no code are counted.
  ListingTally(const CodeIndex& index, CategoryTable& table, std::int64_t bound, bool in_order,
               std::size_t unmatched_capacity = UnmatchedEndings::kCapacity);

  /// Credits a line to its code unless it ends in a full stop; false (in
  /// exact mode) when its size is not exact, and then nothing was counted. In
  /// order, a byte total beyond the range of a number raises error 6.
  [[gnu::always_inline]] bool Credit(const ListingLine& line) {
    // Nearly every line is long enough to have its whole head: with the
    // sizes fixed, every test of a size is settled while compiling.
    if (line.length >= ListingReader::kHeadLength) [[likely]] {
      return CreditSized(ListingLine{
          std::string_view(line.head.data(), ListingReader::kHeadLength),
          std::string_view(line.ending.data(), ListingReader::kEndingLength), line.length});
    }
    return CreditSized(line);
  }

  /// Adds the counts of the stretch that follows this one.
  void Append(const ListingTally& later);

  /// True when the counts of `later`, a stretch counted in exact mode, can
  /// be added at once and give what adding its sizes one by one would: every
  /// sum stays a multiple of its lowest bit within the 53 bits of a number.
  bool CanAppend(const ListingTally& later) const;

  /// Goes on in order from here, as one pass would, with the sums so far.
  void ContinueInOrder();
  bool in_order() const { return in_order_; }

  /// Writes FileCount, ByteTotal and LastFileSize of the counted slots.
  void WriteTo(CategoryTable& table) const;

  /// Lines, skipped and matched lines and unmatched endings, into `summary`.
  void Summarise(ListingSummary& summary) const;
  /// True once an ending that matched no code was left uncounted.
  bool DroppedEndings() const { return unmatched_.dropped(); }

  static constexpr std::size_t kSizeColumn = 13;  // the size field: columns 13 to 21
  static constexpr std::size_t kSizeWidth = 9;
  static std::string_view SizeField(const ListingLine& line) {
    if (line.head.size() < kSizeColumn) return {};
    return line.head.substr(kSizeColumn - 1, kSizeWidth);
  }

 private:
  struct Counts {
    std::uint64_t files = 0;
    double bytes = 0;     ///< in exact mode, of the sizes from 0 up
    double negative = 0;  ///< in exact mode, the magnitude of the sizes below 0
    double last_size = 0;
  };

  /// Credit's work, for a line whose sizes the compiler may know.
  [[gnu::always_inline]] bool CreditSized(const ListingLine& line) {
    if (line.length > 0 && line.ending.back() == '.') {
      ++skipped_;
      return true;
    }
    if (past_the_table_) RaiseAfterCrediting(line);
    const std::uint32_t key = CodeIndex::KeyOf(line.ending);
    const int code = index_->CodeOf(key);
    if (code == CodeIndex::kNoCode) {
      ++unmatched_lines_;
      unmatched_.Count(key);
      return true;
    }
    Counts& counts = counts_[static_cast<std::size_t>(code)];
    std::uint64_t plain;
    if (line.head.size() < kSizeColumn) {
      counts.last_size = 0;  // a line too short to have a size
    } else if (ReadPlainSizeField(SizeField(line), plain)) {
      counts.last_size = static_cast<double>(plain);  // at most nine digits: always exact
      counts.bytes += counts.last_size;
    } else if (!CreditOtherSize(counts, ReadSizeValue(SizeField(line)))) {
      return false;  // not counted: the line is to be credited again in order
    }
    counts.files += 1;
    return true;
  }

  bool CreditOtherSize(Counts& counts, SizeValue size);
  [[noreturn]] void RaiseAfterCrediting(const ListingLine& line);

  const CodeIndex* index_;
  CategoryTable* table_;
  std::int64_t bound_;
  bool past_the_table_;
  bool in_order_;
  CacheLineVector<Counts> counts_;  // by code; written at every line by one thread
  std::uint64_t skipped_ = 0;
  std::uint64_t unmatched_lines_ = 0;
  UnmatchedEndings unmatched_;
};

/// How a listing is read.
struct ScanOptions {
  /// Threads for a listing that can be read at offsets; 1 reads it in one pass.
  unsigned threads = 1;
  /// No stretch of a parallel scan is smaller than this.
  std::uint64_t min_stretch = 16u << 20;
  std::size_t block_size = ListingReader::kBlockSize;
  /// A parallel scan cuts the listing into up to this many stretches for
  /// each thread, and a thread takes the next one when it is done: a
  /// processor that runs slower, or is taken by another program, then holds
  /// up the end by one small stretch, not by a whole share.
  unsigned stretches_per_thread = 4;
};

/// Counts every line of `file` for slots 1 to `bound` of `table`, writes the
/// counts there and what else the lines held into `summary`. A large regular
/// file is read in stretches by several threads at once; the counts are
/// those of one pass in every case, failures included.
void TallyListing(InputFile& file, CategoryTable& table, std::int64_t bound,
                  const ScanOptions& options = {}, ListingSummary* summary = nullptr);

/// Counts files and bytes per category over the file listing, read as
/// `options` say, sums TotalFiles and prints the announcement line. A
/// listing that changes while it is read is read again (ReadUnchanged).
void ScanFmsListing(RunState& state, const ScanOptions& options = {});

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_FMS_SCAN_H_
