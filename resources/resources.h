// The program's resources: the About dialog template and the MAIN_ICON picture.
#pragma once

#include "framework/dialogtemplate.h"

namespace resources {

// The "ABOUT" dialog: Helv 8 pt, 148 x 165 dialog units at (20, 37) of the owner's client
// area, 13 controls in creation order; control 0 is the default push button (id 1).
extern const platform::DialogTemplate kAbout;

// "MAIN_ICON": one 32 x 32 picture in 13 colours (transparent background), as XPM rows.
extern const platform::IconResource kMainIcon;

}  // namespace resources

// Registers kAbout and kMainIcon with the framework under their names and gives the
// application its window icon (every hicolor size up to 128 px) and desktop file name
// ("umbrixwin"); call once at start-up, after the application object exists and before the
// first window is made.
void registerResources();
