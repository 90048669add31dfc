#ifndef LISTGEN_FOUNDATION_DIAGNOSTICS_H_
#define LISTGEN_FOUNDATION_DIAGNOSTICS_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace listgen {

/// What the run is working on, so that a failure can name it on the error
/// stream: the setting and the file a phase opens, or the category whose
/// bulletin row is being written.
struct Subject {
  std::string setting;      ///< "CATDIR", "FMSDIR", "OUTPUTFILE"; empty for the configuration file
  std::string value;        ///< the setting's value, or the configuration file's name
  std::int64_t slot = 0;    ///< the category being written to the bulletin, or 0
  std::string description;  ///< that category's description as the list gave it
  std::string host_path;    ///< the file as the host names it, once known
  std::int64_t line = 0;    ///< the configuration line being read, from 1; 0 for none
  std::int64_t record = 0;  ///< the category record being read, from 1; 0 for none
  int field = 0;            ///< the field of that record being read, 1 to 3
};

/// A setting and its value as the error stream names them: "CATDIR
/// CATS.LST", "CATDIR is empty", or, without a setting, the value alone
/// (the configuration file's name). A host path that the value does not
/// spell (other than by its separators) follows in parentheses:
/// "OUTPUTFILE /DEV/FULL (/dev/full)".
std::string NameOf(std::string_view setting, std::string_view value,
                   std::string_view host_path = {});

/// The line ends a text file holds, as far as it was read.
struct LineEnds {
  bool carriage_return = false;
  bool line_feed = false;
  /// Line feeds but no carriage return: a file saved with Unix line ends,
  /// which reads as one single line.
  bool LineFeedsOnly() const { return line_feed && !carriage_return; }
  /// Adds what a later part of the same data held.
  void Add(const LineEnds& later) {
    carriage_return = carriage_return || later.carriage_return;
    line_feed = line_feed || later.line_feed;
  }
};

/// Where the error stream's lines go, each written whole.
class ErrorStream {
 public:
  virtual ~ErrorStream() = default;
  /// Writes `line` and a line end.
  virtual void WriteLine(std::string_view line) = 0;
};

/// What a run has to say on the error stream once its screen is complete:
/// warnings about likely mistakes, each once, and the failure that ended it.
class Diagnostics {
 public:
  Subject subject;
  /// The keys that a line of the configuration file set, in the order read.
  std::vector<std::string> keys_read;

  /// Adds a warning unless the same text is there already.
  void Warn(std::string text);
  /// Records why the run ended early; the last one recorded counts.
  void Fail(std::string text) { failure_ = std::move(text); }
  /// "listgen: warning: ..." for each warning in the order found, then
  /// "listgen: ..." for the failure, if there was one.
  std::vector<std::string> Lines() const;

 private:
  std::vector<std::string> warnings_;
  std::string failure_;
};

/// Room for any line LastResortLine makes.
inline constexpr std::size_t kLastResortLineRoom = 160;

/// The error stream's line, line end included, for a failure that only the
/// last-resort line could show: "listgen: MEANING: error N (MESSAGE)", or
/// "listgen: error N" for a number outside the table. Made in `room`
/// without allocating, as memory may be what ran out.
std::string_view LastResortLine(int number, std::span<char, kLastResortLineRoom> room);

/// The longest value a line of the error stream shows whole.
inline constexpr std::size_t kLongestShown = 60;

/// A code page 437 text (a setting, a field of the category list) fit for
/// one line of the error stream: tabs, line ends and other control bytes
/// written as \t, \n, \r and \xNN, the bytes from 0x80 as the UTF-8 of
/// their glyphs, and a text longer than `longest` characters cut short,
/// ending in "...".
std::string Printable(std::string_view text, std::size_t longest = kLongestShown);

/// The length of the valid UTF-8 sequence of 2 to 4 bytes at the start of
/// `text`, or 0.
std::size_t Utf8SequenceAt(std::string_view text);

/// A text of the host (a path, which is UTF-8 where it is valid) fit for one
/// line of the error stream: valid UTF-8 stays, control bytes and any other
/// byte are written as \t, \n, \r or \xNN.
std::string PrintableHostText(std::string_view text);

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_DIAGNOSTICS_H_
