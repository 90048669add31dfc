#ifndef LISTGEN_PLATFORM_FILE_TIMES_POSIX_H_
#define LISTGEN_PLATFORM_FILE_TIMES_POSIX_H_

#include <sys/stat.h>

#include <cstdint>

namespace listgen {

/// A time of the host's clocks or of a file, in nanoseconds.
std::int64_t NanosecondsOf(const timespec& time);

/// How far apart two times of a file system may be and still read the same:
/// two seconds where the file system keeps whole seconds (or two), as the
/// modification and change times show by their nanoseconds; else none.
std::int64_t TimeGrainOf(std::int64_t modified_ns, std::int64_t changed_ns);
std::int64_t TimeGrainOf(const struct stat& info);

/// The nanoseconds until the clock that file times are taken from has moved
/// past the modification and change times of `info` and their grain; zero or
/// less once it has. From then on any change gives the file other times.
std::int64_t NanosecondsUntilSettled(const struct stat& info);

/// How long a file whose change time is `changed_ns`, in times of `grain`,
/// has surely gone unchanged by the clock that file times are taken from:
/// that clock's time since then, less its tick and the grain. Every write,
/// cut, rename or new date of a file sets its change time from that clock,
/// and nothing can set it back. A change time ahead of the clock, as a file
/// server whose clock runs ahead gives, counts as a change made now.
std::int64_t NanosecondsUnchanged(std::int64_t changed_ns, std::int64_t grain);

/// The tick of that clock, in nanoseconds: it lags the time by up to one.
std::int64_t FileTimeTick();

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_FILE_TIMES_POSIX_H_
