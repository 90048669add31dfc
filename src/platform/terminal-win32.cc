#include <windows.h>

#include <string>

#include "foundation/cp437.h"
#include "platform/terminal.h"
#include "platform/win32_host.h"

namespace listgen {
namespace {

/// Buffered writes to a handle. Write errors are dropped: the screen is not
/// worth ending a run for, and there is nowhere to report them.
class HandleOutputStream : public OutputStream {
 public:
  explicit HandleOutputStream(HANDLE handle) : handle_(handle) {}
  ~HandleOutputStream() override { Flush(); }

  void Write(std::string_view bytes) override {
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushSize) Flush();
  }

  void Flush() override {
    WriteAllToHandle(handle_, buffer_);
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kFlushSize = 1 << 16;
  HANDLE handle_;
  std::string buffer_;
};

/// Draws the console in a console window through the console API: each cell
/// in the PC colours, which are the console's own attributes (foreground in
/// the low four bits, background in the next three), and the code page 437
/// glyph as its Unicode character, whatever code page the console uses. The
/// screen is the window's top-left 80 columns; at the end the console gets
/// back the colours it had.
class Win32ConsoleDisplay : public Display {
 public:
  Win32ConsoleDisplay(HANDLE console, const CONSOLE_SCREEN_BUFFER_INFO& info, bool colour)
      : console_(console),
        left_(info.srWindow.Left),
        top_(info.srWindow.Top),
        original_(info.wAttributes),
        colour_(colour) {}

  void Cleared(const Console& console) override {
    const WORD attributes = Attributes(console.foreground(), console.background());
    for (int row = 1; row <= console.rows(); ++row) {
      DWORD done = 0;
      FillConsoleOutputCharacterW(console_, L' ', Console::kColumns, At(row, 1), &done);
      FillConsoleOutputAttribute(console_, attributes, Console::kColumns, At(row, 1), &done);
    }
    PlaceCursor(console);
  }

  void Written(const Console& console, int row, int column, int count) override {
    CHAR_INFO characters[Console::kColumns]{};
    for (int i = 0; i < count; ++i) {
      const Cell& cell = console.At(row, column + i);
      characters[i].Char.UnicodeChar = static_cast<WCHAR>(GlyphOf(cell.character));
      characters[i].Attributes = Attributes(cell.foreground, cell.background);
    }
    const COORD from = At(row, column);
    const COORD to = At(row, column + count - 1);
    SMALL_RECT region{from.X, from.Y, to.X, to.Y};
    WriteConsoleOutputW(console_, characters, COORD{static_cast<SHORT>(count), 1}, COORD{0, 0},
                        &region);
  }

  void Scrolled(const Console& console) override {
    const COORD bottom_right = At(console.rows(), Console::kColumns);
    SMALL_RECT below_the_top{left_, static_cast<SHORT>(top_ + 1), bottom_right.X, bottom_right.Y};
    const Cell& blank = console.At(console.rows(), 1);
    CHAR_INFO fill{};
    fill.Char.UnicodeChar = L' ';
    fill.Attributes = Attributes(blank.foreground, blank.background);
    ScrollConsoleScreenBufferW(console_, &below_the_top, nullptr, At(1, 1), &fill);
  }

  void LineEnded(const Console& console) override { PlaceCursor(console); }
  void Placed(const Console& console, int, int) override { PlaceCursor(console); }

  void Beeped() override {
    DWORD done = 0;
    WriteConsoleW(console_, L"\a", 1, &done, nullptr);
  }

  void Finished(const Console& console) override {
    PlaceCursor(console);
    SetConsoleTextAttribute(console_, original_);
  }

 private:
  COORD At(int row, int column) const {
    return COORD{static_cast<SHORT>(left_ + column - 1), static_cast<SHORT>(top_ + row - 1)};
  }

  void PlaceCursor(const Console& console) {
    SetConsoleCursorPosition(console_, At(console.row(), console.column()));
  }

