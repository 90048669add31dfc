#include "catalogue/fms_scan.h"

#include <algorithm>
#include <bit>
#include <exception>
#include <map>
#include <system_error>
#include <thread>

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

/// Sums of whole numbers below this are exact in a double, in any order.
constexpr double kExactLimit = 9007199254740992.0;  // 2^53

bool IsExactCount(double size) {
  return size >= 0 && size < kExactLimit &&
         static_cast<double>(static_cast<std::uint64_t>(size)) == size;
}

/// The slots a tally keeps counts for: 1 to `bound`, at most the table's.
std::size_t CountedSlots(std::int64_t bound) {
  return static_cast<std::size_t>(std::clamp<std::int64_t>(bound, 0, CategoryTable::kLastSlot));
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

ListingTally::ListingTally(const CodeIndex& index, std::int64_t bound)
    : index_(&index), bound_(bound), counts_(CountedSlots(bound) + 1) {}

void ListingTally::Credit(const ListingLine& line, CategoryTable& table) {
  if (bound_ < 1) return;
  if (line.length > 0 && line.ending.back() == '.') return;
  std::span<const std::uint16_t> slots = index_->SlotsFor(line.ending);
  if (!slots.empty()) {
    const std::string_view field = SizeField(line);
    std::uint64_t plain;
    double size;
    if (ReadPlainSizeField(field, plain)) {
      size = static_cast<double>(plain);  // at most nine digits: always exact
    } else {
      size = TextToNumber(field);
      exact_ = exact_ && IsExactCount(size);
    }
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

void ListingTally::Append(const ListingTally& later) {
  exact_ = exact_ && later.exact_;
  for (std::size_t slot = 1; slot < counts_.size(); ++slot) {
    const Counts& more = later.counts_[slot];
    if (more.files == 0) continue;
    counts_[slot].files += more.files;
    counts_[slot].bytes += more.bytes;
    counts_[slot].last_size = more.last_size;
    exact_ = exact_ && counts_[slot].bytes < kExactLimit;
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

unsigned ScanOptions::DefaultScanThreads() {
  return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

namespace {

/// What one thread found in its stretch of the listing.
struct Stretch {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  ListingTally tally;
  bool met_end_mark = false;
  std::exception_ptr failure;
};

/// The stretches a parallel scan reads, or none when one pass is better:
/// a pipe or device, a small file, or more than 400 slots (whose error
/// must come at the first counted line).
std::vector<Stretch> PlanStretches(const InputFile& file, const CodeIndex& index,
                                   std::int64_t bound, const ScanOptions& options) {
  std::vector<Stretch> stretches;
  const std::optional<std::uint64_t> size = file.Size();
  if (!size || bound > CategoryTable::kLastSlot || options.threads < 2) return stretches;
  const std::uint64_t count = std::min<std::uint64_t>(
      options.threads, *size / std::max<std::uint64_t>(options.min_stretch, 1));
  if (count < 2) return stretches;
  for (std::uint64_t i = 0; i < count; ++i) {
    stretches.push_back(Stretch{*size * i / count, *size * (i + 1) / count,
                                ListingTally(index, bound), false, nullptr});
  }
  return stretches;
}

void ReadStretch(InputFile& file, const ScanOptions& options, CategoryTable& table,
                 Stretch& stretch) {
  try {
    ListingReader reader(file, stretch.begin, stretch.end, options.block_size);
    stretch.met_end_mark =
        reader.ForEachLine([&](const ListingLine& line) { stretch.tally.Credit(line, table); });
  } catch (...) {
    stretch.failure = std::current_exception();
  }
}

/// Scans the stretches in parallel and writes the counts; false when they
/// cannot be added up exactly as one pass would (the caller then makes one).
bool TallyInParallel(InputFile& file, CategoryTable& table, std::vector<Stretch>& stretches,
                     const ScanOptions& options) {
  {
    std::vector<std::jthread> threads;
    for (Stretch& stretch : stretches) {
      try {
        threads.emplace_back([&file, &options, &table, part = &stretch] {
          ReadStretch(file, options, table, *part);
        });
      } catch (const std::system_error&) {
        ReadStretch(file, options, table, stretch);  // no thread to be had: read it here
      }
    }
  }
  ListingTally& total = stretches.front().tally;
  for (Stretch& stretch : stretches) {
    // In order: what one pass would have met first is what counts.
    if (stretch.failure) std::rethrow_exception(stretch.failure);
    if (&stretch.tally != &total) total.Append(stretch.tally);
    if (!total.exact()) return false;
    if (stretch.met_end_mark) break;
  }
  total.WriteTo(table);
  return true;
}

}  // namespace

void TallyListing(InputFile& file, CategoryTable& table, std::int64_t bound,
                  const ScanOptions& options) {
  const CodeIndex index(table, std::min(bound, CategoryTable::kLastSlot));
  std::vector<Stretch> stretches = PlanStretches(file, index, bound, options);
  if (!stretches.empty() && TallyInParallel(file, table, stretches, options)) return;
  ListingTally tally(index, bound);
  ListingReader(file, options.block_size).ForEachLine([&](const ListingLine& line) {
    tally.Credit(line, table);
  });
  tally.WriteTo(table);
}

void ScanFmsListing(RunState& state) {
  Console& console = state.console;
  console.SetColour(13);
  console.PrintLine("   Compiling list, Categories without files will be skipped...");
  console.SetColour(15, 0);

  state.input = state.files.OpenForReading(state.settings.FMSDIR);
  const std::int64_t bound = state.CategoryCount;
  TallyListing(*state.input, state.table, bound);

  state.TotalFiles = 0;
  for (std::int64_t slot = 1; slot <= bound; ++slot) {
    state.TotalFiles += state.table[slot].FileCount;
  }
  console.EndLine();
  state.input.reset();
}

}  // namespace listgen
