#include <windows.h>
#undef FindFirstFile  // the Win32 macro would rename the file system's own operation

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/cp437.h"
#include "foundation/failure.h"
#include "foundation/text.h"
#include "platform/board_path.h"
#include "platform/file_system.h"
#include "platform/path_failures.h"
#include "platform/wildcard.h"
#include "platform/win32_host.h"

namespace listgen {
namespace {

/// A file read through its handle. A disk file is read at explicit offsets
/// only, so the sequential reads and the positional ones never share a file
/// pointer; a pipe or a device is read as it comes.
class Win32InputFile : public InputFile, public PositionalInput {
 public:
  explicit Win32InputFile(HANDLE handle) : handle_(handle) {
    LARGE_INTEGER size{};
    if (GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &size)) {
      size_ = static_cast<std::uint64_t>(size.QuadPart);
    }
  }
  ~Win32InputFile() override { CloseHandle(handle_); }
  Win32InputFile(const Win32InputFile&) = delete;
  Win32InputFile& operator=(const Win32InputFile&) = delete;

  std::size_t Read(char* buffer, std::size_t size) override {
    if (!size_) return ReadFrom(nullptr, buffer, size);
    std::size_t n = ReadAt(position_, buffer, size);
    position_ += n;
    return n;
  }

  PositionalInput* AtOffsets() override { return size_ ? this : nullptr; }

  std::uint64_t Size() const override { return size_.value_or(0); }

  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return ReadFrom(&at, buffer, size);
  }

  /// A disk file's volume and index, size, and times (in units of 100 ns).
  FileState State() override {
    if (!size_) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO times{};
    if (!GetFileInformationByHandle(handle_, &info) ||
        !GetFileInformationByHandleEx(handle_, FileBasicInfo, &times, sizeof times)) {
      RaiseWin32Error(GetLastError());
    }
    FileState state;
    state.device = info.dwVolumeSerialNumber;
    state.inode = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
    state.size = std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
    state.modified_ns = times.LastWriteTime.QuadPart * 100;
    state.changed_ns = times.ChangeTime.QuadPart * 100;
    return state;
  }

  /// File times are taken from the system time, which moves in ticks of up to
  /// 16 ms. Times without a fraction of a second show a file system that keeps
  /// whole seconds, or two.
  std::chrono::nanoseconds UnchangedFor(const FileState& state) override {
    constexpr std::int64_t kLongestTick = 16'000'000;
    constexpr std::int64_t kSecond = 1'000'000'000;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const std::int64_t now_ns =
        static_cast<std::int64_t>(std::uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime) *
        100;
    const std::int64_t latest = std::max(state.modified_ns, state.changed_ns);
    const bool whole_seconds = state.modified_ns % kSecond == 0 && state.changed_ns % kSecond == 0;
    const std::int64_t since = std::max<std::int64_t>(now_ns - latest, 0);
    return std::chrono::nanoseconds(since - (whole_seconds ? 2 * kSecond : 0) - kLongestTick);
  }

 private:
  std::size_t ReadFrom(OVERLAPPED* at, char* buffer, std::size_t size) {
    DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD got = 0;
    if (ReadFile(handle_, buffer, wanted, &got, at)) return got;
    DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
    RaiseWin32Error(error);
  }

  HANDLE handle_;
  std::optional<std::uint64_t> size_;
  std::uint64_t position_ = 0;
};

constexpr std::wstring_view kLongPathPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongNetworkPathPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";

/// The full form of `path`, as Windows completes it (the current directory
/// before a relative path, "." and ".." taken out, "/" made "\\"); `path`
/// itself where Windows cannot.
std::wstring FullPath(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return full;
}

/// A code page 437 name as the wide Win32 calls take it.
std::wstring WideName(std::string_view cp437_name) {
  std::u16string utf16 = NameToUtf16(cp437_name);
  return std::wstring(utf16.begin(), utf16.end());
}

