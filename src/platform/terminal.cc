#include "platform/terminal.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/cp437.h"
#include "platform/interruption.h"

namespace listgen {
namespace {

/// The settings report is placed on row 4.
constexpr int kLowestScreen = 4;

/// The descriptor of standard error, the same on every host.
constexpr int kStandardError = 2;

/// Writes each line whole, with nothing held back, so the error stream
/// interleaves with a log in the order things happened. A line of usual
/// length is written without allocating, as memory may be what ran out.
class StandardErrorStream : public ErrorStream {
 public:
  void WriteLine(std::string_view line) override {
    char room[512];
    if (line.size() < sizeof room) {
      std::memcpy(room, line.data(), line.size());
      room[line.size()] = '\n';
      WriteUnbuffered(kStandardError, std::string_view(room, line.size() + 1));
      return;
    }
    std::string bytes(line);
    bytes += '\n';
    WriteUnbuffered(kStandardError, bytes);
  }
};

/// What a display has drawn, on its way to `out`: held until the console
/// asks for it, or until a line end finds it held for kLongestHold.
class HeldOutput {
 public:
  HeldOutput(OutputStream& out, Clock& clock) : out_(out), clock_(clock) {}

  void Write(std::string_view bytes) {
    if (!holding_) held_since_ = clock_.Now();
    holding_ = true;
    out_.Write(bytes);
  }

  void Flush() {
    out_.Flush();
    holding_ = false;
  }

  /// Sends what is held on once it has waited long enough.
  void LineEnded() {
    if (holding_ && clock_.Now() - held_since_ >= kLongestHold) Flush();
  }

  std::string WriteFailure() const { return out_.WriteFailure(); }

 private:
  OutputStream& out_;
  Clock& clock_;
  bool holding_ = false;
  std::chrono::steady_clock::time_point held_since_;
};

/// ANSI colour order of the PC palette's eight base colours.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

/// Appends the SGR sequence that sets the PC colours `foreground` (0-15) on
/// `background` (0-7), in reverse video when `reverse` says so.
void AppendSgr(std::string& bytes, int foreground, int background, bool reverse) {
  int fg = foreground < 8 ? 30 + kAnsiOfPc[foreground] : 90 + kAnsiOfPc[foreground - 8];
  bytes += "\x1b[0;" + std::to_string(fg) + ';' + std::to_string(40 + kAnsiOfPc[background]);
  bytes += reverse ? ";7m" : "m";
}

class VtDisplay : public Display {
 public:
  VtDisplay(OutputStream& out, Clock& clock, bool colour) : out_(out, clock), colour_(colour) {}

  void Cleared(const Console& console) override {
    std::string bytes;
    AppendColours(bytes, console.foreground(), console.background());
    bytes += "\x1b[2J";
    out_.Write(bytes);
    cursor_known_ = false;
  }

  void Written(const Console& console, int row, int column, int count) override {
    std::string bytes;
    for (int at = column; at < column + count; ++at) {
      MoveTo(bytes, row, at);
      const Cell& cell = console.At(row, at);
      AppendColours(bytes, cell.foreground, cell.background);
      AppendGlyph(bytes, cell.character);
      // After column 80 the terminal's own wrap state is its business: place anew.
      cursor_known_ = at < Console::kColumns;
      cursor_column_ = at + 1;
    }
    out_.Write(bytes);
  }

  void Scrolled(const Console& console) override {
    std::string bytes;
    MoveTo(bytes, console.rows(), 1);
    bytes += "\x1b[S";
    const Cell& blank = console.At(console.rows(), 1);
    AppendColours(bytes, blank.foreground, blank.background);
    bytes.append(Console::kColumns, ' ');
    out_.Write(bytes);
    cursor_known_ = false;
  }

  void LineEnded(const Console&) override { out_.LineEnded(); }
  void Flush() override { out_.Flush(); }
  void Placed(const Console&, int, int) override {}
  std::string WriteFailure() const override { return out_.WriteFailure(); }

  void Beeped() override {
    out_.Write("\a");
    out_.Flush();
  }

  void Finished(const Console& console) override {
    std::string bytes;
    MoveTo(bytes, console.row(), console.column());
    if (colour_) bytes += "\x1b[0m";
    out_.Write(bytes);
    out_.Flush();
  }

 private:
  void MoveTo(std::string& bytes, int row, int column) {
    if (cursor_known_ && cursor_row_ == row && cursor_column_ == column) return;
    bytes += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
    cursor_known_ = true;
    cursor_row_ = row;
    cursor_column_ = column;
  }

  void AppendColours(std::string& bytes, int foreground, int background) {
    if (!colour_ || (foreground == foreground_ && background == background_)) return;
    AppendSgr(bytes, foreground, background, false);
    foreground_ = foreground;
    background_ = background;
  }

