#ifndef LISTGEN_CATALOGUE_FMS_SCAN_H_
#define LISTGEN_CATALOGUE_FMS_SCAN_H_

#include <cstdint>
#include <span>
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
  std::span<const std::int64_t> SlotsFor(std::string_view ending) const;

 private:
  static constexpr std::uint32_t kNoKey = 0xFFFFFFFFu;
  struct Bucket {
    std::uint32_t key = kNoKey;
    std::uint32_t first = 0;  // into slots_
    std::uint32_t count = 0;
  };

  static std::uint32_t KeyOf(std::string_view code);
  std::size_t BucketOf(std::uint32_t key) const;

  std::vector<Bucket> buckets_;
  std::vector<std::int64_t> slots_;
};

/// Credits one listing line to every slot from 1 to `bound` whose code equals
/// its ending, unless it ends in a full stop. Past slot 400 raises error 9.
void CreditLine(CategoryTable& table, const CodeIndex& index, std::int64_t bound,
                const ListingLine& line);

/// Counts files and bytes per category over the file listing, sums
/// TotalFiles and prints the announcement line.
void ScanFmsListing(RunState& state);

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_FMS_SCAN_H_
