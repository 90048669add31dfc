#include "catalogue/listing_review.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "catalogue/code_index.h"
#include "catalogue/line_kernel.h"
#include "catalogue/listing_reader.h"
#include "catalogue/listing_tally.h"
#include "foundation/text.h"
#include "foundation/text_reader.h"

namespace listgen {
namespace {

constexpr std::size_t kHeadLength = 21;  // up to the end of the size field
constexpr std::size_t kSizeStart = ListingTally::kSizeColumn - 1;
constexpr std::size_t kCodeLength = 3;

/// One line as the review sees it: its start (all of it, or as much as was
/// kept of a very long one), its last characters and its length. Each trait
/// is worked out only for the lines that need it.
struct LineFacts {
  std::string_view start;
  std::string_view tail;
  std::uint64_t length = 0;

  /// The last 3 characters, or the whole line if shorter.
  std::string_view ending() const {
    return tail.substr(tail.size() - std::min(tail.size(), kCodeLength));
  }
  /// The tail without the blanks that end the line ("UTL " gives "UTL").
  std::string_view before_blanks() const { return tail.substr(0, tail.find_last_not_of(' ') + 1); }
};

/// True when a word of digits alone stands in `text`, between blanks.
bool HoldsNumber(std::string_view text) {
  bool in_word = false;
  bool digits_only = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t') {
      if (in_word && digits_only) return true;
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      digits_only = IsAsciiDigit(c);
    } else if (!IsAsciiDigit(c)) {
      digits_only = false;
    }
  }
  return in_word && digits_only;
}

/// What a counted line says of its size.
struct SizeTraits {
  bool tab_in_head = false;
  bool size_elsewhere = false;  ///< no digit in columns 13 to 21, a number elsewhere
};

SizeTraits SizeTraitsOf(std::string_view start) {
  const std::string_view head = start.substr(0, kHeadLength);
  // Without early exits, so that the compiler can look at all bytes at once.
  unsigned tabs = 0;
  unsigned digits = 0;
  for (const char c : head) tabs |= c == '\t' ? 1u : 0u;
  for (std::size_t i = kSizeStart; i < head.size(); ++i) digits |= IsAsciiDigit(head[i]) ? 1u : 0u;
  return SizeTraits{tabs != 0, digits == 0 && HoldsNumber(start)};
}

constexpr std::size_t kTail = LineInPieces::kTail;

LineFacts FactsOf(std::string_view line) {
  return LineFacts{line, line.substr(line.size() - std::min(line.size(), kTail)), line.size()};
}

/// The facts of the line in `pieces`, good until they change.
LineFacts FactsOf(const LineInPieces& pieces) {
  return LineFacts{pieces.start(), pieces.tail(), pieces.length()};
}

/// True when `review` found a trait that needs no file counts: a size
/// outside its columns, or a tab before it.
bool ShowsSizeTrait(const ListingReview& review) {
  return review.all_size_elsewhere.count != 0 || review.all_tab_before_size_end.count != 0;
}

/// Which slots a reviewer looks for near misses of.
enum class NearMissSlots {
  kWithoutFiles,  ///< those the table gives no file
  kAll,           ///< all, before their files are counted
};

}  // namespace

void LineInPieces::Add(std::string_view piece) {
  length_ += piece.size();
  start_.append(piece.substr(0, kStartKept - std::min(start_.size(), kStartKept)));
  if (piece.size() >= kTail) {
    tail_.assign(piece.substr(piece.size() - kTail));
  } else {
    tail_.append(piece);
    if (tail_.size() > kTail) tail_.erase(0, tail_.size() - kTail);
  }
}

void LineInPieces::Clear() {
  length_ = 0;
  start_.clear();
  tail_.clear();
}

/// Looks at lines one by one, as the scan credits them, and notes their traits.
class Reviewer final : public LineWatcher {
 public:
  /// Finds the codes through `index`, which must outlive it, or through an
  /// index of its own.
  Reviewer(const CategoryTable& table, std::int64_t bound, VectorCode vector_code,
           NearMissSlots near_miss_slots = NearMissSlots::kWithoutFiles,
           const CodeIndex* index = nullptr)
      : last_(std::min(bound, CategoryTable::kLastSlot)),
        index_(index != nullptr ? index : &own_index_.emplace(table, last_)),
        kernel_(LineKernelFor(vector_code)) {
    // What is kept by slot is made when it is first needed: a scan in
    // stretches has a reviewer for each stretch.
    for (std::int64_t slot = 1; slot <= last_; ++slot) {
      const Category& category = table[slot];
      std::string code = UpperCase(category.CategoryCode);
      TrimSpaces(code);
      const bool looked_for = near_miss_slots == NearMissSlots::kAll || category.FileCount == 0;
      if (looked_for && code.size() == kCodeLength) {
        near_codes_.emplace_back(CodeIndex::KeyOf(code), slot);
      }
    }
    std::sort(near_codes_.begin(), near_codes_.end());
  }

