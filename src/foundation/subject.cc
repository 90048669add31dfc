#include "foundation/subject.h"

#include <algorithm>

#include "foundation/printable.h"

namespace listgen {

namespace {

/// " (HOST PATH)" when the host names the file otherwise than `value`
/// spells it, "\\" read as "/"; else nothing.
std::string HostPathAside(std::string_view value, std::string_view host_path) {
  std::string spelt(value);
  std::replace(spelt.begin(), spelt.end(), '\\', '/');
  if (host_path.empty() || host_path == spelt) return {};
  return " (" + PrintableHostText(host_path) + ")";
}

}  // namespace

std::string SettingLabel(std::string_view setting, std::string_view value,
                         std::string_view host_path) {
  const std::string aside = HostPathAside(value, host_path);
  if (setting.empty()) return Printable(value) + aside;
  if (value.empty()) return std::string(setting) + " is empty";
  return std::string(setting) + " " + Printable(value) + aside;
}

}  // namespace listgen
