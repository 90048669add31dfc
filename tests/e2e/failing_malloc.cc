// Preloaded into listgen by test_replacement.py: every allocation from the
// n-th on fails (n from LISTGEN_FAIL_ALLOCATION_AT, counted from the start of
// main), as under a memory limit that the run reaches early.
//
// Allocations before main are the C++ runtime's own (the program's start-up
// makes none): the reserve from which it throws when memory is out, made as
// the runtime is loaded, which is before this library's constructor when the
// runtime is a shared library and after it when the runtime is linked into
// the program. Counting from main fails the same allocations either way.
#include <dlfcn.h>
#include <errno.h>
#include <stddef.h>
#include <stdlib.h>

extern "C" void* __libc_malloc(size_t size);

namespace {

using Main = int (*)(int, char**, char**);
using StartMain = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);

long fail_at = 0;  // 0: never
bool counting = false;
long count = 0;
Main program_main = nullptr;

int CountingMain(int argc, char** argv, char** envp) {
  counting = true;
  return program_main(argc, argv, envp);
}

}  // namespace

// The C library starts the program through this; the count starts with main.
extern "C" int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(),
                                 void (*rtld_fini)(), void* stack_end) {
  const char* at = getenv("LISTGEN_FAIL_ALLOCATION_AT");
  fail_at = at != nullptr ? atol(at) : 0;
  program_main = main;
  const auto start = reinterpret_cast<StartMain>(dlsym(RTLD_NEXT, "__libc_start_main"));
  return start(CountingMain, argc, argv, init, fini, rtld_fini, stack_end);
}

extern "C" void* malloc(size_t size) {
  if (counting && fail_at > 0 && ++count >= fail_at) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}
