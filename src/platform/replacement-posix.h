#ifndef LISTGEN_PLATFORM_REPLACEMENT_POSIX_H_
#define LISTGEN_PLATFORM_REPLACEMENT_POSIX_H_

#include <memory>
#include <string>
#include <vector>

#include "foundation/file_system.h"
#include "platform/host_calls-posix.h"
#include "platform/path_walk-posix.h"

namespace listgen {

/// Opens the file at `place` to be replaced as a whole. Any link in its
/// place has been followed already. The routes:
/// - a regular file goes through a locked temporary beside it that is
///   renamed over it. The temporaries that dead runs left are first removed
///   from among `names`, those of its directory;
/// - it is rewritten in place where a rename would lose what the board knows
///   of the file: hard links, a directory that is not writable, a mount point.
///   That is refused with 70 where someone but the runner and the file's
///   owner could have put the file there: a directory of a third user, or
///   one that users but its owner may write;
/// - a character or block device is written directly;
/// - a named pipe or a socket is refused with 75 before anything is written.
std::unique_ptr<OutputFile> OpenPosixReplacement(HostCalls& calls, Place place,
                                                 const std::vector<std::string>& names);

/// Raises what OpenPosixReplacement(calls, place) raises before it writes,
/// as far as the file's type, its owners, its mount and the permissions of
/// the file and its directory tell: it foresees the route the open takes.
/// 70 names the directory that is not writable for a new file. Creates,
/// replaces and removes nothing.
void CheckPosixReplacement(HostCalls& calls, const Place& place);

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_REPLACEMENT_POSIX_H_
