#ifndef LISTGEN_CATALOGUE_CHECK_TALLY_H_
#define LISTGEN_CATALOGUE_CHECK_TALLY_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/code_index.h"
#include "catalogue/listing_checks.h"

namespace listgen {

/// What the checks found on the lines of one scan, or of one stretch of the
/// listing, kept by code while the lines go by and spread to the slots at
/// the end, as the tally keeps its counts. Made by the thread that reads
/// the stretch; what it keeps by code is made at the first line found.
class CheckTally {
 public:
  /// Puts `line`, line `number` of those this tally saw, through every check.
  void Check(const CheckedLine& line, std::uint64_t number) {
    std::array<int, kListingCheckCount> numbers;
    const std::uint32_t shown = ChecksShownBy(line, numbers);
    if (shown != 0) [[unlikely]] {
      Keep(line, number, shown, numbers);
    }
  }

  /// Adds what the checks found on the stretch that follows `lines_before`
  /// lines of this one.
  void Append(const CheckTally& later, std::uint64_t lines_before);

  /// What was found, spread from the codes of `index` to their slots.
  ListingChecks Result(const CodeIndex& index) const;

 private:
  /// What one check found, by code or near code.
  struct Kept {
    LinesFound all;
    std::vector<LinesFound> by_code;
    std::string example;
  };

  void Keep(const CheckedLine& line, std::uint64_t number, std::uint32_t shown,
            const std::array<int, kListingCheckCount>& numbers);

  std::array<Kept, kListingCheckCount> kept_;
};

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_CHECK_TALLY_H_
