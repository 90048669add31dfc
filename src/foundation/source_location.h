#ifndef LISTGEN_FOUNDATION_SOURCE_LOCATION_H_
#define LISTGEN_FOUNDATION_SOURCE_LOCATION_H_

// Where a failure is raised. clang 14 lacks __builtin_source_location, so
// libstdc++ 12 declares no std::source_location for it; the program then
// uses a stand-in of its own. Adding it to namespace std is not allowed.

#include <cstdint>
#include <source_location>

namespace listgen {

#ifdef __cpp_lib_source_location
using SourceLocation = std::source_location;
#else
/// The subset of std::source_location the program uses, built on the
/// older location builtins, which clang evaluates at the outermost call.
struct SourceLocation {
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          const char* function = __builtin_FUNCTION(),
                                          uint_least32_t line = __builtin_LINE(),
                                          uint_least32_t column = __builtin_COLUMN()) noexcept {
    SourceLocation where;
    where.file_ = file;
    where.function_ = function;
    where.line_ = line;
    where.column_ = column;
    return where;
  }

  constexpr SourceLocation() noexcept = default;
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }
  constexpr uint_least32_t line() const noexcept { return line_; }
  constexpr uint_least32_t column() const noexcept { return column_; }

 private:
  const char* file_ = "";
  const char* function_ = "";
  uint_least32_t line_ = 0;
  uint_least32_t column_ = 0;
};
#endif

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_SOURCE_LOCATION_H_
