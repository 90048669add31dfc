#include "catalogue/fms_scan.h"

#include <algorithm>
#include <bit>
#include <map>

#include "catalogue/text_to_number.h"
#include "errors/failure.h"

namespace listgen {
namespace {

constexpr std::size_t kSizeColumn = 13;  // the size field: columns 13 to 21
constexpr std::size_t kSizeWidth = 9;

std::string_view SizeField(const ListingLine& line) {
  if (line.head.size() < kSizeColumn) return {};
  return line.head.substr(kSizeColumn - 1, kSizeWidth);
}

}  // namespace

CodeIndex::CodeIndex(const CategoryTable& table, std::int64_t last_slot) {
  std::map<std::uint32_t, std::vector<std::uint16_t>> by_key;
  for (std::int64_t slot = 1; slot <= last_slot; ++slot) {
    const std::string& code = table[slot].CategoryCode;
    if (code.size() <= ListingReader::kEndingLength) {
      by_key[KeyOf(code)].push_back(static_cast<std::uint16_t>(slot));
    }
  }
  buckets_.resize(std::bit_ceil(std::max<std::size_t>(16, by_key.size() * 4)));
  for (const auto& [key, slots] : by_key) {
    std::size_t bucket = BucketOf(key);
    while (buckets_[bucket].key != kNoKey) bucket = (bucket + 1) & (buckets_.size() - 1);
    buckets_[bucket] = Bucket{key, static_cast<std::uint16_t>(slots_.size()),
                              static_cast<std::uint16_t>(slots.size())};
    slots_.insert(slots_.end(), slots.begin(), slots.end());
  }
}

ListingTally::ListingTally(const CategoryTable& table, std::int64_t bound)
    : bound_(bound),
      index_(table, std::min(bound, CategoryTable::kLastSlot)),
      counts_(static_cast<std::size_t>(std::min(bound, CategoryTable::kLastSlot) + 1)) {}

void ListingTally::Credit(const ListingLine& line, CategoryTable& table) {
  if (bound_ < 1) return;
  if (line.length > 0 && line.ending.back() == '.') return;
  std::span<const std::uint16_t> slots = index_.SlotsFor(line.ending);
  if (!slots.empty()) {
    const double size = SizeFieldToNumber(SizeField(line));
    for (std::uint16_t slot : slots) {
      Counts& counts = counts_[slot];
      counts.last_size = size;
      counts.bytes += size;
      counts.files += 1;
    }
  }
  if (bound_ > CategoryTable::kLastSlot) {
    // The slots past the table's end are compared too, and the first of
    // them is out of range.
    WriteTo(table);
    (void)table[CategoryTable::kLastSlot + 1];
  }
}

void ListingTally::WriteTo(CategoryTable& table) const {
  for (std::size_t slot = 1; slot < counts_.size(); ++slot) {
    Category& category = table[static_cast<std::int64_t>(slot)];
    category.FileCount = counts_[slot].files;
    category.ByteTotal = counts_[slot].bytes;
    category.LastFileSize = counts_[slot].last_size;
  }
}

void ScanFmsListing(RunState& state) {
  Console& console = state.console;
  console.SetColour(13);
  console.PrintLine("   Compiling list, Categories without files will be skipped...");
  console.SetColour(15, 0);

  state.input = state.files.OpenForReading(state.settings.FMSDIR);
  const std::int64_t bound = state.CategoryCount;
  ListingTally tally(state.table, bound);
  ListingReader(*state.input).ForEachLine([&](const ListingLine& line) {
    tally.Credit(line, state.table);
  });
  tally.WriteTo(state.table);

  state.TotalFiles = 0;
  for (std::int64_t slot = 1; slot <= bound; ++slot) {
    state.TotalFiles += state.table[slot].FileCount;
  }
  console.EndLine();
  state.input.reset();
}

}  // namespace listgen
