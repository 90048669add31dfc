#ifndef LISTGEN_ERRORS_FAILURE_H_
#define LISTGEN_ERRORS_FAILURE_H_

#include <cstdint>
#include <source_location>
#include <stdexcept>

namespace listgen {

/// Error numbers the program raises; the error report's message table names them.
enum ErrorNumber : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kOutOfStringSpace = 14,
  kNegativeSpaceCount = 15,
  kInternalError = 51,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

/// Numbers from this one up are fatal: they bypass the error trap.
inline constexpr int kFirstFatalErrorNumber = 241;

/// The one failure type of the program: an error number and the location that raised it.
class Failure : public std::runtime_error {
 public:
  Failure(int number, std::uint32_t location);

  int number() const { return number_; }
  std::uint32_t location() const { return location_; }

 private:
  int number_;
  std::uint32_t location_;
};

/// A stable 32-bit number for a point in the source: the same on every run of a build.
std::uint32_t LocationOf(const std::source_location& where);

/// Raises a Failure with `number`, located at the caller.
[[noreturn]] void Raise(int number,
                        std::source_location where = std::source_location::current());

}  // namespace listgen

#endif  // LISTGEN_ERRORS_FAILURE_H_
