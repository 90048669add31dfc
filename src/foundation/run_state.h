#ifndef LISTGEN_FOUNDATION_RUN_STATE_H_
#define LISTGEN_FOUNDATION_RUN_STATE_H_

#include <array>
#include <cstdint>
#include <memory>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "foundation/clock.h"
#include "foundation/console.h"
#include "foundation/diagnostics.h"
#include "foundation/file_system.h"

namespace listgen {

/// What the configuration file says, and which file it was.
struct Settings {
  std::string ConfigFileName;  ///< as typed, or "LISTGEN.CFG"
  std::string WORKDIR;         ///< read, used by no phase
  std::string CATDIR;          ///< the category list
  std::string FMSDIR;          ///< the file listing
  std::string OUTPUTFILE;      ///< the bulletin
};

/// One slot of the category table.
struct Category {
  std::string DirNumber;
  std::string CategoryCode;
  std::string Description;    ///< dot-filled in place by the bulletin writer
  std::string ByteTotalText;  ///< ByteTotal with thousands separators
  std::string FileCountText;  ///< FileCount with thousands separators
  double LastFileSize = 0;
  double ByteTotal = 0;
  double FileCount = 0;
};

/// Slots 0 to 400; slot 0 is never used. Any other index raises error 9.
class CategoryTable {
 public:
  static constexpr std::int64_t kLastSlot = 400;

  Category& operator[](std::int64_t slot) {
    CheckSlot(slot);
    return slots_[static_cast<std::size_t>(slot)];
  }
  const Category& operator[](std::int64_t slot) const {
    CheckSlot(slot);
    return slots_[static_cast<std::size_t>(slot)];
  }
  /// Empties every slot in place: a whole table is too large to be made
  /// anew on the stack of a run under a tight memory limit.
  void Clear() { slots_.fill(Category()); }

 private:
  static void CheckSlot(std::int64_t slot) {
    if (slot < 0 || slot > kLastSlot) RaiseOutOfRange();
  }
  [[noreturn]] static void RaiseOutOfRange(
      std::source_location where = std::source_location::current());

  std::array<Category, kLastSlot + 1> slots_;
};

/// What the scan saw of the listing beyond the counts, for the warnings on
/// the error stream; it changes nothing on the screen or in the bulletin.
struct ListingSummary {
  std::string host_path;      ///< the listing as the host names it, for messages
  std::uint64_t bytes = 0;    ///< the listing's size as it was read
  std::uint64_t lines = 0;    ///< every line read up to the end of the data
  std::uint64_t skipped = 0;  ///< lines ending in "."
  std::uint64_t matched = 0;  ///< lines credited to at least one slot
  LineEnds line_ends;         ///< the CRs and LFs met in the data
  /// Line endings that matched no category code, most frequent first, with
  /// their number of lines; at most a handful. Skipped lines are not among
  /// them. Only the first few thousand different endings are counted: when
  /// no line matched, exactly as one pass counts them; otherwise as far as
  /// the stretches of a parallel scan kept them.
  std::vector<std::pair<std::string, std::uint64_t>> unmatched_codes;
};

/// The platform services a run uses.
struct Platform {
  Console& console;
  FileSystem& files;
  Clock& clock;
  /// Where the run's failure and warnings go once the screen is complete; none when null.
  ErrorStream* errors = nullptr;
  /// The processors the run may use: the threads of a parallel scan.
  unsigned processors = 1;
};

/// Everything a run shares between its phases, created at its start.
struct RunState {
  explicit RunState(const Platform& platform)
      : console(platform.console),
        files(platform.files),
        clock(platform.clock),
        processors(platform.processors) {}

  Settings settings;
  CategoryTable table;
  std::int64_t CategoryCount = 0;  ///< records read, skipped ones included
  double TotalFiles = 0;
  ListingSummary listing;  ///< filled by the scan
  Diagnostics diagnostics;  ///< what the error stream will say

  /// File number 1: the one input open at a time.
  std::unique_ptr<InputFile> input;
  /// File number 2: the bulletin being written.
  std::unique_ptr<OutputFile> output;

  Console& console;
  FileSystem& files;
  Clock& clock;
  unsigned processors;
};

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_RUN_STATE_H_
