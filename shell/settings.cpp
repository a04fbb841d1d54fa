// Profile access of the clock window; see settings.h.
#include "shell/settings.h"

#include <algorithm>
#include <cstdio>

std::int16_t ReadNum(const char* key, std::int16_t def) {
  return platform::GetProfileInt(kProfileSection, key, def);
}

bool SaveNum(const char* key, std::int16_t value) {
  // 81 characters, zeroed: room for any 16-bit value and the NUL many times over.
  char buffer[81] = {};
  std::snprintf(buffer, sizeof buffer, "%d", value);
  return platform::WriteProfileString(kProfileSection, key, buffer);
}

namespace {

// Width and height of the part of the rectangle (x, y, w, h) that lies on screen; zero or
// negative when none does.
platform::Rect overlap(const WindowPlace& p, const platform::Rect& screen) {
  return {std::max(p.x, screen.left), std::max(p.y, screen.top), std::min(p.x + p.w, screen.right),
          std::min(p.y + p.h, screen.bottom)};
}

}  // namespace

WindowPlace reachablePlace(WindowPlace saved, WindowPlace defaults, std::span<const platform::Rect> screens,
                           int minW, int minH) {
  WindowPlace place = saved;
  if (place.w < minW || place.h < minH) {
    place.w = defaults.w;
    place.h = defaults.h;
  }
  if (screens.empty()) return place;
  const bool reachable = std::any_of(screens.begin(), screens.end(), [&](const platform::Rect& s) {
    const platform::Rect seen = overlap(place, s);
    return seen.width() >= minW && seen.height() >= minH;
  });
  if (!reachable) {
    place.x = defaults.x;
    place.y = defaults.y;
  }
  return place;
}
