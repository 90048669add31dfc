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

std::uint32_t CodeIndex::KeyOf(std::string_view code) {
  std::uint32_t key = static_cast<std::uint32_t>(code.size()) << 24;
  for (std::size_t i = 0; i < code.size(); ++i) {
    key |= static_cast<std::uint32_t>(static_cast<unsigned char>(code[i])) << (8 * (2 - i));
  }
  return key;
}

std::size_t CodeIndex::BucketOf(std::uint32_t key) const {
  return static_cast<std::size_t>((key * 0x9E3779B1u) >> 20) & (buckets_.size() - 1);
}

CodeIndex::CodeIndex(const CategoryTable& table, std::int64_t last_slot) {
  std::map<std::uint32_t, std::vector<std::int64_t>> by_key;
  for (std::int64_t slot = 1; slot <= last_slot; ++slot) {
    const std::string& code = table[slot].CategoryCode;
    if (code.size() <= ListingReader::kEndingLength) by_key[KeyOf(code)].push_back(slot);
  }
  buckets_.resize(std::bit_ceil(std::max<std::size_t>(16, by_key.size() * 4)));
  for (const auto& [key, slots] : by_key) {
    std::size_t bucket = BucketOf(key);
    while (buckets_[bucket].key != kNoKey) bucket = (bucket + 1) & (buckets_.size() - 1);
    buckets_[bucket] = Bucket{key, static_cast<std::uint32_t>(slots_.size()),
                              static_cast<std::uint32_t>(slots.size())};
    slots_.insert(slots_.end(), slots.begin(), slots.end());
  }
}

std::span<const std::int64_t> CodeIndex::SlotsFor(std::string_view ending) const {
  const std::uint32_t key = KeyOf(ending);
  for (std::size_t bucket = BucketOf(key);; bucket = (bucket + 1) & (buckets_.size() - 1)) {
    const Bucket& entry = buckets_[bucket];
    if (entry.key == key) return std::span(slots_).subspan(entry.first, entry.count);
    if (entry.key == kNoKey) return {};
  }
}

void CreditLine(CategoryTable& table, const CodeIndex& index, std::int64_t bound,
                const ListingLine& line) {
  if (bound < 1) return;
  if (line.length > 0 && line.ending.back() == '.') return;
  std::span<const std::int64_t> slots = index.SlotsFor(line.ending);
  if (!slots.empty()) {
    const double size = SizeFieldToNumber(SizeField(line));
    for (std::int64_t slot : slots) {
      Category& category = table[slot];
      category.LastFileSize = size;
      category.ByteTotal += size;
      category.FileCount += 1;
    }
  }
  // The slots past the table's end are compared too, and the first of them
  // is out of range.
  if (bound > CategoryTable::kLastSlot) (void)table[CategoryTable::kLastSlot + 1];
}

void ScanFmsListing(RunState& state) {
  Console& console = state.console;
  console.SetColour(13);
  console.PrintLine("   Compiling list, Categories without files will be skipped...");
  console.SetColour(15, 0);

  state.input = state.files.OpenForReading(state.settings.FMSDIR);
  const std::int64_t bound = state.CategoryCount;
  const CodeIndex index(state.table, std::min(bound, CategoryTable::kLastSlot));
  ListingReader(*state.input).ForEachLine([&](const ListingLine& line) {
    CreditLine(state.table, index, bound, line);
  });

  state.TotalFiles = 0;
  for (std::int64_t slot = 1; slot <= bound; ++slot) {
    state.TotalFiles += state.table[slot].FileCount;
  }
  console.EndLine();
  state.input.reset();
}

}  // namespace listgen
