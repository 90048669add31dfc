#ifndef LISTGEN_FOUNDATION_DIAGNOSTICS_H_
#define LISTGEN_FOUNDATION_DIAGNOSTICS_H_

#include <string>
#include <utility>
#include <vector>
#include "foundation/subject.h"

namespace listgen {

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
  /// How many warnings the run has given so far.
  std::size_t warning_count() const { return warnings_.size(); }
  /// Records why the run ended early; the last one recorded counts.
  void Fail(std::string text) { failure_ = std::move(text); }
  /// "listgen: warning: ..." for each warning in the order found, then
  /// "listgen: ..." for the failure, if there was one.
  std::vector<std::string> Lines() const;

 private:
  std::vector<std::string> warnings_;
  std::string failure_;
};

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_DIAGNOSTICS_H_
