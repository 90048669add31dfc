#ifndef LISTGEN_FOUNDATION_OUTPUT_STREAM_H_
#define LISTGEN_FOUNDATION_OUTPUT_STREAM_H_

#include <string>
#include <string_view>

namespace listgen {

/// Bytes on their way to the terminal or the log: held until Flush, which
/// the displays call wherever the console asks, at the beep and at the end,
/// and at a line end once what is held has waited kLongestHold.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual void Flush() = 0;
  /// Why a write failed, in the host's words; empty when none did.
  virtual std::string WriteFailure() const { return {}; }
};

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_OUTPUT_STREAM_H_
