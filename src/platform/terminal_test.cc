/*
 * Drives the VT and transcript displays through a real Console, and the two styled outputs
 * directly, and compares the bytes that reach a recording stream. A display is built on references
 * to the stream and the clock, and the console on a raw pointer to the display, so the tests
 * declare them in that order and the console is destroyed first. Escape sequences and glyphs are
 * compared as literal bytes. The hold test moves time by hand through `clock.now`, so its outcome
 * doesn't depend on how fast the machine runs.
 */
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "fixed_clock.h"
#include "sent_output.h"

namespace listgen {
namespace {

// Bytes land in `text` at the write, whether or not a flush follows, so a test can look at them
// before Finish. Where held and sent bytes must be told apart, the tests use SentOutput instead.
class StringStream : public OutputStream {
 public:
  void Write(std::string_view bytes) override { text += bytes; }
  void Flush() override { ++flushes; }
  std::string text;
  int flushes = 0;
};

TEST(VtDisplay, MapsPcColoursToAnsi) {
  struct Case {
    int foreground, background;
    const char* sgr;
  };
  // PC colours have blue in bit 0 and red in bit 2, and ANSI has them the other way round, so 1
  // and 4 swap, as do 3 and 6, while 5 and 7 stay. Bit 3 selects the bright range from 90 instead
  // of 30. For example, 11 is 8 + 3, so 90 + 6 = 96, and background 3 gives 40 + 6 = 46.
  const Case cases[] = {
      {15, 3, "\x1b[0;97;46m"},  // bright white on cyan
      {11, 0, "\x1b[0;96;40m"},  // light cyan
      {5, 0, "\x1b[0;35;40m"},   // magenta
      {14, 0, "\x1b[0;93;40m"},  // yellow is bright brown
      {15, 4, "\x1b[0;97;41m"},  // bright white on red
      {1, 6, "\x1b[0;34;43m"},   // blue on brown
      {7, 0, "\x1b[0;37;40m"},
  };
  for (const Case& c : cases) {
    StringStream out;
    testing::FixedClock clock;
    auto display = MakeVtDisplay(out, clock, true);
    Console console(25, display.get());
    console.SetColour(c.foreground, c.background);
    console.Print("x");
    // The "x" must follow its colour sequence directly; the sequence alone could have been sent
    // for something else.
    EXPECT_NE(out.text.find(std::string(c.sgr) + "x"), std::string::npos)
        << c.foreground << " on " << c.background << ": " << out.text;
  }
}

TEST(VtDisplay, PlacesEachRunAndResetsAttributesAtTheEnd) {
  StringStream out;
  testing::FixedClock clock;
  auto display = MakeVtDisplay(out, clock, true);
  Console console(25, display.get());
  console.Clear();
  console.Locate(4, 52);
  console.Print("AB");
  console.Finish();
  EXPECT_NE(out.text.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(out.text.find("\x1b[4;52HAB"), std::string::npos) << out.text;
  // The last six bytes are A, B and the four of the reset, so a cursor placement written between
  // text and reset would show here.
  EXPECT_EQ(out.text.substr(out.text.size() - 6), "AB\x1b[0m") << "the cursor is already there";
  EXPECT_GE(out.flushes, 1);
}

TEST(VtDisplay, WithoutColourWritesNoSgr) {
  StringStream out;
  testing::FixedClock clock;
  auto display = MakeVtDisplay(out, clock, false);
  Console console(25, display.get());
  console.SetColour(15, 4);
  console.Clear();
  console.PrintLine("ERROR");
  console.Finish();
  // An SGR sequence ends in a lower-case "m", and the printed text has none, so one "m" anywhere
  // means a colour got out.
  EXPECT_EQ(out.text.find('m'), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("ERROR"), std::string::npos);
}

TEST(VtDisplay, ShowsEveryByteAsAGlyphNeverAsAControl) {
  StringStream out;
  testing::FixedClock clock;
  auto display = MakeVtDisplay(out, clock, true);
  Console console(25, display.get());
  std::string all;
  // 256 glyphs fill three rows of 80 and 16 columns of a fourth, so the 25-row screen doesn't
  // scroll.
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  console.Print(all);
  console.Beep();
  console.Finish();
  // Strip the display's own sequences; what remains must hold no control byte.
  std::string rest;
  for (std::size_t i = 0; i < out.text.size(); ++i) {
    if (out.text[i] == '\x1b') {
      // An escape as the very last byte fails here too: indexing a string at its size yields a
      // NUL, not "[".
      ASSERT_EQ(out.text[i + 1], '[');
      i += 2;
      while (i < out.text.size() && !std::isalpha(static_cast<unsigned char>(out.text[i]))) ++i;
      // `i` stands on the sequence's final letter, and the loop's own increment steps past it.
      continue;
    }
    rest += out.text[i];
  }
  int bells = 0;
  for (char c : rest) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as below 0x20
    // without this cast.
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte == '\a') {
      ++bells;
      continue;
    }
    EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "control byte " << int(byte);
  }
  // Byte 0x07 was also printed, but as text it must become a glyph, so the one bell is Beep's.
  EXPECT_EQ(bells, 1);
  EXPECT_NE(rest.find("\u263A"), std::string::npos);  // 0x01
  EXPECT_NE(rest.find("\u2554"), std::string::npos);  // 0xC9
  EXPECT_NE(rest.find("\u2302"), std::string::npos);  // 0x7F
}

TEST(VtDisplay, ScrollRepaintsTheBottomRow) {
  StringStream out;
  testing::FixedClock clock;
  auto display = MakeVtDisplay(out, clock, true);
  Console console(3, display.get());
  // On the last of three rows a line end has no row to move to, so the screen must scroll: the
  // cursor goes to the bottom row, then CSI S moves the content up one line.
  console.Locate(3, 1);
  console.EndLine();
  EXPECT_NE(out.text.find("\x1b[3;1H\x1b[S"), std::string::npos) << out.text;
}

// `draw` is a plain function pointer, so the lambdas can't capture. `transcript` is the whole
// output, including the line end that Finish adds after an unfinished line.
struct TranscriptCase {
  const char* what;
  void (*draw)(Console&);
  const char* transcript;
};

TEST(TranscriptDisplay, PrintsTextsAndLineEndsOnly) {
  const TranscriptCase cases[] = {
      {"line ends",
       [](Console& c) {
         c.PrintLine("one");
         c.Print("two");
       },
       "one\ntwo\n"},
      {"wrapping adds no line end", [](Console& c) { c.Print(std::string(85, 'x')); },
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n"},
      {"placement on another row starts a line",
       [](Console& c) {
         c.Print("done");
         c.Locate(4, 1);
         c.Print("next");
       },
       "done\nnext\n"},
      {"placement back on the same row starts a line",
       [](Console& c) {
         c.Print(" Checking.... done");
         // Column 1 lies behind the text already written, which a transcript can't overwrite, so
         // it starts a new line.
         c.Locate(1, 1);
         c.Print("box");
       },
       " Checking.... done\nbox\n"},
      {"placement forward pads with spaces",
       [](Console& c) {
         c.PrintLine(" ERROR 53");
         // Without a row the cursor stays on the current one; going from column 1 to 19 takes 18
         // spaces.
         c.Locate(std::nullopt, 19);
         c.PrintLine("advice");
       },
       " ERROR 53\n                  advice\n"},
      {"clear after text starts a line",
       [](Console& c) {
         c.Print("partial");
         c.Clear();
         c.Print("report");
       },
       "partial\nreport\n"},
      {"no bell, glyphs as UTF-8",
       [](Console& c) {
         // Printed as text, 0x1b and 0x07 come out as an arrow and a bullet, while Beep adds
         // nothing.
         c.Print("\xC9\x1b\x07");
         c.Beep();
       },
       "\u2554\u2190\u2022\n"},
  };
  for (const TranscriptCase& c : cases) {
    SCOPED_TRACE(c.what);
    StringStream out;
    testing::FixedClock clock;
    auto display = MakeTranscriptDisplay(out, clock);
    Console console(25, display.get());
    c.draw(console);
    console.Finish();
    EXPECT_EQ(out.text, c.transcript);
  }
}

TEST(Displays, HoldWhatIsDrawnUntilTheConsoleAsksOrALineEndFindsItHeldLongEnough) {
  using std::chrono::milliseconds;
  for (bool vt : {true, false}) {
    SCOPED_TRACE(vt ? "VT screen" : "transcript");
    testing::SentOutput out;
    testing::FixedClock clock;
    auto display = vt ? MakeVtDisplay(out, clock, true) : MakeTranscriptDisplay(out, clock);
    Console console(25, display.get());
    console.Print(" Checking");
    console.PrintLine(" for valid Entries");
    console.PrintLine("  1 Games");
    EXPECT_EQ(out.flushes, 0) << "lines drawn in a moment are sent on together";
    // The wait runs from " Checking", the first byte held. At 49 ms a line end sends nothing; at
    // 50 ms it does, so the limit itself counts as long enough.
    clock.now += kLongestHold - milliseconds(1);
    console.PrintLine("  2 Utilities");
    EXPECT_EQ(out.flushes, 0) << "held not quite long enough";
    clock.now += milliseconds(1);
    console.Print("  3 Comm");
    EXPECT_EQ(out.flushes, 0) << "nothing is sent before a line end";
    console.PrintLine("unications");
    EXPECT_EQ(out.flushes, 1) << "a line end sends on what has waited long enough";
    EXPECT_TRUE(out.pending.empty());
    EXPECT_NE(out.sent.find("Communications"), std::string::npos);

    // If the wait ran from the last flush, the next line end would find 150 ms gone and flush.
    clock.now += 3 * kLongestHold;  // with nothing held
    console.PrintLine("  4 Business");
    EXPECT_EQ(out.flushes, 1) << "the wait starts with the first byte held";
    console.Print("   Compiling list");
    console.Flush();
    EXPECT_EQ(out.flushes, 2) << "the console asks, as before a file is read";
    EXPECT_NE(out.sent.find("Compiling list"), std::string::npos);
    console.PrintLine(" ERROR 53");
    console.Beep();
    EXPECT_TRUE(out.pending.empty()) << "the beep of the error report sends it on";
    console.Print("rerun...");
    console.Finish();
    EXPECT_TRUE(out.pending.empty()) << "the end of the run sends everything on";
    EXPECT_NE(out.sent.find("rerun..."), std::string::npos);
  }
}

/// Shows a frame piece, a marked code and text in two colours on two lines.
void ShowStyledSample(StyledOutput& out) {
  // Colour 13 is used for both texts, yet the marked one needs a sequence of its own, with 7 for
  // reverse video.
  out.Show("\xC9\xCD", 13, false);
  out.Show("{CN", 13, true);
  out.EndLine();
  // Ending an empty line adds a bare LF, with no second reset.
  out.EndLine();
  // "x" and "y" share colour 10, so one sequence covers both; "z" needs a new one. Finish then
  // resets without adding a line end.
  out.Show("x\x01", 10, false);
  out.Show("y", 10, false);
  out.Show("z", 7, false);
  out.Finish();
}

TEST(StyledOutputs, ShowColoursAsSgrOrPlainText) {
  struct Case {
    const char* what;
    std::unique_ptr<StyledOutput> (*make)(OutputStream&);
    const char* bytes;
  };
  const Case cases[] = {
      {"SGR colours on black, a marked text reversed, reset at each line end", MakeSgrStyledOutput,
       "\x1b[0;95;40m\u2554\u2550\x1b[0;95;40;7m{CN\x1b[0m\n\n"
       "\x1b[0;92;40mx\u263Ay\x1b[0;37;40mz\x1b[0m"},
      {"plain: the glyphs and LF line ends, the marked text left out", MakePlainStyledOutput,
       "\u2554\u2550\n\nx\u263Ayz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::SentOutput out;
    auto styled = c.make(out);
    ShowStyledSample(*styled);
    EXPECT_EQ(out.sent, c.bytes);
    EXPECT_EQ(out.pending, "") << "Finish sends on what is held";
  }
}

}  // namespace
}  // namespace listgen
