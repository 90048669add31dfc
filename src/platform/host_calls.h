#ifndef LISTGEN_PLATFORM_HOST_CALLS_H_
#define LISTGEN_PLATFORM_HOST_CALLS_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace listgen {

/// The POSIX calls the file system is built on, one virtual each, so that a
/// test can fail any one of them. Each returns what the call returns and
/// leaves errno set as the call does.
class HostCalls {
 public:
  virtual ~HostCalls() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Read(int fd, void* buffer, size_t size);
  virtual ssize_t ReadAt(int fd, void* buffer, size_t size, off_t offset);
  virtual ssize_t Write(int fd, const void* buffer, size_t size);
  virtual int Fsync(int fd);
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);
  virtual int Unlink(const char* path);
  virtual int MakeTemporary(char* name_template);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Stat(const char* path, struct stat* info);
  virtual int Lstat(const char* path, struct stat* info);
  virtual ssize_t ReadLink(const char* path, char* buffer, size_t size);
  /// The entry names of `directory` but "." and "..", sorted; 0 or an errno.
  virtual int ListDirectory(const std::string& directory, std::vector<std::string>& names);
};

/// The calls as the host makes them.
HostCalls& RealHostCalls();

/// The error number for a host errno (53 for ENOENT, 61 for ENOSPC, ...).
int ErrorNumberForErrno(int error);

/// The file system of this host, made of `calls`, which must outlive it.
std::unique_ptr<FileSystem> MakePosixFileSystem(HostCalls& calls);

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_HOST_CALLS_H_
