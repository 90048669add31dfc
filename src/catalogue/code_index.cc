/*
 * Builds the tables that turn a line's ending into a code number, and counts the endings that
 * match no code. Codes are first numbered through ordered maps, then copied into open-addressed
 * tables, where a search runs from a key's first bucket to the key or to an empty bucket. Both
 * tables therefore need free buckets at all times, which their sizing provides.
 */
#include "catalogue/code_index.h"

#include "catalogue/listing_columns.h"
#include "foundation/text.h"

namespace listgen {

namespace {

/// The key of the near code of `code`, or kNoKey when it has none.
std::uint32_t NearKeyOf(const std::string& code) {
  std::string near = UpperCase(code);
  TrimSpaces(near);
  return near.size() == kCodeLength ? CodeIndex::KeyOf(near) : CodeIndex::kNoKey;
}

}  // namespace

CodeIndex::CodeIndex(const CategoryTable& table, std::int64_t last_slot)
    : code_of_slot_(static_cast<std::size_t>(std::max<std::int64_t>(last_slot, 0)) + 1, kNoCode),
      near_code_of_slot_(code_of_slot_.size(), kNoCode) {
  std::map<std::uint32_t, int> codes;
  std::map<std::uint32_t, int> near_codes;
  // Each distinct key takes the next number, in the order of the slots.
  const auto number_of = [](std::map<std::uint32_t, int>& numbers, std::uint32_t key) {
    // The size is read before the insertion, and a key already present keeps its number: codes
    // ABC, XYZ, ABC get 0, 1, 0.
    return numbers.try_emplace(key, static_cast<int>(numbers.size())).first->second;
  };
  for (std::int64_t slot = 1; slot <= last_slot; ++slot) {
    const std::string& code = table[slot].CategoryCode;
    const auto at = static_cast<std::size_t>(slot);
    if (const std::uint32_t near = NearKeyOf(code); near != kNoKey) {
      near_code_of_slot_[at] = number_of(near_codes, near);
    }
    // A longer code keeps kNoCode here but may still have a near code: " abc" has four characters,
    // yet its near code is ABC.
    if (code.size() <= kCodeLength) code_of_slot_[at] = number_of(codes, KeyOf(code));
  }
  code_count_ = codes.size();
  near_code_count_ = near_codes.size();
  for (const auto& [key, number] : near_codes) {
    const std::uint32_t bit = NearFilterBitOf(key);
    near_filter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
  codes_.Hold(codes);
  near_codes_.Hold(near_codes);
}

void CodeIndex::KeyTable::Hold(const std::map<std::uint32_t, int>& numbers) {
  // Ten keys ask for 40 buckets and get 64; the power of 2 lets the mask wrap a search round to
  // bucket 0.
  buckets_.resize(std::bit_ceil(std::max<std::size_t>(16, numbers.size() * 4)));
  mask_ = buckets_.size() - 1;
  for (const auto& [key, number] : numbers) {
    std::size_t bucket = BucketOf(key, mask_ + 1);
    while (buckets_[bucket].key != kNoKey) bucket = (bucket + 1) & mask_;
    buckets_[bucket] = Bucket{key, number};
  }
}

std::string CodeIndex::EndingOf(std::uint32_t key) {
  const std::size_t length = key >> 24;
  std::string ending;
  // The key 0x02004241 has length 2 and gives "AB", lowest byte first.
  for (std::size_t i = 0; i < length; ++i) {
    ending += static_cast<char>((key >> (8 * i)) & 0xFF);
  }
  return ending;
}

void UnmatchedEndings::Grow() {
  // An empty table starts at 64 entries; with a capacity of 4096 it stops at 8192, so it is never
  // more than half full.
  const std::size_t size =
      std::clamp(2 * entries_.size(), kLeastCapacity, std::bit_ceil(2 * capacity_));
  if (size == entries_.size()) return;
  std::vector<Entry> kept(size);
  kept.swap(entries_);
  // Count raises used_ again for each entry put back, and places it by the new size.
  used_ = 0;
  for (const Entry& entry : kept) {
    if (entry.key != CodeIndex::kNoKey) Count(entry.key, entry.lines);
  }
}

void UnmatchedEndings::Add(const UnmatchedEndings& later) {
  for (const Entry& entry : later.entries_) {
    if (entry.key != CodeIndex::kNoKey) Count(entry.key, entry.lines);
  }
  dropped_ = dropped_ || later.dropped_;
}

std::vector<std::pair<std::string, std::uint64_t>> UnmatchedEndings::MostFrequent(
    std::size_t most) const {
  std::vector<Entry> found;
  for (const Entry& entry : entries_) {
    if (entry.key != CodeIndex::kNoKey) found.push_back(entry);
  }
  const std::size_t kept = std::min(most, found.size());
  std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(kept), found.end(),
                    [](const Entry& a, const Entry& b) {
                      // Ties compare the endings themselves, as a key holds its first byte lowest
                      // and would sort by the last one.
                      if (a.lines != b.lines) return a.lines > b.lines;
                      return CodeIndex::EndingOf(a.key) < CodeIndex::EndingOf(b.key);
                    });
  std::vector<std::pair<std::string, std::uint64_t>> result;
  for (std::size_t i = 0; i < kept; ++i) {
    result.emplace_back(CodeIndex::EndingOf(found[i].key), found[i].lines);
  }
  return result;
}

}  // namespace listgen
