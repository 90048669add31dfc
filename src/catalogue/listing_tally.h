#ifndef LISTGEN_CATALOGUE_LISTING_TALLY_H_
#define LISTGEN_CATALOGUE_LISTING_TALLY_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalogue/check_tally.h"
#include "catalogue/code_index.h"
#include "catalogue/listing_checks.h"
#include "catalogue/listing_line.h"
#include "catalogue/listing_summary.h"
#include "foundation/cache_line.h"
#include "foundation/failure.h"
#include "foundation/text_to_number.h"
#include "foundation/vector_code.h"
#include "model/run_state.h"

namespace listgen {

/// How the scan classes a line: its fate, and for a line not skipped the
/// key of its ending and the number of its code (kNoCode when none).
struct LineClass {
  LineFate fate;
  std::uint32_t key = 0;
  int code = CodeIndex::kNoCode;
};

/// The class of a line of `length` characters that ends in `ending` (its
/// last 3 characters at most), its codes found through `index`: a line that
/// ends in "." is skipped, one whose ending equals a code is credited.
[[gnu::always_inline]] inline LineClass ClassOf(const CodeIndex& index, std::string_view ending,
                                                std::uint64_t length) {
  if (length > 0 && ending.back() == '.') return LineClass{LineFate::kSkipped};
  const std::uint32_t key = CodeIndex::KeyOf(ending);
  const int code = index.CodeOf(key);
  return LineClass{code == CodeIndex::kNoCode ? LineFate::kUncounted : LineFate::kCredited, key,
                   code};
}

/// The counts of one scan, or of one stretch of the listing, kept per code
/// while the lines go by and spread to the slots of the category table at
/// the end. Each line, once counted, goes through the checks (CheckTally).
///
/// A stretch read on its own counts in exact mode: whole sizes below 2^53
/// only, non-negative ones and the magnitudes of negative ones summed apart,
/// so that stretches add up to what one pass gives; its first other size
/// stops it. One pass, or the rest of the listing after such a stop, counts
/// in order, every size added as it comes.
class ListingTally {
 public:
  /// Counts for slots 1 to `bound` of `table`, found through `index`; both
  /// must outlive it. With more than 400 slots in use, the first line not
  /// ending in a full stop raises error 9 once slots 1 to 400 are credited.
  /// Up to `unmatched_capacity` distinct endings that match no code are counted.
  /// Lines of a stretch of data at once go through the hot loop built for
  /// `vector_code`, which the processor must run.
  ListingTally(const CodeIndex& index, CategoryTable& table, std::int64_t bound, bool in_order,
               VectorCode vector_code = VectorCode::kBaseline,
               std::size_t unmatched_capacity = UnmatchedEndings::kCapacity);

  /// Credits a line to its code unless it ends in a full stop, then puts
  /// it through the checks; false (in exact mode) when its size is not
  /// exact, and then nothing was counted or checked. In order, a byte total
  /// beyond the range of a number raises error 6.
  bool Credit(const ListingLine& line) {
    const Counted counted = Count(line);
    if (counted.stopped) return false;
    ++lines_;
    checks_.Check(
        CheckedLine{line, counted.fate, counted.code, starts_listing_ && lines_ == 1, *index_},
        lines_);
    return true;
  }

  /// Credits the lines of a stretch of data at once, as a LineKernel does:
  /// the same counts and checks as Credit of each line in turn.
  LineRun CreditLines(const char* begin, const char* end, bool& line_feed_may_follow);

  /// The tally's first line is not the listing's first: it counts a
  /// stretch that starts further on.
  void StartInsideTheListing() { starts_listing_ = false; }

  /// Adds the counts of the stretch that follows this one.
  void Append(const ListingTally& later);

  /// True when the counts of `later`, a stretch counted in exact mode, can
  /// be added at once and give what adding its sizes one by one would: every
  /// sum stays a multiple of its lowest bit within the 53 bits of a number.
  bool CanAppend(const ListingTally& later) const;

  /// The index the codes are found through.
  const CodeIndex& index() const { return *index_; }

  /// Goes on in order from here, as one pass would, with the sums so far.
  void ContinueInOrder();
  bool in_order() const { return in_order_; }

