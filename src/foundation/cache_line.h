#ifndef LISTGEN_FOUNDATION_CACHE_LINE_H_
#define LISTGEN_FOUNDATION_CACHE_LINE_H_

#include <cstddef>
#include <new>
#include <vector>

namespace listgen {

/// What threads read or write at every line is kept this many bytes apart
/// from what other threads write: a processor that writes to a cache line
/// takes it away from every other one that holds it, and a thread that reads
/// a line another keeps writing to waits for it each time. 128 bytes cover
/// the pairs of 64-byte lines that some processors fetch together.
inline constexpr std::size_t kCacheLineSpan = 128;

/// Allocates whole spans of kCacheLineSpan bytes, each starting on one, so
/// that what a container holds shares no cache line with anything else.
template <typename T>
class CacheLineAllocator {
 public:
  using value_type = T;

  CacheLineAllocator() = default;
  template <typename U>
  explicit CacheLineAllocator(const CacheLineAllocator<U>& /*other*/) {}

  T* allocate(std::size_t count) {
    return static_cast<T*>(::operator new (SpanOf(count), std::align_val_t{kCacheLineSpan}));
  }
  void deallocate(T* items, std::size_t /*count*/) {
    ::operator delete (items, std::align_val_t{kCacheLineSpan});
  }

  friend bool operator==(const CacheLineAllocator&, const CacheLineAllocator&) { return true; }

 private:
  /// The bytes of `count` items, rounded up to whole spans (a container
  /// never asks for more items than half the address space holds).
  static std::size_t SpanOf(std::size_t count) {
    return (count * sizeof(T) + kCacheLineSpan - 1) / kCacheLineSpan * kCacheLineSpan;
  }
};

/// A vector whose items share no cache line with other data.
template <typename T>
using CacheLineVector = std::vector<T, CacheLineAllocator<T>>;

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_CACHE_LINE_H_
