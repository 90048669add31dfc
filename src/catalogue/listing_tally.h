#ifndef LISTGEN_CATALOGUE_LISTING_TALLY_H_
#define LISTGEN_CATALOGUE_LISTING_TALLY_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalogue/code_index.h"
#include "catalogue/listing_line.h"
#include "foundation/cache_line.h"
#include "foundation/failure.h"
#include "foundation/text_to_number.h"
#include "foundation/vector_code.h"
#include "model/run_state.h"

namespace listgen {

/// Looks at the lines that a tally's hot loop hands on instead of counting
/// them in place, each once the tally has credited it.
class LineWatcher {
 public:
  /// The line from `begin` to its CR at `end`, after `lines_before` lines
  /// of the same stretch of data.
  virtual void SeeLine(const char* begin, const char* end, std::uint64_t lines_before) = 0;

 protected:
  ~LineWatcher() = default;
};

/// The counts of one scan, or of one stretch of the listing, kept per code
/// while the lines go by and spread to the slots of the category table at
/// the end.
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

  /// Credits a line to its code unless it ends in a full stop; false (in
  /// exact mode) when its size is not exact, and then nothing was counted. In
  /// order, a byte total beyond the range of a number raises error 6.
  [[gnu::always_inline]] bool Credit(const ListingLine& line) {
    // Nearly every line is long enough to have its whole head: with the
    // sizes fixed, every test of a size is settled while compiling.
    if (line.length >= kListingHeadLength) [[likely]] {
      return CreditSized(ListingLine{std::string_view(line.head.data(), kListingHeadLength),
                                     std::string_view(line.ending.data(), kListingEndingLength),
                                     line.length});
    }
    return CreditSized(line);
  }

  /// Credits the lines of a stretch of data at once, as a LineKernel does:
  /// the same counts as Credit of each line in turn.
  LineRun CreditLines(const char* begin, const char* end, bool& line_feed_may_follow);

  /// From now on CreditLines shows `watcher` every line it does not count
  /// in place, and counts no line with a tab in its name in place; nullptr
  /// ends that.
  void WatchLines(LineWatcher* watcher) { watcher_ = watcher; }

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
  /// True once an ending that matched no code was left uncounted.
  bool DroppedEndings() const { return unmatched_.dropped(); }

  static constexpr std::size_t kSizeColumn = 13;  // the size field: columns 13 to 21
  static constexpr std::size_t kSizeWidth = 9;
  static std::string_view SizeField(const ListingLine& line) {
    if (line.head.size() < kSizeColumn) return {};
    return line.head.substr(kSizeColumn - 1, kSizeWidth);
  }

 private:
  using Counts = CodeCounts;

  /// Credit's work, for a line whose sizes the compiler may know.
  [[gnu::always_inline]] bool CreditSized(const ListingLine& line) {
    if (line.length > 0 && line.ending.back() == '.') {
      ++skipped_;
      return true;
    }
    if (past_the_table_) RaiseAfterCrediting(line);
    const std::uint32_t key = CodeIndex::KeyOf(line.ending);
    const int code = index_->CodeOf(key);
    if (code == CodeIndex::kNoCode) {
      ++unmatched_lines_;
      unmatched_.Count(key);
      return true;
    }
    Counts& counts = counts_[static_cast<std::size_t>(code)];
    std::uint64_t plain;
    if (line.head.size() < kSizeColumn) {
      counts.last_size = 0;  // a line too short to have a size
    } else if (ReadPlainSizeField(SizeField(line), plain)) {
      counts.last_size = static_cast<double>(plain);  // at most nine digits: always exact
      counts.bytes += counts.last_size;
    } else if (!CreditOtherSize(counts, ReadSizeValue(SizeField(line)))) {
      return false;  // not counted: the line is to be credited again in order
    }
    counts.files += 1;
    return true;
  }

  bool CreditOtherSize(Counts& counts, SizeValue size);
  /// Credit of the line from `begin` to `end`, for the hot loop.
  static bool CreditOtherLine(void* tally, const char* begin, const char* end,
                              std::uint64_t lines_before);
  [[noreturn]] void RaiseAfterCrediting(const ListingLine& line);

  const CodeIndex* index_;
  CategoryTable* table_;
  bool past_the_table_;
  bool in_order_;
  LineKernel kernel_;
  LineWatcher* watcher_ = nullptr;
  CacheLineVector<Counts> counts_;  // by code; written at every line by one thread
  std::uint64_t skipped_ = 0;
  std::uint64_t unmatched_lines_ = 0;
  UnmatchedEndings unmatched_;
};

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_LISTING_TALLY_H_
