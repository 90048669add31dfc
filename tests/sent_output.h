#ifndef LISTGEN_TESTS_SENT_OUTPUT_H_
#define LISTGEN_TESTS_SENT_OUTPUT_H_

#include <string>
#include <string_view>

#include "platform/terminal.h"

namespace listgen::testing {

/// An output stream that keeps what reached the terminal or the log: the
/// bytes of every flush, apart from those still held.
class SentOutput : public OutputStream {
 public:
  void Write(std::string_view bytes) override { pending += bytes; }
  void Flush() override {
    sent += pending;
    pending.clear();
    ++flushes;
  }
  std::string pending;
  std::string sent;
  int flushes = 0;
};

}  // namespace listgen::testing

#endif  // LISTGEN_TESTS_SENT_OUTPUT_H_
