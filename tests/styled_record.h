#ifndef LISTGEN_TESTS_STYLED_RECORD_H_
#define LISTGEN_TESTS_STYLED_RECORD_H_

#include <string>
#include <string_view>

#include "foundation/styled_output.h"

namespace listgen::testing {

/// Keeps styled text in a form a test can compare: each text as "<F:text>"
/// with F its colour's hex digit, a marked one as "[F:text]", a line end as
/// "\n" and the end as "$".
class StyledRecord : public StyledOutput {
 public:
  void Show(std::string_view text, int foreground, bool marked) override {
    shown += marked ? '[' : '<';
    shown += "0123456789ABCDEF"[foreground];
    shown += ':';
    shown += text;
    shown += marked ? ']' : '>';
  }
  void EndLine() override { shown += '\n'; }
  void Finish() override { shown += '$'; }
  std::string shown;
};

}  // namespace listgen::testing

#endif  // LISTGEN_TESTS_STYLED_RECORD_H_
