#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/interruption.h"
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
    WithdrawPendingOutput();
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushSize) Flush();
    PublishPendingOutput(buffer_.data(), buffer_.size());
  }

  void Flush() override {
    WithdrawPendingOutput();
    WriteUnbuffered(fd_, buffer_);
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kFlushSize = 1 << 16;
  int fd_;
  std::string buffer_;
};

/// The rows the screen gets on this terminal (see ScreenRowsFor).
int UsableRows(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return Console::kDefaultRows;
  return ScreenRowsFor(size.ws_col, size.ws_row);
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
    out.restore = "\x1b[0m\x1b[?25h";
    out.display = MakeVtDisplay(*out.stream, ColourWanted());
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
