// See display.h.
#include "shell/display.h"

#include <cstdlib>
#include <string_view>

namespace {

// A variable set to the empty string counts as unset.
bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool displayNamed() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  const std::string_view platform = chosen != nullptr ? chosen : "";
  // Only the prefix is compared, so a longer value such as "wayland-egl" is judged like "wayland";
  // an empty value falls through to the last line.
  if (platform.starts_with("xcb")) return isSet("DISPLAY");
  if (platform.starts_with("wayland")) return isSet("WAYLAND_DISPLAY");
  if (!platform.empty()) return true;  // offscreen, vnc, ...: no server needed
  return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}
