/*
 * Maps each setting key to the string that holds its value, and labels that value for messages.
 */
#include "model/settings.h"

#include "foundation/subject.h"

namespace listgen {

std::string& Settings::operator[](SettingKey key) {
  switch (key) {
    case SettingKey::kWorkDir: return WORKDIR;
    case SettingKey::kCatDir: return CATDIR;
    case SettingKey::kFmsDir: return FMSDIR;
    case SettingKey::kOutputFile: return OUTPUTFILE;
  }
  return OUTPUTFILE;  // not reached: the switch names every key
}

const std::string& Settings::operator[](SettingKey key) const {
  // The other overload only picks a member and writes nothing, so casting const away changes no
  // object.
  return const_cast<Settings&>(*this)[key];
}

std::string SettingLabel(const Settings& settings, SettingKey key) {
  return SettingLabel(KeyName(key), settings[key]);
}

}  // namespace listgen
