#ifndef LISTGEN_RUN_FAILURE_LINE_H_
#define LISTGEN_RUN_FAILURE_LINE_H_

#include <string>

#include "foundation/failure.h"
#include "model/run_state.h"

namespace listgen {

/// The error stream's words for a failure that ended the run, without the
/// "listgen: " in front: what it concerns (the setting and its file, the
/// configuration file, or the category being written), why, and the number
/// with the error report's message: "OUTPUTFILE BULLETS\BULL.TXT: directory
/// BULLETS not found in /srv/rbbs: error 76 (PATH NOT FOUND)".
std::string FailureLine(const RunState& state, const Failure& failure);

/// The largest whole number whose thousands-separated text has at most
/// `width` characters: 11 gives 999,999,999.
std::string LargestFitting(std::int64_t width);

}  // namespace listgen

#endif  // LISTGEN_RUN_FAILURE_LINE_H_
