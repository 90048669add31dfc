// The console under any sequence of operations on a screen of 1 to 100 rows,
// shown on no display, a VT terminal (with or without colour) or a
// transcript. The cursor and colours stay in range, a refused operation
// changes nothing, a short text lands whole on one row, and no printed byte
// reaches the terminal as a control code.

#include <optional>

#include "fixed_clock.h"
#include "fuzz_support.h"
#include "platform/terminal.h"

namespace {

using namespace listgen;
using namespace listgen::fuzz;

constexpr int kLargestRows = 100;
constexpr int kLongestOperationList = 256;
constexpr std::size_t kLongestText = 200;
constexpr char kEscape = '\x1b';
constexpr char kBell = '\a';

/// What the terminal or the transcript would receive.
class MemoryOutputStream : public OutputStream {
 public:
  void Write(std::string_view bytes) override { bytes_ += bytes; }
  void Flush() override {}
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

bool CursorOnScreen(const Console& console, int row, int column) {
  return row >= 1 && row <= console.rows() && column >= 1 && column <= Console::kColumns;
}

/// Checks every position the console reports, then passes it on.
class CheckingDisplay : public Display {
 public:
  explicit CheckingDisplay(Display* shown) : shown_(shown) {}

  void Cleared(const Console& console) override {
    if (shown_) shown_->Cleared(console);
  }
  void Written(const Console& console, int row, int column, int count) override {
    Require(count >= 1, "an empty run of characters is written");
    Require(
        CursorOnScreen(console, row, column) && CursorOnScreen(console, row, column + count - 1),
        "a character is written off the screen");
    if (shown_) shown_->Written(console, row, column, count);
  }
  void Scrolled(const Console& console) override {
    if (shown_) shown_->Scrolled(console);
  }
  void LineEnded(const Console& console) override {
    if (shown_) shown_->LineEnded(console);
  }
  void Placed(const Console& console, int from_row, int from_column) override {
    Require(CursorOnScreen(console, from_row, from_column), "a placement starts off the screen");
    if (shown_) shown_->Placed(console, from_row, from_column);
  }
  void Beeped() override {
    if (shown_) shown_->Beeped();
  }
  void Finished(const Console& console) override {
    if (shown_) shown_->Finished(console);
  }

