// listgen_limit: the limit for reading a listing on this machine. Counts the carriage
// returns of a file and nothing else, with as many threads as the affinity mask allows,
// each seeing its stretch through mapped windows read in order (2 MiB, smaller with more
// than four threads so that all of them stay within 8 MiB) or, with more than eight
// threads, reading it with pread into a page-aligned buffer (unmapping a window stalls
// every other thread), comparing sixteen bytes at a time and summing the matches in
// vector registers. listgen reads the same way and does its work on top.
//
//   listgen_limit FILE      prints the number of CRs

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t kBlock = 128 * 1024;
constexpr std::size_t kWindow = 2u << 20;
constexpr std::size_t kMappedBudget = 4 * kWindow;
constexpr unsigned kMostMappingThreads = 8;

std::uint64_t CountCarriageReturns(const char* p, std::size_t size) {
  std::uint64_t count = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Each compare subtracts -1 from a byte counter per lane; the counters are
  // summed before they can wrap (no popcount instruction needed).
  const __m128i cr = _mm_set1_epi8('\r');
  while (i + 16 <= size) {
    __m128i counters = _mm_setzero_si128();
    for (int round = 0; round < 255 && i + 16 <= size; ++round, i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(bytes, cr));
    }
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    count += static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
             static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  for (; i < size; ++i) count += p[i] == '\r';
  return count;
}

unsigned Processors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    return static_cast<unsigned>(std::max(CPU_COUNT(&allowed), 1));
  }
  return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: listgen_limit FILE\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const unsigned threads = static_cast<unsigned>(
      std::clamp<std::uint64_t>(size / (16u << 20), 1, Processors()));
  std::atomic<std::uint64_t> total{0};
  std::atomic<bool> failed{false};
  const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  auto count_stretch = [&](unsigned i) {
    auto* block = static_cast<char*>(::operator new(kBlock, std::align_val_t{4096}));
    const std::uint64_t end = size * (i + 1) / threads;
    std::uint64_t count = 0;
    std::uint64_t at = size * i / threads;
    const std::size_t window_size = std::min(kWindow, kMappedBudget / threads);
    while (threads <= kMostMappingThreads && at < end) {
      const std::uint64_t lead = at % page;
      const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(window_size, end - at));
      void* window = mmap(nullptr, length + lead, PROT_READ, MAP_PRIVATE, fd,
                          static_cast<off_t>(at - lead));
      if (window == MAP_FAILED) break;  // read on with pread
      madvise(window, length + lead, MADV_SEQUENTIAL);
      count += CountCarriageReturns(static_cast<const char*>(window) + lead, length);
      munmap(window, length + lead);
      at += length;
    }
    while (at < end) {
      const ssize_t n = pread(fd, block, std::min<std::uint64_t>(kBlock, end - at),
                              static_cast<off_t>(at));
      if (n <= 0) {
        failed = n < 0;
        break;
      }
      count += CountCarriageReturns(block, static_cast<std::size_t>(n));
      at += static_cast<std::uint64_t>(n);
    }
    total += count;
    ::operator delete(block, std::align_val_t{4096});
  };
  {
    std::vector<std::jthread> pool;
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back(count_stretch, i);
    count_stretch(0);
  }
  if (failed) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("%llu\n", static_cast<unsigned long long>(total.load()));
  return 0;
}
