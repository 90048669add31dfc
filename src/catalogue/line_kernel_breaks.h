// The first half of the scan's hot loop: finding the CRs of the data 64
// bytes at a time, and noting on the side the bytes that the loop asks about
// once per sub-block. Included by line_kernel_body.h alone, once per build,
// inside that build's namespace: see there.

#ifndef LISTGEN_LINE_KERNEL_NAMESPACE
#error "a line_kernel-*.cc names the namespace of its build"
#endif

namespace listgen::LISTGEN_LINE_KERNEL_NAMESPACE {
namespace {

constexpr std::ptrdiff_t kChunk = 64;

/// The bytes equal to `wanted` among the 64 bytes at `p`, one bit per
/// byte, the first byte in the lowest bit.
[[gnu::always_inline]] inline std::uint64_t BitsOf(const char* p, char wanted) {
#if defined(__AVX512BW__)
  return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), _mm512_set1_epi8(wanted));
#elif defined(__AVX2__)
  const __m256i each = _mm256_set1_epi8(wanted);
  const auto half = [&](int offset) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + offset));
    return std::uint64_t{
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, each)))};
  };
  return half(32) << 32 | half(0);
#elif defined(__SSE2__)
  const __m128i each = _mm_set1_epi8(wanted);
  std::uint64_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + std::ptrdiff_t{16} * i));
    bits |=
        std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, each)))}
        << (16 * i);
  }
  return bits;
#else
  std::uint64_t bits = 0;
  for (int i = 0; i < kChunk; ++i) bits |= std::uint64_t{p[i] == wanted} << i;
  return bits;
#endif
}

/// The number of bits set in `bits`.
[[gnu::always_inline]] inline int BitsSet(std::uint64_t bits) {
#if defined(__POPCNT__)
  return __builtin_popcountll(bits);
#else
  // The baseline of x86-64 has no instruction for it, and the library's
  // function would cost a call per 64 bytes.
  bits -= (bits >> 1) & 0x5555555555555555ull;
  bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((bits * 0x0101010101010101ull) >> 56);
#endif
}

/// The bytes whose line ends are gathered before their lines are credited.
constexpr std::ptrdiff_t kSubBlock = 4096;
/// The positions written for each 64 bytes whatever their number of CRs,
/// so that the common case takes no branch that depends on it: sixteen at
/// once where AVX-512 packs them, four otherwise.
constexpr int kPositionsAtOnce = 4;
constexpr int kMostPositionsAtOnce = 16;

/// The CRs of a sub-block, as offsets from its start, up to the first
/// end-of-file mark.
struct Breaks {
  std::uint32_t count = 0;
  std::ptrdiff_t mark = -1;     ///< the mark's offset, or -1
  bool lone_line_feed = false;  ///< an LF that no CR directly precedes
  bool tab = false;
  std::uint32_t at[kSubBlock + kMostPositionsAtOnce];
};

/// Writes the positions of the bits of `crs`, plus `base`, from `out` on;
/// returns where the positions after them go.
[[gnu::always_inline]] inline std::uint32_t* AddBreaks(std::uint64_t crs, std::uint32_t base,
                                                       std::uint32_t* out) {
  const int count = BitsSet(crs);
#if defined(__AVX512VBMI2__)
  // The byte numbers of the CRs side by side, then widened and stored
  // sixteen at a time.
  const __m512i numbers = _mm512_set_epi8(
      63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
      40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
      17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m512i packed = _mm512_maskz_compress_epi8(crs, numbers);
  const __m512i offset = _mm512_set1_epi32(static_cast<int>(base));
  const auto store_sixteen = [&](std::uint32_t* to, __m128i numbers_of_crs) {
    _mm512_storeu_si512(to, _mm512_add_epi32(_mm512_cvtepu8_epi32(numbers_of_crs), offset));
  };
  store_sixteen(out, _mm512_castsi512_si128(packed));
  if (count > 16) [[unlikely]] {
    alignas(64) std::uint8_t all[64];
    _mm512_store_si512(all, packed);
    for (int first = 16; first < count; first += 16) {
      store_sixteen(out + first, _mm_load_si128(reinterpret_cast<const __m128i*>(all + first)));
    }
  }
#else
  // Past the last bit these positions are of no CR; the count leaves them.
  for (int i = 0; i < kPositionsAtOnce; ++i) {
    out[i] = base + static_cast<std::uint32_t>(__builtin_ctzll(crs | (std::uint64_t{1} << 63)));
    crs &= crs - 1;
  }
  for (int i = kPositionsAtOnce; i < count; ++i) {
    out[i] = base + static_cast<std::uint32_t>(__builtin_ctzll(crs));
    crs &= crs - 1;
  }
#endif
  return out + count;
}

/// Notes whether one byte value stands among the chunks of 64 bytes shown
/// to it, in a vector register where the processor has one: no mask of
/// the bytes is made.
class ByteSeen {
 public:
  explicit ByteSeen(char byte) : byte_(byte) {}

  [[gnu::always_inline]] void Look(const char* p) {
#if defined(__AVX512BW__)
    seen_ |= BitsOf(p, byte_);
#elif defined(__AVX2__)
    const __m256i each = _mm256_set1_epi8(byte_);
    const auto equal_in = [&](int offset) {
      return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + offset)),
                               each);
    };
    seen_ = _mm256_or_si256(seen_, _mm256_or_si256(equal_in(0), equal_in(32)));
