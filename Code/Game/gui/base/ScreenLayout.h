// Layout helpers of the widgets and the pages built from them: rectangles
// written in pixels of a screen with y from the top turned into the display
// space of -1..1 (y up, a rectangle's x and y its lower-left corner), pixel
// sizes into display sizes, the button atlas's trigger frames for the
// console language, small numbers as text and colours reordered.
//
// Rules: layout code passes a 640 x 480 screen (kLayoutWidth, kLayoutHeight);
// a screen without a size converts nothing. The texts returned are constants.
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cRect.h"

inline constexpr float kLayoutWidth = 640.0f;
inline constexpr float kLayoutHeight = 480.0f;

// x' = x * 2 / width - 1, w' = w * 2 / width, h' = h * 2 / height,
// y' = 1 - y * 2 / height - h'. A width or height of 0 or less (or a null
// rectangle) leaves it as it is, with a message.
void PixelRectToScreenRect(cRect* rect, float width, float height);
// The same on the 640 x 480 layout screen.
void ScreenRectToViewport(cRect* rect);
// pixels * 2 / 640 and pixels * 2 / 480.
inline float PixelWidthToClip(float pixels) { return pixels * 2.0f / kLayoutWidth; }
inline float PixelHeightToClip(float pixels) { return pixels * 2.0f / kLayoutHeight; }

// The trigger frames of "GUI/xbox_buttons": "button ltrigger" and "button
// rtrigger", with " french", " spanish" or " italian" added on consoles of
// those languages. The text renderer's button glyphs use the same names.
const char* GetLeftTriggerIconName();
const char* GetRightTriggerIconName();

// "1" to "21" for 1..21, "0" for any other value.
const char* NumberToText(int32_t n);
// Four floats R, G, B, A into a cARGB.
cARGB ColourToARGB(const float colour[4]);
