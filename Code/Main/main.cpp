// The game's entry. The start-up order and main loop are added step by step;
// until then the program brings up its heap and the display, shows the
// loading image and says what it lacks.
#include "Kiln/DebugOutput.h"
#include "Kiln/HeapInterface.h"
#include "StartupScreens.h"

int main() {
  if (!HeapInterface::Instance()) return 1;
  StartDisplay();
  DebugPrintf("zorvex: the display is up; the rest of the start-up sequence is not built yet\n");
  return 0;
}
