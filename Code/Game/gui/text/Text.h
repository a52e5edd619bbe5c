// The GUI's text, the public face of gui's text wing: fonts, the text
// renderer with its registers, button glyphs and markup, and word wrapping.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely. The wing
// sits on the base wing and below the display tree, which draws text
// through it.
#pragma once

#include "gui/text/TextWrap.h"
#include "gui/text/cFont.h"
#include "gui/text/cTextRenderer.h"
