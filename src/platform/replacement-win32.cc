#include <windows.h>

#include <winioctl.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/failure.h"
#include "platform/win32_host.h"

namespace listgen {
namespace {

/// Writes through a buffer to a temporary file beside the target, which
/// Commit puts in the target's place; until then the target is untouched.
class Win32OutputFile : public OutputFile {
 public:
  Win32OutputFile(HANDLE handle, std::wstring temporary, std::wstring target)
      : handle_(handle), temporary_(std::move(temporary)), target_(std::move(target)) {}
  ~Win32OutputFile() override { Discard(); }
  Win32OutputFile(const Win32OutputFile&) = delete;
  Win32OutputFile& operator=(const Win32OutputFile&) = delete;

  void Write(std::string_view bytes) override {
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferSize) FlushBuffer();
  }

  void Commit() override {
    try {
      FlushBuffer();
      if (!FlushFileBuffers(handle_)) RaiseWin32Error(GetLastError());
      CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
      PutInPlace();
      temporary_.clear();
    } catch (...) {
      Discard();
      throw;
    }
  }

 private:
  static constexpr std::size_t kBufferSize = 8192;

  void FlushBuffer() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
      DWORD written = 0;
      DWORD size = static_cast<DWORD>(buffer_.size() - done);
      if (!WriteFile(handle_, buffer_.data() + done, size, &written, nullptr)) {
        RaiseWin32Error(GetLastError());
      }
      if (written == 0) RaiseWin32Error(ERROR_DISK_FULL);
      done += written;
    }
    buffer_.clear();
  }

  /// ReplaceFileW keeps what the board's file had (attributes, security,
  /// creation time); a new bulletin, or one ReplaceFileW cannot take, is
  /// moved into place, written through to the disk. A bulletin that may not
  /// be replaced (another program holds it, access denied) is refused first.
  void PutInPlace() {
    HANDLE old = CreateFileW(LongPathForm(target_).c_str(), DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (old != INVALID_HANDLE_VALUE) {
      CloseHandle(old);
    } else if (DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) {
      RaiseWin32Error(error);
    }
    const std::wstring target = LongPathForm(target_);
    const std::wstring temporary = LongPathForm(temporary_);
    if (ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr)) {
      return;
    }
    if (!MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      RaiseWin32Error(GetLastError());
    }
  }

  void Discard() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
    if (!temporary_.empty()) {
      DeleteFileW(LongPathForm(std::exchange(temporary_, std::wstring())).c_str());
    }
  }

  HANDLE handle_;
  std::wstring temporary_;  // empty once in place
  std::wstring target_;
  std::string buffer_;
};

/// The directory part of a host path, with its separator ("" for none).
std::wstring DirectoryOf(const std::wstring& path) {
  std::size_t end = path.find_last_of(L"\\/:");
  return end == std::wstring::npos ? std::wstring() : path.substr(0, end + 1);
}

