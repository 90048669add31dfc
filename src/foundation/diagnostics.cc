/*
 * Collects warnings, comparing each new text with all those kept, and puts the prefixes on only
 * when Lines builds the output, with the failure last.
 */
#include "foundation/diagnostics.h"

#include <algorithm>
#include <utility>

namespace listgen {

void Diagnostics::Warn(std::string text) {
  if (std::find(warnings_.begin(), warnings_.end(), text) == warnings_.end()) {
    warnings_.push_back(std::move(text));
  }
}

std::vector<std::string> Diagnostics::Lines() const {
  std::vector<std::string> lines;
  for (const std::string& warning : warnings_) lines.push_back("listgen: warning: " + warning);
  if (!failure_.empty()) lines.push_back("listgen: " + failure_);
  return lines;
}

}  // namespace listgen
