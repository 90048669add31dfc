/*
 * Turns a Windows error code into the program's own error number and a short reason, and raises
 * both together. The reason is the system's English message, trimmed and converted to UTF-8 for
 * display; where the system has no message, the error table's meaning of the mapped number stands
 * in.
 */
#include <windows.h>

#include <cwctype>
#include <string>
#include <string_view>

#include "foundation/error_table.h"
#include "foundation/failure.h"
#include "foundation/printable.h"
#include "platform/win32_host.h"

namespace listgen {
namespace {

/// Windows' own English words for an error code, as it ends them (a full
/// stop and a line end); empty where it has none.
std::wstring SystemMessage(unsigned long code) {
  wchar_t* message = nullptr;
  // The system allocates the buffer and stores its address in `message`, hence the cast of a
  // pointer to the pointer. Inserts such as %1 stay as text, since no arguments are passed for
  // them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
      reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  // On failure the length is 0 and the result is empty, which Win32Reason takes as having no
  // message.
  std::wstring words(message != nullptr ? message : L"", length);
  LocalFree(message);
  return words;
}

/// A UTF-16 message as the error stream shows it.
std::string HostText(std::wstring_view text) {
  const int wide = static_cast<int>(text.size());
  // The first call only measures. The length is passed explicitly, so no closing zero is counted
  // or written.
  std::string utf8(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), wide,
                                                                nullptr, 0, nullptr, nullptr)),
                   '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, utf8.data(), static_cast<int>(utf8.size()),
                      nullptr, nullptr);
  return PrintableHostText(utf8);
}

/// Windows' words for `code` in lower case without the full stop, or the
/// error table's meaning of its number.
std::string Win32Reason(unsigned long code) {
  // "Access is denied." with its line end becomes "access is denied".
  std::wstring words = SystemMessage(code);
  while (!words.empty() && (words.back() == L'.' || iswspace(words.back()))) words.pop_back();
  // Relies on the error table having an entry for every number the mapping can return,
  // kInternalError included.
  if (words.empty()) return std::string(FindError(ErrorNumberForWin32Error(code))->meaning);
  if (words.front() >= L'A' && words.front() <= L'Z') {
    words.front() = static_cast<wchar_t>(words.front() - L'A' + L'a');
  }
  return HostText(words);
}

}  // namespace

// The grouping differs from the errno mapping: a denied access is kPathFileAccessError here, while
// write protection and sharing or lock conflicts give kPermissionDenied.
int ErrorNumberForWin32Error(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND: return kFileNotFound;
    case ERROR_PATH_NOT_FOUND: return kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return kTooManyFiles;
    case ERROR_ACCESS_DENIED: return kPathFileAccessError;
    case ERROR_INVALID_DRIVE: return kDeviceUnavailable;
    case ERROR_WRITE_PROTECT: return kPermissionDenied;
    case ERROR_NOT_READY: return kDiskNotReady;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT: return kDiskMediaError;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return kPermissionDenied;
    case ERROR_NOT_SAME_DEVICE: return kRenameAcrossDisks;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return kDiskFull;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return kFileExists;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_PATHNAME: return kBadFileName;
    default: return kInternalError;
  }
}

void RaiseWin32Error(unsigned long code, SourceLocation where) {
  Raise(ErrorNumberForWin32Error(code), Win32Reason(code), where);
}

}  // namespace listgen
