// listgen_peak_rss: runs a program and reports its wall time and peak memory.
//
//   listgen_peak_rss [-o REPORT] -- PROGRAM [ARGS...]
//
// The program inherits standard input, output and error. When it has ended, one line
//   seconds=<wall clock seconds> maxrss_kib=<peak resident set, KiB> status=<exit status>
// goes to REPORT (or to standard error without -o). The wall time is taken with the
// monotonic clock around fork and wait; the peak resident set is ru_maxrss of the child
// as wait4 returns it, the figure /usr/bin/time -v prints as "Maximum resident set size".
// It includes what the child held for the instant between fork and exec, a copy of this
// small wrapper, so it is an upper bound of the program's own peak.
// The exit status is the program's, or 128 + the signal that ended it.

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

int main(int argc, char** argv) {
  const char* report = nullptr;
  int i = 1;
  if (i + 1 < argc && std::strcmp(argv[i], "-o") == 0) {
    report = argv[i + 1];
    i += 2;
  }
  if (i < argc && std::strcmp(argv[i], "--") == 0) ++i;
  if (i >= argc) {
    std::fprintf(stderr, "usage: %s [-o REPORT] -- PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }

  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("listgen_peak_rss: fork");
    return 2;
  }
  if (child == 0) {
    execvp(argv[i], argv + i);
    std::fprintf(stderr, "listgen_peak_rss: cannot run %s: %s\n", argv[i], std::strerror(errno));
    _exit(127);
  }
  int wstatus = 0;
  rusage usage{};
  pid_t waited;
  do {
    waited = wait4(child, &wstatus, 0, &usage);
  } while (waited < 0 && errno == EINTR);
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (waited < 0) {
    std::perror("listgen_peak_rss: wait4");
    return 2;
  }
  const double seconds = static_cast<double>(end.tv_sec - start.tv_sec) +
                         static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
  const int status = WIFEXITED(wstatus)     ? WEXITSTATUS(wstatus)
                     : WIFSIGNALED(wstatus) ? 128 + WTERMSIG(wstatus)
                                            : 1;

  std::FILE* out = stderr;
  if (report != nullptr) {
    out = std::fopen(report, "w");
    if (out == nullptr) {
      std::fprintf(stderr, "listgen_peak_rss: cannot write %s: %s\n", report, std::strerror(errno));
      return 2;
    }
  }
  std::fprintf(out, "seconds=%.6f maxrss_kib=%ld status=%d\n", seconds, usage.ru_maxrss, status);
  if (out != stderr) std::fclose(out);
  return status;
}
