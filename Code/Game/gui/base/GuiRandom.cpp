// The GUI's shared random generator.
#include "gui/base/GuiRandom.h"

cRandom& GetGuiRandom() {
  thread_local cRandom sRandom;
  return sRandom;
}
