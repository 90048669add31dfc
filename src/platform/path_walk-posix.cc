#include "platform/path_walk-posix.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/cp437.h"
#include "foundation/failure.h"
#include "foundation/link_refusal.h"
#include "foundation/printable.h"
#include "foundation/text.h"
#include "platform/board_path.h"
#include "platform/path_failures.h"
#include "platform/wildcard.h"

namespace listgen {
namespace {

/// The most links one resolution follows, as the host's own limit.
constexpr int kMostLinks = 40;

// O_PATH with O_NOFOLLOW opens a link itself instead of failing, so that the fstat that tells its
// kind and the readlinkat that reads it act on the same object, whatever the name leads to by
// then.
constexpr int kPathFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

std::string Join(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  if (directory.back() == '/') return directory + std::string(name);
  return directory + "/" + std::string(name);
}

/// A host path as it appears after another host path's directory: as it
/// stands when it is absolute.
std::string JoinHostPath(const std::string& directory, std::string_view text) {
  return !text.empty() && text.front() == '/' ? std::string(text) : Join(directory, text);
}

// "/a//b/" gives "a" and "b", and "/" gives nothing, so the caller has to look at the first
// character itself to tell an absolute path. "." and ".." stay as parts and are entered like other
// names.
std::vector<std::string_view> HostComponents(std::string_view text) {
  std::vector<std::string_view> parts;
  while (!text.empty()) {
    const std::size_t slash = text.find('/');
    std::string_view part = text.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    text.remove_prefix(slash + 1);
  }
  return parts;
}

/// True when the host name `entry` spells `wanted` but for case: as it
/// stands, or read as UTF-8 back in code page 437.
bool MatchesCaseBlindly(const std::string& entry, const std::string& wanted_upper) {
  if (UpperCase(entry) == wanted_upper) return true;
  const std::string board_form = NameFromUtf8(entry);
  return !board_form.empty() && UpperCase(board_form) == wanted_upper;
}

/// The host path `text` up to where its last name starts: "a/" of "a/b/",
/// "" of "../", "/" of "/x".
std::string_view DirectoryPart(std::string_view text) {
  while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
  const std::size_t slash = text.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : text.substr(0, slash + 1);
}

bool OthersMaySearch(const struct stat& info) { return (info.st_mode & S_IXOTH) != 0; }

/// The directory open as `fd`, reached by `path`, shared by whoever takes it.
/// It is where a walk starts until the walk says otherwise.
WalkedDirectory Held(Descriptor fd, std::string path, const struct stat& info) {
  return WalkedDirectory{std::make_shared<const Descriptor>(std::move(fd)),
                         std::move(path),
                         info,
                         LinkRule::kOwnersOnly,
                         OthersMaySearch(info),
                         std::nullopt};
}

/// `reached`, entered from `from`: walked by the same rule, on the same trust.
WalkedDirectory Inside(const WalkedDirectory& from, WalkedDirectory reached) {
  reached.rule = from.rule;
  reached.on_trust = from.on_trust;
  reached.open_to_all = from.open_to_all && OthersMaySearch(reached.info);
  return reached;
}

/// What a link leads to, as a refusal names it: the type and the owner only
/// where every user may look them up, so that a refusal tells the reader of
/// the error stream nothing of a directory that they may not search.
std::string DescribeEnd(const std::string& path, const struct stat* info, bool open_to_all,
                        bool readable_by_all_counts) {
  std::string shown = PrintableHostText(path);
  if (!open_to_all) return shown + ", in a directory that not every user may search";
  if (info == nullptr) return shown + ", a file that does not exist";
  shown += S_ISDIR(info->st_mode) ? ", a directory of " : ", a file of ";
  shown += DescribeUser(info->st_uid);
  if (readable_by_all_counts && (info->st_mode & S_IROTH) == 0) {
    shown += ", which not every user may read";
  }
  return shown;
}

std::string NamesList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) {
    list += (list.empty() ? "" : ", ") + PrintableHostText(name);
  }
  return list;
}

}  // namespace

std::string Place::Path() const { return Join(directory.path, name); }

