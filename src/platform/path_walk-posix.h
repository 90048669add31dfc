#ifndef LISTGEN_PLATFORM_PATH_WALK_POSIX_H_
#define LISTGEN_PLATFORM_PATH_WALK_POSIX_H_

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/board_path.h"
#include "platform/host_calls-posix.h"
#include "platform/known_directories-posix.h"
#include "platform/walked_directory-posix.h"

namespace listgen {

/// A name in a directory held open by the walk.
struct Place {
  WalkedDirectory directory;
  std::string name;
  /// The host path of the name, for messages.
  std::string Path() const;
};

/// Resolves paths one component at a time from directory descriptors, so that
/// nothing looked at by path is opened again by that path. Each symbolic link
/// met on the way is read through a descriptor of its own and followed under
/// the link rule of the walk (see LinkRule). The rule judges what the link
/// leads to from an O_PATH descriptor, before anything there is opened, and
/// otherwise raises 70. What it learns of the directories it walks serves the
/// later walks of the run, each piece checked before it is used again (see
/// KnownDirectories); a link is followed afresh each time it is met.
class PathWalk {
 public:
  /// What a name leads to once every link in its place is followed: the place
  /// of the file, and the file, held by an O_PATH descriptor, with its state.
  /// No file is held when nothing has the name.
  struct Reached {
    Place place;
    Descriptor held;
    struct stat info {};
    bool exists() const { return held.get() >= 0; }
  };

  PathWalk(HostCalls& calls, std::vector<std::string>& warnings)
      : calls_(calls), warnings_(warnings), known_(calls) {}

  /// The directory that the directories of a board path name, each matched
  /// as BoardMatch matches it, links followed under `rule`. The components
  /// fail in their order: 76 for one that is missing, 64 for one too long.
  /// Raises 68 for a drive that is not mapped.
  WalkedDirectory Directories(const BoardPath& parts, LinkRule rule);

  /// The host name in `directory` that a board name stands for: the name
  /// itself or its UTF-8 form when either exists, else the first entry in
  /// name order that equals either of them but for case. Warns when several
  /// entries match. nullopt when none does.
  std::optional<std::string> BoardMatch(const WalkedDirectory& directory, const std::string& name);

  /// The names in `directory` but "." and "..", sorted; nullptr, with the
  /// errno in `error`, when it cannot be listed. Valid until the next listing.
  const std::vector<std::string>* Names(const WalkedDirectory& directory, int& error) {
    return known_.Names(directory, error);
  }

  /// The run makes, renames or removes names in `directory` from now on: it
  /// is listed afresh at every use.
  void WritesIn(const WalkedDirectory& directory) { known_.WritesIn(directory); }

  /// What `place` leads to, any link in its place followed under the rule of
  /// its directory. Opens nothing but O_PATH descriptors. A link whose target
  /// does not exist is followed only when the runner owns it.
  Reached Reach(Place place);

  /// Opens with `flags` the very file that `reached` holds, which exists.
  Descriptor Reopen(const Reached& reached, int flags);

 private:
  /// The directory that the host path `text` names, starting from `from`.
  WalkedDirectory HostDirectories(const WalkedDirectory& from, std::string_view text);
  /// The directory of the host path `text`, walked from `from`, and its last name.
  Place SplitHostPath(const WalkedDirectory& from, std::string_view text);
  /// The directory `name` names inside `directory`, a link followed.
  WalkedDirectory Enter(const WalkedDirectory& directory, const std::string& name);
  /// What `place` leads to, as Reach tells, but a file reached on trust not yet checked.
  Reached Follow(Place place);
  /// Where the link open as `link` points, relative to the directory that holds it.
  Place LinkTarget(const WalkedDirectory& directory, const Descriptor& link);
  /// What a link leads to, as the link rule judges it.
  struct LinkEnd {
    std::string path;           ///< its host path
    const struct stat* info{};  ///< its state; nullptr when nothing is there
    bool open_to_all = false;   ///< every user may look it up
  };
  /// Judges the link whose state is `link`, at `link_path`, that leads to
  /// `end`. Returns when the rule follows it, noting a link followed on trust
  /// in `reached`, the directory that the walk goes on from; raises 70
  /// otherwise.
  void JudgeLink(const struct stat& link, const std::string& link_path, const LinkEnd& end,
                 WalkedDirectory& reached);
  /// Raises 70 when `reached` was reached through a link on trust and is not
  /// a file that every user may read, in a directory that every user may
  /// search. A file that does not exist there passes: its absence is no secret.
  void CheckOnTrust(const Reached& reached);
  /// `reached`, a directory the walk passes; raises 70 when a link on trust
  /// led there and not every user may search it and the directories before it.
  WalkedDirectory Passed(WalkedDirectory reached);
  /// Raises 70 for `link`, followed on trust to `end`, which is not for all.
  [[noreturn]] void RefuseOnTrust(const LinkOnTrust& link, const LinkEnd& end);
  /// Counts one more link followed in this resolution; raises 64 past the host's limit.
  void CountLink();
  /// What the board name `name` stands for in `directory`, as BoardMatch tells.
  BoardMatches Match(const WalkedDirectory& directory, const std::string& name);
  /// True when the name `spelling` stands in `directory`, as its listing
  /// `names` (nullptr: none) or else the host shows.
  bool Holds(const WalkedDirectory& directory, const std::string& spelling,
             const std::vector<std::string>* names);
  Descriptor OpenAt(int directory, const char* name, int flags);
  struct stat StatOf(const Descriptor& fd);
  /// Where a walk of a path that starts at the root (or at the current
  /// directory) begins, under the strict rule and on no trust.
  WalkedDirectory Start(bool absolute);
  WalkedDirectory MappedDriveRoot(char letter, const std::string& root);

  HostCalls& calls_;
  std::vector<std::string>& warnings_;
  KnownDirectories known_;
  int links_followed_ = 0;
  /// The links that the last walk of Directories followed.
  int links_to_directory_ = 0;
};

/// A user as messages name it: "mallory (uid 1001)".
std::string DescribeUser(uid_t user);

/// The permission bits of `mode` as chmod takes them: "1777", "0644".
std::string OctalMode(mode_t mode);

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_PATH_WALK_POSIX_H_
