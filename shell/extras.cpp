// The extras' record and its [Extras] keys; see extras.h.
#include "shell/extras.h"

#include <algorithm>
#include <array>

namespace {

// Command numbers of the extras menu start at 201, clear of the classic menu's; the sky's
// are 211 on.
constexpr std::array<ExtraSwitch, 4> kSwitches = {{
    {"Twilight", &Extras::twilight, "twilight",
     "shade civil, nautical and astronomical twilight between day and night", "Twilight", 211},
    {"Sun", &Extras::sun, "sun", "mark the point where the Sun stands overhead", "Sun", 212},
    {"Moon", &Extras::moon, "moon", "mark the point where the Moon stands overhead, in its phase", "Moon",
     213},
    {"OnTop", &Extras::onTop, "on-top", "keep the clock above other windows", "Always on Top", 201},
}};

}  // namespace

std::span<const ExtraSwitch> extraSwitches() {
  return kSwitches;
}

bool anyExtraOn(const Extras& e) {
  return std::any_of(kSwitches.begin(), kSwitches.end(), [&](const ExtraSwitch& s) { return e.*s.field; });
}

Extras readExtras(const userfiles::IniText& profile, Extras base) {
  for (const ExtraSwitch& s : kSwitches) {
    const std::optional<std::string> v = profile.value(kExtrasSection, s.key);
    if (v == "1") base.*s.field = true;
    if (v == "0") base.*s.field = false;
  }
  return base;
}

std::vector<std::pair<std::string, std::string>> extrasToSave(const Extras& e,
                                                              const userfiles::IniText& profile) {
  const bool saved = std::any_of(kSwitches.begin(), kSwitches.end(), [&](const ExtraSwitch& s) {
    return profile.value(kExtrasSection, s.key).has_value();
  });
  std::vector<std::pair<std::string, std::string>> keys;
  if (!anyExtraOn(e) && !saved) return keys;
  for (const ExtraSwitch& s : kSwitches) keys.emplace_back(s.key, e.*s.field ? "1" : "0");
  return keys;
}
