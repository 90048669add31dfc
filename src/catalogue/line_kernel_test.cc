#include "catalogue/line_kernel.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "catalogue/code_index.h"
#include "catalogue/listing_tally.h"
#include "platform/vector_support.h"
#include "scoped_environment.h"

namespace listgen {
namespace {

const std::vector<std::string> kCodes = {"UTL", "GAM", "UTL", "", "AB", "TXT", "UT.", "GA"};

CategoryTable TableOf(const std::vector<std::string>& codes) {
  CategoryTable table;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    table[static_cast<std::int64_t>(i + 1)].CategoryCode = codes[i];
  }
  return table;
}

/// What crediting some data left: where the loop stopped, and the counts.
struct Credited {
  std::ptrdiff_t next_line = 0;
  std::ptrdiff_t mark = -1;
  std::uint64_t lines = 0;
  bool stopped = false;
  bool line_feed_may_follow = false;
  std::vector<double> files, bytes, last;
  ListingSummary summary;

  bool operator==(const Credited& other) const {
    return next_line == other.next_line && mark == other.mark && lines == other.lines &&
           stopped == other.stopped && line_feed_may_follow == other.line_feed_may_follow &&
           files == other.files && bytes == other.bytes && last == other.last &&
           summary.lines == other.summary.lines && summary.skipped == other.summary.skipped &&
           summary.matched == other.summary.matched &&
           summary.unmatched_codes == other.summary.unmatched_codes;
  }
};

std::ostream& operator<<(std::ostream& out, const Credited& c) {
  out << "{next " << c.next_line << ", mark " << c.mark << ", lines " << c.lines << ", stopped "
      << c.stopped << ", lf " << c.line_feed_may_follow << ", lines " << c.summary.lines
      << ", skipped " << c.summary.skipped << ", matched " << c.summary.matched << ", files";
  for (double f : c.files) out << ' ' << f;
  out << ", bytes";
  for (double b : c.bytes) out << ' ' << b;
  out << ", last";
  for (double l : c.last) out << ' ' << l;
  return out << '}';
}

/// Credits `data` from `begin` to `end` in one call, through the loop built
/// for `code`, or through Credit of each line when `code` is empty.
Credited CreditOnce(const std::string& data, std::size_t begin, std::size_t end, bool in_order,
                    std::optional<VectorCode> code) {
  CategoryTable table = TableOf(kCodes);
  const auto slots = static_cast<std::int64_t>(kCodes.size());
  const CodeIndex index(table, slots);
  ListingTally tally(index, table, slots, in_order, code.value_or(VectorCode::kBaseline));
  const char* base = data.data();
  Credited credited;
  const LineRun run =
      code ? tally.CreditLines(base + begin, base + end, credited.line_feed_may_follow)
           : ForEachWholeLine(base + begin, base + end, credited.line_feed_may_follow,
                              [&](const ListingLine& line) { return tally.Credit(line); });
  credited.next_line = run.next_line - base;
  credited.mark = run.mark ? run.mark - base : -1;
  credited.lines = run.lines;
  credited.stopped = run.stopped;
  tally.WriteTo(table);
  tally.Summarise(credited.summary);
  for (std::int64_t slot = 1; slot <= slots; ++slot) {
    credited.files.push_back(table[slot].FileCount);
    credited.bytes.push_back(table[slot].ByteTotal);
    credited.last.push_back(table[slot].LastFileSize);
  }
  return credited;
}

/// A line as the listing writes one: name, size in columns 13 to 21, date,
/// description and code; or one of the odd lines that the loop leaves to
/// the tally.
std::string RandomLine(std::mt19937& random) {
  const std::string& code = kCodes[random() % kCodes.size()];
  switch (random() % 14) {
    case 0: return "";
    case 1: return code;                                // too short for a size
    case 2: return "    continued description.";        // ends in a full stop
    case 3: return "NAME.ZIP        12,345 x " + code;  // a size not written plainly
    case 4: return "NAME.ZIP    0.5 x " + code;         // not exact: stops a stretch
    case 5: return "NAME.ZIP          77 x zzz";        // matches no code
    case 6: return "NAME.ZIP    123456789 " + code;     // all nine columns
    case 7: return "NAME.ZIP      " + std::string(random() % 300, 'd') + code;
    case 8: {  // a size field of spaces, digits and the bytes next to them
      static const char kNear[] = " 0123456789/:\x10\xB0";
      std::string field;
      for (int i = 0; i < 9; ++i) field += kNear[random() % (sizeof kNear - 1)];
      if (random() % 2) field = std::string(random() % 9, ' ') + field.substr(0, 9);
      return "NAME.ZIP    " + field.substr(0, 9) + " x " + code;
    }
    default: {
      const std::string size = std::to_string(random() % 100000000);
      return "FILE.ZIP    " + std::string(9 - size.size(), ' ') + size + " 12-26-26 " +
             std::string(random() % 40, 'x') + " " + code;
    }
  }
}

/// Random data of `lines` lines: CR LF mostly, a lone CR or LF now and
/// then, and runs of empty lines that put many CRs into 64 bytes.
std::string RandomData(std::mt19937& random, int lines) {
  std::string data;
  for (int i = 0; i < lines; ++i) {
    if (random() % 50 == 0) data += std::string(random() % 70, '\r');
    data += RandomLine(random);
    const unsigned end = random() % 16;
    data += end == 0 ? "\r" : end == 1 ? "\n" : "\r\n";
  }
  return data;
}

/// Every variant this processor runs credits data as Credit of each line
/// does: from every start and to every end within 64 bytes of the edges,
/// so that lines, CR LF pairs and marks fall on every byte of a 64-byte
/// chunk and across the 4 KiB sub-blocks.
void ExpectEveryVariantCreditsAsEachLine(const std::string& data, bool in_order) {
  for (VectorCode code : kVectorCodes) {
    if (!ProcessorRuns(code)) continue;
    SCOPED_TRACE(std::string(VectorCodeName(code)));
    for (std::size_t begin = 0; begin < 64 && begin < data.size(); ++begin) {
      for (std::size_t cut = 0; cut < 64 && cut + begin < data.size(); ++cut) {
        const std::size_t end = data.size() - cut;
        SCOPED_TRACE("from " + std::to_string(begin) + " to " + std::to_string(end));
        ASSERT_EQ(CreditOnce(data, begin, end, in_order, code),
                  CreditOnce(data, begin, end, in_order, std::nullopt));
      }
    }
  }
}

TEST(LineKernel, EveryVariantCreditsAsCreditOfEachLine) {
  std::mt19937 random(20261226);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string data = RandomData(random, 150);  // over 4 KiB
    ExpectEveryVariantCreditsAsEachLine(data, true);
    ExpectEveryVariantCreditsAsEachLine(data, false);
  }
}

