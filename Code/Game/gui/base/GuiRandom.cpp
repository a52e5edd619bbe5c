// The GUI's shared random generator.
#include "gui/base/GuiRandom.h"

cRandom& GetGuiRandom() {
  static cRandom sRandom;
  return sRandom;
}
