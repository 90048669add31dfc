#ifndef LISTGEN_CATALOGUE_FMS_SCAN_H_
#define LISTGEN_CATALOGUE_FMS_SCAN_H_

#include <cstddef>
#include <cstdint>

#include "catalogue/listing_line.h"
#include "catalogue/listing_summary.h"
#include "foundation/vector_code.h"
#include "model/run_state.h"

namespace listgen {

/// How a listing is read.
struct ScanOptions {
  /// Threads for a listing that can be read at offsets; 1 reads it in one pass.
  unsigned threads = 1;
  /// No stretch of a parallel scan is smaller than this.
  std::uint64_t min_stretch = 2u << 20;
  std::size_t block_size = kListingBlockSize;
  /// A parallel scan cuts the listing into up to this many stretches for
  /// each thread it starts, and a thread takes the next one when it is done: a
  /// processor that runs slower, or is taken by another program, then holds
  /// up the end by one small stretch, not by a whole share.
  unsigned stretches_per_thread = 4;
  /// No thread is started for less of the listing than this: on a virtual
  /// machine, starting one costs as much time as reading about 1 MiB.
  std::uint64_t min_share = 2u << 20;
  /// The instruction set the scan's hot loop is built for; the processor
  /// must run it.
  VectorCode vector_code = VectorCode::kBaseline;
};

/// The options of a scan of this run's listing: on the run's processors,
/// with its vector code.
ScanOptions RunScanOptions(const RunState& state);

/// Counts files and bytes per category over the file listing, read as
/// `options` say, sums TotalFiles and prints the announcement line. A
/// listing that changes while it is read is read again (ReadUnchanged).
/// What the scan saw beyond the counts, for the warnings.
ListingSummary ScanFmsListing(RunState& state, const ScanOptions& options = {});

}  // namespace listgen

#endif  // LISTGEN_CATALOGUE_FMS_SCAN_H_