  void Line(const LineFacts& line) {
    ++number_;
    const std::string_view ending = line.ending();
    if (line.length > 0 && ending.back() == '.') return;  // counted nowhere
    const int code = index_->CodeOf(CodeIndex::KeyOf(ending));
    if (code == CodeIndex::kNoCode) {
      if (!near_codes_.empty()) NearMiss(line);
      return;
    }
    const auto at = static_cast<std::size_t>(code);
    const SizeTraits size = SizeTraitsOf(line.start);
    if (size.tab_in_head) Found(OfCode(tab_by_code_, at), &review_.all_tab_before_size_end);
    if (size.size_elsewhere) Found(OfCode(size_by_code_, at), &review_.all_size_elsewhere);
  }

  /// Looks at the lines of a stretch of data at once, as a LineKernel
  /// takes them: the common lines, which show nothing, only count.
  LineRun Lines(const char* begin, const char* end, bool& line_feed_may_follow) {
    passed_counts_.resize(index_->code_count());
    LineKernelInput input = index_->KernelInput(passed_counts_.data());
    input.credit_other = &OtherLine;
    input.tally = this;
    input.tabs_are_other = true;
    return Run([&] { return kernel_(input, begin, end, line_feed_may_follow); });
  }

  /// Numbers the lines of a stretch of data that `run` hands on, through
  /// SeeLine, and counts those it passes over.
  template <typename RunLines>
  LineRun Run(RunLines&& run) {
    lines_before_run_ = number_;
    const LineRun result = run();
    number_ = lines_before_run_ + result.lines;
    return result;
  }

  void SeeLine(const char* begin, const char* end, std::uint64_t lines_before) override {
    number_ = lines_before_run_ + lines_before;
    Line(FactsOf(std::string_view(begin, static_cast<std::size_t>(end - begin))));
  }

  /// True once a line showed a trait that needs no file counts.
  bool found_size_trait() const { return ShowsSizeTrait(review_); }
  std::uint64_t lines() const { return number_; }

  /// What was found, spread from the codes to their slots.
  ListingReview Result() const {
    ListingReview review = review_;
    review.size_elsewhere.resize(slots());
    review.tab_before_size_end.resize(slots());
    review.near_misses.resize(slots());
    review.near_miss_ending.resize(slots());
    const std::vector<int>& code_of_slot = index_->code_of_slot();
    for (std::int64_t slot = 1; slot <= last_; ++slot) {
      const int code = code_of_slot[static_cast<std::size_t>(slot)];
      if (code == CodeIndex::kNoCode) continue;
      const auto at = static_cast<std::size_t>(slot);
      const auto of_code = static_cast<std::size_t>(code);
      if (of_code < size_by_code_.size()) review.size_elsewhere[at] = size_by_code_[of_code];
      if (of_code < tab_by_code_.size()) review.tab_before_size_end[at] = tab_by_code_[of_code];
    }
    return review;
  }

 private:
  static bool OtherLine(void* reviewer, const char* begin, const char* end,
                        std::uint64_t lines_before) {
    static_cast<Reviewer*>(reviewer)->SeeLine(begin, end, lines_before);
    return true;
  }

  /// The lines of code `code` in `by_code`, made for every code at the first.
  LinesFound& OfCode(std::vector<LinesFound>& by_code, std::size_t code) {
    if (by_code.empty()) by_code.resize(index_->code_count());
    return by_code[code];
  }

  /// The places kept by slot: slot 0 is never used.
  std::size_t slots() const {
    return static_cast<std::size_t>(std::max<std::int64_t>(last_, 0)) + 1;
  }

  void Found(LinesFound& lines, LinesFound* all = nullptr) {
    lines.Add(number_);
    if (all != nullptr) all->Add(number_);
  }

  void NearMiss(const LineFacts& line) {
    const std::string_view kept = line.before_blanks();
    if (kept.size() < kCodeLength) return;
    const std::string_view ending = kept.substr(kept.size() - kCodeLength);
    const std::uint32_t key = CodeIndex::KeyOf(UpperCase(ending));
    // Slots count from 1, so the key's first slot comes after {key, 0}.
    for (auto slot = std::lower_bound(near_codes_.begin(), near_codes_.end(), NearCode{key, 0});
         slot != near_codes_.end() && slot->first == key; ++slot) {
      const auto at = static_cast<std::size_t>(slot->second);
      review_.near_misses.resize(slots());
      review_.near_miss_ending.resize(slots());
      if (review_.near_misses[at].count == 0) {
        review_.near_miss_ending[at] = std::string(ending).append(line.tail.substr(kept.size()));
      }
      Found(review_.near_misses[at]);
    }
  }

