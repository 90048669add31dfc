/*
 * Decides which troubles a line of the listing shows and holds the words of their warnings. A
 * table gives each check a detector, the slots its lines count for and the parts of its message.
 * ChecksShownBy runs the detectors in table order on a line whose fate in the tally is already
 * settled, fills the caller's array with their numbers and returns a bit mask of those that fired.
 * The detectors keep no state, so one line's result does not depend on another's.
 */
#include "catalogue/listing_checks.h"

#include <string_view>
#include <utility>

#include "config/line_end_warnings.h"
#include "foundation/printable.h"
#include "foundation/text.h"
#include "foundation/text_to_number.h"

namespace listgen {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

/// True when a word of digits alone stands in `text`, between blanks.
bool HoldsNumber(std::string_view text) {
  bool in_word = false;
  bool digits_only = false;
  for (const char c : text) {
    if (IsBlank(c)) {
      if (in_word && digits_only) return true;
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      // The first character decides whether the word can still be a number: "v2.1" is out at once,
      // "1,234" at its comma.
      digits_only = IsAsciiDigit(c);
    } else if (!IsAsciiDigit(c)) {
      digits_only = false;
    }
  }
  // A word that reaches the end of the text has no blank after it to settle it in the loop.
  return in_word && digits_only;
}

/// The text before a line's code, as far as the checks look at it.
std::string_view BeforeCode(const ListingLine& line) {
  // The min keeps the unsigned subtraction from wrapping on a line shorter than a code. "GAM"
  // leaves nothing, "12 GAM" leaves "12 ".
  const std::uint64_t before = line.length - std::min<std::uint64_t>(line.length, kCodeLength);
  return line.start.substr(0,
                           static_cast<std::size_t>(std::min<std::uint64_t>(before, kStartKept)));
}

/// The code number of a credited line, for the checks of counted lines.
int CreditedCode(const CheckedLine& line, bool shown) {
  // A skipped or uncounted line gives kNotShown whatever `shown` says, so `line.code` is passed on
  // only where the tally credited it.
  return line.fate == LineFate::kCredited && shown ? line.code : kNotShown;
}

int ByteOrderMark(const CheckedLine& line) {
  // kNoCode means that the trouble is there but belongs to no category; kNotShown means that there
  // is no trouble. The two must stay distinct, as Detect sets a bit for the first and not for the
  // second.
  return line.first_of_listing && line.line.start.starts_with(kByteOrderMark) ? CodeIndex::kNoCode
                                                                              : kNotShown;
}

int LineFeedInLine(const CheckedLine& line) {
  return line.line.line_feed ? CodeIndex::kNoCode : kNotShown;
}

int TabBeforeSizeEnd(const CheckedLine& line) { return CreditedCode(line, line.line.tab_in_head); }

int SizeElsewhere(const CheckedLine& line) {
  // CreditedCode would turn such a line away too; asking here first saves the search through its
  // text.
  if (line.fate != LineFate::kCredited) return kNotShown;
  const std::string_view size = line.line.SizeField();
  // A line too short to reach the size columns has no digit there either, so "12 GAM" shows this
  // trouble through its 12.
  const bool no_digit = std::none_of(size.begin(), size.end(), IsAsciiDigit);
  return CreditedCode(line, no_digit && HoldsNumber(BeforeCode(line.line)));
}

int CommaInSize(const CheckedLine& line) {
  if (line.fate != LineFate::kCredited) return kNotShown;
  const std::string_view size = line.line.SizeField();
  bool between_digits = false;
  // Both neighbours of `i` must lie inside the field. Writing the bound as `i + 1 < size.size()`
  // keeps it right for an empty field, where `size.size() - 1` would wrap.
  for (std::size_t i = 1; i + 1 < size.size() && !between_digits; ++i) {
    between_digits = size[i] == ',' && IsAsciiDigit(size[i - 1]) && IsAsciiDigit(size[i + 1]);
  }
  return CreditedCode(line, between_digits);
}

int DigitAfterSize(const CheckedLine& line) {
  // A size of blanks then digits, as the size of a good line is written,
  // that runs on into column 22.
  const std::string_view start = line.line.start;
  std::uint64_t size = 0;
  // The length is tested before column 22 is read. With 1000 in columns 19 to 22, the field reads
  // as 100 and column 22 holds the last 0, so the line shows. Only the success of the reading
  // matters; the value in `size` is dropped.
  const bool runs_on = line.fate == LineFate::kCredited && start.size() >= kColumnAfterSize &&
                       IsAsciiDigit(start[OffsetOf(kColumnAfterSize)]) &&
                       ReadPlainSizeField(line.line.SizeField(), size);
  return CreditedCode(line, runs_on);
}

/// The tail of a line without the blanks that end it.
std::string_view BeforeBlanks(const ListingLine& line) {
  std::string_view tail = line.tail;
  while (!tail.empty() && tail.back() == ' ') tail.remove_suffix(1);
  return tail;
}

/// The capital of `c`, ASCII ones without a call.
char Upper(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - ('a' - 'A'));
  return static_cast<unsigned char>(c) < 0x80 ? c : UpperCaseOf(c);
}

