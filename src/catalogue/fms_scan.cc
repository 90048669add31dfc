/*
 * Runs the scan of the file listing for one run: it announces the scan, has the lines counted into
 * the category table, and adds up the total from the slots.
 */
#include "catalogue/fms_scan.h"

#include "catalogue/parallel_scan.h"
#include "model/unchanged_input.h"

namespace listgen {

ScanOptions RunScanOptions(const RunState& state) {
  ScanOptions options;
  options.threads = state.processors;
  options.vector_code = state.vector_code;
  return options;
}

ListingSummary ScanFmsListing(RunState& state, const ScanOptions& options) {
  Console& console = state.console;
  console.SetColour(13);
  console.PrintLine("   Compiling list, Categories without files will be skipped...");
  console.SetColour(15, 0);

  const std::int64_t bound = state.CategoryCount;
  ListingSummary listing;
  const FileState read_in =
      ReadUnchanged(state, state.settings.FMSDIR, ReadAs::kBoardInput, [&](InputFile& file) {
        // The reading may be repeated, so each attempt starts from an empty summary.
        listing = ListingSummary();
        CountListing(file, state.table, bound, options, &listing);
      });
  // The path has to be taken before the input is released below; the warnings use it later.
  listing.host_path = state.input->HostPath();
  listing.bytes = read_in.size;

  state.TotalFiles = 0;
  for (std::int64_t slot = 1; slot <= bound; ++slot) {
    state.TotalFiles += state.table[slot].FileCount;
  }
  console.EndLine();
  state.input.reset();
  return listing;
}

}  // namespace listgen
