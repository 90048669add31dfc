#include "platform/interruption-posix.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace listgen {
namespace {

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Everything the handler reads; written only outside it, with lock-free
// atomics where the handler may run while it changes.
struct SignalState {
  pthread_t main_thread{};
  int terminal = -1;
  char restore[64] = {};
  std::size_t restore_size = 0;
  std::atomic<bool> replacement_begun{false};
  std::atomic<bool> temporary_set{false};
  int temporary_directory = -1;
  char temporary_name[NAME_MAX + 1] = {};
  std::atomic<const char*> pending{nullptr};
  std::atomic<std::size_t> pending_size{0};
  int hold_depth = 0;
  sigset_t held_before{};
};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<const char*>::is_always_lock_free);
static_assert(std::atomic<std::size_t>::is_always_lock_free);

SignalState prepared;

void WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

/// Writes to the terminal `fd` what it takes at once, the pending bytes and
/// then the restoring sequence: a terminal that nobody reads (stopped by
/// XOFF, a full pseudo-terminal) takes nothing and must not hold the run.
/// The descriptor is non-blocking for these writes only.
void WriteWithoutWaiting(int fd, const char* pending, std::size_t pending_size) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return;
  const bool blocking = (flags & O_NONBLOCK) == 0;
  if (blocking && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return;
  if (pending != nullptr) WriteAll(fd, pending, pending_size);
  WriteAll(fd, prepared.restore, prepared.restore_size);
  if (blocking) ::fcntl(fd, F_SETFL, flags);
}

/// Only async-signal-safe calls: unlinkat, fcntl, write, signal, pthread_sigmask, raise.
void OnTerminationSignal(int signal_number) {
  const int saved_errno = errno;
  if (!pthread_equal(pthread_self(), prepared.main_thread)) {
    // The main thread owns the screen: let it end the run.
    pthread_kill(prepared.main_thread, signal_number);
    errno = saved_errno;
    return;
  }
  if (prepared.replacement_begun.load()) {
    errno = saved_errno;
    return;
  }
  if (prepared.temporary_set.load()) {
    ::unlinkat(prepared.temporary_directory, prepared.temporary_name, 0);
  }
  if (prepared.terminal >= 0) {
    WriteWithoutWaiting(prepared.terminal, prepared.pending.load(), prepared.pending_size.load());
  }
  ::signal(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal_number);
}

sigset_t TerminationSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kTerminationSignals) sigaddset(&set, signal_number);
  return set;
}

}  // namespace

void ArmInterruption(int terminal, std::string_view restore) {
  prepared.main_thread = pthread_self();
  prepared.terminal = terminal;
  prepared.restore_size = std::min(restore.size(), sizeof prepared.restore - 1);
  std::copy_n(restore.data(), prepared.restore_size, prepared.restore);
  prepared.replacement_begun = false;
  ::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : kTerminationSignals) {
    struct sigaction before {};
    if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &action, nullptr);
  }
}

void WriteUnbuffered(int fd, std::string_view bytes) { WriteAll(fd, bytes.data(), bytes.size()); }

// The output stream calls these at every character drawn, and the handler
// that reads what they store runs on the same thread: fences that keep the
// compiler from moving the stores past the bytes are all the order it needs.
void PublishPendingOutput(const char* bytes, std::size_t size) {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  prepared.pending_size.store(size, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  prepared.pending.store(size == 0 ? nullptr : bytes, std::memory_order_relaxed);
}

void WithdrawPendingOutput() {
  prepared.pending.store(nullptr, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

TerminationSignalsHeld::TerminationSignalsHeld() {
  if (prepared.hold_depth++ > 0) return;
  sigset_t set = TerminationSet();
  pthread_sigmask(SIG_BLOCK, &set, &prepared.held_before);
}

TerminationSignalsHeld::~TerminationSignalsHeld() {
  if (--prepared.hold_depth > 0) return;
  pthread_sigmask(SIG_SETMASK, &prepared.held_before, nullptr);
}

void ProtectTemporary(int directory, const char* name) {
  prepared.temporary_set = false;
  prepared.temporary_directory = directory;
  std::strncpy(prepared.temporary_name, name, sizeof prepared.temporary_name - 1);
  prepared.temporary_set = true;
}

void ForgetTemporary() { prepared.temporary_set = false; }

void ReplacementBegun() { prepared.replacement_begun = true; }

}  // namespace listgen
