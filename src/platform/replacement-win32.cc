#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>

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

/// The file that `path` names in the end: the target of a symbolic link,
/// or of a chain of them, and `path` itself for any other file. A path that
/// names no file yet, or one Windows will not open to ask, stays as it is.
std::wstring FinalPath(const std::wstring& path) {
  HANDLE file = CreateFileW(LongPathForm(path).c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path;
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

}  // namespace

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
