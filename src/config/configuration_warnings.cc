/*
 * Finds configuration lines that probably do not do what they seem to say, and words a warning for
 * each. WarnOfConfigurationLine splits on the key that the line set: with a key, WarnOfValue
 * inspects the text after it; without one, the first word is compared with the real keys, first
 * strictly by NearMissKey and then loosely by MeantKey. Nothing here changes the run's settings;
 * only warnings are added. Comparisons are made in upper case, while unknown words are quoted as
 * typed.
 */
#include "config/configuration_warnings.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "config/configuration.h"
#include "foundation/printable.h"
#include "foundation/text.h"

namespace listgen {
namespace {

/// The number of single-character insertions, deletions and changes that
/// turn `from` into `to`.
std::size_t EditDistance(std::string_view from, std::string_view to) {
  // One row of the edit distance table is enough. Before step i, row[j] holds the distance from
  // the first i - 1 characters of `from` to the first j of `to`; for no characters at all that is
  // j insertions.
  std::vector<std::size_t> row(to.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= from.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= to.size(); ++j) {
      // The old row[j] is the diagonal neighbour of the next column, so it must be saved before it
      // is overwritten. For "CATDR" and "CATDIR" the result is 1, the inserted I.
      const std::size_t above = row[j];
      row[j] =
          std::min({row[j] + 1, row[j - 1] + 1, diagonal + (from[i - 1] == to[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[to.size()];
}

bool StartsWithKey(std::string_view upper) {
  return std::any_of(std::begin(kSettingKeys), std::end(kSettingKeys),
                     [&](SettingKey key) { return upper.starts_with(KeyName(key)); });
}

/// True when the value begins right after the key with a letter or digit,
/// as in "OUTPUTFILES": a longer word that starts with a key.
bool RunsOnFromTheKey(std::string_view after_key) {
  // front() may not be called on an empty view.
  if (after_key.empty()) return false;
  const char c = after_key.front();
  return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_';
}

void WarnOfValue(Diagnostics& diagnostics, const std::string& where, std::string_view key,
                 std::string_view after_key) {
  const std::string setting(key);
  // A "=", a tab or a run-on word each ends the check, so such a line gets one warning. The two
  // checks at the end are independent, and a value with both " ;" and a tab gets two.
  if (after_key.starts_with('=')) {
    diagnostics.Warn(where + ": " + setting +
                     " is followed by \"=\", which becomes part of its value (write the value "
                     "after a space)");
    return;
  }
  if (after_key.starts_with('\t')) {
    diagnostics.Warn(where + ": " + setting +
                     " is followed by a tab, which stays part of its value (separate key and "
                     "value by spaces)");
    return;
  }
  std::string value(after_key);
  TrimSpaces(value);
  // The space is needed as a sign of a second word: in "CATDIRS X" the S was likely part of a
  // mistyped key, while "CATDIRX" may just be a value without its space. The value is trimmed
  // first, so blanks at its end do not count.
  if (RunsOnFromTheKey(after_key) && value.find(' ') != std::string::npos) {
    const std::string word = setting + std::string(after_key.substr(0, after_key.find(' ')));
    diagnostics.Warn(where + ": \"" + Printable(word) + "\" is read as the key " + setting +
                     " followed by the value \"" + Printable(value) +
                     "\" (write the value after a space)");
    return;
  }
  const std::string shown = "the " + setting + " value \"" + Printable(value) + "\" holds ";
  if (value.find(" ;") != std::string::npos) {
    diagnostics.Warn(where + ": " + shown +
                     "\" ;\": there are no comments after a value, so it is part of the name");
  }
  if (value.find('\t') != std::string::npos) {
    diagnostics.Warn(where + ": " + shown + "a tab, which is part of the name");
  }
}

/// `word` without the "_", "-" and "." that people put between the parts
/// of a key: CAT_DIR is CATDIR.
std::string Squeezed(std::string_view word) {
  std::string squeezed(word);
  std::erase_if(squeezed, [](char c) { return c == '_' || c == '-' || c == '.'; });
  return squeezed;
}

/// A word made as keys are: letters and digits, maybe parted by "_", "-"
/// or ".". A path or a sentence is not.
bool MadeAsAKey(std::string_view word) {
  // At least one letter is required, so a row of dashes or a plain number is not taken for a key.
  return std::any_of(word.begin(), word.end(), IsAsciiLetter) &&
         std::all_of(word.begin(), word.end(), [](char c) {
           return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '-' || c == '.';
         });
}

/// True when `word` (upper case, squeezed) ends as keys end, in DIR or in
/// FILE, after two letters at least: FILEDIR, LISTDIR, BULLETINFILE.
bool EndsAsAKey(std::string_view word) {
  // The bare words DIR and FILE are too short to pass: DIR needs 5 characters in all and FILE
  // needs 6.
  constexpr std::size_t kBefore = 2;
  return (word.ends_with("DIR") && word.size() >= 3 + kBefore) ||
         (word.ends_with("FILE") && word.size() >= 4 + kBefore);
}

/// The key that `word` (upper case, squeezed) is nearest to by edit
/// distance; the first in the keys' order of those as near.
std::string_view NearestKey(std::string_view word) {
  std::string_view nearest;
  // The largest possible value makes the first key win at once; the strict comparison below then
  // keeps the earlier of two equally near keys.
  std::size_t least = std::string_view::npos;
  for (SettingKey setting : kSettingKeys) {
    const std::size_t distance = EditDistance(word, KeyName(setting));
    if (distance < least) {
      least = distance;
      nearest = KeyName(setting);
    }
  }
  return nearest;
}

}  // namespace

std::string_view NearMissKey(std::string_view word) {
  const std::string squeezed = Squeezed(word);
  for (SettingKey setting : kSettingKeys) {
    const std::string_view key = KeyName(setting);
    // Separators are forgiven in any number here, so "C_A_T_DIR" is CATDIR, although its edit
    // distance is 3.
    if (squeezed == key) return key;
    // This compares the word as typed, not squeezed. Words under 4 characters are left out, since
    // one edit is a large part of them.
    if (word.size() >= 4 && EditDistance(word, key) == 1) return key;
  }
  return {};
}

std::string_view MeantKey(std::string_view word) {
  constexpr std::size_t kNearEnough = 2;
  if (!MadeAsAKey(word)) return {};
  if (std::string_view near = NearMissKey(word); !near.empty()) return near;
  const std::string squeezed = Squeezed(word);
  const std::string_view nearest = NearestKey(squeezed);
  // "FILEDIR" is 3 edits from FMSDIR, too far for this test, but it ends in DIR and so still gets
  // its nearest key. "REM" has 3 characters and no such ending, so it gets none.
  const bool near = squeezed.size() >= 4 && EditDistance(squeezed, nearest) <= kNearEnough;
  return near || EndsAsAKey(squeezed) ? nearest : std::string_view();
}

void WarnOfByteOrderMark(Diagnostics& diagnostics, const std::string& where,
                         std::string_view line) {
  if (!line.starts_with(kByteOrderMark)) return;
  // A scratch copy: the line is applied again without its mark only to learn which key it would
  // have set.
  Settings settings;
  const std::string_view hidden =
      ApplyConfigurationLine(line.substr(kByteOrderMark.size()), settings);
  diagnostics.Warn(where + ": starts with a UTF-8 byte order mark" +
                   (hidden.empty() ? std::string()
                                   : ", which hides the key " + std::string(hidden) +
                                         ", so the line sets nothing") +
                   "; save the file without the mark");
}

void WarnOfConfigurationLine(Diagnostics& diagnostics, const std::string& where,
                             std::string_view line, std::string_view key) {
  if (IsCommentLine(line)) return;
  // Positions found in the upper-case copy are used on `line` as well, so the two must match
  // character for character.
  const std::string upper = UpperCase(line);
  if (!key.empty()) {
    WarnOfValue(diagnostics, where, key, std::string_view(upper).substr(key.size()));
    return;
  }
  const std::size_t first = upper.find_first_not_of(" \t");
  if (first == std::string::npos) return;
  const std::string_view rest = std::string_view(upper).substr(first);
  // An indented line is reported only when a key follows the blanks; other indented text is passed
  // over without a search for misspellings.
  if (first > 0) {
    if (StartsWithKey(rest)) {
      diagnostics.Warn(where + ": \"" + Printable(line) +
                       "\" sets nothing: a key must start its line, with no blank before it");
    }
    return;
  }
  // The word also ends at "=", so "CATDR=X" is looked up as "CATDR".
  const std::string_view word = rest.substr(0, rest.find_first_of(" \t="));
  std::string typed = "\"";
  typed.append(Printable(std::string(line.substr(0, word.size())))).append("\"");
  // MeantKey would find a near miss too, but asking for it separately allows the firmer wording;
  // the second branch only suggests a key.
  if (const std::string_view near = NearMissKey(word); !near.empty()) {
    diagnostics.Warn(where + ": " + typed + " sets nothing: the key is spelt " + std::string(near));
  } else if (const std::string_view meant = MeantKey(word); !meant.empty()) {
    diagnostics.Warn(where + ": " + typed + " sets nothing, as it is no key; the nearest key is " +
                     std::string(meant));
  }
}

}  // namespace listgen
