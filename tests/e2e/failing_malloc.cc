// Preloaded into listgen by test_replacement.py: every allocation from the
// n-th on fails (n from LISTGEN_FAIL_ALLOCATION_AT, counted once this library
// has started), as under a memory limit that the run reaches early.
#include <errno.h>
#include <stddef.h>
#include <stdlib.h>

extern "C" void* __libc_malloc(size_t size);

namespace {

long fail_at = 0;  // 0: never
long count = 0;

__attribute__((constructor)) void StartCounting() {
  const char* at = getenv("LISTGEN_FAIL_ALLOCATION_AT");
  fail_at = at != nullptr ? atol(at) : 0;
}

}  // namespace

extern "C" void* malloc(size_t size) {
  if (fail_at > 0 && ++count >= fail_at) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}
