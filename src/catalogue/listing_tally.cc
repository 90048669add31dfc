/*
 * Counts listing lines per category code and turns the counts into slot totals. CreditLines passes
 * a stretch of data to the kernel, which works on counts_ and hands lines back through
 * CreditOtherLine to Credit; lines_at_call_ and lines_ keep the line numbers right across both
 * routes. Tallies of separate stretches are joined by Append in listing order, after CanAppend has
 * said that the sums stay exact, and ContinueInOrder switches a tally from exact mode to adding
 * sizes as they come. WriteTo and Summarise read the counts without changing them.
 */
#include "catalogue/listing_tally.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace listgen {

ListingTally::ListingTally(const CodeIndex& index, CategoryTable& table, std::int64_t bound,
                           bool in_order, VectorCode vector_code, std::size_t unmatched_capacity)
    : index_(&index),
      table_(&table),
      past_the_table_(bound > CategoryTable::kLastSlot),
      in_order_(in_order),
      kernel_(LineKernelFor(vector_code)),
      counts_(index.code_count()),
      unmatched_(unmatched_capacity) {}

LineRun ListingTally::CreditLines(const char* begin, const char* end, bool& line_feed_may_follow) {
  lines_at_call_ = lines_;
  // The hot loop would count the first line past the table's end that
  // raises error 9.
  if (past_the_table_) [[unlikely]] {
    std::uint64_t lines_before = 0;
    return ForEachWholeLine(begin, end, line_feed_may_follow, [&](const ListingLine& line) {
      const char* start = line.start.data();
      return CreditOtherLine(this, start, start + line.length, lines_before++);
    });
  }
  LineRun first;
  if (starts_listing_ && lines_ == 0) [[unlikely]] {
    first = CreditFirstLine(begin, end, line_feed_may_follow);
    if (first.lines == 0 || first.stopped) return first;
    begin = first.next_line;
    // Credit has moved lines_ on to 1, and the kernel's lines are numbered from there. With 9 more
    // lines, lines_ becomes 1 + 9 = 10; run.lines takes in the first line only after that, so it
    // is not counted twice.
    lines_at_call_ = lines_;
  }
  LineKernelInput input = index_->KernelInput(counts_.data());
  input.credit_other = &CreditOtherLine;
  input.tally = this;
  LineRun run = kernel_(input, begin, end, line_feed_may_follow);
  skipped_ += run.skipped;
  lines_ = lines_at_call_ + run.lines;
  run.lines += first.lines;
  return run;
}

LineRun ListingTally::CreditFirstLine(const char* begin, const char* end,
                                      bool& line_feed_may_follow) {
  LineRun run;
  run.next_line = begin;
  run.mark = ForEachLineBreak(begin, end, [&](const char* cr) {
    run.stopped = !CreditOtherLine(this, begin, cr, 0);
    run.lines = 1;
    run.next_line = StartAfterBreak(cr + 1, end, line_feed_may_follow);
    return false;
  });
  return run;
}

bool ListingTally::CreditOtherLine(void* tally, const char* begin, const char* end,
                                   std::uint64_t lines_before, unsigned may_hold) {
  auto* self = static_cast<ListingTally*>(tally);
  self->lines_ = self->lines_at_call_ + lines_before;
  return self->Credit(WholeLine(begin, end, may_hold));
}

bool ListingTally::CreditOtherSize(Counts& counts, SizeValue size) {
  if (in_order_) {
    counts.last_size = size.value;
    counts.bytes += size.value;
    if (std::isinf(counts.bytes)) Raise(kOverflow);
    return true;
  }
  // Refused before counts is touched, so that the same line can be credited again in order.
  if (!size.exact) return false;
  counts.last_size = size.value;
  if (size.value < 0) {
    // Adds the magnitude: a size of -5 raises negative by 5.
    counts.negative -= size.value;
  } else {
    counts.bytes += size.value;
  }
  return true;
}

void ListingTally::RaiseAfterCrediting(std::string_view head, std::string_view ending) {
  // The slots past the table's end are compared too, and the first of them
  // is out of range.
  const int code = index_->CodeOf(CodeIndex::KeyOf(ending));
  if (code != CodeIndex::kNoCode) {
    Counts& counts = counts_[static_cast<std::size_t>(code)];
    CreditOtherSize(counts, SizeFieldToNumber(head.size() < kSizeFirstColumn ? std::string_view()
                                                                             : SizeFieldOf(head)));
    counts.files += 1;
  }
  // The counts must reach the table before the access below raises.
  WriteTo(*table_);
  (void)(*table_)[CategoryTable::kLastSlot + 1];
  Raise(kSubscriptOutOfRange);  // not reached: the table raises first
}