int NearMiss(const CheckedLine& line) {
  if (line.fate != LineFate::kUncounted || line.index.near_code_count() == 0) return kNotShown;
  const std::string_view kept = BeforeBlanks(line.line);
  // With fewer than three characters left, the index of the first one below would wrap.
  if (kept.size() < kCodeLength) return kNotShown;
  // The key as CodeIndex::KeyOf makes it, in registers: bytes stored one by
  // one and loaded as one number would wait for the stores.
  std::uint32_t key = static_cast<std::uint32_t>(kCodeLength) << 24;
  for (std::size_t i = 0; i < kCodeLength; ++i) {
    const char upper = Upper(kept[kept.size() - kCodeLength + i]);
    // The first character goes in the lowest byte and the length in the highest, so "gam" gives
    // 0x034D4147. The cast to unsigned char stops a byte above 0x7F from spreading its sign over
    // the bytes above it. A change to CodeIndex::KeyOf must be made here too.
    key |= static_cast<std::uint32_t>(static_cast<unsigned char>(upper)) << (8 * i);
  }
  const int near = line.index.NearCodeOf(key);
  return near == CodeIndex::kNoCode ? kNotShown : near;
}

std::string SizeColumns(const ListingLine& line) {
  return "columns 13 to 21 " + Quoted(line.SizeField());
}

std::string SizeAndNextColumn(const ListingLine& line) {
  // One character more than the size field. DigitAfterSize fires only on a start of at least 22
  // characters, so the cut is in range for the lines this is meant for.
  return "columns 13 to 22 " +
         Quoted(line.start.substr(OffsetOf(kSizeFirstColumn), kSizeWidth + 1));
}

std::string NearMissEnding(const ListingLine& line) {
  const std::string_view kept = BeforeBlanks(line);
  // The place is found without the closing blanks but the cut keeps them, so a line ending in "Utl
  // " is quoted with its blank. It needs a line that NearMiss accepted: with under three
  // characters kept the subtraction wraps.
  return "ending in " + Quoted(line.tail.substr(kept.size() - kCodeLength));
}

// clang-format off
constexpr std::array<ListingCheckRow, kListingCheckCount> kRows = {{
    {&ByteOrderMark, CountedFor::kNoSlot, nullptr,
     "line", "start", "with a UTF-8 byte order mark",
     "so the mark stands in columns 1 to 3 and the size is read 3 columns too far left",
     "save the listing without the mark", nullptr},
    {&LineFeedInLine, CountedFor::kNoSlot, nullptr,
     "line", "hold", "an LF that ends no line, in a listing of CR LF lines",
     "so each runs on into the lines after it, and only its last part counts",
     "give every line CR LF with: ", &CrLfCommand},
    {&TabBeforeSizeEnd, CountedFor::kCode, nullptr,
     "counted line", "hold", "a tab before column 22",
     "so their sizes are not read from the columns they seem to stand in",
     "write these lines with spaces, not tabs, the size in columns 13 to 21", nullptr},
    {&SizeElsewhere, CountedFor::kCode, nullptr,
     "counted line", "hold", "no digit in columns 13 to 21, where the size is read, but a number "
     "elsewhere", "so they add no bytes",
     "put each size right-aligned in columns 13 to 21", nullptr},
    {&CommaInSize, CountedFor::kCode, &SizeColumns,
     "counted line", "hold", "a comma between digits in columns 13 to 21",
     "so only the digits before the first comma count as the size",
     "write each size with digits only, right-aligned in columns 13 to 21", nullptr},
    {&DigitAfterSize, CountedFor::kCode, &SizeAndNextColumn,
     "counted line", "hold", "a digit in column 22, right after the size",
     "so the size is cut off after column 21",
     "put each size right-aligned in columns 13 to 21, a blank in column 22", nullptr},
    {&NearMiss, CountedFor::kNearCode, &NearMissEnding,
     "line", "end", "in a category code but for letter case or blanks",
     "so they count for no category",
     "make the code and the line endings agree byte for byte", nullptr},
}};
// clang-format on

/// The detector of check `I`, called by its address known here, so that
/// the compiler can inline it.
template <std::size_t I>
[[gnu::always_inline]] inline int DetectorOf(const CheckedLine& line) {
  constexpr int (*kDetect)(const CheckedLine&) = kRows[I].detect;
  return kDetect(line);
}

/// Runs the detectors of checks I...
template <std::size_t... I>
[[gnu::flatten]] std::uint32_t Detect(const CheckedLine& line,
                                      std::array<int, kListingCheckCount>& numbers,
                                      std::index_sequence<I...>) {
  // Every entry of `numbers` is written, kNotShown included, so nothing is left from the line
  // before. Check `I` owns bit `I`: a line that shows only a tab, check 2, gives the mask 4.
  std::uint32_t shown = 0;
  ((numbers[I] = DetectorOf<I>(line),
    shown |= numbers[I] != kNotShown ? std::uint32_t{1} << I : 0u),
   ...);
  return shown;
}

}  // namespace

// The enum value is the row's index, so a new check needs its row at the same position as its
// enumerator.
const ListingCheckRow& RowOf(ListingCheck check) { return kRows[static_cast<std::size_t>(check)]; }

std::uint32_t ChecksShownBy(const CheckedLine& line, std::array<int, kListingCheckCount>& numbers) {
  return Detect(line, numbers, std::make_index_sequence<kListingCheckCount>());
}

}  // namespace listgen
