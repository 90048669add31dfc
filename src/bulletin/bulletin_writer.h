#ifndef LISTGEN_BULLETIN_BULLETIN_WRITER_H_
#define LISTGEN_BULLETIN_BULLETIN_WRITER_H_

#include <cstdint>
#include <string>

#include "foundation/clock.h"
#include "model/run_state.h"

namespace listgen {

/// The widths of a row's columns, in characters: a wider value raises 15
/// (spaces) or 5 (dots) where its fill count comes out negative.
inline constexpr std::int64_t kDirNumberWidth = 3;
/// The description with its "{C8" code and at least one dot.
inline constexpr std::int64_t kDescriptionWidth = 54;
inline constexpr std::int64_t kFileCountWidth = 6;
inline constexpr std::int64_t kByteTotalWidth = 13;
/// The byte total on the screen's echo of the row.
inline constexpr std::int64_t kScreenByteTotalWidth = 12;

/// Header line 2: the date as MM-DD-YYYY and the total number of files.
std::string BulletinDateLine(const Date& date, double total_files);

/// Writes the bulletin named by OUTPUTFILE (header, one row per category
/// with files, footer), echoing each row on the console. The old bulletin is
/// replaced only when the new one is complete. A bulletin that is the same
/// file as the configuration file, the category list or the listing is
/// refused with error 55 before anything is written.
void WriteBulletin(RunState& state);

}  // namespace listgen

#endif  // LISTGEN_BULLETIN_BULLETIN_WRITER_H_
