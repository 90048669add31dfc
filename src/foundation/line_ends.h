#ifndef LISTGEN_FOUNDATION_LINE_ENDS_H_
#define LISTGEN_FOUNDATION_LINE_ENDS_H_

namespace listgen {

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

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_LINE_ENDS_H_
