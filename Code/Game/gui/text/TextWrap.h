// Word wrapping shared by the text strategy and the text object: a line is
// filled character by character while its measured width stays below the
// available width, then broken at its last blank (or before the character
// that did not fit). Only gui's own sources include this header.
//
// Rules:
// - A line holds at most WrapLine::kBytes - 1 bytes: a longer line is cut
//   at a character boundary and goes on in the next one, never overrunning
//   the buffer.
// - Measuring uses the renderer's current font and scales; nothing here
//   allocates.
#pragma once

#include <cstdint>

#include "gui/text/cTextRenderer.h"

struct WrapLine {
  static constexpr int32_t kBytes = 256;

  char mText[kBytes] = {};
  int32_t mBytes = 0;
  // Where the next line starts.
  const char* mpNext = nullptr;
  // The line ended at a line break (10), which it does not hold.
  bool mbLineBreak = false;
};

// Fills line from text. A width of 0 or less takes nothing: the line comes
// back empty, without a line break, at the same place.
void BreakLine(const cTextRenderer& renderer, const char* text, float width, WrapLine* line);

// The line's bounds; a line that measures nothing of its own (empty, or only
// markup) takes the bounds of a blank, so that it still has a line's height.
// False when the renderer has no font.
bool MeasureLine(const cTextRenderer& renderer, const char* text, cTextRenderer::Bounds* bounds);
