#ifndef LISTGEN_FOUNDATION_FAILURE_H_
#define LISTGEN_FOUNDATION_FAILURE_H_

#include <cstdint>
#include <stdexcept>
#include <string>

#include "foundation/error_table.h"
#include "foundation/source_location.h"

namespace listgen {

/// Numbers from this one up are fatal: they bypass the error trap.
inline constexpr int kFirstFatalErrorNumber = 241;

/// The one failure type of the program: an error number, the location that
/// raised it and, where the raiser knew one, the reason in the host's terms
/// ("directory BULLETS not found", "permission denied"), for the error stream.
class Failure : public std::runtime_error {
 public:
  Failure(int number, std::uint32_t location, std::string detail = {});

  int number() const { return number_; }
  std::uint32_t location() const { return location_; }
  /// Empty when the raiser gave no reason.
  const std::string& detail() const { return detail_; }
  /// Why it arose in plain words: the raiser's reason, else what the error
  /// table says the number means; empty for a number outside the table.
  std::string Reason() const;

 private:
  int number_;
  std::uint32_t location_;
  std::string detail_;
};

/// A stable 32-bit number for a point in the source: the same on every run of a build.
std::uint32_t LocationOf(const SourceLocation& where);

/// Raises a Failure with `number`, located at the caller.
[[noreturn]] void Raise(int number, SourceLocation where = SourceLocation::current());

/// Raises a Failure with `number` and the reason `detail`, located at the caller.
[[noreturn]] void Raise(int number, std::string detail,
                        SourceLocation where = SourceLocation::current());

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_FAILURE_H_
