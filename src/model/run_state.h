#ifndef LISTGEN_MODEL_RUN_STATE_H_
#define LISTGEN_MODEL_RUN_STATE_H_

#include <cstdint>
#include <memory>

#include "foundation/clock.h"
#include "foundation/console.h"
#include "foundation/diagnostics.h"
#include "foundation/file_system.h"
#include "foundation/output_stream.h"
#include "foundation/vector_code.h"
#include "model/category_table.h"
#include "model/settings.h"

namespace listgen {

/// The platform services a run uses.
struct Platform {
  Console& console;
  FileSystem& files;
  Clock& clock;
  /// Where the run's failure and warnings go once the screen is complete; none when null.
  ErrorStream* errors = nullptr;
  /// The processors the run may use: the threads of a parallel scan.
  unsigned processors = 1;
  /// The instruction set of the scan's hot loop, one the processor runs.
  VectorCode vector_code = VectorCode::kBaseline;
  /// Standard output, for a run that writes its answer there (--uncounted)
  /// while its screen is drawn nowhere; none when null.
  OutputStream* output = nullptr;
};

/// Everything a run shares between its phases, created at its start.
struct RunState {
  explicit RunState(const Platform& platform)
      : console(platform.console),
        files(platform.files),
        clock(platform.clock),
        processors(platform.processors),
        vector_code(platform.vector_code) {}

  Settings settings;
  CategoryTable table;
  std::int64_t CategoryCount = 0;  ///< records read, skipped ones included
  double TotalFiles = 0;
  Diagnostics diagnostics;  ///< what the error stream will say

  /// File number 1: the one input open at a time.
  std::unique_ptr<InputFile> input;
  /// File number 2: the bulletin being written.
  std::unique_ptr<OutputFile> output;

  Console& console;
  FileSystem& files;
  Clock& clock;
  unsigned processors;
  VectorCode vector_code;
};

}  // namespace listgen

#endif  // LISTGEN_MODEL_RUN_STATE_H_