TEST(LineKernel, EndOfFileMarkAtEveryPlaceOfAChunk) {
  std::mt19937 random(1226);
  const std::string lines = RandomData(random, 120);
  for (std::size_t at = 4000; at < 4200; ++at) {
    SCOPED_TRACE("mark at " + std::to_string(at));
    std::string data = lines;
    data[at] = kEndOfFileMark;
    data[at + 100] = kEndOfFileMark;  // only the first one counts
    for (VectorCode code : kVectorCodes) {
      if (!ProcessorRuns(code)) continue;
      SCOPED_TRACE(std::string(VectorCodeName(code)));
      EXPECT_EQ(CreditOnce(data, 0, data.size(), true, code),
                CreditOnce(data, 0, data.size(), true, std::nullopt));
    }
  }
}

TEST(LineKernel, TheEnvironmentForcesALowerVariantOnly) {
  VectorCode best = VectorCode::kBaseline;
  for (VectorCode code : kVectorCodes) {
    EXPECT_EQ(VectorCodeNamed(VectorCodeName(code)), code);
    if (ProcessorRuns(code)) best = code;
  }
  EXPECT_TRUE(ProcessorRuns(VectorCode::kBaseline));
  const struct {
    const char* value;
    VectorCode used;
  } cases[] = {
      {"sse2", VectorCode::kBaseline},
      {"avx512", best},  // never one the processor lacks
      {"AVX2", best},    // no variant's name
      {"", best},
  };
  for (const auto& c : cases) {
    testing::ScopedVariable isa("LISTGEN_ISA", c.value);
    EXPECT_EQ(UsableVectorCode(), c.used) << "LISTGEN_ISA=" << c.value;
  }
  if (ProcessorRuns(VectorCode::kAvx2)) {
    testing::ScopedVariable isa("LISTGEN_ISA", "avx2");
    EXPECT_EQ(UsableVectorCode(), VectorCode::kAvx2);
  }
}

}  // namespace
}  // namespace listgen
