// What the clock shows and does beyond its classic look: each extra is off unless it is switched
// on by a command-line option or from the extras menu (middle button, or Shift with the left
// one), and is kept in the profile's own [Extras] section, never among the five classic keys.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "userfiles/ini.h"

inline constexpr const char* kExtrasSection = "Extras";

struct Extras {
  bool onTop = false;  // the window stays above other windows
  // The sky over the map: twilight in place of the classic lit region, and markers where the
  // Sun and the Moon stand overhead.
  bool twilight = false;
  bool sun = false;
  bool moon = false;
};

// One on/off extra: its key in [Extras] ("1" on, "0" off), its option (--NAME), its text in the
// extras menu and that item's command number.
struct ExtraSwitch {
  const char* key;
  bool Extras::*field;
  const char* option;
  const char* help;
  const char* menuText;
  std::uint16_t command;
};

// Every on/off extra, in menu order.
std::span<const ExtraSwitch> extraSwitches();

// Whether any extra is on.
bool anyExtraOn(const Extras& e);

// base with the [Extras] keys of profile applied: "1" switches on, "0" off, any other value or
// an absent key leaves base's.
Extras readExtras(const userfiles::IniText& profile, Extras base);

// The [Extras] keys and values a Save writes: all of them when an extra is on or the profile
// already holds one of them (so that switching everything off is kept too), none otherwise.
std::vector<std::pair<std::string, std::string>> extrasToSave(const Extras& e,
                                                              const userfiles::IniText& profile);
