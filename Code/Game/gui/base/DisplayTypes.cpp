// The pad action names.
#include "gui/base/DisplayTypes.h"

namespace {

// Looks pad action names up by position, so the entries must keep the numeric order of the kAction
// constants.
constexpr const char* kActionNames[kPadActionCount] = {
    "Select", "Cancel", "Circle-RED", "Square-BLUE", "Start", "Up", "Down", "Left", "Right", "", ""};

}  // namespace

const char* GetPadActionName(uint32_t action) { return action < kPadActionCount ? kActionNames[action] : ""; }
