// MAIN_ICON, compiled in from its XPM text (which is C source).
#include "resources/main_icon.xpm"
#include "resources/resources.h"

namespace resources {

const platform::IconResource kMainIcon{"MAIN_ICON", main_icon_xpm};

}  // namespace resources
