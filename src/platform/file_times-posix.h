#ifndef LISTGEN_PLATFORM_FILE_TIMES_POSIX_H_
#define LISTGEN_PLATFORM_FILE_TIMES_POSIX_H_

#include <sys/stat.h>

#include <cstdint>

namespace listgen {

/// A time of the host's clocks or of a file, in nanoseconds.
std::int64_t NanosecondsOf(const timespec& time);

/// How far apart two times of a file system may be and still read the same:
/// two seconds where the file system keeps whole seconds (or two), as the
/// times in `info` show by their nanoseconds; else none.
std::int64_t TimeGrainOf(const struct stat& info);

/// The nanoseconds until the clock that file times are taken from has moved
/// past the modification and change times of `info` and their grain; zero or
/// less once it has. From then on any change gives the file other times.
std::int64_t NanosecondsUntilSettled(const struct stat& info);

/// The tick of that clock, in nanoseconds: it lags the time by up to one.
std::int64_t FileTimeTick();

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_FILE_TIMES_POSIX_H_
