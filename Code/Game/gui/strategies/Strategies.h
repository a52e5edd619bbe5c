// The display strategies, the public face of gui's strategies wing: sprites
// and texture fades, text, focus borders, slides, transitions and the
// aspect modifier.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely. The wing sits on the display tree.
#pragma once

#include "gui/strategies/cDSAspectModifier.h"
#include "gui/strategies/cDSFadeTexture.h"
#include "gui/strategies/cDSFocusBorder.h"
#include "gui/strategies/cDSSlide.h"
#include "gui/strategies/cDSSprite.h"
#include "gui/strategies/cDSText.h"
#include "gui/strategies/cDSTransition.h"
