// The game's entry. The start-up order and main loop are added step by step;
// until then the program only brings up its heap and says what it lacks.
#include "Kiln/DebugOutput.h"
#include "Kiln/HeapInterface.h"

int main() {
  if (!HeapInterface::Instance()) return 1;
  DebugPrintf("zorvex: the start-up sequence is not built yet; nothing to run\n");
  return 0;
}
