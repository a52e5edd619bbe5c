// The global working frame, starting as the identity.
#include "Kiln/WorkingFrame.h"

cWorkingFrame gWorkingFrame = {kMatrix33Identity, {0.0f, 0.0f, 0.0f}};
