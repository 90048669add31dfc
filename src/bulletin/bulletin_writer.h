#ifndef LISTGEN_BULLETIN_BULLETIN_WRITER_H_
#define LISTGEN_BULLETIN_BULLETIN_WRITER_H_

#include <string>

#include "platform/clock.h"
#include "run/run_state.h"

namespace listgen {

/// Header line 2: the date as MM-DD-YYYY and the total number of files.
std::string BulletinDateLine(const Date& date, double total_files);

/// Writes the bulletin named by OUTPUTFILE (header, one row per category
/// with files, footer), echoing each row on the console. The old bulletin is
/// replaced only when the new one is complete.
void WriteBulletin(RunState& state);

}  // namespace listgen

#endif  // LISTGEN_BULLETIN_BULLETIN_WRITER_H_