  HeldOutput out_;
  bool colour_;
  bool cursor_known_ = false;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  int foreground_ = -1;
  int background_ = -1;
};

class TranscriptDisplay : public Display {
 public:
  TranscriptDisplay(OutputStream& out, Clock& clock) : out_(out, clock) {}

  void Cleared(const Console&) override { BreakLine(); }

  void Written(const Console& console, int row, int column, int count) override {
    std::string bytes(static_cast<std::size_t>(pending_spaces_), ' ');
    pending_spaces_ = 0;
    AppendGlyphs(bytes, console.Characters(row, column, count));
    out_.Write(bytes);
    line_has_text_ = true;
  }

  void Scrolled(const Console&) override {}

  void LineEnded(const Console&) override {
    out_.Write("\n");
    out_.LineEnded();
    line_has_text_ = false;
    pending_spaces_ = 0;
  }

  void Placed(const Console& console, int from_row, int from_column) override {
    bool same_line = console.row() == from_row && console.column() >= from_column;
    if (same_line) {
      if (line_has_text_) pending_spaces_ += console.column() - from_column;
    } else {
      BreakLine();
    }
    if (!line_has_text_) pending_spaces_ = console.column() - 1;
  }

  /// No bell in a transcript, but the error report that beeps is sent on.
  void Beeped() override { out_.Flush(); }
  void Flush() override { out_.Flush(); }
  std::string WriteFailure() const override { return out_.WriteFailure(); }

  void Finished(const Console&) override {
    BreakLine();
    out_.Flush();
  }

 private:
  void BreakLine() {
    if (line_has_text_) out_.Write("\n");
    line_has_text_ = false;
    pending_spaces_ = 0;
  }

  HeldOutput out_;
  bool line_has_text_ = false;
  int pending_spaces_ = 0;
};

/// A text's style as SgrStyledOutput last set it; none at a line's start.
struct SgrStyle {
  int foreground = -1;
  bool marked = false;
  bool operator==(const SgrStyle&) const = default;
};

class SgrStyledOutput : public StyledOutput {
 public:
  explicit SgrStyledOutput(OutputStream& out) : out_(out) {}

  void Show(std::string_view text, int foreground, bool marked) override {
    std::string bytes;
    const SgrStyle style{foreground, marked};
    if (style != style_) AppendSgr(bytes, foreground, 0, marked);
    style_ = style;
    AppendGlyphs(bytes, text);
    out_.Write(bytes);
  }

  /// The attributes end with the line, so that no colour reaches the rest
  /// of the row, a pager's prompt or the shell's.
  void EndLine() override {
    out_.Write(style_ == SgrStyle() ? "\n" : "\x1b[0m\n");
    style_ = SgrStyle();
  }

  void Finish() override {
    if (style_ != SgrStyle()) out_.Write("\x1b[0m");
    style_ = SgrStyle();
    out_.Flush();
  }

  std::string WriteFailure() const override { return out_.WriteFailure(); }

 private:
  OutputStream& out_;
  SgrStyle style_;
};

class PlainStyledOutput : public StyledOutput {
 public:
  explicit PlainStyledOutput(OutputStream& out) : out_(out) {}

  void Show(std::string_view text, int, bool marked) override {
    if (marked) return;
    std::string bytes;
    AppendGlyphs(bytes, text);
    out_.Write(bytes);
  }

  void EndLine() override { out_.Write("\n"); }
  void Finish() override { out_.Flush(); }
  std::string WriteFailure() const override { return out_.WriteFailure(); }

 private:
  OutputStream& out_;
};

}  // namespace

std::unique_ptr<StyledOutput> MakeSgrStyledOutput(OutputStream& out) {
  return std::make_unique<SgrStyledOutput>(out);
}

std::unique_ptr<StyledOutput> MakePlainStyledOutput(OutputStream& out) {
  return std::make_unique<PlainStyledOutput>(out);
}

int ScreenRowsFor(int columns, int rows) {
  if (columns < Console::kColumns || rows < kLowestScreen) return 0;
  return rows;
}

bool ColourWanted() {
  const char* value = std::getenv("NO_COLOR");
  return value == nullptr || *value == '\0';
}

std::unique_ptr<Display> MakeVtDisplay(OutputStream& out, Clock& clock, bool colour) {
  return std::make_unique<VtDisplay>(out, clock, colour);
}

std::unique_ptr<Display> MakeTranscriptDisplay(OutputStream& out, Clock& clock) {
  return std::make_unique<TranscriptDisplay>(out, clock);
}

ErrorStream& StandardError() {
  static StandardErrorStream stream;
  return stream;
}

}  // namespace listgen
