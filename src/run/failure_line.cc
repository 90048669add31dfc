#include "run/failure_line.h"

#include <cmath>

#include "bulletin/bulletin_writer.h"
#include "bulletin/field_format.h"
#include "config/configuration.h"
#include "foundation/error_table.h"
#include "foundation/printable.h"
#include "foundation/text.h"
#include "run/error_trap.h"

namespace listgen {
namespace {

std::string Characters(std::size_t count) { return std::to_string(count) + " characters"; }

/// Why a category's row does not fit, in the order the writer meets its
/// columns; empty when none of them is too wide. `list` names the
/// category list on the error stream.
std::string CategoryLimit(int number, const Category& category, const Subject& subject,
                          const std::string& list) {
  const auto too_wide = [](const std::string& text, std::int64_t width) {
    return Length(text) > width;
  };
  if (number == kOverflow) return "byte total is too large to be written as a number";
  if (number == kIllegalFunctionCall) {
    const std::int64_t room = kDescriptionWidth - 3;  // its "{C8" and one dot
    if (too_wide(subject.description, room)) {
      return "description of " + Characters(subject.description.size()) +
             " does not fit the bulletin column (at most " + Characters(room) + ")";
    }
    if (too_wide(category.FileCountText, kFileCountWidth)) {
      return "file count " + category.FileCountText +
             " does not fit the bulletin column (at most " + LargestFitting(kFileCountWidth) + ")";
    }
    if (too_wide(category.ByteTotalText, kByteTotalWidth)) {
      return "byte total " + category.ByteTotalText +
             " does not fit the bulletin column (at most " + LargestFitting(kByteTotalWidth) + ")";
    }
  }
  if (number == kNegativeSpaceCount) {
    if (too_wide(category.DirNumber, kDirNumberWidth)) {
      // A byte order mark at the list's start is part of the first field.
      const std::string mark = category.DirNumber.starts_with(kByteOrderMark)
                                   ? " (" + list +
                                         ": the file starts with a UTF-8 byte order mark; "
                                         "remove it)"
                                   : "";
      return "directory number \"" + Printable(category.DirNumber) + "\" is longer than " +
             Characters(kDirNumberWidth) + mark;
    }
    if (too_wide(category.ByteTotalText, kScreenByteTotalWidth)) {
      return "byte total " + category.ByteTotalText + " does not fit the screen column (at most " +
             LargestFitting(kScreenByteTotalWidth) + ")";
    }
  }
  return {};
}

/// Where in its file a failure to read on arose, for the errors that a
/// place explains; empty for the others.
std::string Place(int number, const Subject& subject) {
  const std::string longest = std::to_string(kMaxTextLength) + " characters";
  if (number == kInputPastEnd && subject.record != 0) {
    // Fields count from 1 and the current one could not be read: an end met at field 3 leaves 2 of
    // 3.
    return "the file ends inside record " + std::to_string(subject.record) + ", which has " +
           std::to_string(subject.field - 1) + " of its 3 fields";
  }
  if (number != kOutOfStringSpace) return {};
  if (subject.line != 0) {
    return "line " + std::to_string(subject.line) + " is longer than " + longest;
  }
  if (subject.record != 0) {
    return "field " + std::to_string(subject.field) + " of record " +
           std::to_string(subject.record) + " is longer than " + longest;
  }
  return {};
}

std::string Reason(const RunState& state, const Failure& failure) {
  const Subject& subject = state.diagnostics.subject;
  if (!subject.setting.empty() && subject.value.empty()) {
    return WhyEmpty(state, subject.setting);
  }
  std::string reason = Place(failure.number(), subject);
  if (reason.empty()) reason = failure.Reason();
  if (reason.empty()) reason = "a failure listgen has no words for";
  return subject.cause.empty() ? reason : reason + "; " + subject.cause;
}

/// ": error N (MESSAGE)", the message as the error report shows it.
std::string NumberAndMessage(const Failure& failure) {
  std::string message = ErrorMessageFor(failure.number(), failure.location());
  TrimSpaces(message);  // the location's message begins with a space
  return ": error " + std::to_string(failure.number()) + " (" + message + ")";
}

}  // namespace

// Tries 9, 99, 999 and so on in their written form, separators included, and keeps the last that
// fits. If 9999 is the first one too wide, the answer is 999; where not even 9 fits, it is 0.
std::string LargestFitting(std::int64_t width) {
  double largest = 0;
  for (double candidate = 9; Length(FormatThousands(candidate)) <= width;
       candidate = candidate * 10 + 9) {
    largest = candidate;
  }
  return FormatThousands(largest);
}

std::string FailureLine(const RunState& state, const Failure& failure) {
  const Subject& subject = state.diagnostics.subject;
  const std::string number = NumberAndMessage(failure);
  if (subject.slot != 0) {
    const Category& category = state.table[subject.slot];
    std::string limit = CategoryLimit(failure.number(), category, subject,
                                      SettingLabel(state.settings, SettingKey::kCatDir));
    if (!limit.empty()) {
      std::string description = subject.description;
      TrimSpaces(description);
      return "category " + std::to_string(subject.slot) + " (" + Printable(description) +
             "): " + limit + number;
    }
  }
  if (subject.setting.empty() && subject.value.empty()) return Reason(state, failure) + number;
  // The listing's scan opens its file itself: the open input names it.
  return SettingLabel(subject.setting, subject.value, subject.host_path) + ": " +
         Reason(state, failure) + number;
}

}  // namespace listgen
