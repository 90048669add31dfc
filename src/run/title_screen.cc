/*
 * Draws the top of the screen: the title box on rows 1 to 3, then the settings report from row 4.
 * Each function sets its own position and colours, so neither depends on where the other left the
 * cursor.
 */
#include "run/title_screen.h"

#include <string>

namespace listgen {
namespace {

constexpr char kTitle[] = " LISTGEN v2.0 *RBBS-PC Bulletin Maker*  counts files for bulletins";
constexpr std::size_t kBoxWidth = 78;

// One corner, 75 line characters, the other corner and a blank make 78 columns. The bytes are code
// page 437 box characters, not UTF-8.
std::string BoxBorder(char left, char right) {
  std::string border(1, left);
  border.append(kBoxWidth - 3, '\xCD');
  border += right;
  border += ' ';
  return border;
}

}  // namespace

void ShowTitleBox(RunState& state) {
  Console& console = state.console;
  console.Locate(1, 1);
  console.SetColour(15, 3);
  std::string title = kTitle;
  // Pads the title with blanks so that the background colour covers the same 78 columns as the
  // borders.
  title.resize(kBoxWidth, ' ');
  console.PrintLine(BoxBorder('\xC9', '\xBB'));
  console.PrintLine(title);
  console.PrintLine(BoxBorder('\xC8', '\xBC'));
}

void ShowSettingsReport(RunState& state) {
  Console& console = state.console;
  const Settings& settings = state.settings;
  console.SetColour(11, 0);
  console.Locate(4, 1);
  ShowReportLine(console, "Configuration file used ", settings.ConfigFileName + " ");
  ShowReportLine(console, "Dir of Categories ", settings.CATDIR);
  ShowReportLine(console, "Name of FMS File ", settings.FMSDIR);
  ShowReportLine(console, "File List will be output to", settings.OUTPUTFILE);
}

}  // namespace listgen
