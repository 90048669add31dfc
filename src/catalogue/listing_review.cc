#include "catalogue/listing_review.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>

#include "catalogue/fms_scan.h"
#include "config/text_reader.h"
#include "foundation/text.h"

namespace listgen {
namespace {

constexpr std::size_t kHeadLength = 21;  // up to the end of the size field
constexpr std::size_t kSizeStart = ListingTally::kSizeColumn - 1;
constexpr std::size_t kCodeLength = 3;

/// What the review uses of one line.
struct LineFacts {
  std::uint64_t length = 0;
  std::string_view ending;  ///< the last 3 characters, or the whole line if shorter
  /// The last characters before the blanks that end the line, and those
  /// blanks: "UTL " is {"UTL", " "}. Empty when the line ends in blanks only.
  std::string_view before_blanks;
  std::string_view blanks;
  bool tab_in_head = false;
  bool digit_in_size = false;
  bool number_elsewhere = false;  ///< known only where the size field holds no digit
};

/// Takes a line in pieces, as blocks hand it over, keeping only what the
/// review asks of it: its head, its tail and whether a word of digits stands
/// on it, which is looked for only once the size field shows no digit.
class LineTaker {
 public:
  bool started() const { return length_ > 0; }

  void Add(const char* data, std::size_t size) {
    KeepTail(data, size);
    std::size_t to_head = 0;
    if (length_ < kHeadLength) {
      to_head = std::min(size, kHeadLength - length_);
      std::memcpy(head_ + length_, data, to_head);
    }
    length_ += size;
    if (!head_settled_ && length_ >= kHeadLength) SettleHead();
    if (looking_for_number_ && size > to_head) LookForNumber(data + to_head, size - to_head);
  }

  /// The facts of the line taken so far, good until Clear.
  LineFacts Facts() {
    if (!head_settled_) SettleHead();
    if (looking_for_number_) EndWord();
    LineFacts facts;
    facts.length = length_;
    const std::string_view tail(tail_, tail_size_);
    facts.ending = tail.substr(tail.size() - std::min(tail.size(), kCodeLength));
    const std::size_t kept = tail.find_last_not_of(' ') + 1;  // 0 for blanks only
    facts.before_blanks = tail.substr(0, kept);
    facts.blanks = tail.substr(kept);
    facts.tab_in_head = tab_in_head_;
    facts.digit_in_size = digit_in_size_;
    facts.number_elsewhere = number_;
    return facts;
  }

  /// Makes ready for the next line.
  void Clear() { *this = LineTaker(); }

 private:
  static constexpr std::size_t kTail = 64;

  void KeepTail(const char* data, std::size_t size) {
    if (size >= kTail) {
      std::memcpy(tail_, data + size - kTail, kTail);
      tail_size_ = kTail;
      return;
    }
    const std::size_t kept = std::min(tail_size_, kTail - size);
    std::memmove(tail_, tail_ + tail_size_ - kept, kept);
    std::memcpy(tail_ + kept, data, size);
    tail_size_ = kept + size;
  }

  void SettleHead() {
    head_settled_ = true;
    const std::size_t head = std::min<std::uint64_t>(length_, kHeadLength);
    tab_in_head_ = std::memchr(head_, '\t', head) != nullptr;
    digit_in_size_ =
        head > kSizeStart && std::any_of(head_ + kSizeStart, head_ + head, IsAsciiDigit);
    looking_for_number_ = !digit_in_size_;
    if (looking_for_number_) LookForNumber(head_, head);
  }

  void LookForNumber(const char* data, std::size_t size) {
    for (const char* end = data + size; data < end && looking_for_number_; ++data) {
      if (*data == ' ' || *data == '\t') {
        EndWord();
      } else if (!in_word_) {
        in_word_ = true;
        digits_only_ = IsAsciiDigit(*data);
      } else if (!IsAsciiDigit(*data)) {
        digits_only_ = false;
      }
    }
  }

  void EndWord() {
    if (in_word_ && digits_only_) {
      number_ = true;
      looking_for_number_ = false;
    }
    in_word_ = false;
  }

  std::uint64_t length_ = 0;
  char head_[kHeadLength] = {};
  char tail_[kTail] = {};
  std::size_t tail_size_ = 0;
  bool head_settled_ = false;
  bool tab_in_head_ = false;
  bool digit_in_size_ = false;
  bool looking_for_number_ = false;
  bool in_word_ = false;
  bool digits_only_ = false;
  bool number_ = false;
};

/// Hands the facts of every line of the data that `next_block` gives (an
/// empty block at its end) to `on_line`, lines split as the scan splits
/// them. A window of a sample leaves out a last line that it does not see
/// end, and one that starts inside a line passes over that line.
template <typename NextBlock, typename OnLine>
void ForEachLine(NextBlock&& next_block, OnLine&& on_line, bool window, bool starts_inside) {
  LineTaker line;
  auto hand_over = [&] {
    on_line(line.Facts());
    line.Clear();
  };
  bool passing_over = starts_inside;
  bool line_feed_may_follow = false;  // the last block ended in a CR
  for (std::string_view block = next_block(); !block.empty(); block = next_block()) {
    const char* p = block.data();
    const char* const end = p + block.size();
    if (line_feed_may_follow && *p == kLineFeed) ++p;
    line_feed_may_follow = false;
    while (p < end) {
      const void* found = std::memchr(p, kCarriageReturn, static_cast<std::size_t>(end - p));
      const char* cr = found ? static_cast<const char*>(found) : end;
      const void* mark = std::memchr(p, kEndOfFileMark, static_cast<std::size_t>(cr - p));
      const char* stop = mark ? static_cast<const char*>(mark) : cr;
      if (!passing_over) line.Add(p, static_cast<std::size_t>(stop - p));
      if (mark != nullptr) {
        if (!passing_over && line.started()) hand_over();
        return;  // the data ends at the mark
      }
      if (cr == end) break;
      if (!passing_over) hand_over();
      passing_over = false;
      p = cr + 1;
      if (p == end) {
        line_feed_may_follow = true;
      } else if (*p == kLineFeed) {
        ++p;
      }
    }
  }
  if (!window && !passing_over && line.started()) hand_over();
}

/// Looks at lines one by one, as the scan credits them, and notes their traits.
class Reviewer {
 public:
  Reviewer(const CategoryTable& table, std::int64_t bound)
      : last_(std::min(bound, CategoryTable::kLastSlot)), index_(table, last_) {
    const auto slots = static_cast<std::size_t>(std::max<std::int64_t>(last_, 0)) + 1;
    review_.size_elsewhere.resize(slots);
    review_.tab_before_size_end.resize(slots);
    review_.near_misses.resize(slots);
    review_.near_miss_ending.resize(slots);
    for (std::int64_t slot = 1; slot <= last_; ++slot) {
      const Category& category = table[slot];
      std::string code = UpperCase(category.CategoryCode);
      TrimSpaces(code);
      if (category.FileCount == 0 && code.size() == kCodeLength) {
        near_codes_[code].push_back(slot);
      }
    }
    size_by_code_.resize(index_.code_count());
    tab_by_code_.resize(index_.code_count());
  }

