// listgen_durable_floor: the floor for a run on a small board. It does what any run must
// do there and nothing else: it reads the configuration file and both inputs to their
// ends, then replaces the bulletin with a file of the given size as safely as listgen
// does. The new bulletin is written to a temporary in the bulletin's directory, flushed
// to the disk, renamed over the bulletin, and the directory is flushed too, so that the
// rename survives a power cut. On a small board those flushes cost more than the reading.
//
//   listgen_durable_floor CONFIG CATS.LST FMS.LST BULLETIN BYTES
//
// BYTES is the size of the bulletin that listgen writes on that board. The paths are
// taken as they are: the floor resolves nothing and parses nothing.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

/// Raised with the path whose call failed; main reports it with errno's text.
struct Failure {
  std::string path;
  int error;
};

[[noreturn]] void Fail(const std::string& path) { throw Failure{path, errno}; }

/// Reads the file to its end through one buffer, as a scan that keeps nothing would.
void ReadWholly(const char* path, std::vector<char>& buffer) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(path);
  ssize_t n;
  while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
  }
  if (n < 0) Fail(path);
  close(fd);
}

/// The directory part of a path, "." when it has none.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void WriteAll(int fd, const std::string& bytes, const std::string& path) {
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0) Fail(path);
    at += static_cast<std::size_t>(n);
  }
}

/// Replaces `bulletin` with `bytes`: temporary, write, fsync, rename, fsync of the
/// directory.
void ReplaceDurably(const std::string& bulletin, const std::string& bytes) {
  const std::string directory = DirectoryOf(bulletin);
  const int directory_fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory_fd < 0) Fail(directory);
  std::string temporary = directory + "/.listgen_durable_floor-XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) Fail(temporary);
  try {
    WriteAll(fd, bytes, temporary);
    if (fsync(fd) != 0) Fail(temporary);
    if (close(fd) != 0) Fail(temporary);
    if (rename(temporary.c_str(), bulletin.c_str()) != 0) Fail(bulletin);
  } catch (const Failure&) {
    unlink(temporary.c_str());
    throw;
  }
  if (fsync(directory_fd) != 0) Fail(directory);
  close(directory_fd);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t size = 0;
  const std::string_view bytes_argument = argc == 6 ? argv[5] : "";
  const auto [end, error] =
      std::from_chars(bytes_argument.data(), bytes_argument.data() + bytes_argument.size(), size);
  if (argc != 6 || error != std::errc() || end != bytes_argument.data() + bytes_argument.size() ||
      bytes_argument.empty()) {
    std::fprintf(stderr, "usage: listgen_durable_floor CONFIG CATS.LST FMS.LST BULLETIN BYTES\n");
    return 2;
  }
  try {
    std::vector<char> buffer(128 * 1024);
    for (int i = 1; i <= 3; ++i) ReadWholly(argv[i], buffer);
    ReplaceDurably(argv[4], std::string(size, ' '));
  } catch (const Failure& failure) {
    errno = failure.error;
    std::perror(failure.path.c_str());
    return 1;
  }
  return 0;
}
