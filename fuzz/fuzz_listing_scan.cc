// File listings of any content against a category table built from the input.
// The checks the scan makes of every line must find, table for table, what
// checking each whole line by itself finds, in one pass with whole blocks,
// in blocks of every size up to a few bytes, and in stretches on threads.
// The block reader must hand over the lines of the plain cut at any block
// size; the code index must find exactly the slots a comparison with every
// slot finds; the scan, in one pass or split over threads, must count as
// crediting every line slot by slot does, with every variant of its hot
// loop that the processor runs; and the quick size reading must
// agree with the general number conversion.

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>

#include "catalogue/code_index.h"
#include "catalogue/fms_scan.h"
#include "catalogue/listing_reader.h"
#include "catalogue/parallel_scan.h"
#include "foundation/text_to_number.h"
#include "fuzz_support.h"
#include "platform/vector_support.h"
#include "reference_scan.h"

namespace {

using namespace listgen;
using namespace listgen::fuzz;

constexpr char kListingName[] = "FMS.LST";
constexpr std::size_t kSizeColumn = 13;
constexpr std::size_t kSizeWidth = 9;
constexpr std::size_t kListingHeadLength = 21;
constexpr std::size_t kListingEndingLength = 3;
/// The blocks of every size up to this one read the listing in one pass.
constexpr std::size_t kSmallBlocks = 8;
/// Slots past the first ones repeat their codes, so a table of 400 and more
/// costs little input.
constexpr std::int64_t kChosenSlots = 32;

/// A listing line as plain strings, to compare the reader's views with.
struct LineParts {
  std::string head;
  std::string ending;
  std::size_t length;
  bool operator==(const LineParts&) const = default;
};

LineParts PartsOf(std::string_view line) {
  const std::size_t ending = std::min(line.size(), kListingEndingLength);
  return LineParts{std::string(line.substr(0, kListingHeadLength)),
                   std::string(line.substr(line.size() - ending)), line.size()};
}

LineParts PartsOf(const ListingLine& line) {
  return LineParts{std::string(line.head()), std::string(line.ending()), line.length};
}

std::string_view SizeField(std::string_view line) {
  return line.size() < kSizeColumn ? std::string_view() : line.substr(kSizeColumn - 1, kSizeWidth);
}

struct Table {
  CategoryTable slots;
  std::int64_t count = 0;  ///< CategoryCount, which may pass the table's end
  std::vector<std::string> codes;
};

/// A table of up to 402 records whose codes (0 to 5 characters, so some can
/// never match) come from a small pool.
Table ConsumeTable(FuzzedDataProvider& input) {
  Table table;
  const std::size_t pool_size = input.ConsumeIntegralInRange<std::size_t>(1, 6);
  for (std::size_t i = 0; i < pool_size; ++i) {
    table.codes.push_back(input.ConsumeRandomLengthString(5));
  }
  std::vector<std::size_t> choice(kChosenSlots);
  for (std::size_t& code : choice) {
    code = input.ConsumeIntegralInRange<std::size_t>(0, pool_size - 1);
  }
  table.count = input.ConsumeIntegralInRange<std::int64_t>(0, CategoryTable::kLastSlot + 2);
  for (std::int64_t slot = 1; slot <= std::min(table.count, CategoryTable::kLastSlot); ++slot) {
    table.slots[slot].CategoryCode =
        table.codes[choice[static_cast<std::size_t>((slot - 1) % kChosenSlots)]];
  }
  return table;
}

/// SizeFieldToNumber must give what TextToNumber gives, bit for bit and
/// failure included, and call exact only whole numbers below 2^53.
void RequireSameNumber(std::string_view text) {
  double general = 0;
  SizeValue quick;
  const int general_failure = ErrorRaisedBy([&] { general = TextToNumber(text); });
  const int quick_failure = ErrorRaisedBy([&] { quick = SizeFieldToNumber(text); });
  RequireAllowedFailure(general_failure, {kOverflow}, "TextToNumber");
  Require(quick_failure == general_failure, "SizeFieldToNumber fails otherwise than TextToNumber");
  if (general_failure != 0) return;
  Require(std::isfinite(general), "TextToNumber gives a value that is not finite");
  Require(std::bit_cast<std::uint64_t>(quick.value) == std::bit_cast<std::uint64_t>(general),
          "SizeFieldToNumber differs from TextToNumber");
  Require(quick.exact == (std::abs(general) < kExactLimit && general == std::trunc(general)),
          "SizeFieldToNumber tells exactness wrongly");
  const std::size_t start = text.find_first_not_of(" \t\n");
  if (start != std::string_view::npos && text[start] == '&') {
    Require(general >= -32768 && general <= 32767 && general == std::trunc(general),
            "an &-constant is not a 16-bit whole number");
  } else if (std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    Require(general == 0, "a decimal text without digits is not 0");
  }
}

/// The block reader against the plain cut of the same data.
void RequireReferenceLines(std::string_view listing, std::size_t block, std::size_t chunk) {
  MemoryInputFile file(std::string(listing), chunk);
  std::vector<LineParts> read;
  ListingReader(file, block).ForEachLine([&](const ListingLine& line) {
    Require(line.start.size() >= std::min<std::uint64_t>(line.length, kListingHeadLength) &&
                line.tail.size() == std::min<std::uint64_t>(line.length, kTailKept),
            "a line view keeps too little");
    read.push_back(PartsOf(line));
    return true;
  });
  const std::vector<std::string_view> expected = ReferenceLines(listing);
  Require(read.size() == expected.size(), "the block reader cuts another number of lines");
  for (std::size_t i = 0; i < read.size(); ++i) {
    Require(read[i] == PartsOf(expected[i]), "the block reader cuts a line differently");
  }
}

/// The slots that the tally credits for a line ending in `code`, found as
/// the tally finds them: the code's number, then every slot of that number.
std::vector<std::int64_t> SlotsCredited(const CodeIndex& index, std::string_view code) {
  std::vector<std::int64_t> slots;
  if (code.size() > kListingEndingLength) return slots;  // no line ending is that long
  const int number = index.CodeOf(CodeIndex::KeyOf(code));
  const std::vector<int>& code_of_slot = index.code_of_slot();
  for (std::size_t slot = 1; number != CodeIndex::kNoCode && slot < code_of_slot.size(); ++slot) {
    if (code_of_slot[slot] == number) slots.push_back(static_cast<std::int64_t>(slot));
  }
  return slots;
}

/// The index against comparing `code` with every slot it covers; a code
/// longer than a line's ending is never looked for, so never found.
void RequireIndexFinds(const CodeIndex& index, const CategoryTable& slots, std::int64_t last,
                       std::string_view code) {
  std::vector<std::int64_t> expected;
  for (std::int64_t slot = 1; slot <= last && code.size() <= kListingEndingLength; ++slot) {
    if (slots[slot].CategoryCode == code) expected.push_back(slot);
  }
  const auto found = SlotsCredited(index, code);
  Require(std::equal(found.begin(), found.end(), expected.begin(), expected.end()),
          "the code index finds other slots");
}

bool SameTallies(const CategoryTable& a, const CategoryTable& b) {
  for (std::int64_t slot = 0; slot <= CategoryTable::kLastSlot; ++slot) {
    if (a[slot].FileCount != b[slot].FileCount || a[slot].ByteTotal != b[slot].ByteTotal ||
        a[slot].LastFileSize != b[slot].LastFileSize) {
      return false;
    }
  }
  return true;
}

/// How the listing is read: block and read sizes, whether the file can be
/// read at offsets, and threads and stretches small enough to split it.
struct Reading {
  std::size_t block;
  std::size_t chunk;
  bool regular;
  ScanOptions options;
};

Reading ConsumeReading(FuzzedDataProvider& input) {
  Reading reading{};
  reading.block = ConsumeBlockSize(input, kListingBlockSize);
  reading.chunk = ConsumeBlockSize(input, SIZE_MAX);
  reading.regular = input.ConsumeBool();
  reading.options.threads = input.ConsumeIntegralInRange(1u, 4u);
  reading.options.min_stretch = input.ConsumeIntegralInRange<std::uint64_t>(1, 256);
  reading.options.min_share = 1;
  reading.options.block_size = reading.block;
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const Reading reading = ConsumeReading(input);
  const Table table = ConsumeTable(input);
  const std::string listing = input.ConsumeRemainingBytesAsString();
  const std::vector<std::string_view> lines = ReferenceLines(listing);
  const std::int64_t indexed = std::min(table.count, CategoryTable::kLastSlot);

  RequireReferenceLines(listing, reading.block, reading.chunk);

  const CodeIndex index(table.slots, indexed);
  std::set<std::string> looked_for(table.codes.begin(), table.codes.end());
  for (std::string_view line : lines) {
    looked_for.insert(PartsOf(line).ending);
    RequireSameNumber(SizeField(line));
    RequireSameNumber(line.substr(0, 64));
  }
  for (const std::string& code : looked_for) RequireIndexFinds(index, table.slots, indexed, code);

  Table expected = table;
  const testing::ReferenceScan reference =
      testing::ScanSlotBySlot(listing, expected.slots, table.count);
  const int expected_failure = reference.failure;
  RequireAllowedFailure(expected_failure, {kOverflow, kSubscriptOutOfRange}, "the slow scan");

  const ListingChecks expected_checks =
      testing::ReferenceChecks(table.slots, table.count).Of(listing);
  // One pass and stretches on threads, each against the slow scan, with
  // every variant of the hot loop that this processor runs.
  std::vector<ScanOptions> readings = {ScanOptions{1, 1, kListingBlockSize}, reading.options};
  for (std::size_t block = 1; block <= kSmallBlocks; ++block) {
    readings.push_back(ScanOptions{1, 1, block});
  }
  for (VectorCode code : kVectorCodes) {
    if (!ProcessorRuns(code)) continue;
    for (ScanOptions options : readings) {
      options.vector_code = code;
      Table tallied = table;
      ListingSummary summary;
      MemoryInputFile file(listing, reading.chunk, reading.regular);
      const int tally_failure =
          ErrorRaisedBy([&] { CountListing(file, tallied.slots, table.count, options, &summary); });
      // Slots past the table fail in the totals too, which the tally does not add.
      Require(tally_failure == expected_failure ||
                  (tally_failure == 0 && expected_failure == kSubscriptOutOfRange &&
                   table.count > CategoryTable::kLastSlot),
              "CountListing fails otherwise");
      if (tally_failure != 0) continue;
      Require(SameTallies(tallied.slots, expected.slots), "CountListing counts otherwise");
      Require(summary.checks == expected_checks,
              "the scan's checks find otherwise than checking each whole line");
      if (expected_failure != 0) continue;
      Require(summary.lines == reference.summary.lines &&
                  summary.skipped == reference.summary.skipped &&
                  summary.matched == reference.summary.matched,
              "CountListing counts other lines");
      Require(summary.line_ends.carriage_return == reference.summary.line_ends.carriage_return &&
                  summary.line_ends.line_feed == reference.summary.line_ends.line_feed,
              "CountListing sees other line ends");
      Require(summary.unmatched_codes == reference.summary.unmatched_codes,
              "CountListing finds other unmatched endings");
    }
  }

  MemoryRun run;
  run.state.table = table.slots;
  run.state.CategoryCount = table.count;
  run.state.settings.FMSDIR = kListingName;
  run.files.Add(kListingName, listing, reading.chunk, reading.regular);
  const int scan_failure = ErrorRaisedBy([&] { ScanFmsListing(run.state); });
  Require(scan_failure == expected_failure, "ScanFmsListing fails otherwise");
  if (scan_failure != 0) return 0;  // the run ends there, whatever the table holds
  Require(SameTallies(run.state.table, expected.slots), "ScanFmsListing counts otherwise");
  Require(run.state.TotalFiles == reference.total_files,
          "TotalFiles is not the sum of the file counts");
  Require(run.state.input == nullptr, "the listing is left open");
  return 0;
}