/// The wide value of LISTGEN_DRIVE_<letter>, read as the host holds it.
std::wstring WideDriveRoot(char letter) {
  const std::wstring variable = L"LISTGEN_DRIVE_" + std::wstring(1, static_cast<wchar_t>(letter));
  DWORD size = GetEnvironmentVariableW(variable.c_str(), nullptr, 0);
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(variable.c_str(), value.data(), size));
  return value;
}

/// Where a path's directories start: its drive, its mapped directory or its
/// root, ending in a separator, or "" for the current directory. Raises 68
/// for a drive that the machine does not have.
std::wstring HostStart(const BoardPath& parts) {
  if (parts.drive_root) return WideDriveRoot(*parts.drive) + L"\\";
  if (parts.drive) {
    std::wstring drive = {static_cast<wchar_t>(*parts.drive), L':'};
    if (GetDriveTypeW((drive + L"\\").c_str()) == DRIVE_NO_ROOT_DIR) {
      Raise(kDeviceUnavailable, NoSuchDrive(*parts.drive));
    }
    return parts.absolute ? drive + L"\\" : drive;
  }
  if (parts.network) return L"\\\\";
  return parts.absolute ? L"\\" : L"";
}

/// The host directory of a path's drive and directories, ending in a separator
/// (or "" for the current directory). Windows matches each name without regard
/// to case itself. Raises 68 for a drive that the machine does not have.
std::wstring HostDirectory(const BoardPath& parts) {
  std::wstring directory = HostStart(parts);
  for (const std::string& component : parts.directories) {
    if (HasWildcard(component)) Raise(kBadFileName, kWildcardInDirectory);
    directory += WideName(component) + L"\\";
  }
  return directory;
}

