#ifndef LISTGEN_FOUNDATION_SUBJECT_H_
#define LISTGEN_FOUNDATION_SUBJECT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace listgen {

/// What the run is working on, so that a failure can name it on the error
/// stream: the setting and the file a phase opens, or the category whose
/// bulletin row is being written.
struct Subject {
  std::string setting;      ///< "CATDIR", "FMSDIR", "OUTPUTFILE"; empty for the configuration file
  std::string value;        ///< the setting's value, or the configuration file's name
  std::int64_t slot = 0;    ///< the category being written to the bulletin, or 0
  std::string description;  ///< that category's description as the list gave it
  std::string host_path;    ///< the file as the host names it, once known
  std::int64_t line = 0;    ///< the configuration line being read, from 1; 0 for none
  std::int64_t record = 0;  ///< the category record being read, from 1; 0 for none
  int field = 0;            ///< the field of that record being read, 1 to 3
  /// What else explains a failure to read, as the reader found it: "the
  /// records first fall out of step on line 11, which is blank, ...".
  std::string cause;
};

/// A setting and its value as the error stream names them: "CATDIR
/// CATS.LST", "CATDIR is empty", or, without a setting, the value alone
/// (the configuration file's name). A host path that the value does not
/// spell (other than by its separators) follows in parentheses:
/// "OUTPUTFILE /DEV/FULL (/dev/full)".
std::string SettingLabel(std::string_view setting, std::string_view value,
                         std::string_view host_path = {});

}  // namespace listgen

#endif  // LISTGEN_FOUNDATION_SUBJECT_H_
