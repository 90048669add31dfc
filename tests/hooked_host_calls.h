#ifndef LISTGEN_TESTS_HOOKED_HOST_CALLS_H_
#define LISTGEN_TESTS_HOOKED_HOST_CALLS_H_

#include <fcntl.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/host_calls-posix.h"

namespace listgen::testing {

/// The host's calls, each announced to `OnCall` first, which may fail it
/// with a realistic errno. They keep track of the descriptors they opened and
/// of what the calls before a failure did to the bulletin. The threads of a
/// parallel scan call them at once: the announcements take turns.
class HookedHostCalls : public HostCalls {
 public:
  /// `refused_rename`: the errno every rename gets, 0 for none.
  explicit HookedHostCalls(int refused_rename = 0) : refused_rename_(refused_rename) {}

  int OpenAt(int directory, const char* path, int flags, mode_t mode) override {
    if (Fails("OpenAt", EACCES)) return -1;
    const bool bulletin = (flags & O_ACCMODE) == O_WRONLY;
    int fd = Opened(HostCalls::OpenAt(directory, path, flags, mode), bulletin ? "bulletin"
                                                                     : (flags & O_DIRECTORY) != 0
                                                                         ? "directory"
                                                                         : "file");
    if (fd >= 0 && bulletin) written_over_.insert(fd);
    return fd;
  }
  ssize_t Read(int fd, void* buffer, size_t size) override {
    return Fails("Read", EIO) ? -1 : HostCalls::Read(fd, buffer, size);
  }
  ssize_t ReadAt(int fd, void* buffer, size_t size, off_t offset) override {
    return Fails("ReadAt", EIO) ? -1 : HostCalls::ReadAt(fd, buffer, size, offset);
  }
  ssize_t Write(int fd, const void* buffer, size_t size) override {
    Step("Write", fd);
    if (Fails("Write", ENOSPC)) return -1;
    ssize_t n = HostCalls::Write(fd, buffer, size);
    if (n > 0 && written_over_.count(fd) > 0) bulletin_changed_ = true;
    return n;
  }
  int Fsync(int fd) override {
    Step("Fsync", fd);
    return Fails("Fsync", EIO) ? -1 : HostCalls::Fsync(fd);
  }
  int Close(int fd) override {
    // The descriptor is gone whatever close reports, as on Linux.
    Forget(fd);
    int result = HostCalls::Close(fd);
    return Fails("Close", EIO) ? -1 : result;
  }
  int RenameAt(int from_directory, const char* from, int to_directory, const char* to) override {
    Step("RenameAt", -1);
    if (Fails("RenameAt", EACCES)) return -1;
    if (refused_rename_ != 0) {
      errno = refused_rename_;
      return -1;
    }
    int result = HostCalls::RenameAt(from_directory, from, to_directory, to);
    if (result == 0) bulletin_changed_ = true;
    return result;
  }
  int UnlinkAt(int directory, const char* name) override {
    return Fails("UnlinkAt", EIO) ? -1 : HostCalls::UnlinkAt(directory, name);
  }
  int MakeTemporaryAt(int directory, char* name_template, int suffix_length) override {
    if (Fails("MakeTemporaryAt", ENOSPC)) return -1;
    return Opened(HostCalls::MakeTemporaryAt(directory, name_template, suffix_length), "temporary");
  }
  int Fchmod(int fd, mode_t mode) override {
    return Fails("Fchmod", EPERM) ? -1 : HostCalls::Fchmod(fd, mode);
  }
  int Fchown(int fd, uid_t owner, gid_t group) override {
    return Fails("Fchown", EPERM) ? -1 : HostCalls::Fchown(fd, owner, group);
  }
  int Ftruncate(int fd, off_t length) override {
    Step("Ftruncate", fd);
    return Fails("Ftruncate", EIO) ? -1 : HostCalls::Ftruncate(fd, length);
  }
  int Fallocate(int fd, off_t offset, off_t length) override {
    return Fails("Fallocate", ENOSPC) ? -1 : HostCalls::Fallocate(fd, offset, length);
  }
  int Flock(int fd, int operation) override {
    return Fails("Flock", ENOLCK) ? -1 : HostCalls::Flock(fd, operation);
  }
  int Fcntl(int fd, int command, int argument) override {
    return Fails("Fcntl", EBADF) ? -1 : HostCalls::Fcntl(fd, command, argument);
  }
  int Fstat(int fd, struct stat* info) override {
    return Fails("Fstat", EIO) ? -1 : HostCalls::Fstat(fd, info);
  }
  int LstatAt(int directory, const char* name, struct stat* info) override {
    return Fails("LstatAt", EIO) ? -1 : HostCalls::LstatAt(directory, name, info);
  }
  int MountRootAt(int directory, const char* name) override {
    return Fails("MountRootAt", EIO) ? -1 : HostCalls::MountRootAt(directory, name);
  }
  int Fstatvfs(int fd, struct statvfs* info) override {
    return Fails("Fstatvfs", EIO) ? -1 : HostCalls::Fstatvfs(fd, info);
  }
  ssize_t ReadLinkAt(int link, char* buffer, size_t size) override {
    return Fails("ReadLinkAt", EIO) ? -1 : HostCalls::ReadLinkAt(link, buffer, size);
  }
  int AccessAt(int directory, const char* name, int mode) override {
    return Fails("AccessAt", EIO) ? -1 : HostCalls::AccessAt(directory, name, mode);
  }
  int ListDirectoryAt(int directory, std::vector<std::string>& names) override {
    if (Fails("ListDirectoryAt", EIO)) return errno;
    return HostCalls::ListDirectoryAt(directory, names);
  }

