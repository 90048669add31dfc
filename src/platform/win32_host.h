#ifndef LISTGEN_PLATFORM_WIN32_HOST_H_
#define LISTGEN_PLATFORM_WIN32_HOST_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/file_system.h"
#include "foundation/source_location.h"

namespace listgen {

/// The error number for a Win32 error code, which is the board system's own
/// code: 2 file not found 53, 3 path not found 76, 5 access denied 75, ...;
/// 51 for a code the table does not know.
int ErrorNumberForWin32Error(unsigned long code);

/// Raises the error number for a Win32 error code, with Windows' English
/// words for it as its reason ("the system cannot find the file specified"),
/// or the error table's meaning of the number where Windows has none;
/// located at the caller.
[[noreturn]] void RaiseWin32Error(unsigned long code,
                                  SourceLocation where = SourceLocation::current());

/// Writes all of `bytes` to the handle (a HANDLE), giving up where a write
/// fails: for the screen and the error stream, which have nowhere to report
/// a failure to.
void WriteAllToHandle(void* handle, std::string_view bytes);

/// `path` as the wide calls take it at any length. A path whose full form
/// (the current directory before a relative one) has MAX_PATH (260)
/// characters or more is given in that form after "\\?\", which Windows
/// takes up to 32,767 characters without the machine's long-path setting;
/// a shorter one stays as it is, read by Windows' usual rules.
std::wstring LongPathForm(const std::wstring& path);

/// `path` without the "\\?\" that GetFinalPathNameByHandleW puts before
/// it: "\\?\C:\RBBS\X" is "C:\RBBS\X", "\\?\UNC\NAS\BBS\X" is
/// "\\NAS\BBS\X".
std::wstring WithoutLongPathPrefix(const std::wstring& path);

/// Where the symbolic link `link` points, from its reparse data: `size`
/// bytes at `data`, as FSCTL_GET_REPARSE_POINT gives them. An absolute
/// target in its usual form ("C:\RBBS\X", "\\NAS\BBS\X"), a relative
/// one taken from the link's folder; none for reparse data of another kind,
/// or data cut short.
std::optional<std::wstring> SymbolicLinkTarget(const std::wstring& link, const void* data,
                                               std::size_t size);

/// Raises what OpenWin32Replacement(target) raises before it writes: 75 for
/// a directory or a read-only file, a link judged at its target. Creates
/// and removes nothing.
void CheckWin32Replacement(const std::wstring& target);

/// Opens the host file `target` to be replaced as a whole, through a
/// temporary file in its directory. A symbolic link is replaced at its
/// target: the link stays, and the file it points to gets the new bytes,
/// or is made where the link points when it is not there yet.
std::unique_ptr<OutputFile> OpenWin32Replacement(const std::wstring& target);

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_WIN32_HOST_H_