/// The name of `path`'s file as its directory stores it ("bulletin.txt" for
/// BULLETIN.TXT), so that the replaced bulletin keeps it; for a new file
/// the name as given.
std::wstring StoredName(const std::wstring& path) {
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileExW(LongPathForm(path).c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return path.substr(DirectoryOf(path).size());
  FindClose(search);
  return entry.cFileName;
}

constexpr wchar_t kTemporaryPrefix[] = L".listgen-";

/// A temporary file last written this long ago (in units of 100 ns) is no
/// longer between its last write and its move into place.
constexpr std::uint64_t kSettledAge = 60ull * 10'000'000;

std::uint64_t Ticks(const FILETIME& time) {
  return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

/// Removes the temporary files that runs which ended abruptly left in
/// `directory`. A live run holds its own open without sharing, so Windows
/// refuses to delete that one; and one written in the last minute is left
/// alone, as its run may have closed it to put it in place this moment.
void RemoveDeadTemporaries(const std::wstring& directory) {
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileExW(LongPathForm(directory + kTemporaryPrefix + L"*").c_str(),
                                   FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  do {
    const bool settled = Ticks(now) - Ticks(entry.ftLastWriteTime) >= kSettledAge;
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && settled) {
      DeleteFileW(LongPathForm(directory + entry.cFileName).c_str());
    }
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}

/// Creates a new temporary file ".listgen-<process>-<n>" in `directory`.
HANDLE CreateTemporary(const std::wstring& directory, std::wstring& name) {
  for (unsigned attempt = 0;; ++attempt) {
    name = directory + kTemporaryPrefix + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount64() + attempt);
    HANDLE handle = CreateFileW(LongPathForm(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS || attempt >= 100) RaiseWin32Error(error);
  }
}

/// The final path of the file that `path` opens, links followed; none where
/// it opens nothing, with the reason left for GetLastError.
std::optional<std::wstring> OpenedFinalPath(const std::wstring& path) {
  HANDLE file = CreateFileW(LongPathForm(path).c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  std::wstring final_path(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(file, final_path.data(), MAX_PATH, kFlags);
  if (length >= MAX_PATH) {  // too long for the buffer: its size, with the NUL
    final_path.resize(length);
    length = GetFinalPathNameByHandleW(file, final_path.data(), length, kFlags);
  }
  CloseHandle(file);
  if (length == 0 || length >= final_path.size()) return path;
  final_path.resize(length);
  return WithoutLongPathPrefix(final_path);
}

/// Where the symbolic link `link` points, read from the link itself; none
/// for a file that is no symbolic link, or one Windows will not open.
std::optional<std::wstring> LinkTarget(const std::wstring& link) {
  HANDLE file = CreateFileW(
      LongPathForm(link).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<unsigned char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD size = 0;
  const bool read = DeviceIoControl(file, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                    static_cast<DWORD>(data.size()), &size, nullptr) != 0;
  CloseHandle(file);
  if (!read) return std::nullopt;
  return SymbolicLinkTarget(link, data.data(), size);
}

/// Windows follows at most this many links on one path.
constexpr int kMostLinks = 63;

/// The file that `path` names in the end: the target of a symbolic link,
/// or of a chain of them, and `path` itself for any other file. A link to
/// a file not there yet names that file, where it would be made. A path
/// that names no file yet, or one Windows will not open to ask, stays as
/// it is.
std::wstring FinalPath(const std::wstring& path) {
  std::wstring current = path;
  for (int links = 0; links <= kMostLinks; ++links) {
    if (std::optional<std::wstring> opened = OpenedFinalPath(current)) return *opened;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return current;
    std::optional<std::wstring> target = LinkTarget(current);
    if (!target) return current;
    current = std::move(*target);
  }
  RaiseWin32Error(ERROR_CANT_RESOLVE_FILENAME);
}

/// The root that a path starting with "\\" is taken from, where `path`
/// names one: its drive ("C:") or its network share ("\\\\NAS\\BBS"). A
/// path without either lies on the current drive, as such a path does.
std::wstring RootOf(const std::wstring& path) {
  if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
  if (!path.starts_with(L"\\\\")) return std::wstring();
  const std::size_t share = path.find(L'\\', 2);
  const std::size_t end = share == std::wstring::npos ? share : path.find(L'\\', share + 1);
  return path.substr(0, end);
}

/// The head of a symbolic link's reparse data, as Windows' driver kit
/// declares it. The names follow it, at offsets in bytes from its end.
struct SymbolicLinkData {
  ULONG tag;
  USHORT data_length;
  USHORT reserved;
  USHORT substitute_offset;
  USHORT substitute_length;
  USHORT print_offset;
  USHORT print_length;
  ULONG flags;
};

/// The reparse data's flag for a link relative to its folder.
constexpr ULONG kRelativeLink = 1;

}  // namespace

std::optional<std::wstring> SymbolicLinkTarget(const std::wstring& link, const void* data,
                                               std::size_t size) {
  SymbolicLinkData head{};
  if (size < sizeof head) return std::nullopt;
  std::memcpy(&head, data, sizeof head);
  const std::size_t end = std::size_t{head.substitute_offset} + head.substitute_length;
  if (head.tag != IO_REPARSE_TAG_SYMLINK || end > size - sizeof head ||
      head.substitute_length % sizeof(wchar_t) != 0) {
    return std::nullopt;
  }
  std::wstring target(head.substitute_length / sizeof(wchar_t), L'\0');
  std::memcpy(target.data(),
              static_cast<const unsigned char*>(data) + sizeof head + head.substitute_offset,
              head.substitute_length);
  if ((head.flags & kRelativeLink) == 0) {
    // "\??\C:\RBBS\X" names what "\\?\C:\RBBS\X" names.
    if (target.starts_with(L"\\??\\")) target[1] = L'\\';
    return WithoutLongPathPrefix(target);
  }
  if (target.starts_with(L'\\')) return RootOf(link) + target;
  return DirectoryOf(link) + target;
}

void CheckWin32Replacement(const std::wstring& given) {
  const std::wstring target = FinalPath(given);
  // A directory, or a bulletin the sysop marked read-only, is refused as the
  // board's system refused to open it for output.
  DWORD attributes = GetFileAttributesW(LongPathForm(target).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) Raise(kPathFileAccessError);
    if (attributes & FILE_ATTRIBUTE_READONLY) Raise(kPathFileAccessError, "the file is read-only");
  }
}

std::unique_ptr<OutputFile> OpenWin32Replacement(const std::wstring& given) {
  const std::wstring target = FinalPath(given);
  CheckWin32Replacement(target);
  const std::wstring directory = DirectoryOf(target);
  RemoveDeadTemporaries(directory);
  std::wstring temporary;
  HANDLE handle = CreateTemporary(directory, temporary);
  return std::make_unique<Win32OutputFile>(handle, std::move(temporary),
                                           directory + StoredName(target));
}

}  // namespace listgen
