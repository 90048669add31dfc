// listgen_limit: the floor for reading a listing on this machine. Counts the carriage
// returns of a file and nothing else, as fast as this machine lets a program read it.
// Its threads, one per processor the affinity mask allows, are started before anything
// else, so that their start-up overlaps opening the file. Then each free thread takes the
// next stretch of a few MiB from one shared counter and reads it with pread into a
// page-aligned block of its own. It compares 32 bytes at a time where the processor has
// AVX2, 16 bytes otherwise, and sums the matches in vector registers. A thread that is
// slow, or whose processor is busy with another program, so holds up the end by one
// small stretch only. listgen does its work on top of such a reading.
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
#include <immintrin.h>
#endif

#include "foundation/text_to_number.h"

namespace {

/// One pread: small enough to stay in the processor's cache while it is counted.
constexpr std::size_t kBlock = 128 * 1024;
/// What a thread takes at once: a few MiB, so that 1 GiB makes hundreds of stretches.
constexpr std::uint64_t kStretch = 4u << 20;
constexpr std::align_val_t kPage{4096};

/// The CRs of the bytes that a vector loop left over.
std::uint64_t CountTail(const char* p, std::size_t size) {
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < size; ++i) count += p[i] == '\r';
  return count;
}

// The vector counts compare 64 or 128 bytes per step in four registers. A compare makes
// -1 of each byte that is a CR, and subtracting it adds one to that lane's byte counter.
// No counter gains more than 4 per step, so the counters are summed every 63 steps,
// before they can wrap. No popcount instruction is needed, which the baseline x86-64
// build lacks.
constexpr int kStepsBeforeWrap = 63;

#if defined(__SSE2__)
std::uint64_t CountCarriageReturnsSse2(const char* p, std::size_t size) {
  constexpr std::size_t kStep = 64;
  const __m128i cr = _mm_set1_epi8('\r');
  std::uint64_t count = 0;
  std::size_t i = 0;
  while (i + kStep <= size) {
    __m128i counters = _mm_setzero_si128();
    for (int step = 0; step < kStepsBeforeWrap && i + kStep <= size; ++step, i += kStep) {
      for (std::size_t k = 0; k < kStep; k += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + k));
        counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(bytes, cr));
      }
    }
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    count += static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
             static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
  return count + CountTail(p + i, size - i);
}

__attribute__((target("avx2"))) std::uint64_t CountCarriageReturnsAvx2(const char* p,
                                                                       std::size_t size) {
  constexpr std::size_t kStep = 128;
  const __m256i cr = _mm256_set1_epi8('\r');
  std::uint64_t count = 0;
  std::size_t i = 0;
  while (i + kStep <= size) {
    __m256i counters = _mm256_setzero_si256();
    for (int step = 0; step < kStepsBeforeWrap && i + kStep <= size; ++step, i += kStep) {
      for (std::size_t k = 0; k < kStep; k += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + k));
        counters = _mm256_sub_epi8(counters, _mm256_cmpeq_epi8(bytes, cr));
      }
    }
    const __m256i sums = _mm256_sad_epu8(counters, _mm256_setzero_si256());
    alignas(32) std::uint64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sums);
    count += lanes[0] + lanes[1] + lanes[2] + lanes[3];
  }
  return count + CountTail(p + i, size - i);
}
#endif

