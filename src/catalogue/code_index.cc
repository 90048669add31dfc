#include "catalogue/code_index.h"

#include <map>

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
  for (std::int64_t slot = 1; slot <= last_slot; ++slot) {
    const std::string& code = table[slot].CategoryCode;
    if (const std::uint32_t near = NearKeyOf(code); near != kNoKey) near_keys_.push_back(near);
    if (code.size() > kCodeLength) continue;
    const auto entry = codes.try_emplace(KeyOf(code), static_cast<int>(codes.size())).first;
    code_of_slot_[static_cast<std::size_t>(slot)] = entry->second;
  }
  std::sort(near_keys_.begin(), near_keys_.end());
  near_keys_.erase(std::unique(near_keys_.begin(), near_keys_.end()), near_keys_.end());
  for (std::int64_t slot = 1; slot <= last_slot; ++slot) {
    const std::uint32_t near = NearKeyOf(table[slot].CategoryCode);
    if (near != kNoKey) near_code_of_slot_[static_cast<std::size_t>(slot)] = NearCodeOf(near);
  }
  code_count_ = codes.size();
  buckets_.resize(std::bit_ceil(std::max<std::size_t>(16, codes.size() * 4)));
  bucket_mask_ = buckets_.size() - 1;
  for (const auto& [key, code] : codes) {
    std::size_t bucket = BucketOf(key);
    while (buckets_[bucket].key != kNoKey) bucket = (bucket + 1) & bucket_mask_;
    buckets_[bucket] = Bucket{key, code};
  }
}

int CodeIndex::NearCodeOf(std::uint32_t key) const {
  const auto found = std::lower_bound(near_keys_.begin(), near_keys_.end(), key);
  if (found == near_keys_.end() || *found != key) return kNoCode;
  return static_cast<int>(found - near_keys_.begin());
}

std::string CodeIndex::EndingOf(std::uint32_t key) {
  const std::size_t length = key >> 24;
  std::string ending;
  for (std::size_t i = 0; i < length; ++i) {
    ending += static_cast<char>((key >> (8 * i)) & 0xFF);
  }
  return ending;
}

void UnmatchedEndings::Grow() {
  const std::size_t size =
      std::clamp(2 * entries_.size(), kLeastCapacity, std::bit_ceil(2 * capacity_));
  if (size == entries_.size()) return;
  std::vector<Entry> kept(size);
  kept.swap(entries_);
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
