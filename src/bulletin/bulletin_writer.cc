/*
 * Writes the bulletin: a framed date line, a column header, one row for each category whose file
 * count does not round to 0, and a closing frame. WriteBulletin first checks that the target is
 * not one of the run's inputs, then opens it and sends the lines through the output held in the
 * run state. Rows also go to the console. The category table is changed on the way, as the
 * formatted totals and the filled description are stored back in it. A raised error leaves before
 * the final commit.
 */
#include "bulletin/bulletin_writer.h"

#include <cstdio>
#include <utility>

#include "bulletin/field_format.h"
#include "foundation/failure.h"
#include "foundation/number_text.h"
#include "foundation/text.h"
#include "foundation/text_to_number.h"

namespace listgen {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kBar = '\xBA';
constexpr int kDot = '.';

/// A frame line: colour code, corner, 77 double bars, corner.
std::string FrameLine(std::string_view colour, char left, char right) {
  std::string line(colour);
  line += left;
  line.append(77, '\xCD');
  line += right;
  return line;
}

// Without the colour codes this is 79 characters, 1 + 5 + 18 + 11 + 25 + 5 + 6 + 7 + 1, the same
// as a frame line's 77 bars and two corners.
std::string ColumnHeader() {
  return std::string("{C9") + kBar + " {CADir#" + std::string(18, ' ') + "{CEDescription" +
         std::string(25, ' ') + "{CBFiles" + std::string(6, ' ') + "{CDBytes {C9 " + kBar;
}

void WriteLine(OutputFile& file, const std::string& line) {
  file.Write(line);
  file.Write(kLineEnd);
}

/// Writes the file row of a category and returns its screen line. The row
/// goes out in two pieces, as far as the fill spaces and then the rest, so
/// each limit raises its error at the same point of the row.
std::string WriteCategoryRow(OutputFile& file, const Category& category) {
  const std::string_view bar(&kBar, 1);
  file.Write(Joined({"{C9", bar, "{CA ", PadSpaces(kDirNumberWidth - Length(category.DirNumber))}));
  // The braces are evaluated left to right, so a file count that is too wide raises 5 before the
  // byte total is looked at.
  file.Write(Joined({category.DirNumber, "{CD){CE ", category.Description,
                     PadChars(kFileCountWidth - Length(category.FileCountText), kDot), "{CB",
                     category.FileCountText, "{C8",
                     PadChars(kByteTotalWidth - Length(category.ByteTotalText), kDot), "{CD",
                     category.ByteTotalText, "{C9 ", bar, kLineEnd}));
  // The other widths have passed above, so only a byte total wider than its screen column can
  // still raise 15 here, after the row was written.
  return Joined({PadSpaces(kDirNumberWidth - Length(category.DirNumber)), category.DirNumber, " ",
                 category.Description, PadSpaces(kFileCountWidth - Length(category.FileCountText)),
                 category.FileCountText, " ",
                 PadSpaces(kScreenByteTotalWidth - Length(category.ByteTotalText)),
                 category.ByteTotalText});
}

/// Raises 55 when `bulletin` is the same file as an input, which replacing
/// it would destroy.
void RefuseInputs(RunState& state, const HostFile& bulletin) {
  if (!bulletin.identity) return;  // a new file is no input
  const Settings& settings = state.settings;
  // A null path stands for ConfigFileName in the loop below.
  const std::pair<std::string, const std::string*> inputs[] = {
      {"the configuration file " + SettingLabel("", settings.ConfigFileName), nullptr},
      {SettingLabel(settings, SettingKey::kCatDir), &settings.CATDIR},
      {SettingLabel(settings, SettingKey::kFmsDir), &settings.FMSDIR}};
  for (const auto& [named, path] : inputs) {
    // Identities are compared rather than paths, so another spelling of the same file is caught.
    if (state.files.Locate(path ? *path : settings.ConfigFileName).identity == bulletin.identity) {
      Raise(kFileAlreadyOpen, "it is the same file as " + named +
                                  ", which the bulletin would replace; name a file of its own");
    }
  }
}

}  // namespace

std::string BulletinDateLine(const Date& date, double total_files) {
  char when[32];
  std::snprintf(when, sizeof when, "%02d-%02d-%04d", date.month, date.day, date.year);
  return std::string("{CA  File List For: {CN   {CEUpdated: ") + when +
         " {CBTotal Files: " + NumberText(total_files);
}

void WriteBulletin(RunState& state) {
  const HostFile bulletin = state.files.Locate(state.settings.OUTPUTFILE);
  state.diagnostics.subject.host_path = bulletin.host_path;
  // This must come before the opening below, which starts replacing the file.
  RefuseInputs(state, bulletin);
  state.output = state.files.OpenForReplacing(state.settings.OUTPUTFILE);
  OutputFile& file = *state.output;
  WriteLine(file, FrameLine("{CD", '\xC9', '\xBB'));
  WriteLine(file, BulletinDateLine(state.clock.Today(), state.TotalFiles));
  WriteLine(file, FrameLine("{CD", '\xC8', '\xBC'));
  WriteLine(file, FrameLine("{C9", '\xC9', '\xBB'));
  WriteLine(file, ColumnHeader());
  WriteLine(file, FrameLine("{C9", '\xCC', '\xB9'));

  const std::int64_t bound = state.CategoryCount;
  for (std::int64_t slot = 1; slot <= bound; ++slot) {
    Category& category = state.table[slot];
    state.diagnostics.subject.slot = slot;  // a value too wide names its category
    state.diagnostics.subject.description = category.Description;
    category.ByteTotalText = FormatThousands(category.ByteTotal);
    category.FileCountText = FormatThousands(category.FileCount);
    // The test reads the rounded text, so a count of 0.4 becomes "0" and gets no row.
    if (TextToNumber(category.FileCountText) == 0) continue;
    // The description may have up to kDescriptionWidth - 3 characters, as DotFill adds "{C8". A
    // filled one has no room for a second mark, so writing the same table again would raise 5.
    category.Description = DotFill(category.Description, kDescriptionWidth);
    state.console.PrintLine(WriteCategoryRow(file, category));
  }

  // Errors from here on no longer belong to the last category.
  state.diagnostics.subject.slot = 0;
  file.Write(FrameLine("{C9", '\xC8', '\xBC') + "{RC");
  file.Write(kLineEnd);
  file.Commit();
  // This ends the life of the object behind file, so it has to follow the commit.
  state.output.reset();
}

}  // namespace listgen
