/*
 * Keeps what the listing checks find in two steps: as lines go by, each hit is counted per check
 * and, where the check calls for it, per code number; at the end those counts are spread to the
 * category slots. Tallies of separate stretches are joined in listing order before that. The
 * numbers of one CodeIndex are the positions in by_code, so the lines, the joined tallies and the
 * result must all use the same index.
 */
#include "catalogue/check_tally.h"

#include <bit>

namespace listgen {
namespace {

/// The numbers that a check counts its lines under, by slot from 0.
const std::vector<int>* NumbersOfSlots(CountedFor counted_for, const CodeIndex& index) {
  switch (counted_for) {
    case CountedFor::kCode: return &index.code_of_slot();
    case CountedFor::kNearCode: return &index.near_code_of_slot();
    case CountedFor::kNoSlot: break;
  }
  return nullptr;
}

/// How many numbers a check counts its lines under.
std::size_t NumberCount(CountedFor counted_for, const CodeIndex& index) {
  return counted_for == CountedFor::kNearCode ? index.near_code_count() : index.code_count();
}

}  // namespace

void CheckTally::Keep(const CheckedLine& line, std::uint64_t number, std::uint32_t shown,
                      const std::array<int, kListingCheckCount>& numbers) {
  // Each round takes the lowest set bit, then clears it: 0b10100 gives check 2, then check 4.
  for (std::uint32_t rest = shown; rest != 0; rest &= rest - 1) {
    const auto check = static_cast<std::size_t>(std::countr_zero(rest));
    const ListingCheckRow& row = RowOf(static_cast<ListingCheck>(check));
    Kept& kept = kept_[check];
    // A count of 0 marks the first line found, so this test has to come before Add.
    if (kept.all.count == 0 && row.example != nullptr) kept.example = row.example(line.line);
    kept.all.Add(number);
    if (row.counted_for == CountedFor::kNoSlot) continue;
    if (kept.by_code.empty()) kept.by_code.resize(NumberCount(row.counted_for, line.index));
    kept.by_code[static_cast<std::size_t>(numbers[check])].Add(number);
  }
}

void CheckTally::Append(const CheckTally& later, std::uint64_t lines_before) {
  for (std::size_t check = 0; check < kListingCheckCount; ++check) {
    Kept& kept = kept_[check];
    const Kept& more = later.kept_[check];
    if (more.all.count == 0) continue;
    // The earlier stretch's example stands unless it found nothing, which can only be told before
    // the counts are joined.
    if (kept.all.count == 0) kept.example = more.example;
    kept.all.Append(more.all, lines_before);
    if (kept.by_code.empty()) kept.by_code.resize(more.by_code.size());
    for (std::size_t code = 0; code < more.by_code.size(); ++code) {
      kept.by_code[code].Append(more.by_code[code], lines_before);
    }
  }
}

ListingChecks CheckTally::Result(const CodeIndex& index) const {
  ListingChecks result;
  for (std::size_t check = 0; check < kListingCheckCount; ++check) {
    const Kept& kept = kept_[check];
    CheckFound& found = result[static_cast<ListingCheck>(check)];
    found.all = kept.all;
    found.example = kept.example;
    const std::vector<int>* numbers =
        NumbersOfSlots(RowOf(static_cast<ListingCheck>(check)).counted_for, index);
    if (numbers == nullptr || kept.by_code.empty()) continue;
    found.by_slot.resize(numbers->size());
    for (std::size_t slot = 1; slot < numbers->size(); ++slot) {
      const int number = (*numbers)[slot];
      if (number != CodeIndex::kNoCode) {
        // Slots that share a code each get its full count, so the slots can add up to more than
        // found.all.
        found.by_slot[slot] = kept.by_code[static_cast<std::size_t>(number)];
      }
    }
  }
  return result;
}

}  // namespace listgen