#elif defined(__SSE2__)
    const __m128i each = _mm_set1_epi8(byte_);
    const auto equal_in = [&](int offset) {
      return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset)), each);
    };
    seen_ = _mm_or_si128(seen_, _mm_or_si128(_mm_or_si128(equal_in(0), equal_in(16)),
                                             _mm_or_si128(equal_in(32), equal_in(48))));
#else
    seen_ |= BitsOf(p, byte_);
#endif
  }

  [[gnu::always_inline]] bool Seen() const {
#if defined(__AVX512BW__)
    return seen_ != 0;
#elif defined(__AVX2__)
    return _mm256_testz_si256(seen_, seen_) == 0;
#elif defined(__SSE2__)
    return _mm_movemask_epi8(seen_) != 0;
#else
    return seen_ != 0;
#endif
  }

 private:
  char byte_;
#if defined(__AVX512BW__)
  std::uint64_t seen_ = 0;
#elif defined(__AVX2__)
  __m256i seen_ = _mm256_setzero_si256();
#elif defined(__SSE2__)
  __m128i seen_ = _mm_setzero_si128();
#else
  std::uint64_t seen_ = 0;
#endif
};

/// Finds the CRs of 64 bytes at a time, and notes on the side whether any
/// of them was an end-of-file mark, a tab, or an LF that no CR directly
/// precedes: that is asked once per sub-block.
class ChunkScan {
 public:
  /// `cr_before`: the byte before the first chunk is a CR.
  explicit ChunkScan(bool cr_before) : cr_before_(cr_before ? 1 : 0) {}

  /// The CRs among the 64 bytes at `p`, one bit per byte.
  [[gnu::always_inline]] std::uint64_t CarriageReturns(const char* p) {
    marks_.Look(p);
    tabs_.Look(p);
    const std::uint64_t crs = BitsOf(p, kCarriageReturn);
    lone_line_feeds_ |= BitsOf(p, kLineFeed) & ~(crs << 1 | cr_before_);
    cr_before_ = crs >> 63;
    return crs;
  }

  [[gnu::always_inline]] bool SawLoneLineFeed() const { return lone_line_feeds_ != 0; }
  [[gnu::always_inline]] bool SawMark() const { return marks_.Seen(); }
  [[gnu::always_inline]] bool SawTab() const { return tabs_.Seen(); }

 private:
  ByteSeen marks_{kEndOfFileMark};
  ByteSeen tabs_{'\t'};
  std::uint64_t cr_before_;
  std::uint64_t lone_line_feeds_ = 0;
};

/// The CRs of the `size` bytes at `p`, a whole number of 64-byte chunks,
/// up to the first end-of-file mark; `cr_before` tells whether the byte
/// before them is a CR.
[[gnu::always_inline]] inline void FindSubBlockBreaks(const char* p, std::ptrdiff_t size,
                                                      bool cr_before, Breaks& breaks) {
  // The positions go through a pointer of this function's own: a count
  // kept in `breaks` would be written back after every store of positions,
  // which might change it.
  std::uint32_t* out = breaks.at;
  breaks.mark = -1;
  ChunkScan scan(cr_before);
  for (std::ptrdiff_t chunk = 0; chunk < size; chunk += kChunk) {
    out = AddBreaks(scan.CarriageReturns(p + chunk), static_cast<std::uint32_t>(chunk), out);
  }
  breaks.lone_line_feed = scan.SawLoneLineFeed();
  breaks.tab = scan.SawTab();
  if (scan.SawMark()) [[unlikely]] {
    // Once per listing at most: the CRs again, up to the mark.
    out = breaks.at;
    for (std::ptrdiff_t chunk = 0;; chunk += kChunk) {
      const std::uint64_t crs = BitsOf(p + chunk, kCarriageReturn);
      const std::uint64_t marks = BitsOf(p + chunk, kEndOfFileMark);
      if (marks != 0) {
        const int first = __builtin_ctzll(marks);
        out = AddBreaks(crs & ((std::uint64_t{1} << first) - 1), static_cast<std::uint32_t>(chunk),
                        out);
        breaks.mark = chunk + first;
        break;
      }
      out = AddBreaks(crs, static_cast<std::uint32_t>(chunk), out);
    }
  }
  breaks.count = static_cast<std::uint32_t>(out - breaks.at);
}

}  // namespace
}  // namespace listgen::LISTGEN_LINE_KERNEL_NAMESPACE