std::string DescribeUser(uid_t user) {
  std::string number = "uid ";
  number += std::to_string(user);
  // The user database is read as a file: a program linked statically cannot
  // load the host's name services.
  std::ifstream users("/etc/passwd");
  std::string field = ":";
  field.append(std::to_string(user)).append(":");
  for (std::string line; std::getline(users, line);) {
    const std::size_t name_end = line.find(':');
    const std::size_t uid_at =
        name_end == std::string::npos ? name_end : line.find(':', name_end + 1);
    // In "name:x:1001:" the second colon begins ":1001:". Comparing both colons keeps uid 100 from
    // matching 1001.
    if (uid_at != std::string::npos && line.compare(uid_at, field.size(), field) == 0) {
      return PrintableHostText(line.substr(0, name_end)) + " (" + number + ")";
    }
  }
  return number;
}

WalkedDirectory PathWalk::Directories(const BoardPath& parts, LinkRule rule) {
  links_followed_ = 0;
  if (parts.drive && !parts.drive_root) Raise(kDeviceUnavailable, NoSuchDrive(*parts.drive));
  WalkedDirectory directory =
      parts.drive_root ? MappedDriveRoot(*parts.drive, *parts.drive_root) : Start(parts.absolute);
  directory.rule = rule;
  for (const std::string& component : parts.directories) {
    if (HasWildcard(component)) Raise(kBadFileName, kWildcardInDirectory);
    CheckNameLength(component);
    std::optional<std::string> name = BoardMatch(directory, component);
    if (!name) {
      Raise(kPathNotFound, DirectoryNotFoundIn(component, ShownDirectory(directory.path)));
    }
    directory = Enter(directory, *name);
  }
  links_to_directory_ = links_followed_;
  return directory;
}

std::optional<std::string> PathWalk::BoardMatch(const WalkedDirectory& directory,
                                                const std::string& name) {
  if (name == "." || name == "..") return name;
  const BoardMatches* known = known_.Matches(directory, name);
  const BoardMatches matches = known != nullptr ? *known : Match(directory, name);
  if (matches.names.size() > 1) {
    warnings_.push_back(std::to_string(matches.names.size()) + " names in " +
                        ShownDirectory(directory.path) + " match " + Printable(name) +
                        " but for case (" + NamesList(matches.names) + "); " +
                        PrintableHostText(*matches.taken) + " is taken");
  }
  return matches.taken;
}

BoardMatches PathWalk::Match(const WalkedDirectory& directory, const std::string& name) {
  int error = 0;
  const std::vector<std::string>* names = known_.Names(directory, error);
  std::optional<std::string> exact;
  std::vector<std::string> spellings = {name};
  // A letter beyond ASCII grows in UTF-8: "CAT\x90.LST" is 8 bytes on the board and 9 on the host.
  // A form longer than NAME_MAX is left out, as asking the host for it would raise an error
  // instead of finding nothing.
  if (std::string utf8 = NameToUtf8(name); utf8 != name && utf8.size() <= NAME_MAX) {
    spellings.push_back(std::move(utf8));
  }
  for (const std::string& spelling : spellings) {
    if (Holds(directory, spelling, names)) {
      exact = spelling;
      break;
    }
  }
  // Without a listing no case-blind match can be made. An exact name found here is not noted
  // either, as a noted match holds only as long as a listing does.
  if (names == nullptr) {
    if (exact) return BoardMatches{{}, exact};  // a directory that may be searched but not listed
    RaiseErrno(error);
  }
  BoardMatches matches;
  const std::string wanted = UpperCase(name);
  for (const std::string& entry : *names) {
    if (MatchesCaseBlindly(entry, wanted)) matches.names.push_back(entry);
  }
  // Without an exact name the sorted order decides: for CATS.LST, "Cats.Lst" comes before
  // "cats.lst". An exact name that the host shows but the listing lacks is still taken. Several
  // matches thus imply a taken name, on which the warning in BoardMatch relies.
  matches.taken = matches.names.empty() ? exact : exact.value_or(matches.names.front());
  known_.Matched(directory, name, matches);
  return matches;
}

PathWalk::Reached PathWalk::Reach(Place place) {
  links_followed_ = links_to_directory_;  // each name in the directory resolves on its own
  Reached reached = Follow(std::move(place));
  CheckOnTrust(reached);
  return reached;
}