/// The number of CRs in [p, p + size), counted with the widest vectors the processor has.
std::uint64_t CountCarriageReturns(const char* p, std::size_t size) {
#if defined(__SSE2__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? CountCarriageReturnsAvx2(p, size) : CountCarriageReturnsSse2(p, size);
#else
  return CountTail(p, size);
#endif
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

/// What the readers read, set once the file is open.
struct Job {
  int fd = -1;
  std::uint64_t size = 0;        ///< 0: nothing to read
  const Codes* codes = nullptr;  ///< set: the least tally; null: the count of CRs
};

/// A page-aligned buffer of one block.
class Block {
 public:
  Block() : data_(static_cast<char*>(::operator new(kBlock, kPage))) {}
  ~Block() { ::operator delete(data_, kPage); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  char* data() const { return data_; }

 private:
  char* data_;
};

/// The reading threads. They are started first and wait, their blocks allocated, until
/// Run hands them the job; then every thread, the one that called Run included, takes
/// stretches from one counter until none is left.
class Readers {
 public:
  explicit Readers(unsigned threads) {
    for (unsigned i = 1; i < threads; ++i) pool_.emplace_back([this] { Read(); });
  }
  /// Lets threads that were never handed a job end.
  ~Readers() {
    if (!pool_.empty() && pool_.front().joinable()) Run(Job{});
  }
  Readers(const Readers&) = delete;
  Readers& operator=(const Readers&) = delete;

  /// Reads the whole job and returns when every thread is done.
  void Run(const Job& job) {
    job_ = job;
    totals_.resize(job.codes != nullptr ? static_cast<std::size_t>(job.codes->count()) : 0);
    handed_.store(true, std::memory_order_release);
    handed_.notify_all();
    Read();
    for (std::thread& thread : pool_) thread.join();
  }
  bool failed() const { return failed_; }
  std::uint64_t carriage_returns() const { return carriage_returns_; }
  const std::vector<Counts>& totals() const { return totals_; }

 private:
  void Read() {
    const Block block;
    handed_.wait(false, std::memory_order_acquire);
    std::vector<Counts> counts(totals_.size());
    std::uint64_t carriage_returns = 0;
    auto take = [&](const char* piece, std::size_t length) {
      if (job_.codes != nullptr) {
        TallyPiece(piece, length, *job_.codes, counts.data());
      } else {
        carriage_returns += CountCarriageReturns(piece, length);
      }
    };
    for (;;) {
      const std::uint64_t at = next_.fetch_add(kStretch, std::memory_order_relaxed);
      if (at >= job_.size) break;
      if (!ReadStretch(at, std::min(at + kStretch, job_.size), block.data(), take)) {
        failed_ = true;
        break;
      }
    }
    carriage_returns_ += carriage_returns;
    const std::lock_guard<std::mutex> hold(totals_lock_);
    for (std::size_t c = 0; c < counts.size(); ++c) {
      totals_[c].files += counts[c].files;
      totals_[c].bytes += counts[c].bytes;
    }
  }
  /// Reads [at, end) block by block into `block`, handing each piece to `take`. False on
  /// a read error; a file that ends early ends the stretch.
  template <typename Take>
  bool ReadStretch(std::uint64_t at, std::uint64_t end, char* block, Take& take) const {
    while (at < end) {
      const ssize_t n =
          pread(job_.fd, block, std::min<std::uint64_t>(kBlock, end - at), static_cast<off_t>(at));
      if (n <= 0) return n == 0;
      take(block, static_cast<std::size_t>(n));
      at += static_cast<std::uint64_t>(n);
    }
    return true;
  }

  std::vector<std::thread> pool_;
  std::atomic<bool> handed_{false};
  Job job_;
  std::atomic<std::uint64_t> next_{0};
  std::atomic<bool> failed_{false};
  std::atomic<std::uint64_t> carriage_returns_{0};
  std::vector<Counts> totals_;
  std::mutex totals_lock_;
};

}  // namespace

int main(int argc, char** argv) {
  // Before anything else: the threads start while this one opens the file.
  Readers readers(Processors());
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
  readers.Run(Job{fd, static_cast<std::uint64_t>(info.st_size), tally ? &codes : nullptr});
  if (readers.failed()) {
    std::perror(path);
    return 1;
  }
  if (tally) {
    Counts all;
    for (const Counts& c : readers.totals()) {
      all.files += c.files;
      all.bytes += c.bytes;
    }
    std::printf("%llu files, %.0f bytes\n", static_cast<unsigned long long>(all.files), all.bytes);
  } else {
    std::printf("%llu\n", static_cast<unsigned long long>(readers.carriage_returns()));
  }
  return 0;
}
