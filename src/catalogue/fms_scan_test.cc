#include "catalogue/fms_scan.h"

#include <gtest/gtest.h>

#include <random>

#include "catalogue/text_to_number.h"
#include "config/text_reader.h"
#include "test_support.h"

namespace listgen {
namespace {

using testing::MemoryInputFile;

struct Tally {
  double files = 0, bytes = 0, last = 0;
  bool operator==(const Tally&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Tally& t) {
  return out << "{files " << t.files << ", bytes " << t.bytes << ", last " << t.last << "}";
}

/// How the indexed scan reads: in one pass, or in stretches on threads.
struct Reading {
  std::size_t chunk = 1 << 20;  // what one read of the file gives at most
  std::size_t block = 1 << 16;
  unsigned threads = 1;
  std::uint64_t min_stretch = 1;
};

/// The indexed scan over `listing` for slots carrying `codes`.
std::vector<Tally> IndexedScan(const std::vector<std::string>& codes, const std::string& listing,
                               const Reading& reading = {}) {
  CategoryTable table;
  const auto bound = static_cast<std::int64_t>(codes.size());
  for (std::int64_t slot = 1; slot <= bound; ++slot) {
    table[slot].CategoryCode = codes[static_cast<std::size_t>(slot - 1)];
  }
  MemoryInputFile file(listing, reading.chunk, reading.threads > 1);
  TallyListing(file, table, bound,
               ScanOptions{reading.threads, reading.min_stretch, reading.block});
  std::vector<Tally> tallies;
  for (std::int64_t slot = 1; slot <= bound; ++slot) {
    tallies.push_back({table[slot].FileCount, table[slot].ByteTotal, table[slot].LastFileSize});
  }
  return tallies;
}

/// The straightforward scan: whole lines, every slot compared in turn.
std::vector<Tally> SlotBySlotScan(const std::vector<std::string>& codes,
                                  const std::string& listing) {
  std::vector<Tally> tallies(codes.size());
  MemoryInputFile file(listing);
  TextReader reader(file);
  while (!reader.AtEndOfData()) {
    std::string line;
    // Lines here may exceed the reader's text limit; gather them by hand.
    for (int next = reader.Peek(); next >= 0 && next != '\r' && next != 0x1A;
         next = reader.Peek()) {
      line += static_cast<char>(next);
      reader.Skip();
    }
    if (reader.Peek() == '\r') {
      reader.Skip();
      reader.SkipLineFeed();
    }
    for (std::size_t i = 0; i < codes.size(); ++i) {
      if (!line.empty() && line.back() == '.') break;
      std::string ending = line.size() < 3 ? line : line.substr(line.size() - 3);
      if (ending == codes[i]) {
        double size = TextToNumber(line.size() < 13 ? "" : line.substr(12, 9));
        tallies[i].last = size;
        tallies[i].bytes += size;
        tallies[i].files += 1;
      }
    }
  }
  return tallies;
}

TEST(Scan, CreditingRules) {
  struct Case {
    const char* what;
    std::vector<std::string> codes;
    std::string listing;
    std::vector<Tally> expected;
  };
  const Case cases[] = {
      {"size from columns 13 to 21", {"UTL"}, "PKZIP.EXE       12345 desc UTL\r\n",
       {{1, 12345, 12345}}},
      {"full stop at the end counts nowhere", {"UTL", "TL."}, "X.ZIP            100 UTL.\r\n",
       {{0, 0, 0}, {0, 0, 0}}},
      {"case and trailing space matter", {"UTL"}, "A utl\r\nB UTL \r\n", {{0, 0, 0}}},
      {"a short line counts as 0 bytes", {"UTL"}, "UTL\r\nAB UTL\r\n", {{2, 0, 0}}},
      {"1,234 adds 1, digits past column 21 are cut", {"UTL"},
       "NAME.EXT        1,234 UTL\r\nNAME.EXT          1234567 UTL\r\n", {{2, 124, 123}}},
      {"two slots, same code, both count", {"UTL", "GAM", "UTL"},
       "F           10 UTL\r\nG           20 GAM\r\n",
       {{1, 10, 10}, {1, 20, 20}, {1, 10, 10}}},
      {"empty line matches empty codes", {"", "UTL"}, "\r\nX UTL\r\n\r\n",
       {{2, 0, 0}, {1, 0, 0}}},
      {"short codes match only whole lines", {"U", "UT", "UTLX"}, "U\r\nUT\r\nXUT\r\nUTLX\r\n",
       {{1, 0, 0}, {1, 0, 0}, {0, 0, 0}}},
      {"LF alone is part of the line", {"UTL", "GAM"}, "A UTL\nB GAM\n", {{0, 0, 0}, {0, 0, 0}}},
      {"LF-only listing is one line ending in its last code", {"GAM"},
       "A UTL\nB GAM", {{1, 0, 0}}},
      {"end mark ends the data", {"UTL"}, "A UTL\r\n\x1A" "B UTL\r\n", {{1, 0, 0}}},
      {"starts with the end mark", {"UTL"}, "\x1A" "A UTL\r\n", {{0, 0, 0}}},
      {"no categories", {}, "A UTL\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IndexedScan(c.codes, c.listing), c.expected);
  }
}

TEST(Scan, LongLinesUseTheirLastThreeCharacters) {
  std::string line = "LONGNAME.ZIP    54321" + std::string(5000, 'd') + "UTL";
  EXPECT_EQ(IndexedScan({"UTL"}, line + "\r\n" + line, {.chunk = 7, .block = 64}),
            (std::vector<Tally>{{2, 108642, 54321}}));
}

/// A random listing of the awkward kinds: duplicate and empty codes, short
/// lines, full stops, lone LFs, CRs at block edges, an end mark now and then.
std::string RandomListing(std::mt19937& random, const std::vector<std::string>& codes) {
  std::string listing;
  std::uniform_int_distribution<int> kind(0, 9);
  for (int i = 0; i < 300; ++i) {
    std::string line;
    switch (kind(random)) {
      case 0: line = ""; break;
      case 1: line = codes[random() % codes.size()]; break;
      case 2: line = "DESCRIPTION GOES ON."; break;
      case 3: line = "AB"; break;
      default: {
        line = "FILE" + std::to_string(i) + ".ZIP";
        line.resize(12, ' ');
        std::string size = std::to_string(random() % 1000000);
        line += std::string(9 - size.size(), random() % 5 ? ' ' : '0') + size;
        line += " 01-02-93 something " + codes[random() % codes.size()];
      }
    }
    listing += line;
    int end = static_cast<int>(random() % 20);
    listing += end == 0 ? "\n" : end == 1 ? "\r" : "\r\n";
  }
  if (random() % 4 == 0) listing.insert(random() % listing.size(), "\x1A");
  return listing;
}

TEST(Scan, IndexedScanEqualsSlotBySlotScan) {
  std::mt19937 random(20261222);
  const std::vector<std::string> codes = {"UTL", "GAM", "UTL", "", "AB", "A", "TXT",
                                          "UTL ", "GA", "BUS", "", "UTLX"};
  for (int round = 0; round < 60; ++round) {
    std::string listing = RandomListing(random, codes);
    Reading one_pass{.chunk = 1 + random() % 97, .block = 1 + random() % 61};
    Reading stretches = one_pass;
    stretches.threads = 2 + static_cast<unsigned>(random() % 7);
    SCOPED_TRACE("round " + std::to_string(round));
    const std::vector<Tally> expected = SlotBySlotScan(codes, listing);
    EXPECT_EQ(IndexedScan(codes, listing, one_pass), expected);
    EXPECT_EQ(IndexedScan(codes, listing, stretches), expected) << stretches.threads;
  }
}

class ScanPhaseTest : public testing::PhaseTest {
 protected:
  int Scan(const std::string& listing) {
    state_.settings.FMSDIR = dir_.Write("FMS.LST", listing);
    return testing::ErrorRaisedBy([&] { ScanFmsListing(state_); });
  }
};

TEST_F(ScanPhaseTest, SumsTotalFilesAndPrintsTheAnnouncement) {
  state_.CategoryCount = 2;
  state_.table[1].CategoryCode = "UTL";
  state_.table[2].CategoryCode = "GAM";
  ASSERT_EQ(Scan("A UTL\r\nB GAM\r\nC UTL\r\n"), 0);
  EXPECT_EQ(state_.TotalFiles, 3);
  EXPECT_EQ(console_.RowText(1).substr(0, 63),
            "   Compiling list, Categories without files will be skipped... ");
  EXPECT_EQ(console_.At(1, 4).foreground, 13);
  EXPECT_EQ(console_.row(), 3);  // the empty line follows
  EXPECT_EQ(console_.foreground(), 15);
  EXPECT_EQ(console_.background(), 0);
  EXPECT_EQ(state_.input, nullptr);
}

TEST_F(ScanPhaseTest, MoreThan400CategoriesIsError9AtTheFirstCountedLine) {
  state_.CategoryCount = 401;
  for (int slot = 1; slot <= 400; ++slot) state_.table[slot].CategoryCode = "UTL";
  EXPECT_EQ(Scan("skipped.\r\nA UTL\r\nB UTL\r\n"), kSubscriptOutOfRange);
  EXPECT_EQ(state_.table[400].FileCount, 1) << "slots 1 to 400 were credited first";
}

TEST_F(ScanPhaseTest, MoreThan400CategoriesWithOnlyFullStopsIsError9WhenSumming) {
  state_.CategoryCount = 401;
  EXPECT_EQ(Scan("one.\r\ntwo.\r\n"), kSubscriptOutOfRange);
  EXPECT_EQ(state_.TotalFiles, 0);
}

}  // namespace
}  // namespace listgen
