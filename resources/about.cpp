// The About dialog template. Positions and sizes are dialog units (x: 1/4 of the dialog font's
// average character width, y: 1/8 of its height); texts are kept short enough for their boxes
// at 8 pt. Control 11 (counted from 0, as in resources.h), the copyright line, reaches past
// the dialog's right edge and is clipped there. The rule under the licence line (control 7)
// lies at y 101, in the gap between that line's ink and the next line's: at 99 it ran along
// the licence text's baseline.
#include <array>

#include "resources/resources.h"

namespace resources {
namespace {

using Kind = platform::DialogControl::Kind;

// clang-format off
constexpr std::array<platform::DialogControl, 13> kAboutControls{{
  // kind              id    text                                x    y    cx   cy  tab    group
  {Kind::DefPushButton,  1, "Okay",                            86, 142,  52, 13, true,  false},
  {Kind::Icon,         100, "MAIN_ICON",                       11,  10,  20, 22, false, false},
  {Kind::RText,         -1, "UmbrixWin",                       64,  12,  73,  9, false, false},
  {Kind::RText,         10, "Version 1.0",                     67,  22,  70, 12, false, false},
  {Kind::LText,         20, "Free software: MIT licence",       8,  93, 101,  9, false, false},
  {Kind::CText,         -1, "Coastlines: Natural Earth",       12,  67, 118,  9, false, false},
  {Kind::RText,         -1, "Day and night on a world map",     2,  48, 135,  8, false, false},
  {Kind::BlackFrame,    -1, "",                                10, 101, 145,  0, false, false},
  {Kind::BlackFrame,    -1, "",                                 9,  59, 127,  1, false, false},
  {Kind::LText,         -1, "Built with Qt 6",                  8, 102, 101,  9, false, false},
  {Kind::LText,         -1, "Without warranty",                 8, 111,  99,  9, false, false},
  {Kind::LText,        101, "(c) The UmbrixWin developers",     6, 128, 173, 10, false, false},
  {Kind::CText,         -1, "(public domain)",                 12,  75, 119, 11, false, true},
}};
// clang-format on

}  // namespace

const platform::DialogTemplate kAbout{
    .name = "ABOUT",
    .caption = "About UmbrixWin",
    .fontFace = "Helv",
    .fontPoints = 8,
    .x = 20,
    .y = 37,
    .cx = 148,
    .cy = 165,
    .controls = kAboutControls,
};

}  // namespace resources
