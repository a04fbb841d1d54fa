// Kept apart from the data so that a program may read kAbout and kMainIcon without linking
// the framework.
#include "framework/framework.h"
#include "resources/resources.h"

void registerResources() {
  platform::RegisterDialogTemplate(resources::kAbout);
  platform::RegisterIcon(resources::kMainIcon);
}