  /// Without colour (NO_COLOR) every cell keeps the console's own colours.
  WORD Attributes(int foreground, int background) const {
    if (!colour_) return static_cast<WORD>(original_ & 0xFF);
    return static_cast<WORD>(foreground | (background << 4));
  }

  HANDLE console_;
  SHORT left_;
  SHORT top_;
  WORD original_;
  bool colour_;
};

/// Shows styled text in a console window through the console API, in the
/// console's own attributes for the PC colours (as Win32ConsoleDisplay):
/// each text in its colour on black, a marked one black on its colour.
/// Without colour every text keeps the console's colours and the marked
/// ones are left out, as in plain text. The console gets back its colours
/// at each line end.
class ConsoleStyledOutput : public StyledOutput {
 public:
  ConsoleStyledOutput(HANDLE console, WORD original, bool colour)
      : console_(console), original_(original), colour_(colour) {}

  void Show(std::string_view text, int foreground, bool marked) override {
    if (!colour_ && marked) return;
    std::wstring glyphs;
    for (char byte : text)
      glyphs += static_cast<wchar_t>(GlyphOf(static_cast<unsigned char>(byte)));
    const WORD attributes = static_cast<WORD>(marked ? foreground << 4 : foreground);
    SetConsoleTextAttribute(console_, colour_ ? attributes : original_);
    Write(glyphs);
  }

  void EndLine() override {
    SetConsoleTextAttribute(console_, original_);
    Write(L"\r\n");
  }

  void Finish() override { SetConsoleTextAttribute(console_, original_); }

 private:
  void Write(const std::wstring& text) {
    DWORD done = 0;
    WriteConsoleW(console_, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
  }

  HANDLE console_;
  WORD original_;
  bool colour_;
};

/// Whether `handle` is a console window, whose colours `info` then tells.
bool IsConsole(HANDLE handle, CONSOLE_SCREEN_BUFFER_INFO& info) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) && GetConsoleScreenBufferInfo(handle, &info);
}

}  // namespace

bool StandardOutputTakesColour() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  return IsConsole(GetStdHandle(STD_OUTPUT_HANDLE), info) && ColourWanted();
}

StyledStandardOutput OpenStyledStandardOutput(bool colour) {
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  StyledStandardOutput out;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (IsConsole(handle, info)) {
    out.styled = std::make_unique<ConsoleStyledOutput>(handle, info.wAttributes, colour);
    return out;
  }
  // Redirected: "--color=always" asks for the VT sequences a pager shows.
  out.stream = std::make_unique<HandleOutputStream>(handle);
  out.styled = colour ? MakeSgrStyledOutput(*out.stream) : MakePlainStyledOutput(*out.stream);
  return out;
}

StandardOutput OpenStandardOutput(Clock& clock) {
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  StandardOutput out;
  out.stream = std::make_unique<HandleOutputStream>(handle);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (IsConsole(handle, info)) {
    const int rows = ScreenRowsFor(info.srWindow.Right - info.srWindow.Left + 1,
                                   info.srWindow.Bottom - info.srWindow.Top + 1);
    if (rows > 0) {
      out.rows = rows;
      out.display = std::make_unique<Win32ConsoleDisplay>(handle, info, ColourWanted());
      return out;
    }
  }
  out.display = MakeTranscriptDisplay(*out.stream, clock);
  return out;
}

/// A missing standard handle is replaced by one on NUL, so that no file the
/// run opens can take its value. Windows has no signal for a vanished reader:
/// the writes then fail, and are dropped.
void ProtectStandardStreams() {
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE &&
        GetFileType(handle) != FILE_TYPE_UNKNOWN) {
      continue;
    }
    DWORD access = which == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE;
    HANDLE null_device = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (null_device != INVALID_HANDLE_VALUE) SetStdHandle(which, null_device);
  }
}

}  // namespace listgen
