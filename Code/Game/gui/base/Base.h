// The GUI's base, the public face of gui's base wing: the small values every
// part passes around (update words, pad actions, input events, timed steps),
// member-function delegates, the shared random generator, the GUI's texture
// loads, the layout helpers and the pad reader.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely. The wing
// stands on render alone and below every other wing of the GUI.
#pragma once

#include "gui/base/DisplayTypes.h"
#include "gui/base/GuiRandom.h"
#include "gui/base/GuiTextures.h"
#include "gui/base/MethodDelegate.h"
#include "gui/base/PadReader.h"
#include "gui/base/ScreenLayout.h"
