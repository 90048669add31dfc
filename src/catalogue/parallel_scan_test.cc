/*
 * Scans listings held in memory with CountListing and compares what is left with fixed numbers or
 * with a plain slot-by-slot scan of the same bytes. A Reading fixes how the bytes are cut into
 * reads, blocks and stretches. IndexedScan turns it into a file and options, and both kinds of
 * scan end in an Outcome that ExpectSameOutcome compares. None of these cuts may change a result,
 * so many tests repeat one listing under several Readings. A separate input file class makes
 * helper threads fail, to show that their error reaches the caller.
 */
#include "catalogue/parallel_scan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <random>
#include <set>
#include <thread>

#include "platform/vector_support.h"
#include "reference_scan.h"
#include "test_support.h"

namespace listgen {
namespace {

using testing::MemoryInputFile;

// Doubles are compared exactly, with no tolerance. Fractions round differently when grouped
// differently, as (0.1 + 0.2) + 0.3 is not 0.1 + (0.2 + 0.3), so a scan that adds stretches in
// another order than one pass can fail here.
struct Tally {
  double files = 0, bytes = 0, last = 0;
  bool operator==(const Tally&) const = default;
};

// Lets the test library print the numbers when two tallies differ.
std::ostream& operator<<(std::ostream& out, const Tally& t) {
  return out << "{files " << t.files << ", bytes " << t.bytes << ", last " << t.last << "}";
}

/// How the indexed scan reads: in one pass, or in stretches on threads.
struct Reading {
  std::size_t chunk = 1 << 20;  // what one read of the file gives at most
  std::size_t block = 1 << 16;
  unsigned threads = 1;
  // With the least stretch at one byte, even a listing of a few bytes can be cut.
  std::uint64_t min_stretch = 1;
  bool regular = false;  // read at offsets even on one thread
  VectorCode vector_code = VectorCode::kBaseline;
};

/// The variants of the scan's hot loop that this processor runs.
std::vector<VectorCode> VariantsHere() {
  std::vector<VectorCode> variants;
  for (VectorCode code : kVectorCodes) {
    if (ProcessorRuns(code)) variants.push_back(code);
  }
  return variants;
}

// Slots count from 1, so codes[0] goes to slot 1. A code given twice fills two slots.
CategoryTable TableOf(const std::vector<std::string>& codes) {
  CategoryTable table;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    table[static_cast<std::int64_t>(i + 1)].CategoryCode = codes[i];
  }
  return table;
}

std::vector<Tally> TalliesOf(const CategoryTable& table, std::size_t slots) {
  std::vector<Tally> tallies;
  for (std::int64_t slot = 1; slot <= static_cast<std::int64_t>(slots); ++slot) {
    tallies.push_back({table[slot].FileCount, table[slot].ByteTotal, table[slot].LastFileSize});
  }
  return tallies;
}

/// What a scan left: the tallies, the summary, the error it raised.
struct Outcome {
  // Holds one entry per slot asked for, with slot 1 at index 0.
  std::vector<Tally> tallies;
  ListingSummary summary;
  int failure = 0;
};

// The failure is compared first, because a scan that raised an error may have stopped anywhere and
// its counts then mean nothing. A failure of 0 stands for no error.
void ExpectSameOutcome(const Outcome& scan, const Outcome& expected) {
  EXPECT_EQ(scan.failure, expected.failure);
  if (expected.failure != 0) return;  // the run ends there, whatever the table holds
  EXPECT_EQ(scan.tallies, expected.tallies);
  EXPECT_EQ(scan.summary.lines, expected.summary.lines);
  EXPECT_EQ(scan.summary.skipped, expected.summary.skipped);
  EXPECT_EQ(scan.summary.matched, expected.summary.matched);
  EXPECT_EQ(scan.summary.line_ends.carriage_return, expected.summary.line_ends.carriage_return);
  EXPECT_EQ(scan.summary.line_ends.line_feed, expected.summary.line_ends.line_feed);
  EXPECT_EQ(scan.summary.unmatched_codes, expected.summary.unmatched_codes);
}

/// The indexed scan over `listing` for slots carrying `codes`.
Outcome IndexedScan(const std::vector<std::string>& codes, const std::string& listing,
                    const Reading& reading = {}) {
  CategoryTable table = TableOf(codes);
  // Stretches need a file that can be read at offsets, so more than one thread turns that on
  // whatever `regular` says.
  MemoryInputFile file(listing, reading.chunk, reading.threads > 1 || reading.regular);
  Outcome outcome;
  outcome.failure = testing::ErrorRaisedBy([&] {
    ScanOptions options{reading.threads, reading.min_stretch, reading.block};
    options.min_share = 1;  // a thread for each stretch, however small
    options.vector_code = reading.vector_code;
    // The bound is the number of codes, so an empty list gives a bound of 0 and no slot is
    // counted.
    CountListing(file, table, static_cast<std::int64_t>(codes.size()), options, &outcome.summary);
  });
  // Read back after a failure too. ExpectSameOutcome leaves the tallies aside in that case.
  outcome.tallies = TalliesOf(table, codes.size());
  return outcome;
}

/// The plain scan: whole lines, every slot compared in turn.
Outcome SlotBySlotScan(const std::vector<std::string>& codes, const std::string& listing) {
  CategoryTable table = TableOf(codes);
  const testing::ReferenceScan scan =
      testing::ScanSlotBySlot(listing, table, static_cast<std::int64_t>(codes.size()));
  return Outcome{TalliesOf(table, codes.size()), scan.summary, scan.failure};
}

/// One pass against stretches split at every offset of `listing` (one byte
/// per stretch) and against two and three stretches, small blocks included,
/// each read whole and in reads that end at every fifth byte, between
/// blocks and inside them; one thread reads in order and at offsets. Every
/// variant of the hot loop that this processor runs reads each way.
void ExpectOnePassAtEveryBoundary(const std::vector<std::string>& codes,
                                  const std::string& listing) {
  const Outcome expected = SlotBySlotScan(codes, listing);
  ExpectSameOutcome(IndexedScan(codes, listing), expected);
  // At least 2, as one thread makes no stretches. For a listing of 40 bytes cut into 40 stretches,
  // StretchCut gets widest = 2 * 1 / 1 = 2, hence equal weights, and stretch i starts at byte i.
  const auto every_byte = static_cast<unsigned>(std::max<std::size_t>(listing.size(), 2));
  for (VectorCode code : VariantsHere()) {
    for (unsigned threads : {1u, 2u, 3u, every_byte}) {
      // A block of 3 bytes splits sizes, codes and CR LF pairs between blocks, while one of 65,536
      // holds each listing used here whole.
      for (std::size_t block : {std::size_t{3}, std::size_t{1} << 16}) {
        for (std::size_t chunk : {Reading{}.chunk, std::size_t{5}}) {
          SCOPED_TRACE(std::string(VectorCodeName(code)) + ", threads " + std::to_string(threads) +
                       ", block " + std::to_string(block) + ", chunk " + std::to_string(chunk));
          // The short reads also set `regular`, so one thread covers both ways: whole reads go in
          // order, and reads of 5 bytes go at offsets. With more threads the flag changes nothing.
          const Reading reading{.chunk = chunk,
                                .block = block,
                                .threads = threads,
                                .regular = chunk != Reading{}.chunk,
                                .vector_code = code};
          ExpectSameOutcome(IndexedScan(codes, listing, reading), expected);
        }
      }
    }
  }
}

// The expected numbers are written out here instead of taken from the slot-by-slot scan, so a
// mistake that both scans share still shows.
TEST(Scan, CreditingRules) {
  struct Case {
    const char* what;
    std::vector<std::string> codes;
    std::string listing;
    std::vector<Tally> expected;
  };
  // In the case of 1,234 the second size starts in column 19, so columns 13 to 21 hold only 123 of
  // 1234567, and the total is 1 + 123 = 124. The end mark stands in a literal of its own because a
  // hex escape takes in every hex digit after it: \x1A followed directly by B would be read as one
  // longer escape.
  const Case cases[] = {
      {"size from columns 13 to 21",
       {"UTL"},
       "PKZIP.EXE       12345 desc UTL\r\n",
       {{1, 12345, 12345}}},
      {"full stop at the end counts nowhere",
       {"UTL", "TL."},
       "X.ZIP            100 UTL.\r\n",
       {{0, 0, 0}, {0, 0, 0}}},
      {"case and trailing space matter", {"UTL"}, "A utl\r\nB UTL \r\n", {{0, 0, 0}}},
      {"a short line counts as 0 bytes", {"UTL"}, "UTL\r\nAB UTL\r\n", {{2, 0, 0}}},
      {"1,234 adds 1, digits past column 21 are cut",
       {"UTL"},
       "NAME.EXT        1,234 UTL\r\nNAME.EXT          1234567 UTL\r\n",
       {{2, 124, 123}}},
      {"two slots, same code, both count",
       {"UTL", "GAM", "UTL"},
       "F           10 UTL\r\nG           20 GAM\r\n",
       {{1, 10, 10}, {1, 20, 20}, {1, 10, 10}}},
      {"empty line matches empty codes", {"", "UTL"}, "\r\nX UTL\r\n\r\n", {{2, 0, 0}, {1, 0, 0}}},
      {"short codes match only whole lines",
       {"U", "UT", "UTLX"},
       "U\r\nUT\r\nXUT\r\nUTLX\r\n",
       {{1, 0, 0}, {1, 0, 0}, {0, 0, 0}}},
      {"LF alone is part of the line", {"UTL", "GAM"}, "A UTL\nB GAM\n", {{0, 0, 0}, {0, 0, 0}}},
      {"LF-only listing is one line ending in its last code", {"GAM"}, "A UTL\nB GAM", {{1, 0, 0}}},
      {"end mark ends the data",
       {"UTL"},
       "A UTL\r\n\x1A"
       "B UTL\r\n",
       {{1, 0, 0}}},
      {"starts with the end mark",
       {"UTL"},
       "\x1A"
       "A UTL\r\n",
       {{0, 0, 0}}},
      {"no categories", {}, "A UTL\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IndexedScan(c.codes, c.listing).tallies, c.expected);
  }
}

TEST(Scan, LongLinesUseTheirLastThreeCharacters) {
  // The name and blanks fill 16 columns, so 54321 ends in column 21 and the first 'd' lies outside
  // the size. Each line has 5,024 characters and runs over many blocks of 64, so its start and its
  // last three characters are never in one block. The second line ends with the data, not with a
  // CR, and still counts: 2 * 54321 = 108642.
  std::string line = "LONGNAME.ZIP    54321" + std::string(5000, 'd') + "UTL";
  EXPECT_EQ(IndexedScan({"UTL"}, line + "\r\n" + line, {.chunk = 7, .block = 64}).tallies,
            (std::vector<Tally>{{2, 108642, 54321}}));
}

/// A random listing of the awkward kinds: duplicate and empty codes, short
/// lines, full stops, lone LFs, CRs at block edges, an end mark now and then.
std::string RandomListing(std::mt19937& random, const std::vector<std::string>& codes) {
  std::string listing;
  std::uniform_int_distribution<int> kind(0, 9);
  for (int i = 0; i < 300; ++i) {
    std::string line;
    // Kinds 0 to 3 are the odd lines. The other six in ten are ordinary entries with a size and a
    // code.
    switch (kind(random)) {
      case 0: line = ""; break;
      case 1: line = codes[random() % codes.size()]; break;
      case 2: line = "DESCRIPTION GOES ON."; break;
      case 3: line = "AB"; break;
      default: {
        line = "FILE" + std::to_string(i) + ".ZIP";
        // The longest name, FILE299.ZIP, has 11 characters, so this only pads and never cuts, and
        // the size starts in column 13.
        line.resize(12, ' ');
        std::string size = std::to_string(random() % 1000000);
        // Fills columns 13 to 21. The size has at most six digits, so at least three characters of
        // padding go before it; about one size in five gets zeros instead of blanks.
        line += std::string(9 - size.size(), random() % 5 ? ' ' : '0') + size;
        line += " 01-02-93 something " + codes[random() % codes.size()];
      }
    }
    listing += line;
    int end = static_cast<int>(random() % 20);
    // About 18 line ends in 20 are CR LF. After a lone LF the next line joins this one, as LF
    // alone does not end a line.
    listing += end == 0 ? "\n" : end == 1 ? "\r" : "\r\n";
  }
  // The listing has at least one character for each of its 300 lines, so the remainder is never
  // taken by zero. The mark may fall inside a line or between a CR and its LF.
  if (random() % 4 == 0) listing.insert(random() % listing.size(), "\x1A");
  return listing;
}

TEST(Scan, IndexedScanEqualsSlotBySlotScan) {
  // The seed is fixed, and one generator runs through all rounds, so a round that fails can be
  // repeated only by running those before it too.
  std::mt19937 random(20261222);
  const std::vector<std::string> codes = {"UTL", "GAM",  "UTL", "",    "AB", "A",
                                          "TXT", "UTL ", "GA",  "BUS", "",   "UTLX"};
  const std::vector<VectorCode> variants = VariantsHere();
  for (int round = 0; round < 60; ++round) {
    // Reads give 1 to 97 bytes. Blocks have 1 to 61 bytes in odd rounds and up to 9,000 in even
    // ones. The variants take turns, which needs VariantsHere to return at least one.
    std::string listing = RandomListing(random, codes);
    Reading one_pass{.chunk = 1 + random() % 97,
                     .block = 1 + random() % (round % 2 ? 61 : 9000),
                     .vector_code = variants[static_cast<std::size_t>(round) % variants.size()]};
    Reading stretches = one_pass;
    // From 2 to 8 threads, with the reads and blocks of the single pass kept, so that a difference
    // between the two comes from the stretches.
    stretches.threads = 2 + static_cast<unsigned>(random() % 7);
    SCOPED_TRACE("round " + std::to_string(round) + ", " +
                 std::string(VectorCodeName(one_pass.vector_code)));
    const Outcome expected = SlotBySlotScan(codes, listing);
    ExpectSameOutcome(IndexedScan(codes, listing, one_pass), expected);
    SCOPED_TRACE("threads " + std::to_string(stretches.threads));
    ExpectSameOutcome(IndexedScan(codes, listing, stretches), expected);
  }
}

/// A listing line with `size` in columns 13 to 21 and `code` at its end.
std::string Line(const std::string& size, const std::string& code) {
  // A size of 7 gets eight blanks before it and ends in column 21. The minimum keeps 9 -
  // size.size() from wrapping round for a longer size: 4503599627370 gets no blanks, and its last
  // four digits lie beyond column 21.
  std::string line = "FILE.ZIP    " + std::string(9 - std::min<std::size_t>(size.size(), 9), ' ');
  return line + size + " desc " + code + "\r\n";
}

TEST(Scan, StretchesGiveOnePassOnEveryPath) {
  // The most slots that are still read in stretches; with one more, CountListing makes a single
  // pass.
  const std::vector<std::string> four_hundred_sharing(400, "UTL");
  struct Case {
    const char* what;
    std::vector<std::string> codes;
    std::string listing;
  };
  // Many cases lead AddUp away from plain adding. A stretch with 0.1 or 0.7 is read again on top
  // of the sums before it, since its own sum could round differently. Behind the early end mark,
  // 1E400 must raise nothing: AddUp leaves its loop at the stretch that met the mark, before it
  // looks at the failure of a later one.
  const Case cases[] = {
      {"many slots, one code", four_hundred_sharing,
       Line("7", "UTL") + Line("12,345", "UTL") + Line("12E2", "UTL") + Line("&H1F", "UTL")},
      {"an inexact size in the middle",
       {"UTL", "GAM", "UTL"},
       Line("1", "UTL") + Line("0.1", "UTL") + Line("0.2", "GAM") + Line("3", "UTL") +
           Line("0.7", "UTL") + Line("5", "GAM")},
      {"whole sizes after a half are added at once",
       {"UTL", "GAM"},
       Line("0.5", "UTL") + Line("3", "UTL") + Line("999999999", "UTL") + Line("2", "GAM") +
           Line("4503599627370", "UTL") + Line("7", "UTL")},
      {"negative whole sizes are exact",
       {"UTL"},
       Line("-5", "UTL") + Line("7", "UTL") + Line("-0", "UTL") + Line("-3E2", "UTL")},
      {"sums past 2^53 keep their order",
       {"UTL"},
       Line("9E15", "UTL") + Line("999999999", "UTL") + Line("1", "UTL") + Line("3", "UTL")},
      {"an early end mark",
       {"UTL"},
       Line("1", "UTL") + "\x1A" + Line("2", "UTL") + Line("0.5", "UTL") + Line("1E400", "UTL")},
      {"a long line over several stretches",
       {"UTL", "GAM"},
       Line("4", "GAM") + "LONG.ZIP        77" + std::string(300, 'x') + "UTL\r\n" +
           Line("5", "UTL")},
      {"LF-only, one line", {"GAM"}, "A        12 UTL\nB        34 GAM\nC        56 GAM"},
      {"a size beyond a number", {"UTL"}, Line("1", "UTL") + Line("1E400", "UTL")},
      {"a size beyond a number after lines across stretches",
       {"UTL"},
       "A" + std::string(40, 'x') + "UTL\r\n" + Line("2", "UTL") + Line("-1E400", "UTL") +
           Line("3", "UTL") + "B" + std::string(40, 'y') + "UTL\r\n"},
      {"a byte total beyond a number",
       {"UTL", "UTL"},
       Line("1", "UTL") + Line("1D308", "UTL") + Line("1D308", "UTL") + Line("2", "UTL")},
      {"nothing matches", {"ZZZ"}, Line("1", "UTL") + Line("2", "GAM") + Line("3", "UTL")},
      {"every line skipped", {"UTL"}, "ONE.\r\nTWO.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectOnePassAtEveryBoundary(c.codes, c.listing);
  }
}

TEST(Scan, AByteTotalBeyondANumberIsOverflowAtTheAddition) {
  // Each size fits a double, whose largest value is about 1.8E308, but their sum of 2E308 does
  // not. With the second size negative the total returns to 0 and nothing is raised, so the error
  // belongs to the running total.
  const std::string listing = Line("1D308", "UTL") + Line("1D308", "UTL");
  EXPECT_EQ(IndexedScan({"UTL"}, listing).failure, kOverflow);
  EXPECT_EQ(IndexedScan({"UTL"}, Line("1D308", "UTL") + Line("-1D308", "UTL")).failure, 0);
}

/// A listing whose reads find no memory on any thread but the one that
/// made it: on the helpers of a scan in stretches. Its own thread waits in
/// its first read until a helper has failed, so that one surely does.
class NoMemoryOnHelpers : public testing::MemoryInputFile {
 public:
  // SIZE_MAX leaves the reads uncut, and `true` lets the file be read at offsets, without which
  // there would be no helpers.
  explicit NoMemoryOnHelpers(std::string bytes)
      : MemoryInputFile(std::move(bytes), SIZE_MAX, true) {}

  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    if (std::this_thread::get_id() != maker_) {
      // Set before the throw, which ends this call. ReadOne catches the exception on the helper
      // and keeps it in the stretch, and AddUp rethrows it on the calling thread.
      helper_failed_.store(true);
      throw std::bad_alloc();
    }
    // The wait has a limit because a scan goes on without helpers when no thread can be started.
    // The test then fails instead of hanging.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!helper_failed_.load() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::yield();
    }
    return MemoryInputFile::ReadAt(offset, buffer, size);
  }

 private:
  // Taken at construction, so the object must be made on the thread that calls CountListing.
  std::thread::id maker_ = std::this_thread::get_id();
  std::atomic<bool> helper_failed_{false};
};

TEST(Scan, AHelperOutOfMemoryEndsTheScanAsOutOfMemory) {
  std::string listing;
  // Each line has 32 bytes, 2,048 in all, which is enough for four readers at a least share of one
  // byte.
  for (int i = 0; i < 64; ++i) listing += Line("1", "UTL");
  NoMemoryOnHelpers file(listing);
  CategoryTable table = TableOf({"UTL"});
  const ScanOptions options{.threads = 4, .min_stretch = 1, .block_size = 64, .min_share = 1};
  // CountListing is called directly, so the exception itself is seen and not an error number. A
  // failed stretch cancels only those after it, so AddUp comes to the failure before any stretch
  // cancelled because of it.
  EXPECT_THROW(CountListing(file, table, 1, options), std::bad_alloc);
}

TEST(Scan, SummaryOfTheListing) {
  const Outcome scan = IndexedScan(
      {"UTL", "GAM", "UTL"}, Line("1", "UTL") + Line("2", "XYZ") + "DESCRIPTION.\r\n" +
                                 Line("3", "XYZ") + Line("4", "ABC") + Line("5", "GAM") + "A\nB");
  // The 7 lines are 1 skipped, 2 matched and 4 with endings that match no slot. "A\nB" is one
  // line, as its LF does not end it.
  EXPECT_EQ(scan.summary.lines, 7u);
  EXPECT_EQ(scan.summary.skipped, 1u);
  EXPECT_EQ(scan.summary.matched, 2u);
  EXPECT_TRUE(scan.summary.line_ends.carriage_return);
  EXPECT_TRUE(scan.summary.line_ends.line_feed);
  using Counted = std::vector<std::pair<std::string, std::uint64_t>>;
  // The ending met most often comes first. Endings met equally often do not keep the order of the
  // listing: ABC is met before "A\nB" and yet follows it.
  EXPECT_EQ(scan.summary.unmatched_codes, (Counted{{"XYZ", 2}, {"A\nB", 1}, {"ABC", 1}}));
  EXPECT_FALSE(IndexedScan({"UTL"}, "A UTL\rB UTL\r").summary.line_ends.line_feed);
}

/// The summary of one scan of `listing` for slots carrying `codes`.
ListingSummary SummaryOf(const std::vector<std::string>& codes, const std::string& listing,
                         const Reading& reading) {
  // A failure is dropped here, so callers must pass listings that raise none.
  return IndexedScan(codes, listing, reading).summary;
}

TEST(ListingSummary, CountsLinesAndTheEndingsThatMatchedNothingInOnePassOrInStretches) {
  std::string listing;
  for (int i = 0; i < 40; ++i) {
    listing += "A.ZIP        100 x GAM\r\n";
    listing += "   continued description.\r\n";
    if (i % 2 == 0) listing += "B.ZIP        100 x gam\r\n";
    if (i % 4 == 0) listing += "C.ZIP        100 x XY\r\n";
  }
  listing +=
      "\x1A"
      "D.ZIP        100 x ZZZ\r\n";                              // behind the end mark: not read
  const std::vector<std::string> codes = {"GAM", "GAM", "UTL"};  // GAM in two slots
  // The second Reading gives 7 bytes a read, blocks of 64, three threads and stretches of at least
  // 100 bytes. The listing has 2,775 bytes, so at most 27 stretches are cut.
  for (const Reading& reading : {Reading{}, Reading{7, 64, 3, 100}}) {
    const ListingSummary summary = SummaryOf(codes, listing, reading);
    EXPECT_EQ(summary.lines, 40u + 40 + 20 + 10);
    EXPECT_EQ(summary.skipped, 40u);
    EXPECT_EQ(summary.matched, 40u) << "a line credited to two slots is one matched line";
    using Endings = std::vector<std::pair<std::string, std::uint64_t>>;
    // The ending is the last three characters whatever they are, so the two-letter code XY is
    // reported with the blank before it.
    EXPECT_EQ(summary.unmatched_codes, (Endings{{"gam", 20}, {" XY", 10}}));
    EXPECT_TRUE(summary.line_ends.carriage_return);
    EXPECT_TRUE(summary.line_ends.line_feed);
  }
  const ListingSummary lf_only = SummaryOf({"GAM"}, "A.ZIP 1 GAM\nB.ZIP 1 GAM\n", Reading{});
  EXPECT_EQ(lf_only.lines, 1u);
  EXPECT_FALSE(lf_only.line_ends.carriage_return);
  EXPECT_TRUE(lf_only.line_ends.line_feed);
  // Without slots the lines are still counted and those ending in a full stop still skipped.
  const ListingSummary no_categories = SummaryOf({}, "A.ZIP 1 GAM\r\nB.\r\n", Reading{});
  EXPECT_EQ(no_categories.lines, 2u);
  EXPECT_EQ(no_categories.skipped, 1u);
  EXPECT_EQ(no_categories.matched, 0u);
}

TEST(ListingSummary, WhenNoLineMatchesTheEndingsAreThoseOfOnePassHoweverManyStretchesKeep) {
  // Every stretch meets more distinct endings than its share of what the
  // stretches keep together, though one pass keeps all 3,000 of them: what
  // the stretches kept is not what one pass counts.
  std::string listing;
  for (int i = 0; i < 140000; ++i) {
    const int ending = i % 3000;
    // Writes the number as three letters in base 26, lowest first, so the 3,000 endings all
    // differ. Ending 1378 = 0 + 1 * 26 + 2 * 676 gives "abc".
    listing += {static_cast<char>('a' + ending % 26), static_cast<char>('a' + ending / 26 % 26),
                static_cast<char>('a' + ending / 676), '\r', '\n'};
  }
  listing += "WIN.ZIP       10 x abc\r\n";  // the one ending met most often
  const ListingSummary one_pass = SummaryOf({"UTL"}, listing, Reading{});
  // 140,000 lines are 46 full rounds of 3,000 and 2,000 more, so ending 1378 comes 47 times, and
  // the last line makes it 48. No other ending comes more than 47 times, so the first place does
  // not hang on a tie.
  ASSERT_EQ(one_pass.unmatched_codes.front(), (std::pair<std::string, std::uint64_t>{"abc", 48}));
  Reading stretched;
  // The stretches share 65,536 endings, so from 22 stretches on each keeps fewer than 3,000. As no
  // line matches and endings were dropped, CountListing makes one more pass for them.
  stretched.threads = 16;
  const ListingSummary summary = SummaryOf({"UTL"}, listing, stretched);
  EXPECT_EQ(summary.lines, one_pass.lines);
  EXPECT_EQ(summary.unmatched_codes, one_pass.unmatched_codes);
}

}  // namespace
}  // namespace listgen