  int operations() const { return count_; }
  bool failed() const { return failed_error_ != 0; }
  int failed_error() const { return failed_error_; }
  const std::string& failed_call() const { return failed_call_; }
  /// True when, before the failure, the bulletin was renamed over or written into.
  bool bulletin_changed_before_failure() const { return changed_before_failure_; }
  const std::set<int>& still_open() const { return open_; }
  /// The calls that put the new bulletin in place, in the order they were
  /// made, each with what its descriptor is: "Write temporary", "Fsync
  /// temporary", "RenameAt", "Fsync directory"; "Write bulletin" where it
  /// is written over. A run of writes to one file stands as one. A call
  /// that was failed is the last.
  std::vector<std::string> placing_steps() const {
    std::lock_guard<std::recursive_mutex> turn(mutex_);
    return steps_;
  }

 protected:
  /// Called before the `number`-th call (counted from 1), named `call`;
  /// true fails it with `error`, or with what ErrorFor makes of it.
  virtual bool OnCall(int number, const char* call, int error) = 0;
  /// The errno a failed call gets instead of the usual `error`.
  virtual int ErrorFor(const char* /*call*/, int error) { return error; }

 private:
  bool Fails(const char* call, int error) {
    std::lock_guard<std::recursive_mutex> turn(mutex_);
    if (!OnCall(++count_, call, error)) return false;
    error = ErrorFor(call, error);
    failed_call_ = call;
    failed_error_ = error;
    changed_before_failure_ = bulletin_changed_;
    errno = error;
    return true;
  }
  /// Keeps `fd` as an open descriptor of a file of the kind `role`.
  int Opened(int fd, const char* role) {
    std::lock_guard<std::recursive_mutex> turn(mutex_);
    if (fd >= 0) {
      open_.insert(fd);
      roles_[fd] = role;
    }
    return fd;
  }
  void Forget(int fd) {
    std::lock_guard<std::recursive_mutex> turn(mutex_);
    open_.erase(fd);
    roles_.erase(fd);
    written_over_.erase(fd);
  }
  /// Records a call that puts the bulletin in place, on `fd` or on names (-1).
  void Step(const char* call, int fd) {
    std::lock_guard<std::recursive_mutex> turn(mutex_);
    std::string step = call;
    if (fd >= 0) step += std::string(" ") + (roles_.count(fd) > 0 ? roles_[fd] : "file");
    if (steps_.empty() || steps_.back() != step || step.rfind("Write ", 0) != 0) {
      steps_.push_back(step);
    }
  }

  mutable std::recursive_mutex mutex_;  // over the announcements and what they record
  int refused_rename_;
  int count_ = 0;
  int failed_error_ = 0;
  std::string failed_call_;
  bool bulletin_changed_ = false;
  bool changed_before_failure_ = false;
  std::set<int> open_;
  std::set<int> written_over_;        // descriptors of the bulletin itself, opened to rewrite it
  std::map<int, const char*> roles_;  // what each open descriptor is
  std::vector<std::string> steps_;
};

}  // namespace listgen::testing

#endif  // LISTGEN_TESTS_HOOKED_HOST_CALLS_H_