  std::int64_t last_;
  std::optional<CodeIndex> own_index_;  ///< made before index_, which may point at it
  const CodeIndex* index_;
  LineKernel kernel_;
  /// What the hot loop counts of the lines it passes over when the
  /// reviewer reads by itself, which the review does not use.
  std::vector<CodeCounts> passed_counts_;
  std::uint64_t lines_before_run_ = 0;
  /// The key of a code upper-cased without blanks, and a slot of that code.
  using NearCode = std::pair<std::uint32_t, std::int64_t>;
  /// The slots looked for near misses of, in the order of their keys.
  std::vector<NearCode> near_codes_;
  std::vector<LinesFound> size_by_code_;
  std::vector<LinesFound> tab_by_code_;
  ListingReview review_;
  std::uint64_t number_ = 0;
};

namespace {

/// Hands the facts of every line of the data that `next_block` gives (an
/// empty block at its end) to `reviewer`, lines split as the scan splits
/// them. The lines wholly inside a block go through the scan's hot loop,
/// which passes over those that have nothing to show. A window of a sample
/// leaves out a last line that it does not see end, and one that starts
/// inside a line passes over that line.
template <typename NextBlock>
void ForEachLine(NextBlock&& next_block, Reviewer& reviewer, bool window, bool starts_inside) {
  LineInPieces pieces;
  bool passing_over = starts_inside;
  // Hands over the line that ends at `stop`, begun at `begin` or in a block before.
  auto end_line = [&](const char* begin, const char* stop) {
    const std::string_view rest(begin, static_cast<std::size_t>(stop - begin));
    if (passing_over) return;
    if (!pieces.started()) {
      reviewer.Line(FactsOf(rest));
      return;
    }
    pieces.Add(rest);
    reviewer.Line(FactsOf(pieces));
    pieces.Clear();
  };
  bool line_feed_may_follow = false;  // the last block ended in a CR
  for (std::string_view block = next_block(); !block.empty(); block = next_block()) {
    const char* p = block.data();
    const char* const end = p + block.size();
    const char* line_start = StartOfData(p, end, line_feed_may_follow);
    const char* mark = nullptr;
    bool more_lines = true;
    if (passing_over || pieces.started()) {
      bool met_break = false;
      mark = ForEachLineBreak(line_start, end, [&](const char* cr) {
        met_break = true;
        end_line(line_start, cr);
        passing_over = false;
        line_start = StartAfterBreak(cr + 1, end, line_feed_may_follow);
        return false;  // the others follow below
      });
      more_lines = met_break;
    }
    if (more_lines) {
      const LineRun run = reviewer.Lines(line_start, end, line_feed_may_follow);
      line_start = run.next_line;
      mark = run.mark;
    }
    if (mark != nullptr) {
      // The data ends at the mark, and so does a line begun before it.
      if (line_start < mark || pieces.started()) end_line(line_start, mark);
      return;
    }
    if (!passing_over && line_start < end) {
      pieces.Add(std::string_view(line_start, static_cast<std::size_t>(end - line_start)));
    }
  }
  if (!window && !passing_over && pieces.started()) {
    reviewer.Line(FactsOf(pieces));
  }
}

constexpr std::size_t kBlockSize = std::size_t{64} * 1024;
constexpr std::uint64_t kSampleWindows = 32;
constexpr std::size_t kWindowSize = std::size_t{32} * 1024;

}  // namespace

ListingReview ReviewSample(PositionalInput& file, const CategoryTable& table, std::int64_t bound,
                           VectorCode vector_code) {
  Reviewer reviewer(table, bound, vector_code, NearMissSlots::kAll);
  std::vector<char> buffer(kWindowSize);
  // A near miss may be of a slot with files: only the other traits end the sample early.
  for (std::uint64_t window = 0; window < kSampleWindows && !reviewer.found_size_trait();
       ++window) {
    std::uint64_t offset = file.Size() / kSampleWindows * window;
    bool read = false;
    auto next_block = [&] {
      if (read) return std::string_view();
      read = true;
      return std::string_view(buffer.data(), file.ReadAt(offset, buffer.data(), buffer.size()));
    };
    ForEachLine(next_block, reviewer, true, window != 0);
  }
  return reviewer.Result();
}

bool SampleShowsATrait(const ListingReview& sample, const CategoryTable& counted) {
  if (ShowsSizeTrait(sample)) return true;
  for (std::size_t slot = 1; slot < sample.near_misses.size(); ++slot) {
    if (sample.near_misses[slot].count != 0 &&
        counted[static_cast<std::int64_t>(slot)].FileCount == 0) {
      return true;
    }
  }
  return false;
}

