#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/terminal.h"

namespace listgen {
namespace {

/// Runs `child` in a forked process; succeeds only when the child ran and
/// exited 0, so a fork or wait that fails fails the test.
template <typename Child>
::testing::AssertionResult InChildProcess(Child&& child) {
  pid_t pid = ::fork();
  if (pid < 0) return ::testing::AssertionFailure() << "fork failed: " << std::strerror(errno);
  if (pid == 0) ::_exit(child() ? 0 : 1);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) {
    return ::testing::AssertionFailure() << "waitpid failed: " << std::strerror(errno);
  }
  if (!WIFEXITED(status)) return ::testing::AssertionFailure() << "the child did not exit";
  if (WEXITSTATUS(status) != 0) {
    return ::testing::AssertionFailure() << "the child exited " << WEXITSTATUS(status);
  }
  return ::testing::AssertionSuccess();
}

TEST(ProtectStandardStreams, ClosedStreamsAreReopenedOnDevNull) {
  EXPECT_TRUE(InChildProcess([] {
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
    ProtectStandardStreams();
    struct stat out {
    }, null{};
    if (::fstat(STDOUT_FILENO, &out) != 0 || ::stat("/dev/null", &null) != 0) return false;
    // The next file opened can no longer become the standard output.
    int fd = ::open("/dev/zero", O_RDONLY);
    return out.st_rdev == null.st_rdev && ::fcntl(STDERR_FILENO, F_GETFD) != -1 && fd > 2;
  }));
}

TEST(ProtectStandardStreams, OpenStreamsAreLeftAlone) {
  EXPECT_TRUE(InChildProcess([] {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0 || ::dup2(pipe_fds[1], STDOUT_FILENO) < 0) return false;
    ProtectStandardStreams();
    struct stat out {
    }, pipe_end{};
    ::fstat(STDOUT_FILENO, &out);
    ::fstat(pipe_fds[1], &pipe_end);
    return out.st_ino == pipe_end.st_ino && S_ISFIFO(out.st_mode);
  }));
}

}  // namespace
}  // namespace listgen
