#ifndef LISTGEN_PLATFORM_HOST_CALLS_H_
#define LISTGEN_PLATFORM_HOST_CALLS_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <source_location>
#include <string>
#include <vector>

#include "foundation/file_system.h"

namespace listgen {

/// The POSIX calls the file system is built on, one virtual each, so that a
/// test can fail any one of them. Each returns what the call returns and
/// leaves errno set as the call does.
class HostCalls {
 public:
  virtual ~HostCalls() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  /// openat(2): `path` relative to the open directory `directory`.
  virtual int OpenAt(int directory, const char* path, int flags, mode_t mode);
  virtual ssize_t Read(int fd, void* buffer, size_t size);
  virtual ssize_t ReadAt(int fd, void* buffer, size_t size, off_t offset);
  virtual ssize_t Write(int fd, const void* buffer, size_t size);
  virtual int Fsync(int fd);
  virtual int Close(int fd);
  virtual int RenameAt(int from_directory, const char* from, int to_directory, const char* to);
  virtual int UnlinkAt(int directory, const char* name);
  /// Creates, exclusively and for reading and writing, a new file in
  /// `directory` whose name is `name_template` with its last six "X"
  /// replaced (in place) by random letters and digits; the descriptor or -1.
  virtual int MakeTemporaryAt(int directory, char* name_template);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Fchown(int fd, uid_t owner, gid_t group);
  virtual int Ftruncate(int fd, off_t length);
  /// Reserves disk space for the range without changing the file's size
  /// (fallocate(2) keeping the size); EOPNOTSUPP where the file system cannot.
  virtual int Fallocate(int fd, off_t offset, off_t length);
  virtual int Flock(int fd, int operation);
  virtual int Fcntl(int fd, int command, int argument);
  virtual int Fstat(int fd, struct stat* info);
  /// fstatat(2) of `name` in `directory`, not following a final link.
  virtual int LstatAt(int directory, const char* name, struct stat* info);
  virtual int Stat(const char* path, struct stat* info);
  virtual int Lstat(const char* path, struct stat* info);
  virtual ssize_t ReadLink(const char* path, char* buffer, size_t size);
  /// faccessat(2) with the effective user and group, as an open checks them.
  virtual int Access(const char* path, int mode);
  /// realpath(3): `path` absolute, every link followed, into `resolved`.
  virtual int RealPath(const char* path, std::string& resolved);
  /// Sets the file mode creation mask and returns the previous one.
  virtual mode_t Umask(mode_t mask);
  virtual uid_t EffectiveUser();
  /// The largest file the run may write (`ulimit -f`), in bytes.
  virtual off_t FileSizeLimit();
  /// The entry names of `directory` but "." and "..", sorted; 0 or an errno.
  virtual int ListDirectory(const std::string& directory, std::vector<std::string>& names);
};

/// The calls as the host makes them.
HostCalls& RealHostCalls();

/// The error number for a host errno (53 for ENOENT, 61 for ENOSPC, ...).
int ErrorNumberForErrno(int error);

/// The host's words for an errno, in lower case: "permission denied".
std::string HostReason(int error);
/// Raises the error number for a host errno, with the host's words as its
/// reason, located at the caller.
[[noreturn]] void RaiseErrno(int error,
                             std::source_location where = std::source_location::current());

/// Opens the host file `path` to be replaced as a whole: a regular file (or a
/// link to one) through a locked temporary file beside it that is renamed over
/// it, or rewritten in place where a rename would lose what the board knows of
/// the file (hard links, a directory that is not writable, a mount point); a
/// device directly. A link is followed only when the runner owns it or the
/// link's owner owns what it points to, otherwise 70.
std::unique_ptr<OutputFile> OpenPosixReplacement(HostCalls& calls, const std::string& path);

/// What the host has at `host_path`, a path that the board path's resolution
/// produced: the path itself, the directory that holds the name and the
/// identity of the file there, links followed.
HostFile DescribeHostPath(HostCalls& calls, const std::string& host_path);

/// Raises what OpenPosixReplacement(calls, host_path) would raise before it
/// writes, as far as the file's type and the permissions of the file and its
/// directory tell: 75 for a directory, 70 naming the directory that is not
/// writable for a new file. Creates, replaces and removes nothing.
void CheckPosixReplacement(HostCalls& calls, const std::string& host_path);

/// The file system of this host, made of `calls`, which must outlive it.
std::unique_ptr<FileSystem> MakePosixFileSystem(HostCalls& calls);

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_HOST_CALLS_H_
