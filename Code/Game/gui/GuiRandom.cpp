// The GUI's shared random generator.
#include "gui/GuiRandom.h"

cRandom& GetGuiRandom() {
  static cRandom sRandom;
  return sRandom;
}
