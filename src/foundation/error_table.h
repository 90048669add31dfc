#ifndef LISTGEN_FOUNDATION_ERROR_TABLE_H_
#define LISTGEN_FOUNDATION_ERROR_TABLE_H_

#include <string_view>

namespace listgen {

// Every error number the program knows, in one table: the number, its name
// in the code, the message the error report shows (empty: the report shows
// the location instead) and what it means in plain words, for the error
// stream when the raiser gave no reason of its own. The misspellings
// "ACCESSABLE" and "UNNAVAILABLE" are deliberate: the error report shows
// these messages exactly so.
#define LISTGEN_ERROR_TABLE(ROW)                                                          \
  ROW(5, kIllegalFunctionCall, "ILLEGAL FUNCTION CALL", "a value does not fit its place") \
  ROW(6, kOverflow, "OVERFLOW", "a number is too large")                                  \
  ROW(7, kOutOfMemory, "OUT OF MEMORY", "out of memory")                                  \
  ROW(9, kSubscriptOutOfRange, "SEGMENT OR STACK EXPIRED",                                \
      "more than 400 categories (the category table holds 400)")                          \
  ROW(11, kDivideByZero, "DIVIDE BY 0", "a division by zero")                             \
  ROW(14, kOutOfStringSpace, "OUT OF VARIABLE SPACE",                                     \
      "a line or field longer than 65536 characters")                                     \
  ROW(15, kNegativeSpaceCount, "", "a value does not fit its column")                     \
  ROW(24, kDeviceTimeout, "DEVICE TIMEOUT", "the device did not answer in time")          \
  ROW(25, kDeviceFault, "DEVICE FAULT", "the device reports a fault")                     \
  ROW(27, kNoPaper, "NO PAPER", "the printer is out of paper")                            \
  ROW(51, kInternalError, "", "a failure listgen has no number for")                      \
  ROW(52, kBadFileNumber, "IMPROPER FILE LOGIC", "a file that is not open")               \
  ROW(53, kFileNotFound, "FILE NOT ACCESSABLE", "file not found")                         \
  ROW(54, kBadFileMode, "BAD FILE MODE", "a file used against its mode")                  \
  ROW(55, kFileAlreadyOpen, "FILE IS OPEN", "the file is already open")                   \
  ROW(57, kDeviceIoError, "DEVICE I/O", "input/output error")                             \
  ROW(58, kFileExists, "FILE EXISTS", "the file already exists")                          \
  ROW(61, kDiskFull, "DISK IS FULL", "no space left on the disk")                         \
  ROW(62, kInputPastEnd, "UNEXPECTED END OF FILE",                                        \
      "the file ends inside a record (three fields each)")                                \
  ROW(64, kBadFileName, "BAD FILE NAME", "not a valid file name")                         \
  ROW(67, kTooManyFiles, "TOO MANY FILES OPEN", "too many open files")                    \
  ROW(68, kDeviceUnavailable, "DEVICE UNNAVAILABLE", "no such drive or device")           \
  ROW(70, kPermissionDenied, "FILE LOCK", "permission denied")                            \
  ROW(71, kDiskNotReady, "DISK IS NOT READY", "the drive is not ready")                   \
  ROW(72, kDiskMediaError, "DISK MEDIA ERROR", "a media error")                           \
  ROW(73, kFeatureUnavailable, "ADVANCED FEATURE UNNAVAILABLE",                           \
      "a feature this host does not offer")                                               \
  ROW(74, kRenameAcrossDisks, "RENAME ACROSS DISKS", "a rename across two drives")        \
  ROW(75, kPathFileAccessError, "BAD PATH/FILE", "a directory where a file is expected")  \
  ROW(76, kPathNotFound, "PATH NOT FOUND", "directory not found")

// A row's name is an enumerator, which parentheses would not allow.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define LISTGEN_ERROR_NUMBER(number, name, message, meaning) name = number,
/// Error numbers the program raises, named as the table names them.
enum ErrorNumber : int { LISTGEN_ERROR_TABLE(LISTGEN_ERROR_NUMBER) };
#undef LISTGEN_ERROR_NUMBER

/// One row of the error table.
struct ErrorEntry {
  int number;
  std::string_view name;
  /// The error report's message; empty for numbers it shows by location.
  std::string_view message;
  /// Plain words for the error stream.
  std::string_view meaning;
};

#define LISTGEN_ERROR_ENTRY(number, name, message, meaning) {number, #name, message, meaning},
/// The whole table, in ascending order of number.
inline constexpr ErrorEntry kErrorTable[] = {LISTGEN_ERROR_TABLE(LISTGEN_ERROR_ENTRY)};
#undef LISTGEN_ERROR_ENTRY

/// The row for `number`, or nullptr for a number outside the table.
const ErrorEntry* FindError(int number);

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_ERROR_TABLE_H_
