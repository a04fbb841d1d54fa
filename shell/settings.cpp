// Profile access of the clock window; see settings.h.
#include "shell/settings.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "cli/commandline.h"
#include "shell/extras.h"

namespace {

// The keys in the order they are written.
constexpr std::array<const char*, 5> kKeys = {"X", "Y", "W", "H", "ShowTime"};

}  // namespace

ClockSettings readSettings(const platform::LoadedProfile& profile, const ClockSettings& defaults) {
  return {profile.getInt(kProfileSection, "X", defaults.x), profile.getInt(kProfileSection, "Y", defaults.y),
          profile.getInt(kProfileSection, "W", defaults.w), profile.getInt(kProfileSection, "H", defaults.h),
          profile.getInt(kProfileSection, "ShowTime", defaults.showTime)};
}

platform::ProfileWriteResult saveSettings(const ClockSettings& s,
                                          std::span<const std::pair<std::string, std::string>> extras) {
  const std::array<std::string, 5> values = {std::to_string(s.x), std::to_string(s.y), std::to_string(s.w),
                                             std::to_string(s.h), std::to_string(s.showTime)};
  std::vector<platform::ProfileEntry> entries;
  for (std::size_t i = 0; i < values.size(); ++i) entries.push_back({kProfileSection, kKeys[i], values[i]});
  for (const auto& [key, value] : extras) entries.push_back({kExtrasSection, key, value});
  return platform::WriteProfileStrings(entries);
}

void reportUnusableProfile(const platform::LoadedProfile& profile) {
  if (profile.problem().empty()) return;
  // No path: no home folder to look in, so no file to name.
  cli::warn("umbrixwin",
            (profile.path().empty() ? "no profile to read" : "ignoring the profile " + profile.path()) +
                ": " + profile.problem());
}

namespace {

// The part of the rectangle (x, y, w, h) that lies on screen; zero or negative width or
// height when none does.
platform::Rect overlap(const WindowPlace& p, const platform::Rect& screen) {
  return {std::max(p.x, screen.left), std::max(p.y, screen.top), std::min(p.x + p.w, screen.right),
          std::min(p.y + p.h, screen.bottom)};
}

// Cuts the size of place to the available area of the screen it overlaps most (the first of
// equals); leaves it when it overlaps none.
void fitToScreen(WindowPlace& place, std::span<const platform::Screen> screens) {
  const platform::Screen* best = nullptr;
  long long bestArea = 0;
  for (const platform::Screen& s : screens) {
    const platform::Rect seen = overlap(place, s.bounds);
    const long long area = seen.width() > 0 && seen.height() > 0 ? 1LL * seen.width() * seen.height() : 0;
    if (area > bestArea) {
      bestArea = area;
      best = &s;
    }
  }
  if (best == nullptr) return;
  place.w = std::min(place.w, best->available.width());
  place.h = std::min(place.h, best->available.height());
}

}  // namespace

WindowPlace reachablePlace(WindowPlace saved, WindowPlace defaults, std::span<const platform::Screen> screens,
                           int minW, int minH) {
  WindowPlace place = saved;
  if (place.w < minW || place.h < minH) {
    place.w = defaults.w;
    place.h = defaults.h;
  }
  if (screens.empty()) return place;
  const auto reachable = [&] {
    return std::any_of(screens.begin(), screens.end(), [&](const platform::Screen& s) {
      const platform::Rect seen = overlap(place, s.bounds);
      return seen.width() >= minW && seen.height() >= minH;
    });
  };
  // The saved place, else the default one, else (the screens leave the desktop's top left
  // uncovered, as an external monitor alone at the right of a laptop's closed one does) the
  // default offset from the top left of the primary screen's available area, else that top left.
  // Each is cut first: a huge window reaching a screen from far off is unreachable once cut.
  const platform::Rect& free = screens.front().available;
  const std::pair<int, int> tries[] = {{place.x, place.y},
                                       {defaults.x, defaults.y},
                                       {free.left + defaults.x, free.top + defaults.y},
                                       {free.left, free.top}};
  for (const auto& [x, y] : tries) {
    place.x = x;
    place.y = y;
    fitToScreen(place, screens);
    if (reachable()) break;
  }
  return place;
}
