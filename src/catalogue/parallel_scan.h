#ifndef LISTGEN_CATALOGUE_PARALLEL_SCAN_H_
#define LISTGEN_CATALOGUE_PARALLEL_SCAN_H_

#include <cstdint>

#include "catalogue/fms_scan.h"
#include "foundation/file_system.h"
#include "model/run_state.h"

namespace listgen {

/// Counts every line of `file` for slots 1 to `bound` of `table`, writes the
/// counts there and what else the lines held into `summary`, the checks'
/// findings included. A large regular file is read in stretches by several
/// threads at once; the counts and the checks are those of one pass in
/// every case, failures included.
void CountListing(InputFile& file, CategoryTable& table, std::int64_t bound,
                  const ScanOptions& options = {}, ListingSummary* summary = nullptr);

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_PARALLEL_SCAN_H_
