#ifndef LISTGEN_CATALOGUE_FMS_SCAN_H_
#define LISTGEN_CATALOGUE_FMS_SCAN_H_

#include <cstdint>
#include <span>
#include <thread>
#include <string_view>
#include <vector>

#include "catalogue/listing_reader.h"
#include "run/run_state.h"

namespace listgen {

/// The slots that carry each category code, so a line is credited by one
/// lookup instead of a comparison with every slot. Only codes of up to three
/// characters can equal a line's ending; longer ones are left out.
class CodeIndex {
 public:
  /// Indexes slots 1 to `last_slot` of `table`.
  CodeIndex(const CategoryTable& table, std::int64_t last_slot);

  /// The slots, in ascending order, whose code equals `ending` byte for byte.
  std::span<const std::uint16_t> SlotsFor(std::string_view ending) const {
    if (ending.size() > ListingReader::kEndingLength) return {};  // no such code is indexed
    const std::uint32_t key = KeyOf(ending);
    for (std::size_t bucket = BucketOf(key);; bucket = (bucket + 1) & (buckets_.size() - 1)) {
      const Bucket& entry = buckets_[bucket];
      if (entry.key == key) return std::span(slots_).subspan(entry.first, entry.count);
      if (entry.key == kNoKey) return {};
    }
  }

 private:
  static constexpr std::uint32_t kNoKey = 0xFFFFFFFFu;
  struct Bucket {
    std::uint32_t key = kNoKey;
    std::uint16_t first = 0;  // into slots_
    std::uint16_t count = 0;
  };

  /// The length and the bytes of a code of up to three characters, as one number.
  static std::uint32_t KeyOf(std::string_view code) {
    auto byte = [&](std::size_t i) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(code[i]));
    };
    if (code.size() == 3) return 3u << 24 | byte(0) << 16 | byte(1) << 8 | byte(2);
    std::uint32_t key = static_cast<std::uint32_t>(code.size()) << 24;
    for (std::size_t i = 0; i < code.size(); ++i) key |= byte(i) << (8 * (2 - i));
    return key;
  }
  std::size_t BucketOf(std::uint32_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B1u) >> 20) & (buckets_.size() - 1);
  }

  std::vector<Bucket> buckets_;
  std::vector<std::uint16_t> slots_;
};

/// The counts of one scan, or of one stretch of the listing, kept compact
/// while the lines go by and written to the category table at the end.
class ListingTally {
 public:
  /// Counts for slots 1 to `bound`, found through `index`, which must outlive it.
  ListingTally(const CodeIndex& index, std::int64_t bound);

  /// Credits a line to every slot whose code equals its ending, unless it
  /// ends in a full stop. With more than 400 slots in use, the first such
  /// line raises error 9 once slots 1 to 400 have been credited in `table`.
  void Credit(const ListingLine& line, CategoryTable& table);

  /// Adds the counts of the stretch that follows this one.
  void Append(const ListingTally& later);

  /// True while every size counted, and every sum, is a whole number from 0
  /// to 2^53, so that the sums do not depend on the order they were formed in.
  bool exact() const { return exact_; }

  /// Writes FileCount, ByteTotal and LastFileSize of the counted slots.
  void WriteTo(CategoryTable& table) const;

 private:
  struct Counts {
    double files = 0;
    double bytes = 0;
    double last_size = 0;
  };

  const CodeIndex* index_;
  std::int64_t bound_;
  std::vector<Counts> counts_;  // by slot, from 0
  bool exact_ = true;
};

/// How a listing is read.
struct ScanOptions {
  /// Threads for a listing that can be read at offsets; 1 reads it in one pass.
  unsigned threads = DefaultScanThreads();
  /// No stretch of a parallel scan is smaller than this.
  std::uint64_t min_stretch = 16u << 20;
  std::size_t block_size = ListingReader::kBlockSize;

  static unsigned DefaultScanThreads();
};

/// Counts every line of `file` for slots 1 to `bound` of `table` and writes
/// the counts there. A large regular file is read in stretches by several
/// threads at once; the counts are those of one pass in every case.
void TallyListing(InputFile& file, CategoryTable& table, std::int64_t bound,
                  const ScanOptions& options = {});

/// Counts files and bytes per category over the file listing, sums
/// TotalFiles and prints the announcement line.
void ScanFmsListing(RunState& state);

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_FMS_SCAN_H_
