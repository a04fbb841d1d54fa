// The five settings of the clock window, kept as integer keys of the "UmbrixWin" section of
// the user's profile (X, Y, W, H: outer rectangle in screen pixels; ShowTime: 1 shows the time
// band). Nothing is written unless the user picks Save.
#pragma once

#include <cstdint>
#include <span>

#include "framework/framework.h"

// Section of the profile that holds the keys.
inline constexpr const char* kProfileSection = "UmbrixWin";

// The key's value, or def when the key is absent, not a well-formed integer, or outside
// -32768 .. 32767. A negative value reads back as negative.
std::int16_t ReadNum(const char* key, std::int16_t def);

// Writes value as a decimal string (leading minus sign when negative) under key, keeping every
// other key and section of the profile. False when the profile could not be written.
bool SaveNum(const char* key, std::int16_t value);

// An outer window rectangle as kept in the profile: left, top, width, height in pixels.
struct WindowPlace {
  int x, y, w, h;
};

// The place to open the window at, from the saved one. A width or height below minW / minH
// (the frame and a few pixels to grab) takes the default size; a place that leaves no
// minW x minH part of the window on any of screens takes the default position. A window
// partly off the left or top of a screen stays where it was. With no screens known the saved
// place is kept.
WindowPlace reachablePlace(WindowPlace saved, WindowPlace defaults, std::span<const platform::Rect> screens,
                           int minW, int minH);