 private:
  Display* shown_;
};

enum class Shown { kNothing, kColourTerminal, kPlainTerminal, kTranscript };

std::unique_ptr<Display> MakeDisplay(Shown shown, OutputStream& out, Clock& clock) {
  switch (shown) {
    case Shown::kColourTerminal: return MakeVtDisplay(out, clock, true);
    case Shown::kPlainTerminal: return MakeVtDisplay(out, clock, false);
    case Shown::kTranscript: return MakeTranscriptDisplay(out, clock);
    case Shown::kNothing: break;
  }
  return nullptr;
}

struct ConsoleState {
  int row;
  int column;
  int foreground;
  int background;
  bool operator==(const ConsoleState&) const = default;
};

ConsoleState StateOf(const Console& console) {
  return ConsoleState{console.row(), console.column(), console.foreground(), console.background()};
}

/// A text of at most 80 characters is printed on one row, ending just
/// before the cursor (or at column 80 of the row above it), in the colours.
void RequirePrintedWhole(const Console& console, std::string_view text) {
  const int length = static_cast<int>(text.size());
  int row = console.row();
  int end = console.column() - 1;
  if (end == 0) {
    if (row == 1) return;  // a one-row screen scrolled the text away
    row -= 1;
    end = Console::kColumns;
  }
  const std::string shown = console.RowText(row);
  Require(end >= length &&
              shown.compare(static_cast<std::size_t>(end - length), text.size(), text) == 0,
          "a short text is not whole on one row");
  for (int column = end - length + 1; column <= end; ++column) {
    const Cell& cell = console.At(row, column);
    Require(cell.foreground == console.foreground() && cell.background == console.background(),
            "a printed character is not in the current colours");
  }
}

std::optional<int> ConsumeCoordinate(FuzzedDataProvider& input, int last) {
  if (input.ConsumeBool()) return std::nullopt;
  return input.ConsumeIntegralInRange(-1, last + 2);
}

/// One operation; returns the error it raised (0 when none). Counts beeps.
int ApplyOperation(FuzzedDataProvider& input, Console& console, int& beeps) {
  switch (input.ConsumeIntegralInRange(0, 7)) {
    case 0:
    case 1: {
      const std::string text = input.ConsumeRandomLengthString(kLongestText);
      console.Print(text);
      if (!text.empty() && text.size() <= Console::kColumns) RequirePrintedWhole(console, text);
      return 0;
    }
    case 2: console.EndLine(); return 0;
    case 3: {
      const std::optional<int> row = ConsumeCoordinate(input, console.rows());
      const std::optional<int> column = ConsumeCoordinate(input, Console::kColumns);
      return ErrorRaisedBy([&] { console.Locate(row, column); });
    }
    case 4: {
      const int foreground = input.ConsumeIntegralInRange(-1, 16);
      return ErrorRaisedBy([&] { console.SetColour(foreground); });
    }
    case 5: {
      const int foreground = input.ConsumeIntegralInRange(-1, 16);
      const int background = input.ConsumeIntegralInRange(-1, 8);
      return ErrorRaisedBy([&] { console.SetColour(foreground, background); });
    }
    case 6: console.Clear(); return 0;
    default:
      ++beeps;
      console.Beep();
      return 0;
  }
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

/// How many continuation bytes follow a UTF-8 lead byte; -1 for no lead byte.
int ContinuationBytes(unsigned char lead) {
  if (lead < 0x80) return 0;
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return -1;
}

/// Structurally valid UTF-8: each lead byte with the continuation bytes it announces.
bool IsUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const int extra = ContinuationBytes(static_cast<unsigned char>(bytes[i]));
    if (extra < 0 || bytes.size() - i <= static_cast<std::size_t>(extra)) return false;
    for (std::size_t k = 1; k <= static_cast<std::size_t>(extra); ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

/// A terminal receives text, CSI sequences the display makes (cursor
/// placement, clear, scroll, colours only when `colour`) and one bell a beep.
void RequireTerminalBytes(const std::string& bytes, bool colour, int beeps) {
  std::string text;
  int bells = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == kBell) {
      ++bells;
    } else if (c == kEscape) {
      Require(i + 1 < bytes.size() && bytes[i + 1] == '[', "an escape that opens no sequence");
      std::size_t end = bytes.find_first_not_of("0123456789;", i + 2);
      Require(end != std::string::npos, "an unfinished sequence");
      const std::string_view finals = colour ? "HJSm" : "HJS";
      Require(finals.find(bytes[end]) != std::string_view::npos,
              "a sequence the display does not make");
      i = end;
    } else {
      Require(!IsControl(static_cast<unsigned char>(c)), "a control byte reaches the terminal");
      text += c;
    }
  }
  Require(bells == beeps, "the bells are not the beeps");
  Require(IsUtf8(text), "the terminal text is not UTF-8");
}

/// A transcript holds text and line ends only.
void RequireTranscriptBytes(const std::string& bytes) {
  for (char c : bytes) {
    Require(c == '\n' || !IsControl(static_cast<unsigned char>(c)),
            "a control byte in the transcript");
  }
  Require(IsUtf8(bytes), "the transcript is not UTF-8");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const int rows = input.ConsumeIntegralInRange(1, kLargestRows);
  const Shown shown = static_cast<Shown>(input.ConsumeIntegralInRange(0, 3));
  MemoryOutputStream out;
  testing::FixedClock clock;
  const std::unique_ptr<Display> display = MakeDisplay(shown, out, clock);
  CheckingDisplay checking(display.get());
  Console console(rows, &checking);

  int beeps = 0;
  for (int step = 0; step < kLongestOperationList && input.remaining_bytes() > 0; ++step) {
    const ConsoleState before = StateOf(console);
    const int failure = ApplyOperation(input, console, beeps);
    RequireAllowedFailure(failure, {kIllegalFunctionCall}, "a console operation");
    Require(failure == 0 || StateOf(console) == before, "a refused operation changes the console");
    Require(CursorOnScreen(console, console.row(), console.column()),
            "the cursor is off the screen");
    Require(console.foreground() >= 0 && console.foreground() <= 15 && console.background() >= 0 &&
                console.background() <= 7,
            "a colour out of range");
  }
  console.Finish();

  if (shown == Shown::kColourTerminal || shown == Shown::kPlainTerminal) {
    RequireTerminalBytes(out.bytes(), shown == Shown::kColourTerminal, beeps);
  } else if (shown == Shown::kTranscript) {
    RequireTranscriptBytes(out.bytes());
  }
  return 0;
}
