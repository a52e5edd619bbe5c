// The debug overlay: a few lines of diagnostic text over the finished frame
// (local player 0's position and heading, its vehicle's speed and velocity,
// the frame rate, the heap's free memory), each line behind its switch of
// GetDebugSwitches() (DebugPlayerPos, DebugPlayerVel, DebugFPS,
// DebugMemoryUsage).
//
// Rules:
// - Drawn after the display tree by the in-game and front-end frames,
//   through GetTextRenderer(); nothing is drawn without one.
// - Lines about the player are skipped when the session has no human player
//   (or the player no vehicle); the memory lines when there is no heap.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

class HeapInterface;

namespace DebugOverlay {

// Degrees: 0 along -z, -180 along +z, -90 along +x, 90 along -x, from the
// x and z of a facing direction; 0 for one that is straight up or down.
float HeadingDegrees(const cVector3& forward);

// One line of text: its colours (first and second, packed ARGB), glyph
// scales and pen position in display space (-1..1).
struct Line {
  static constexpr int kTextBytes = 128;
  char mText[kTextBytes];
  uint32_t mFirstColour;
  uint32_t mSecondColour;
  float mScaleX, mScaleY;
  float mX, mY;
};
struct Lines {
  static constexpr int32_t kMaxLines = 5;
  int32_t mCount = 0;
  Line mLines[kMaxLines];
};

// The switched-on lines, in drawing order; the memory lines read the heap
// (none: no memory lines).
void BuildLines(Lines* lines, HeapInterface* heap);
// Draws them (the program's heap for the memory lines) at depth -1 with
// blending on and depth writes off.
void Render();

}  // namespace DebugOverlay
