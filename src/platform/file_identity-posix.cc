#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "foundation/failure.h"
#include "platform/host_calls.h"
#include "platform/path_failures.h"

namespace listgen {
namespace {

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool DeniedByDirectory(int error) { return error == EACCES || error == EPERM; }

/// 0 when this user may use `path` as `mode` asks (W_OK by default), else
/// the errno that says why not.
int Refusal(HostCalls& calls, const std::string& path, int mode = W_OK) {
  return calls.Access(path.empty() ? "." : path.c_str(), mode) == 0 ? 0 : errno;
}

/// The directory in which a new file takes the place of `host_path`: that
/// of the file a link leads to, else that of the name itself.
std::string ReplacedIn(HostCalls& calls, const std::string& host_path, bool exists) {
  std::string resolved;
  if (exists && calls.RealPath(host_path.c_str(), resolved) != 0) RaiseErrno(errno);
  return DirectoryOf(exists ? resolved : host_path);
}

}  // namespace

HostFile DescribeHostPath(HostCalls& calls, const std::string& host_path) {
  HostFile found{host_path, ShownDirectory(DirectoryOf(host_path)), std::nullopt};
  struct stat info {};
  if (calls.Stat(host_path.c_str(), &info) == 0) {
    found.identity = FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                                  static_cast<std::uint64_t>(info.st_ino)};
  }
  return found;
}

void CheckPosixReplacement(HostCalls& calls, const std::string& host_path) {
  struct stat info {};
  const bool exists = calls.Stat(host_path.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) RaiseErrno(errno);
  if (exists && S_ISDIR(info.st_mode)) Raise(kPathFileAccessError);
  // A device, or a file with other names, is written where it is.
  const bool in_place = exists && (!S_ISREG(info.st_mode) || info.st_nlink > 1);
  if (in_place) {
    if (int error = Refusal(calls, host_path); error != 0) RaiseErrno(error);
    return;
  }
  const std::string directory = ReplacedIn(calls, host_path, exists);
  // The directory is opened to be searched for the temporaries of dead runs.
  if (int error = Refusal(calls, directory, R_OK | X_OK); error != 0) {
    RaiseErrno(error == ENOENT ? ENOTDIR : error);
  }
  const int error = Refusal(calls, directory, W_OK | X_OK);
  if (error == 0) return;
  if (!DeniedByDirectory(error)) RaiseErrno(error);
  const std::string shown = ShownDirectory(directory);
  if (!exists) {
    Raise(kPermissionDenied,
          "the directory " + shown + " is not writable, so no new file can be made in it");
  }
  // A file whose directory is not writable is rewritten where it is.
  if (Refusal(calls, host_path) != 0) {
    Raise(kPermissionDenied, "neither the file nor its directory " + shown + " is writable");
  }
}

}  // namespace listgen