bool IsDirectory(const std::wstring& host_path) {
  const DWORD attributes = GetFileAttributesW(LongPathForm(host_path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

/// Raises 76, naming it, for the first of the path's directories that is
/// not there. A network path's server and share are not looked for.
void RaiseIfDirectoryMissing(const BoardPath& parts) {
  std::wstring directory = HostStart(parts);
  const std::size_t first_looked_for = parts.network ? 2 : 0;
  for (std::size_t i = 0; i < parts.directories.size(); ++i) {
    const std::wstring next = directory + WideName(parts.directories[i]);
    if (i >= first_looked_for &&
        GetFileAttributesW(LongPathForm(next).c_str()) == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        Raise(kPathNotFound, DirectoryNotFoundIn(parts.directories[i], ShownDirectory(directory)));
      }
    }
    directory = next + L"\\";
  }
}

/// Raises the failure to open `host_path`, the file that `parts` names, for
/// reading, in the words the error stream gives on every host where it can.
[[noreturn]] void RaiseOpenFailure(const BoardPath& parts, const std::wstring& host_path,
                                   DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND) {
    Raise(kFileNotFound, FileNotFoundIn(ShownDirectory(HostDirectory(parts))));
  }
  if (error == ERROR_PATH_NOT_FOUND) RaiseIfDirectoryMissing(parts);
  if (error == ERROR_ACCESS_DENIED && IsDirectory(host_path)) {
    Raise(kPathFileAccessError, kIsADirectory);
  }
  RaiseWin32Error(error);
}

/// A host path as the error stream shows it.
std::string HostText(const std::wstring& host_path) {
  const std::u8string text = std::filesystem::path(host_path).u8string();
  return std::string(text.begin(), text.end());
}

/// The volume and file index of the file at `host_path`, links followed;
/// none when there is no file there.
std::optional<FileIdentity> IdentityOf(const std::wstring& host_path) {
  HANDLE handle =
      CreateFileW(host_path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(handle, &information);
  CloseHandle(handle);
  if (!known) return std::nullopt;
  return FileIdentity{information.dwVolumeSerialNumber,
                      std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
}

/// A file the directory search may find: no directory, hidden or system file.
bool IsNormalFile(const WIN32_FIND_DATAW& entry) {
  constexpr DWORD kNotFound = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                              FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;
  return (entry.dwFileAttributes & kNotFound) == 0;
}

std::string FirstNormalFile(const std::wstring& pattern) {
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileExW(LongPathForm(pattern).c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return {};
  std::string found;
  do {
    if (IsNormalFile(entry)) {
      std::wstring_view name = entry.cFileName;
      found = BoardName(UpperCase(NameFromUtf16(std::u16string(name.begin(), name.end()))));
      break;
    }
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return found;
}

class Win32FileSystem : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenForReading(const std::string& path) override {
    CheckBoardPath(path);
    BoardPath parts = SplitBoardPath(path);
    CheckNameLengths(parts);
    const std::wstring host = HostDirectory(parts) + WideName(parts.last);
    HANDLE handle =
        CreateFileW(LongPathForm(host).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) RaiseOpenFailure(parts, host, GetLastError());
    return std::make_unique<Win32InputFile>(handle);
  }

  std::unique_ptr<OutputFile> OpenForReplacing(const std::string& path) override {
    return OpenWin32Replacement(ReplacementTarget(path));
  }

  void CheckReplacing(const std::string& path) override {
    CheckWin32Replacement(ReplacementTarget(path));
  }

  HostFile Locate(const std::string& path) override {
    try {
      CheckBoardPath(path);
      BoardPath parts = SplitBoardPath(path);
      CheckNameLengths(parts);
      const std::wstring directory = HostDirectory(parts);
      const std::wstring host = directory + WideName(parts.last);
      return HostFile{HostText(host), ShownDirectory(directory), IdentityOf(host)};
    } catch (const Failure&) {
      return {};  // a path that leads nowhere
    }
  }

  std::string CurrentDirectory() override { return ShownDirectory(""); }

  std::string FindFirstFile(const std::string& pattern) override {
    try {
      CheckBoardPattern(pattern);
      BoardPath parts = SplitBoardPath(pattern);
      CheckNameLengths(parts);
      if (parts.last.empty()) return {};
      return FirstNormalFile(HostDirectory(parts) + WideName(parts.last));
    } catch (const Failure&) {
      return {};  // a bad or missing path simply matches nothing
    }
  }

 private:
  /// The host file that replacing `path` writes. Raises 76 for a missing
  /// directory, 75 for a path that ends in a separator.
  static std::wstring ReplacementTarget(const std::string& path) {
    CheckBoardPath(path);
    BoardPath parts = SplitBoardPath(path);
    CheckNameLengths(parts);
    const std::wstring directory = HostDirectory(parts);
    RaiseIfDirectoryMissing(parts);
    if (parts.last.empty()) Raise(kPathFileAccessError, kEndsInSeparator);
    return directory + WideName(parts.last);
  }
};

}  // namespace

std::wstring LongPathForm(const std::wstring& path) {
  if (path.starts_with(kLongPathPrefix) || path.starts_with(kDevicePrefix)) return path;
  const std::wstring full = FullPath(path);
  if (full.size() < MAX_PATH || full.starts_with(kLongPathPrefix) ||
      full.starts_with(kDevicePrefix)) {
    return path;
  }
  if (full.starts_with(L"\\\\")) return std::wstring(kLongNetworkPathPrefix) + full.substr(2);
  return std::wstring(kLongPathPrefix) + full;
}

std::wstring WithoutLongPathPrefix(const std::wstring& path) {
  if (path.starts_with(kLongNetworkPathPrefix)) {
    return L"\\\\" + path.substr(kLongNetworkPathPrefix.size());
  }
  if (path.starts_with(kLongPathPrefix)) return path.substr(kLongPathPrefix.size());
  return path;
}

std::unique_ptr<FileSystem> MakeHostFileSystem() { return std::make_unique<Win32FileSystem>(); }

}  // namespace listgen
