#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/terminal.h"

namespace listgen {
namespace {

/// Buffered writes to a file descriptor. Write errors are dropped: the
/// screen is not worth ending a run for, and there is nowhere to report them.
class FdOutputStream : public OutputStream {
 public:
  explicit FdOutputStream(int fd) : fd_(fd) {}
  ~FdOutputStream() override { Flush(); }

  void Write(std::string_view bytes) override {
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushSize) Flush();
  }

  void Flush() override {
    std::size_t done = 0;
    while (done < buffer_.size()) {
      ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kFlushSize = 1 << 16;
  int fd_;
  std::string buffer_;
};

/// The settings report is placed on row 4.
constexpr int kLowestScreen = 4;

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

/// The rows the screen gets on this terminal, or 0 when it is too small to
/// draw on: narrower than the screen, or too low for the settings report.
int UsableRows(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return Console::kDefaultRows;
  if (size.ws_col < Console::kColumns || size.ws_row < kLowestScreen) return 0;
  return size.ws_row;
}

}  // namespace

StandardOutput OpenStandardOutput() {
  StandardOutput out;
  out.stream = std::make_unique<FdOutputStream>(STDOUT_FILENO);
  const char* term = std::getenv("TERM");
  bool vt = ::isatty(STDOUT_FILENO) && term != nullptr && *term != '\0' &&
            std::string_view(term) != "dumb";
  const int rows = vt ? UsableRows(STDOUT_FILENO) : 0;
  if (rows > 0) {
    out.rows = rows;
    out.display = MakeVtDisplay(*out.stream, !EnvironmentSet("NO_COLOR"));
  } else {
    out.display = MakeTranscriptDisplay(*out.stream);
  }
  return out;
}

void ProtectStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      int null_fd = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
      if (null_fd >= 0 && null_fd != fd) {
        ::dup2(null_fd, fd);
        ::close(null_fd);
      }
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace listgen
