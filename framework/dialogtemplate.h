// A dialog template: what a modal dialog is built from, looked up by name. Measures are in
// dialog units (x: 1/4 of the dialog font's average character width, y: 1/8 of its height).
#pragma once

#include <span>
#include <string_view>

namespace platform {

struct DialogControl {
  enum class Kind { DefPushButton, Icon, LText, CText, RText, BlackFrame };
  Kind kind;
  int id;            // -1 for static controls without an id
  const char* text;  // label, or the icon resource's name for Kind::Icon; may be empty
  int x, y, cx, cy;  // dialog units, relative to the dialog's top left
  bool tabStop = false;
  bool group = false;  // first control of a group
};

struct DialogTemplate {
  const char* name;      // resource name, e.g. "ABOUT"
  const char* caption;   // never shown for a popup without title bar
  const char* fontFace;  // e.g. "Helv"; mapped to the desktop's sans-serif font
  int fontPoints;
  int x, y, cx, cy;                         // dialog units; x, y relative to the owner's client area
  std::span<const DialogControl> controls;  // in creation order
};

// An icon resource kept as XPM text.
struct IconResource {
  const char* name;        // e.g. "MAIN_ICON"
  const char* const* xpm;  // XPM data (rows of C strings)
};

}  // namespace platform
