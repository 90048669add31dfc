#ifndef LISTGEN_PLATFORM_VECTOR_SUPPORT_H_
#define LISTGEN_PLATFORM_VECTOR_SUPPORT_H_

#include "foundation/vector_code.h"

namespace listgen {

/// True when this processor, and the host for its registers, can run
/// `code`. The baseline always runs.
bool ProcessorRuns(VectorCode code);

/// The variant a run uses: the highest one this processor runs, or the
/// lower one that the environment variable LISTGEN_ISA names. A name that
/// is no variant's, or one the processor cannot run, changes nothing.
VectorCode UsableVectorCode();

}  // namespace listgen

#endif  // LISTGEN_PLATFORM_VECTOR_SUPPORT_H_
