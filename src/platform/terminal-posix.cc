#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/host_calls-posix.h"
#include "platform/interruption-posix.h"
#include "platform/terminal.h"

namespace listgen {
namespace {

/// Buffered writes to a file descriptor. A write that fails is dropped: the
/// screen is not worth ending a run for. The first failure is kept for the
/// error stream, unless the reader has left (a pipe into head), as it may.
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
    for (std::string_view rest = buffer_; !rest.empty();) {
      const ssize_t n = ::write(fd_, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (failure_ == 0 && errno != EPIPE) failure_ = n < 0 ? errno : EIO;
        break;
      }
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    buffer_.clear();
  }

  std::string WriteFailure() const override {
    return failure_ == 0 ? std::string() : HostReason(failure_);
  }

 private:
  static constexpr std::size_t kFlushSize = 1 << 16;
  int fd_;
  std::string buffer_;
  int failure_ = 0;  ///< the errno of the first write that failed
};

/// The rows the screen gets on this terminal (see ScreenRowsFor).
int UsableRows(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return Console::kDefaultRows;
  return ScreenRowsFor(size.ws_col, size.ws_row);
}

/// Whether standard output is a terminal that takes VT sequences: TERM is
/// set and not "dumb".
bool StandardOutputIsVt() {
  const char* term = std::getenv("TERM");
  return ::isatty(STDOUT_FILENO) && term != nullptr && *term != '\0' &&
         std::string_view(term) != "dumb";
}

}  // namespace

StandardOutput OpenStandardOutput(Clock& clock) {
  StandardOutput out;
  out.stream = std::make_unique<FdOutputStream>(STDOUT_FILENO);
  const int rows = StandardOutputIsVt() ? UsableRows(STDOUT_FILENO) : 0;
  if (rows > 0) {
    out.rows = rows;
    // A run ended by a signal ends its last row too, so that the shell's
    // word on the signal starts a line of its own.
    out.restore = "\x1b[0m\x1b[?25h\r\n";
    out.display = MakeVtDisplay(*out.stream, clock, ColourWanted());
  } else {
    out.display = MakeTranscriptDisplay(*out.stream, clock);
  }
  return out;
}

bool StandardOutputTakesColour() { return StandardOutputIsVt() && ColourWanted(); }

StyledStandardOutput OpenStyledStandardOutput(bool colour) {
  StyledStandardOutput out;
  out.stream = std::make_unique<FdOutputStream>(STDOUT_FILENO);
  if (colour) {
    out.styled = MakeSgrStyledOutput(*out.stream);
    out.restore = "\x1b[0m\n";
  } else {
    out.styled = MakePlainStyledOutput(*out.stream);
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
