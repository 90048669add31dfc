#ifndef LISTGEN_PLATFORM_PROCESSORS_H_
#define LISTGEN_PLATFORM_PROCESSORS_H_

namespace listgen {

/// The number of processors this run may use: those its affinity mask
/// allows, not those the machine has. At least 1.
unsigned UsableProcessorCount();

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_PROCESSORS_H_
