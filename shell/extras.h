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
  bool onTop = false;        // the window stays above other windows
  bool greatCircle = false;  // the short and long paths between home and DX (when both are set)
  bool cityClocks = false;   // the cities of `cities` (or kDefaultCities) with their local times
  bool hoverTip = false;     // resting the pointer on the map shows that point's facts
  std::string home;          // a place (LAT,LON or a city name, places::parsePlace); empty: none
  std::string dx;            // the far station, as home
  std::string cities;        // a city list (places::parseCityList); empty: kDefaultCities
  // The sky over the map: twilight in place of the classic lit region, and markers where the
  // Sun and the Moon stand overhead.
  bool twilight = false;
  bool sun = false;
  bool moon = false;
  // The map drawn at the window's own size from the coastline polygons, not stretched.
  bool crisp = false;
};

// The cities shown when City Clocks is on and no list is given.
inline constexpr const char* kDefaultCities = "Los Angeles,New York City,London,Moscow,Tokyo";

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

// One extra that is a text: its key in [Extras] (absent or empty: none), its option
// (--NAME VALUE) and the switch that giving the option also turns on (nullptr: none).
struct ExtraText {
  const char* key;
  std::string Extras::*field;
  const char* option;
  const char* valueName;
  const char* help;
  bool Extras::*switchesOn;
};

// Every text extra.
std::span<const ExtraText> extraTexts();

// Whether any extra is on: a switch on or a text given.
bool anyExtraOn(const Extras& e);

// base with the [Extras] keys of profile applied: "1" switches on, "0" off, any other value or
// an absent key leaves base's; a text key's value replaces base's text (an empty value clears it).
Extras readExtras(const userfiles::IniText& profile, Extras base);

// base with fromOptions over it: the switches fromOptions has on, and the texts it gives.
Extras mergeExtras(Extras base, const Extras& fromOptions);

// The [Extras] keys and values a Save writes, switches then texts: none unless an extra is on
// or the profile already holds one of the keys; then every switch, and each text that is given
// or already kept (written empty when it was cleared).
std::vector<std::pair<std::string, std::string>> extrasToSave(const Extras& e,
                                                              const userfiles::IniText& profile);
