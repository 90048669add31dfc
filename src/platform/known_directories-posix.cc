/*
 * Remembers directories already entered and their listings, so that a later walk can reuse them
 * after a cheap check. Entered records what a walk reached and Reenter hands it back if the same
 * directory still stands there. Names lists a directory or reuses its listing, to which Matched
 * adds results that Matches looks up. Listings are found by device and inode and hold only while
 * the directory's times stay equal; WritesIn ends their reuse for a directory.
 */
#include "platform/known_directories-posix.h"

#include <fcntl.h>

#include <utility>

namespace listgen {
namespace {

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Only `a` needs the type test: `b` is the record of a directory entered before.
bool SameDirectory(const struct stat& a, const struct stat& b) {
  return S_ISDIR(a.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// The key of `name` in `from`; the start of a walk has device and inode 0.
std::tuple<dev_t, ino_t, std::string> EntryKey(const WalkedDirectory* from,
                                               const std::string& name) {
  if (from == nullptr) return {0, 0, name};
  return {from->info.st_dev, from->info.st_ino, name};
}

}  // namespace

std::optional<WalkedDirectory> KnownDirectories::Reenter(const WalkedDirectory* from,
                                                         const std::string& name) {
  const auto known = entered_.find(EntryKey(from, name));
  if (known == entered_.end()) return std::nullopt;
  struct stat now {};
  // The final link is not followed, so a link that has taken the directory's place fails the
  // directory test.
  if (calls_.LstatAt(from == nullptr ? AT_FDCWD : from->fd(), name.c_str(), &now) != 0 ||
      !SameDirectory(now, known->second.info)) {
    // Gone, or something else in its place: the walk looks afresh.
    entered_.erase(known);
    return std::nullopt;
  }
  WalkedDirectory again = known->second;
  // The fresh times matter: Current compares them with those of the listing.
  again.info = now;
  return again;
}

void KnownDirectories::Entered(const WalkedDirectory* from, const std::string& name,
                               const WalkedDirectory& reached) {
  entered_.insert_or_assign(EntryKey(from, name), reached);
}

KnownDirectories::Listing* KnownDirectories::Current(const WalkedDirectory& directory) {
  const auto known = listings_.find({directory.info.st_dev, directory.info.st_ino});
  if (known == listings_.end()) return nullptr;
  Listing& listing = known->second;
  if (!listing.kept || !SameTime(listing.modified, directory.info.st_mtim) ||
      !SameTime(listing.changed, directory.info.st_ctim)) {
    return nullptr;
  }
  return &listing;
}

const std::vector<std::string>* KnownDirectories::Names(const WalkedDirectory& directory,
                                                        int& error) {
  // `error` is left untouched here; a null result is what marks a failure.
  if (const Listing* current = Current(directory)) return &current->names;
  Listing& listing = listings_[{directory.info.st_dev, directory.info.st_ino}];
  // Clears the old matches along with the names they were drawn from.
  listing = Listing{};
  // These times were read before the listing, so a change that moves them in between makes the
  // next lookup with fresh times list again.
  listing.modified = directory.info.st_mtim;
  listing.changed = directory.info.st_ctim;
  error = calls_.ListDirectoryAt(directory.fd(), listing.names);
  if (error != 0) return nullptr;
  // A directory written in is listed anew on each call, and Matched stores nothing for it.
  listing.kept = written_.count({directory.info.st_dev, directory.info.st_ino}) == 0;
  return &listing.names;
}

const BoardMatches* KnownDirectories::Matches(const WalkedDirectory& directory,
                                              const std::string& name) {
  const Listing* current = Current(directory);
  if (current == nullptr) return nullptr;
  const auto known = current->matched.find(name);
  return known == current->matched.end() ? nullptr : &known->second;
}

void KnownDirectories::Matched(const WalkedDirectory& directory, const std::string& name,
                               const BoardMatches& matches) {
  if (Listing* current = Current(directory)) current->matched.insert_or_assign(name, matches);
}

void KnownDirectories::WritesIn(const WalkedDirectory& directory) {
  const Identity identity{directory.info.st_dev, directory.info.st_ino};
  // The mark is not taken back, so listings made after this are not kept either. Erasing also ends
  // the life of pointers that Names and Matches returned for this directory.
  written_.insert(identity);
  listings_.erase(identity);
}

}  // namespace listgen
