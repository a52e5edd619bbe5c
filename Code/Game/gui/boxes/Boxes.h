// The lists and modal boxes, the public face of gui's boxes wing: the arrow
// selector, the two menu lists, the scaling message box, the popup box, the
// rush task box, the shared modal frame they run while they wait for an
// answer, and the hooks through which they reach the floors above the GUI.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely. The
// wing stands on the widgets and the sound system.
#pragma once

#include "gui/boxes/ModalHooks.h"
#include "gui/boxes/ModalLoop.h"
#include "gui/boxes/RaceText.h"
#include "gui/boxes/cArrowSelector.h"
#include "gui/boxes/cMenuList.h"
#include "gui/boxes/cPopupBox.h"
#include "gui/boxes/cRushMessageBox.h"
#include "gui/boxes/cScalingMessageBox.h"
#include "gui/boxes/cWindowFrame.h"