PathWalk::Reached PathWalk::Follow(Place place) {
  const int fd = calls_.OpenAt(place.directory.fd(), place.name.c_str(), kPathFlags, 0);
  if (fd < 0) {
    if (errno != ENOENT) RaiseErrno(errno);
    return Reached{std::move(place), Descriptor(), {}};
  }
  Descriptor held(calls_, fd);
  const struct stat info = StatOf(held);
  if (!S_ISLNK(info.st_mode)) return Reached{std::move(place), std::move(held), info};
  const std::string link_path = place.Path();
  Reached end = Follow(LinkTarget(place.directory, held));
  JudgeLink(info, link_path,
            LinkEnd{end.place.Path(), end.exists() ? &end.info : nullptr,
                    end.place.directory.open_to_all},
            end.place.directory);
  return end;
}

Descriptor PathWalk::Reopen(const Reached& reached, int flags) {
  // The descriptor's entry in /proc opens the very file it holds, whatever
  // has been done to its name since.
  const std::string held = "/proc/self/fd/" + std::to_string(reached.held.get());
  const int fd = calls_.OpenAt(AT_FDCWD, held.c_str(), flags | O_CLOEXEC, 0);
  if (fd >= 0) return Descriptor(calls_, fd);
  if (errno != ENOENT) RaiseErrno(errno);
  // No /proc on this host: the name is opened again, and must still be the file judged.
  Descriptor file = OpenAt(reached.place.directory.fd(), reached.place.name.c_str(),
                           flags | O_NOFOLLOW | O_CLOEXEC);
  const struct stat now = StatOf(file);
  if (now.st_dev != reached.info.st_dev || now.st_ino != reached.info.st_ino) {
    Raise(kDeviceIoError, kChangedWhileOpened);
  }
  return file;
}

WalkedDirectory PathWalk::HostDirectories(const WalkedDirectory& from, std::string_view text) {
  Place place = SplitHostPath(from, text);
  return Enter(place.directory, place.name);
}

Place PathWalk::SplitHostPath(const WalkedDirectory& from, std::string_view text) {
  const std::vector<std::string_view> parts = HostComponents(text);
  const bool absolute = !text.empty() && text.front() == '/';
  WalkedDirectory directory = from;
  if (absolute) {
    directory = Start(true);  // the directories passed so far lead nowhere here
    directory.rule = from.rule;
    directory.on_trust = from.on_trust;
  }
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    directory = Enter(directory, std::string(parts[i]));
  }
  return Place{std::move(directory), parts.empty() ? std::string(".") : std::string(parts.back())};
}

WalkedDirectory PathWalk::Enter(const WalkedDirectory& directory, const std::string& name) {
  const std::string path = Join(directory.path, name);
  if (std::optional<WalkedDirectory> known = known_.Reenter(&directory, name)) {
    known->path = path;
    return Passed(Inside(directory, *std::move(known)));
  }
  Descriptor entry = OpenAt(directory.fd(), name.c_str(), kPathFlags);
  const struct stat info = StatOf(entry);
  if (S_ISDIR(info.st_mode)) {
    WalkedDirectory reached = Inside(directory, Held(std::move(entry), path, info));
    known_.Entered(&directory, name, reached);
    return Passed(std::move(reached));
  }
  if (!S_ISLNK(info.st_mode)) RaiseErrno(ENOTDIR);
  Place target = LinkTarget(directory, entry);
  WalkedDirectory reached = Enter(target.directory, target.name);
  JudgeLink(info, path, LinkEnd{reached.path, &reached.info, target.directory.open_to_all},
            reached);
  reached = Passed(std::move(reached));
  reached.path = path;  // messages name the path as the setting led to it
  return reached;
}

Place PathWalk::LinkTarget(const WalkedDirectory& directory, const Descriptor& link) {
  CountLink();
  std::string text(PATH_MAX, '\0');
  const ssize_t n = calls_.ReadLinkAt(link.get(), text.data(), text.size());
  if (n < 0) RaiseErrno(errno);
  text.resize(static_cast<std::size_t>(n));
  Place target = SplitHostPath(directory, text);
  // Messages name the target as the link's text leads to it.
  target.directory.path = JoinHostPath(directory.path, DirectoryPart(text));
  return target;
}

void PathWalk::JudgeLink(const struct stat& link, const std::string& link_path, const LinkEnd& end,
                         WalkedDirectory& reached) {
  if (link.st_uid == calls_.EffectiveUser()) return;
  if (end.info != nullptr && end.info->st_uid == link.st_uid) return;
  const bool readable_by_all_counts = reached.rule == LinkRule::kOrReadableByAll;
  if (readable_by_all_counts && end.info != nullptr) {
    // Whether every user may read the file the walk ends at is told there.
    if (!reached.on_trust) reached.on_trust = LinkOnTrust{link_path, link.st_uid, end.path};
    return;
  }
  RaiseLinkRefused(PrintableHostText(link_path) + " is a symbolic link of " +
                       DescribeUser(link.st_uid) + " to " +
                       DescribeEnd(end.path, end.info, end.open_to_all, readable_by_all_counts),
                   readable_by_all_counts);
}

