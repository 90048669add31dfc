#ifndef LISTGEN_MODEL_SETTINGS_H_
#define LISTGEN_MODEL_SETTINGS_H_

#include <string>
#include <string_view>

namespace listgen {

/// The four settings a configuration line can set.
enum class SettingKey { kWorkDir, kCatDir, kFmsDir, kOutputFile };

/// Every key, in the order a configuration line is compared with them.
inline constexpr SettingKey kSettingKeys[] = {SettingKey::kWorkDir, SettingKey::kCatDir,
                                              SettingKey::kFmsDir, SettingKey::kOutputFile};

/// The key as the configuration file and the error stream spell it: "CATDIR".
constexpr std::string_view KeyName(SettingKey key) {
  switch (key) {
    case SettingKey::kWorkDir: return "WORKDIR";
    case SettingKey::kCatDir: return "CATDIR";
    case SettingKey::kFmsDir: return "FMSDIR";
    case SettingKey::kOutputFile: return "OUTPUTFILE";
  }
  return {};
}

/// What the configuration file says, and which file it was.
struct Settings {
  std::string ConfigFileName;  ///< as typed, or "LISTGEN.CFG"
  std::string WORKDIR;         ///< read, used by no phase
  std::string CATDIR;          ///< the category list
  std::string FMSDIR;          ///< the file listing
  std::string OUTPUTFILE;      ///< the bulletin

  /// The value the configuration file gave `key`.
  std::string& operator[](SettingKey key);
  const std::string& operator[](SettingKey key) const;
};

/// A setting and its value as the error stream names them: "CATDIR CATS.LST".
std::string SettingLabel(const Settings& settings, SettingKey key);

}  // namespace listgen

#endif  // LISTGEN_MODEL_SETTINGS_H_
