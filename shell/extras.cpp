// The extras' record and its [Extras] keys; see extras.h.
#include "shell/extras.h"

#include <algorithm>
#include <array>

namespace {

// Command numbers of the extras menu start at 201, clear of the classic menu's; the sky's
// are 211 on, the places' 221 on.
constexpr std::array<ExtraSwitch, 8> kSwitches = {{
    {"Twilight", &Extras::twilight, "twilight",
     "shade civil, nautical and astronomical twilight between day and night", "Twilight", 211},
    {"Sun", &Extras::sun, "sun", "mark the point where the Sun stands overhead", "Sun", 212},
    {"Moon", &Extras::moon, "moon", "mark the point where the Moon stands overhead, in its phase", "Moon",
     213},
    {"OnTop", &Extras::onTop, "on-top", "keep the clock above other windows", "Always on Top", 201},
    {"Path", &Extras::greatCircle, "path",
     "with --home and --dx: draw the short (solid) and long (dashed) great-circle paths, with distance and "
     "bearing",
     "Great Circle Path", 221},
    {"CityClocks", &Extras::cityClocks, "city-clocks",
     "mark the cities of --cities (default: Los Angeles, New York City, London, Moscow, Tokyo) with their "
     "local times",
     "City Clocks", 222},
    {"HoverTip", &Extras::hoverTip, "hover",
     "resting the pointer on the map for half a second shows its coordinates, nearest city, local time and "
     "the Sun's altitude",
     "Place Tooltip", 223},
    {"Crisp", &Extras::crisp, "crisp",
     "draw the map at the window's own size from the 1:50m coastline polygons, not stretched", "Crisp Map",
     202},
}};

// The last column ties a text to a switch: --cities also turns cityClocks on, while --home and
// --dx only store their text, so the path still needs its own switch.
constexpr std::array<ExtraText, 3> kTexts = {{
    {"Home", &Extras::home, "home", "PLACE",
     "mark home: LAT,LON in degrees or a city name (Berlin, Paris,FR)", nullptr},
    {"DX", &Extras::dx, "dx", "PLACE", "mark the far station (DX), as --home", nullptr},
    {"Cities", &Extras::cities, "cities", "LIST",
     "city clocks for a comma-separated list of city names (\"Tokyo,New York City,London\"); an item of two "
     "capital letters is the country code of the name before it (\"Paris,FR,Paris,US\" is two cities)",
     &Extras::cityClocks},
}};

}  // namespace

// The span views an array that lives as long as the program, so references to its entries stay
// good; the option table's callbacks keep such references.
std::span<const ExtraSwitch> extraSwitches() {
  return kSwitches;
}

std::span<const ExtraText> extraTexts() {
  return kTexts;
}

// A text counts by itself: with home set and every switch off the result is still true, which
// makes extrasToSave write the keys.
bool anyExtraOn(const Extras& e) {
  return std::any_of(kSwitches.begin(), kSwitches.end(), [&](const ExtraSwitch& s) { return e.*s.field; }) ||
         std::any_of(kTexts.begin(), kTexts.end(), [&](const ExtraText& t) { return !(e.*t.field).empty(); });
}

Extras mergeExtras(Extras base, const Extras& fromOptions) {
  // Joined with "or", so an option can switch an extra on but cannot switch off one that base
  // already has on.
  for (const ExtraSwitch& s : kSwitches) base.*s.field = base.*s.field || fromOptions.*s.field;
  // An empty text stands for "not given" here, so it leaves base's text alone; clearing a text
  // takes an empty key in the profile, as readExtras handles it.
  for (const ExtraText& t : kTexts)
    if (!(fromOptions.*t.field).empty()) base.*t.field = fromOptions.*t.field;
  return base;
}

Extras readExtras(const userfiles::IniText& profile, Extras base) {
  for (const ExtraSwitch& s : kSwitches) {
    // An absent key gives an empty optional, which equals neither "1" nor "0", so both tests below
    // fail and base's value stays.
    const std::optional<std::string> v = profile.value(kExtrasSection, s.key);
    if (v == "1") base.*s.field = true;
    if (v == "0") base.*s.field = false;
  }
  // Tests whether the key is present, not whether it has text: "Home=" clears base's home. The
  // text is stored as it stands, without being parsed here.
  for (const ExtraText& t : kTexts)
    if (const std::optional<std::string> v = profile.value(kExtrasSection, t.key)) base.*t.field = *v;
  return base;
}

std::vector<std::pair<std::string, std::string>> extrasToSave(const Extras& e,
                                                              const userfiles::IniText& profile) {
  // Looks for the keys whatever their values. With Sun=1 in the profile and the Sun just switched
  // off, nothing is on, yet Sun=0 must be written or the next start would read the old 1 again.
  const bool saved =
      std::any_of(kSwitches.begin(), kSwitches.end(),
                  [&](const ExtraSwitch& s) { return profile.value(kExtrasSection, s.key).has_value(); }) ||
      std::any_of(kTexts.begin(), kTexts.end(),
                  [&](const ExtraText& t) { return profile.value(kExtrasSection, t.key).has_value(); });
  std::vector<std::pair<std::string, std::string>> keys;
  if (!anyExtraOn(e) && !saved) return keys;
  // Switches that are off are written too, so that a "1" kept from an earlier save is replaced.
  for (const ExtraSwitch& s : kSwitches) keys.emplace_back(s.key, e.*s.field ? "1" : "0");
  // A text is written when given or already kept, so that clearing one is kept too.
  for (const ExtraText& t : kTexts)
    if (!(e.*t.field).empty() || profile.value(kExtrasSection, t.key)) keys.emplace_back(t.key, e.*t.field);
  return keys;
}
