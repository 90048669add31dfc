#ifndef LISTGEN_PLATFORM_WALKED_DIRECTORY_POSIX_H_
#define LISTGEN_PLATFORM_WALKED_DIRECTORY_POSIX_H_

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/host_calls-posix.h"

namespace listgen {

/// A descriptor that is closed through the host calls when destroyed.
class Descriptor {
 public:
  Descriptor() = default;
  Descriptor(HostCalls& calls, int fd) : calls_(&calls), fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept
      : calls_(other.calls_), fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      calls_ = other.calls_;
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Reset(); }

  int get() const { return fd_; }

 private:
  void Reset() {
    if (fd_ >= 0) calls_->Close(std::exchange(fd_, -1));
  }

  HostCalls* calls_ = nullptr;
  int fd_ = -1;
};

/// Which symbolic links a walk follows. Every walk follows a link of the
/// runner's own, and a link whose owner also owns what it leads to.
enum class LinkRule {
  /// Nothing more: for the configuration, which steers the run, and for the
  /// bulletin, which the run writes.
  kOwnersOnly,
  /// Also another user's link to a file that every user may read: for the
  /// category list and the listing, whose reading then discloses nothing.
  kOrReadableByAll,
};

/// A link of another user that a walk under LinkRule::kOrReadableByAll
/// followed only on trust: the file the walk ends at must be one that every
/// user may read, or the link is refused after all.
struct LinkOnTrust {
  std::string path;    ///< the link's host path
  uid_t owner = 0;     ///< the link's owner
  std::string target;  ///< the host path the link names
};

/// A directory held open by the walk, the host path it was reached by (for
/// messages), and what the host showed of it then. Copies share the
/// descriptor, which is closed with the last of them.
struct WalkedDirectory {
  std::shared_ptr<const Descriptor> held;
  std::string path;
  struct stat info {};
  /// The rule the walk that reached it follows links by.
  LinkRule rule = LinkRule::kOwnersOnly;
  /// True when every user may search it and each directory the walk passed
  /// to reach it, from where its host path starts: then every user may look
  /// up what it holds.
  bool open_to_all = false;
  /// The first link that the walk followed on trust to reach it, if any.
  std::optional<LinkOnTrust> on_trust;

  int fd() const { return held->get(); }
};

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_WALKED_DIRECTORY_POSIX_H_
