// listgen_limit: the limit for reading a listing on this machine. Counts the carriage
// returns of a file and nothing else, with as many threads as the affinity mask allows,
// each reading its stretch with pread into a page-aligned buffer of 128 KiB, comparing
// sixteen bytes at a time and summing the matches in vector registers. listgen reads
// the same way and does its work on top.
//
// With --tally it reads the same way and does the least work of a tally instead: for
// each line of 3 characters or more that does not end in ".", one lookup of its last
// three characters among the 3-character codes of the category list and one count,
// with the size when the line has a plain one (spaces then digits in columns 13 to 21).
// Nothing else: no end-of-file mark, no line across two pieces read, no other size, no
// line of fewer than 3 characters, no check. It shows what the work per line costs on
// this machine, below what any exact tally can cost.
//
//   listgen_limit FILE                  prints the number of CRs
//   listgen_limit --tally CATS.LST FILE prints the files and bytes it counted

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/text_to_number.h"

namespace {

constexpr std::size_t kBlock = 128 * 1024;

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

/// The 3-character codes of a category list, found by open addressing.
class Codes {
 public:
  /// The codes of "number,CODE,description" lines, each distinct one once.
  explicit Codes(const char* path) {
    std::ifstream list(path, std::ios::binary);
    std::string line;
    while (std::getline(list, line)) {
      const std::size_t first = line.find(',');
      const std::size_t second = line.find(',', first + 1);
      if (first == std::string::npos || second == std::string::npos) continue;
      std::string_view code(line.data() + first + 1, second - first - 1);
      while (!code.empty() && code.front() == ' ') code.remove_prefix(1);
      if (code.size() == 3 && Find(KeyOf(code.data())) < 0) Add(KeyOf(code.data()));
    }
  }
  /// The last three characters of a line as one nonzero number.
  static std::uint32_t KeyOf(const char* three) {
    // Put together in registers: three bytes copied into a number in memory
    // would make the processor wait for two stores to one load.
    std::uint16_t first_two;
    std::memcpy(&first_two, three, sizeof first_two);
    return 1u << 24 | static_cast<std::uint32_t>(static_cast<unsigned char>(three[2])) << 16 |
           first_two;
  }
  int Find(std::uint32_t key) const {
    for (std::size_t b = BucketOf(key);; b = (b + 1) % kBuckets) {
      if (keys_[b] == key) return codes_[b];
      if (keys_[b] == 0) return -1;
    }
  }
  int count() const { return count_; }

 private:
  static constexpr std::size_t kBuckets = 4096;  // four times the most codes a list has
  static std::size_t BucketOf(std::uint32_t key) { return (key * 0x9E3779B1u) >> 20; }
  void Add(std::uint32_t key) {
    if (count_ + 1 >= static_cast<int>(kBuckets / 2)) return;
    std::size_t b = BucketOf(key);
    while (keys_[b] != 0) b = (b + 1) % kBuckets;
    keys_[b] = key;
    codes_[b] = count_++;
  }
  std::vector<std::uint32_t> keys_ = std::vector<std::uint32_t>(kBuckets);
  std::vector<int> codes_ = std::vector<int>(kBuckets);
  int count_ = 0;
};

struct Counts {
  std::uint64_t files = 0;
  double bytes = 0;
};

/// The least work of a tally over the lines that end inside [p, p + size).
void TallyPiece(const char* p, std::size_t size, const Codes& codes, Counts* counts) {
  const char* line = p;
  auto tally_line = [&](const char* end) {
    if (end - line >= 3 && end[-1] != '.') {
      const int code = codes.Find(Codes::KeyOf(end - 3));
      std::uint64_t value;
      if (code >= 0) {
        counts[code].files += 1;
        if (end - line >= 21 &&
            listgen::ReadPlainSizeField(std::string_view(line + 12, 9), value)) {
          counts[code].bytes += static_cast<double>(value);
        }
      }
    }
    line = end + 1;
    if (line < p + size && *line == '\n') ++line;
  };
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  for (; i + 64 <= size; i += 64) {
    std::uint64_t breaks = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * k));
      breaks |= static_cast<std::uint64_t>(
                    static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr))))
                << (16 * k);
    }
    for (; breaks != 0; breaks &= breaks - 1) tally_line(p + i + std::countr_zero(breaks));
  }
#endif
  for (; i < size; ++i) {
    if (p[i] == '\r') tally_line(p + i);
  }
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
  const bool tally = argc == 4 && std::string_view(argv[1]) == "--tally";
  if ((argc != 2 || argv[1][0] == '-') && !tally) {
    std::fprintf(stderr, "usage: listgen_limit [--tally CATS.LST] FILE\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  const int fd = open(path, O_RDONLY);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) {
    std::perror(path);
    return 1;
  }
  const Codes codes(tally ? argv[2] : "/dev/null");
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const unsigned threads =
      static_cast<unsigned>(std::clamp<std::uint64_t>(size / (16u << 20), 1, Processors()));
  std::atomic<std::uint64_t> total{0};
  std::vector<Counts> totals(static_cast<std::size_t>(codes.count()));
  std::mutex totals_lock;
  std::atomic<bool> failed{false};
  auto count_stretch = [&](unsigned i) {
    auto* block = static_cast<char*>(::operator new (kBlock, std::align_val_t{4096}));
    std::vector<Counts> counts(totals.size());
    std::uint64_t count = 0;
    auto take = [&](const char* piece, std::size_t length) {
      if (tally) {
        TallyPiece(piece, length, codes, counts.data());
      } else {
        count += CountCarriageReturns(piece, length);
      }
    };
    const std::uint64_t end = size * (i + 1) / threads;
    std::uint64_t at = size * i / threads;
    while (at < end) {
      const ssize_t n =
          pread(fd, block, std::min<std::uint64_t>(kBlock, end - at), static_cast<off_t>(at));
      if (n <= 0) {
        failed = n < 0;
        break;
      }
      take(block, static_cast<std::size_t>(n));
      at += static_cast<std::uint64_t>(n);
    }
    total += count;
    const std::lock_guard<std::mutex> hold(totals_lock);
    for (std::size_t c = 0; c < counts.size(); ++c) {
      totals[c].files += counts[c].files;
      totals[c].bytes += counts[c].bytes;
    }
    ::operator delete (block, std::align_val_t{4096});
  };
  {
    std::vector<std::jthread> pool;
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back(count_stretch, i);
    count_stretch(0);
  }
  if (failed) {
    std::perror(path);
    return 1;
  }
  if (tally) {
    Counts all;
    for (const Counts& c : totals) {
      all.files += c.files;
      all.bytes += c.bytes;
    }
    std::printf("%llu files, %.0f bytes\n", static_cast<unsigned long long>(all.files), all.bytes);
  } else {
    std::printf("%llu\n", static_cast<unsigned long long>(total.load()));
  }
  return 0;
}