  void Line(const LineFacts& line) {
    ++number_;
    if (line.length > 0 && line.ending.back() == '.') return;  // counted nowhere
    const int code = index_.CodeOf(CodeIndex::KeyOf(line.ending));
    if (code == CodeIndex::kNoCode) {
      if (!near_codes_.empty()) NearMiss(line);
      return;
    }
    const auto at = static_cast<std::size_t>(code);
    if (line.tab_in_head) Found(tab_by_code_[at], &review_.all_tab_before_size_end);
    if (!line.digit_in_size && line.number_elsewhere) {
      Found(size_by_code_[at], &review_.all_size_elsewhere);
    }
  }

  bool found_any() const { return found_any_; }

  /// What was found, spread from the codes to their slots.
  ListingReview Result() {
    const std::vector<int>& code_of_slot = index_.code_of_slot();
    for (std::int64_t slot = 1; slot <= last_; ++slot) {
      const int code = code_of_slot[static_cast<std::size_t>(slot)];
      if (code == CodeIndex::kNoCode) continue;
      const auto at = static_cast<std::size_t>(slot);
      review_.size_elsewhere[at] = size_by_code_[static_cast<std::size_t>(code)];
      review_.tab_before_size_end[at] = tab_by_code_[static_cast<std::size_t>(code)];
    }
    return review_;
  }

 private:
  void Found(LinesFound& lines, LinesFound* all = nullptr) {
    lines.Add(number_);
    if (all != nullptr) all->Add(number_);
    found_any_ = true;
  }

  void NearMiss(const LineFacts& line) {
    if (line.before_blanks.size() < kCodeLength) return;
    const std::string_view ending =
        line.before_blanks.substr(line.before_blanks.size() - kCodeLength);
    const auto slots = near_codes_.find(UpperCase(ending));
    if (slots == near_codes_.end()) return;
    for (std::int64_t slot : slots->second) {
      const auto at = static_cast<std::size_t>(slot);
      if (review_.near_misses[at].count == 0) {
        review_.near_miss_ending[at] = std::string(ending).append(line.blanks);
      }
      Found(review_.near_misses[at]);
    }
  }

  std::int64_t last_;
  CodeIndex index_;
  /// The slots with no file, by their code upper-cased without blanks.
  std::map<std::string, std::vector<std::int64_t>> near_codes_;
  std::vector<LinesFound> size_by_code_;
  std::vector<LinesFound> tab_by_code_;
  ListingReview review_;
  std::uint64_t number_ = 0;
  bool found_any_ = false;
};

constexpr std::size_t kBlockSize = 64 * 1024;
constexpr std::uint64_t kSampleWindows = 32;
constexpr std::size_t kWindowSize = 32 * 1024;

/// True when windows spread over the listing show a line with a trait.
bool SampleShowsATrait(PositionalInput& file, const CategoryTable& table, std::int64_t bound) {
  Reviewer reviewer(table, bound);
  std::vector<char> buffer(kWindowSize);
  for (std::uint64_t window = 0; window < kSampleWindows && !reviewer.found_any(); ++window) {
    std::uint64_t offset = file.Size() / kSampleWindows * window;
    bool read = false;
    auto next_block = [&] {
      if (read) return std::string_view();
      read = true;
      return std::string_view(buffer.data(), file.ReadAt(offset, buffer.data(), buffer.size()));
    };
    ForEachLine(
        next_block, [&](const LineFacts& line) { reviewer.Line(line); }, true, window != 0);
  }
  return reviewer.found_any();
}

}  // namespace

ListingReview ReviewListing(InputFile& file, const CategoryTable& table, std::int64_t bound) {
  PositionalInput* at_offsets = file.AtOffsets();
  if (at_offsets != nullptr && at_offsets->Size() > kWholeReviewLimit &&
      !SampleShowsATrait(*at_offsets, table, bound)) {
    return Reviewer(table, bound).Result();
  }
  Reviewer reviewer(table, bound);
  std::vector<char> buffer(kBlockSize);
  auto next_block = [&] {
    return std::string_view(buffer.data(), file.Read(buffer.data(), buffer.size()));
  };
  ForEachLine(
      next_block, [&](const LineFacts& line) { reviewer.Line(line); }, false, false);
  return reviewer.Result();
}

}  // namespace listgen