  /// Writes FileCount, ByteTotal and LastFileSize of the counted slots.
  void WriteTo(CategoryTable& table) const;

  /// Lines, skipped and matched lines and unmatched endings, into `summary`.
  void Summarise(ListingSummary& summary) const;
  /// What the checks found, by slot.
  ListingChecks Checks() const { return checks_.Result(*index_); }
  /// True once an ending that matched no code was left uncounted.
  bool DroppedEndings() const { return unmatched_.dropped(); }

 private:
  using Counts = CodeCounts;

  /// How a line was counted.
  struct Counted {
    LineFate fate;
    int code = CodeIndex::kNoCode;  ///< for a credited line
    bool stopped = false;           ///< in exact mode, at a size that is not exact
  };

  [[gnu::always_inline]] Counted Count(const ListingLine& line) {
    // Nearly every line is long enough to have its whole head: with the
    // sizes fixed, every test of a size is settled while compiling.
    if (line.length >= kSizeLastColumn) [[likely]] {
      return CountSized(
          std::string_view(line.start.data(), kSizeLastColumn),
          std::string_view(line.tail.data() + line.tail.size() - kCodeLength, kCodeLength),
          line.length);
    }
    return CountSized(line.head(), line.ending(), line.length);
  }

  /// Count's work, for a line whose sizes the compiler may know: `head` is
  /// its columns 1 to 21 at most, `ending` its last 3 characters at most.
  [[gnu::always_inline]] Counted CountSized(std::string_view head, std::string_view ending,
                                            std::uint64_t length) {
    const LineClass line = ClassOf(*index_, ending, length);
    if (line.fate == LineFate::kSkipped) {
      ++skipped_;
      return Counted{LineFate::kSkipped};
    }
    if (past_the_table_) RaiseAfterCrediting(head, ending);
    const int code = line.code;
    if (line.fate == LineFate::kUncounted) {
      ++unmatched_lines_;
      unmatched_.Count(line.key);
      return Counted{LineFate::kUncounted};
    }
    Counts& counts = counts_[static_cast<std::size_t>(code)];
    std::uint64_t plain;
    if (head.size() < kSizeFirstColumn) {
      counts.last_size = 0;  // a line too short to have a size
    } else if (ReadPlainSizeField(SizeFieldOf(head), plain)) {
      counts.last_size = static_cast<double>(plain);  // at most nine digits: always exact
      counts.bytes += counts.last_size;
    } else if (!CreditOtherSize(counts, ReadSizeValue(SizeFieldOf(head)))) {
      // Not counted: the line is to be credited again in order.
      return Counted{LineFate::kCredited, code, true};
    }
    counts.files += 1;
    return Counted{LineFate::kCredited, code};
  }

  /// Columns 13 to 21 of `head`, which has at least column 13.
  static std::string_view SizeFieldOf(std::string_view head) {
    return head.substr(OffsetOf(kSizeFirstColumn), kSizeWidth);
  }

  bool CreditOtherSize(Counts& counts, SizeValue size);
  /// Credit of the line from `begin` to `end`, for the hot loop.
  static bool CreditOtherLine(void* tally, const char* begin, const char* end,
                              std::uint64_t lines_before,
                              unsigned may_hold = kMayHoldTab | kMayHoldLineFeed);
  /// Credits the data's first line alone, through Credit: line 1 of the
  /// listing is always checked whole.
  LineRun CreditFirstLine(const char* begin, const char* end, bool& line_feed_may_follow);
  [[noreturn]] void RaiseAfterCrediting(std::string_view head, std::string_view ending);

  const CodeIndex* index_;
  CategoryTable* table_;
  bool past_the_table_;
  bool in_order_;
  bool starts_listing_ = true;
  LineKernel kernel_;
  CacheLineVector<Counts> counts_;  // by code; written at every line by one thread
  std::uint64_t skipped_ = 0;
  std::uint64_t unmatched_lines_ = 0;
  UnmatchedEndings unmatched_;
  std::uint64_t lines_ = 0;          ///< the lines credited and checked so far
  std::uint64_t lines_at_call_ = 0;  ///< the lines before those of CreditLines' call
  CheckTally checks_;
};

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_LISTING_TALLY_H_