void ListingTally::Append(const ListingTally& later) {
  for (std::size_t code = 0; code < counts_.size(); ++code) {
    const Counts& more = later.counts_[code];
    // A stretch with no file of this code must not replace last_size, or the size of the last file
    // before it would be lost.
    if (more.files == 0) continue;
    Counts& counts = counts_[code];
    counts.files += more.files;
    if (in_order_) {
      counts.bytes += more.bytes - more.negative;  // exact, as CanAppend made sure
    } else {
      counts.bytes += more.bytes;
      counts.negative += more.negative;
    }
    counts.last_size = more.last_size;
  }
  skipped_ += later.skipped_;
  unmatched_lines_ += later.unmatched_lines_;
  unmatched_.Add(later.unmatched_);
  // lines_ is still the count before the later stretch here, the offset for its line numbers, so
  // it grows only afterwards.
  checks_.Append(later.checks_, lines_);
  lines_ += later.lines_;
}

namespace {

/// The magnitude below which whole multiples of the lowest bit of `sum` are
/// all numbers: 2^53 for a whole sum, less for one with a fraction.
double ExactRangeOf(double sum) {
  if (sum == 0) return kExactLimit;
  int exponent = 0;
  const double fraction = std::frexp(sum, &exponent);
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(std::fabs(fraction), 53));
  // For 2.5, frexp gives 0.625 and exponent 2, the mantissa is 5 * 2^50 and lowest_bit is 2 - 53 +
  // 50 = -1, so sums in halves are exact below 2^52.
  const int lowest_bit = exponent - 53 + std::countr_zero(mantissa);
  // Capped at 0 because the sizes to come are whole but may be odd: a sum of 8 still gives 2^53,
  // not more.
  return std::ldexp(1.0, 53 + std::min(lowest_bit, 0));
}

}  // namespace

bool ListingTally::CanAppend(const ListingTally& later) const {
  for (std::size_t code = 0; code < counts_.size(); ++code) {
    const Counts& counts = counts_[code];
    const Counts& more = later.counts_[code];
    if (more.files == 0) continue;
    // In order, the magnitudes added together bound every partial sum, however the signs
    // alternate. In exact mode the two sums are bounded apart.
    const bool fits = in_order_ ? std::fabs(counts.bytes) + more.bytes + more.negative <
                                      ExactRangeOf(counts.bytes)
                                : counts.bytes + more.bytes < kExactLimit &&
                                      counts.negative + more.negative < kExactLimit;
    if (!fits) return false;
  }
  return true;
}

void ListingTally::ContinueInOrder() {
  for (Counts& counts : counts_) {
    counts.bytes -= counts.negative;
    // Cleared once folded into bytes, or WriteTo would subtract it a second time.
    counts.negative = 0;
  }
  in_order_ = true;
}

void ListingTally::WriteTo(CategoryTable& table) const {
  const std::vector<int>& code_of_slot = index_->code_of_slot();
  const auto last = static_cast<std::int64_t>(code_of_slot.size()) - 1;
  for (std::int64_t slot = 1; slot <= last; ++slot) {
    const int code = code_of_slot[static_cast<std::size_t>(slot)];
    // Slots that share a code each get its full counts; a slot without one gets empty counts in
    // place of what it held.
    const Counts counts =
        code == CodeIndex::kNoCode ? Counts{} : counts_[static_cast<std::size_t>(code)];
    Category& category = table[slot];
    category.FileCount = static_cast<double>(counts.files);
    category.ByteTotal = counts.bytes - counts.negative;
    category.LastFileSize = counts.last_size;
  }
}

void ListingTally::Summarise(ListingSummary& summary) const {
  constexpr std::size_t kMostFrequent = 5;
  summary.skipped = skipped_;
  summary.matched = 0;
  // Summed by code, not by slot, so a line whose code two slots share counts once.
  for (const Counts& counts : counts_) summary.matched += counts.files;
  summary.lines = skipped_ + unmatched_lines_ + summary.matched;
  summary.unmatched_codes = unmatched_.MostFrequent(kMostFrequent);
}

}  // namespace listgen