void PathWalk::CheckOnTrust(const Reached& reached) {
  const WalkedDirectory& directory = reached.place.directory;
  if (!directory.on_trust) return;
  const bool readable_by_all = !reached.exists() || (reached.info.st_mode & S_IROTH) != 0;
  if (directory.open_to_all && readable_by_all) return;
  RefuseOnTrust(*directory.on_trust,
                LinkEnd{reached.place.Path(), reached.exists() ? &reached.info : nullptr,
                        directory.open_to_all});
}

WalkedDirectory PathWalk::Passed(WalkedDirectory reached) {
  if (reached.on_trust && !reached.open_to_all) {
    RefuseOnTrust(*reached.on_trust, LinkEnd{reached.path, &reached.info, false});
  }
  return reached;
}

void PathWalk::RefuseOnTrust(const LinkOnTrust& link, const LinkEnd& end) {
  const std::string described = DescribeEnd(end.path, end.info, end.open_to_all, true);
  RaiseLinkRefused(PrintableHostText(link.path) + " is a symbolic link of " +
                       DescribeUser(link.owner) + " to " +
                       (link.target == end.path
                            ? described
                            : PrintableHostText(link.target) + ", which leads to " + described),
                   true);
}

void PathWalk::CountLink() {
  // The 40th link still passes and the 41st raises, which also ends links that point at each
  // other.
  if (++links_followed_ > kMostLinks) RaiseErrno(ELOOP);
}

Descriptor PathWalk::OpenAt(int directory, const char* name, int flags) {
  int fd = calls_.OpenAt(directory, name, flags, 0);
  // A name that is gone when the walk opens it is reported as ENOTDIR; an open without O_PATH
  // would keep its ENOENT.
  if (fd < 0) RaiseErrno(errno == ENOENT && (flags & O_PATH) != 0 ? ENOTDIR : errno);
  return Descriptor(calls_, fd);
}

bool PathWalk::Holds(const WalkedDirectory& directory, const std::string& spelling,
                     const std::vector<std::string>* names) {
  if (names != nullptr && std::binary_search(names->begin(), names->end(), spelling)) return true;
  // A name the listing lacks may still stand there on a file system that
  // ignores case, and a name too long for it is refused as the host refuses it.
  struct stat info {};
  if (calls_.LstatAt(directory.fd(), spelling.c_str(), &info) == 0) return true;
  if (errno != ENOENT) RaiseErrno(errno);
  return false;
}

struct stat PathWalk::StatOf(const Descriptor& fd) {
  struct stat info {};
  if (calls_.Fstat(fd.get(), &info) != 0) RaiseErrno(errno);
  return info;
}

WalkedDirectory PathWalk::Start(bool absolute) {
  const std::string name = absolute ? "/" : ".";
  if (std::optional<WalkedDirectory> known = known_.Reenter(nullptr, name)) {
    known->open_to_all = OthersMaySearch(known->info);
    return *std::move(known);
  }
  Descriptor fd = OpenAt(AT_FDCWD, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  const struct stat info = StatOf(fd);
  WalkedDirectory start = Held(std::move(fd), absolute ? "/" : "", info);
  known_.Entered(nullptr, name, start);
  return start;
}

/// The directory that LISTGEN_DRIVE_<letter> names, walked like any other.
/// Raises 76 when it names no directory.
WalkedDirectory PathWalk::MappedDriveRoot(char letter, const std::string& root) {
  try {
    WalkedDirectory directory = HostDirectories(Start(root.front() == '/'), root);
    directory.path = root;
    return directory;
  } catch (const Failure& failure) {
    // Other failures, such as a refusal under the link rule, keep their own number and text.
    if (failure.number() != kPathNotFound && failure.number() != kFileNotFound) throw;
    Raise(kPathNotFound, MappedDriveNotFound(letter, root));
  }
}

std::string OctalMode(mode_t mode) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04o", static_cast<unsigned>(mode & 07777));
  return digits;
}

}  // namespace listgen