bool ReviewedWholeBySize(const PositionalInput* file) {
  return file == nullptr || file->Size() <= kWholeReviewLimit;
}

bool ReviewsWhole(InputFile& file, const CategoryTable& table, std::int64_t bound,
                  VectorCode vector_code) {
  PositionalInput* at_offsets = file.AtOffsets();
  return ReviewedWholeBySize(at_offsets) ||
         SampleShowsATrait(ReviewSample(*at_offsets, table, bound, vector_code), table);
}

ListingReview NoLinesReviewed(const CategoryTable& table, std::int64_t bound) {
  return Reviewer(table, bound, VectorCode::kBaseline).Result();
}

ListingReview ReviewListing(InputFile& file, const CategoryTable& table, std::int64_t bound,
                            VectorCode vector_code) {
  if (!ReviewsWhole(file, table, bound, vector_code)) return NoLinesReviewed(table, bound);
  Reviewer reviewer(table, bound, vector_code);
  std::vector<char> buffer(kBlockSize);
  auto next_block = [&] {
    return std::string_view(buffer.data(), file.Read(buffer.data(), buffer.size()));
  };
  ForEachLine(next_block, reviewer, false, false);
  return reviewer.Result();
}

ReviewedTally::ReviewedTally(ListingTally& tally, const CategoryTable& table, std::int64_t bound)
    : tally_(&tally),
      reviewer_(std::make_unique<Reviewer>(table, bound, VectorCode::kBaseline, NearMissSlots::kAll,
                                           &tally.index())) {
  tally.WatchLines(reviewer_.get());
}

ReviewedTally::~ReviewedTally() { tally_->WatchLines(nullptr); }

bool ReviewedTally::operator()(const ListingLine& line) {
  if (pieces_.started()) return OneLine(line, pieces_.start(), pieces_.tail());
  const std::string_view whole(line.head.data(), line.length);  // a line wholly in memory
  return OneLine(line, whole, FactsOf(whole).tail);
}

LineRun ReviewedTally::operator()(const char* begin, const char* end, bool& line_feed_may_follow) {
  const LineRun run =
      reviewer_->Run([&] { return tally_->CreditLines(begin, end, line_feed_may_follow); });
  stopped_ = run.stopped;
  return run;
}

void ReviewedTally::Piece(std::string_view piece) { pieces_.Add(piece); }

bool ReviewedTally::OneLine(const ListingLine& line, std::string_view start,
                            std::string_view tail) {
  stopped_ = !tally_->Credit(line);
  if (stopped_) return false;
  ReviewLine(line.length, start, tail);
  return true;
}

void ReviewedTally::ReviewLine(std::uint64_t length, std::string_view start,
                               std::string_view tail) {
  reviewer_->Line(LineFacts{start, tail, length});
  // What was kept of a line that ran past a stretch's end is of no later line.
  pieces_.Clear();
}

std::uint64_t ReviewedTally::lines() const { return reviewer_->lines(); }

ListingReview ReviewedTally::Found() const { return reviewer_->Result(); }

namespace {

/// Adds `later`, found after `lines_before` lines, to `found`.
void AppendFound(LinesFound& found, const LinesFound& later, std::uint64_t lines_before) {
  if (later.count == 0) return;
  if (found.count == 0) found.first = lines_before + later.first;
  found.count += later.count;
}

void AppendEach(std::vector<LinesFound>& found, const std::vector<LinesFound>& later,
                std::uint64_t lines_before) {
  for (std::size_t slot = 0; slot < later.size(); ++slot) {
    AppendFound(found[slot], later[slot], lines_before);
  }
}

}  // namespace

void AppendReview(ListingReview& review, const ListingReview& later, std::uint64_t lines_before) {
  for (std::size_t slot = 0; slot < later.near_misses.size(); ++slot) {
    if (review.near_misses[slot].count == 0 && later.near_misses[slot].count != 0) {
      review.near_miss_ending[slot] = later.near_miss_ending[slot];
    }
  }
  AppendEach(review.size_elsewhere, later.size_elsewhere, lines_before);
  AppendEach(review.tab_before_size_end, later.tab_before_size_end, lines_before);
  AppendEach(review.near_misses, later.near_misses, lines_before);
  AppendFound(review.all_size_elsewhere, later.all_size_elsewhere, lines_before);
  AppendFound(review.all_tab_before_size_end, later.all_tab_before_size_end, lines_before);
}

void KeepNearMissesOfSlotsWithoutFiles(ListingReview& review, const CategoryTable& counted) {
  for (std::size_t slot = 1; slot < review.near_misses.size(); ++slot) {
    if (counted[static_cast<std::int64_t>(slot)].FileCount == 0) continue;
    review.near_misses[slot] = LinesFound();
    review.near_miss_ending[slot].clear();
  }
}

}  // namespace listgen
