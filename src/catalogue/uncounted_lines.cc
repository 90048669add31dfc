#include "catalogue/uncounted_lines.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "catalogue/code_index.h"
#include "catalogue/listing_checks.h"
#include "catalogue/listing_reader.h"
#include "catalogue/listing_tally.h"
#include "foundation/cp437.h"
#include "foundation/printable.h"
#include "foundation/text.h"

namespace listgen {
namespace {

/// Why a line credits no category.
enum class Reason : std::size_t { kSkipped, kNoCode, kNearMiss, kEndMark };

/// The words of each reason in the counts at the end.
constexpr std::array<const char*, 4> kReasonNames = {
    "skipped", "no code matches", "near miss of a code", "end-of-file mark or after it"};

/// Lists the lines of one listing that credit no category, as a handler of
/// ListingReader's lines.
class UncountedLister {
 public:
  UncountedLister(const CategoryTable& table, std::int64_t bound, OutputStream& out)
      : table_(table), index_(table, std::min(bound, CategoryTable::kLastSlot)), out_(out) {}

  /// A line before the end-of-file mark.
  bool operator()(const ListingLine& line) {
    ++number_;
    const LineClass seen = ClassOf(index_, line.ending(), line.length);
    if (seen.fate == LineFate::kSkipped) {
      Write(Reason::kSkipped, "skipped: it ends in \".\"", line);
    } else if (seen.fate == LineFate::kUncounted) {
      const std::string near = NearMissOf(line);
      if (near.empty()) {
        Write(Reason::kNoCode, "no code matches " + Quoted(line.ending()), line);
      } else {
        Write(Reason::kNearMiss, near, line);
      }
    }
    return true;
  }

  /// A line from the end-of-file mark on.
  void AfterMark(const ListingLine& line) {
    ++number_;
    Write(Reason::kEndMark, kReasonNames[static_cast<std::size_t>(Reason::kEndMark)], line);
  }

  /// The count of each reason, one line each.
  void WriteCounts() {
    for (std::size_t reason = 0; reason < kReasonNames.size(); ++reason) {
      const std::uint64_t lines = counts_[reason];
      out_.Write(std::string("# ") + kReasonNames[reason] + ": " + std::to_string(lines) +
                 (lines == 1 ? " line\n" : " lines\n"));
    }
  }

 private:
  /// The reason of an uncounted line that ends in a code but for letter
  /// case and blanks: the code, its category and what differs; empty for
  /// another line.
  std::string NearMissOf(const ListingLine& line) const {
    std::array<int, kListingCheckCount> numbers;
    const CheckedLine checked{line, LineFate::kUncounted, CodeIndex::kNoCode, false, index_};
    ChecksShownBy(checked, numbers);
    const int near = numbers[static_cast<std::size_t>(ListingCheck::kNearMiss)];
    if (near == kNotShown) return {};
    const std::vector<int>& near_of_slot = index_.near_code_of_slot();
    std::int64_t slot = 1;
    while (near_of_slot[static_cast<std::size_t>(slot)] != near) ++slot;
    const std::string& code = table_[slot].CategoryCode;
    std::string trimmed = code;
    TrimSpaces(trimmed);
    const std::string_view kept = line.tail.substr(0, line.tail.find_last_not_of(' ') + 1);
    std::string why;
    const auto add = [&why](const char* difference) {
      why += (why.empty() ? "" : " and ") + std::string(difference);
    };
    if (kept.substr(kept.size() - kCodeLength) != trimmed) add("letter case");
    if (kept.size() < line.tail.size()) add("blanks after it");
    if (trimmed != code) add("blanks in the code");
    return "near miss of " + Quoted(code) + ", the code of category " + std::to_string(slot) +
           ": " + why;
  }

  void Write(Reason reason, const std::string& why, const ListingLine& line) {
    ++counts_[static_cast<std::size_t>(reason)];
    std::string text = std::to_string(number_) + "\t" + why + "\t";
    AppendGlyphs(text, line.start.substr(0, kStartKept));
    if (line.length > kStartKept) {
      text += " [... " + std::to_string(line.length - kStartKept) + " more characters]";
    }
    text += '\n';
    out_.Write(text);
  }

  const CategoryTable& table_;
  const CodeIndex index_;
  OutputStream& out_;
  std::uint64_t number_ = 0;
  std::array<std::uint64_t, kReasonNames.size()> counts_{};
};

}  // namespace

void ListUncountedLines(InputFile& file, const CategoryTable& table, std::int64_t bound,
                        OutputStream& out) {
  UncountedLister lister(table, bound, out);
  ListingReader reader(file);
  if (reader.ForEachLine(lister)) {
    reader.ForEachLineFromMark([&](const ListingLine& line) { lister.AfterMark(line); });
  }
  lister.WriteCounts();
  out.Flush();
}

void ListUncountedLines(RunState& state, OutputStream& out) {
  const std::unique_ptr<InputFile> file = state.files.OpenForReading(state.settings.FMSDIR);
  ListUncountedLines(*file, state.table, state.CategoryCount, out);
}

}  // namespace listgen
