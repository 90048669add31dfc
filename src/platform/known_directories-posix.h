#ifndef LISTGEN_PLATFORM_KNOWN_DIRECTORIES_POSIX_H_
#define LISTGEN_PLATFORM_KNOWN_DIRECTORIES_POSIX_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/host_calls-posix.h"
#include "platform/walked_directory-posix.h"

namespace listgen {

/// What a board name stands for in a directory: the host names that match it
/// but for case, and the one taken, if any.
struct BoardMatches {
  std::vector<std::string> names;
  std::optional<std::string> taken;
};

/// What the walk has learnt of the directories of one run, so that each is
/// opened and listed once: the directory each name led to, held open, the
/// names each directory held, and what each board name looked for there
/// stands for. Nothing is taken from it unchecked:
/// - a directory is entered again only while its name, looked at without
///   following a link, still leads to the very directory held;
/// - a listing, and what was found in it, is used again only while the
///   directory's times are those it had when it was listed: the host
///   changes them with every name made, removed or renamed in it. A change
///   within the same tick of the host's clock as the one before it may leave
///   them as they were; the listing then only names what to open, and the
///   open from the held directory decides;
/// - a directory that the run itself writes in is listed afresh at every
///   use from then on, whatever its times show.
/// Whether a listing is used again depends on the directories alone, never
/// on the time, so that a run makes the same host calls however fast it goes.
/// The directories at the start of a walk are entered from no directory.
class KnownDirectories {
 public:
  explicit KnownDirectories(HostCalls& calls) : calls_(calls) {}

  /// The directory that `name` in `from` (nullptr: the process's own current
  /// directory or root) led to when it was entered, while it still leads
  /// there; its state is the one just seen.
  std::optional<WalkedDirectory> Reenter(const WalkedDirectory* from, const std::string& name);
  /// Notes that `name` in `from` leads to the directory `reached`.
  void Entered(const WalkedDirectory* from, const std::string& name,
               const WalkedDirectory& reached);

  /// The names in `directory` but "." and "..", sorted. nullptr, with the
  /// errno in `error`, when it cannot be listed. Valid until the next listing.
  const std::vector<std::string>* Names(const WalkedDirectory& directory, int& error);

  /// What the board name `name` was found to stand for in `directory` since
  /// its listing; nullptr when that is not known.
  const BoardMatches* Matches(const WalkedDirectory& directory, const std::string& name);
  /// Notes what `name` stands for in `directory`, as long as its listing holds.
  void Matched(const WalkedDirectory& directory, const std::string& name,
               const BoardMatches& matches);

  /// The run makes, renames or removes names in `directory` from now on.
  void WritesIn(const WalkedDirectory& directory);

 private:
  /// A directory by its device and inode.
  using Identity = std::pair<dev_t, ino_t>;

  struct Listing {
    timespec modified{};
    timespec changed{};
    bool kept = false;  ///< may be used again
    std::vector<std::string> names;
    std::map<std::string, BoardMatches> matched;
  };

  /// The listing of `directory` while it may be used again, or nullptr.
  Listing* Current(const WalkedDirectory& directory);

  HostCalls& calls_;
  std::map<std::tuple<dev_t, ino_t, std::string>, WalkedDirectory> entered_;
  std::map<Identity, Listing> listings_;
  std::set<Identity> written_;
};

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_KNOWN_DIRECTORIES_POSIX_H_
