#ifndef LISTGEN_MODEL_SETTINGS_H_
#define LISTGEN_MODEL_SETTINGS_H_

#include <string>

namespace listgen {

/// What the configuration file says, and which file it was.
struct Settings {
  std::string ConfigFileName;  ///< as typed, or "LISTGEN.CFG"
  std::string WORKDIR;         ///< read, used by no phase
  std::string CATDIR;          ///< the category list
  std::string FMSDIR;          ///< the file listing
  std::string OUTPUTFILE;      ///< the bulletin
};

}  // namespace listgen

#endif  // LISTGEN_MODEL_SETTINGS_H_
