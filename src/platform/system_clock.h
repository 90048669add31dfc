#ifndef LISTGEN_PLATFORM_SYSTEM_CLOCK_H_
#define LISTGEN_PLATFORM_SYSTEM_CLOCK_H_

#include "foundation/clock.h"

namespace listgen {

/// The host's local date and its steady clock.
Clock& SystemClock();

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_SYSTEM_CLOCK_H_
