// The five settings of the clock window, kept as integer keys of the "UmbrixWin" section of
// the user's profile (X, Y, W, H: outer rectangle in screen pixels; ShowTime: 1 shows the time
// band). Nothing is written unless the user picks Save.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "framework/framework.h"

// Section of the profile that holds the keys.
inline constexpr const char* kProfileSection = "UmbrixWin";

// The five keys' values.
struct ClockSettings {
  std::int16_t x, y, w, h;  // outer rectangle, pixels
  std::int16_t showTime;    // 1: the band is shown
};

// The five settings from profile. A key that is absent, not a well-formed integer, or outside
// -32768 .. 32767 takes its value from defaults. A negative value reads back as negative.
ClockSettings readSettings(const platform::LoadedProfile& profile, const ClockSettings& defaults);

// Writes the five keys as decimal strings ("X=-20") in the order X, Y, W, H, ShowTime, and then
// `extras` (key, value) into the [Extras] section, in one replacement of the profile that keeps
// every other line; why not, when it could not.
platform::ProfileWriteResult saveSettings(const ClockSettings& s,
                                          std::span<const std::pair<std::string, std::string>> extras = {});

// When profile cannot be used, says so in one line on standard error
// ("umbrixwin: ignoring the profile PATH: REASON"); nothing otherwise.
void reportUnusableProfile(const platform::LoadedProfile& profile);

// An outer window rectangle as kept in the profile: left, top, width, height in pixels.
struct WindowPlace {
  int x, y, w, h;
};

// The place to open the window at, from the saved one. A width or height below minW / minH
// (the frame and a few pixels to grab) takes the default size; a width or height beyond the
// available area of the screen the window opens on (the one it overlaps most) is cut to it; a
// place that leaves no minW x minH part of the window on any of screens takes the default
// position (and is then cut to the available area of the screen there); where that is on no
// screen either, the default offset from the top left of the first (primary) screen's available
// area, or that top left itself on a screen too small for the offset. A window partly off the
// left or top of a screen stays where it was. With no screens known the saved place is kept.
WindowPlace reachablePlace(WindowPlace saved, WindowPlace defaults, std::span<const platform::Screen> screens,
                           int minW, int minH);
