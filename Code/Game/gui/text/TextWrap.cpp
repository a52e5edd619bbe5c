// Word wrapping of the text strategy and the text object.
#include "gui/text/TextWrap.h"

#include <cstring>

#include "Kiln/Utf8.h"

namespace {

constexpr int32_t kBlank = ' ';
constexpr int32_t kLineBreak = 10;

bool IsBreak(int32_t code) { return code == kBlank || code == kLineBreak; }

}  // namespace

void BreakLine(const cTextRenderer& renderer, const char* text, float width, WrapLine* line) {
  line->mBytes = 0;
  line->mText[0] = 0;
  line->mbLineBreak = false;
  line->mpNext = text;
  if (text == nullptr) return;

  int32_t blankBytes = -1;  // the line's bytes before its last blank
  const char* afterBlank = nullptr;
  const char* lastStart = nullptr;  // the last character taken
  int32_t bytesBeforeLast = 0;
  int32_t lastCode = 0;
  int32_t previousCode = 0;
  const char* p = text;
  bool lineBreak = false;
  bool overflow = false;  // the last character took the line past the width
  // The line's width as MeasureText sums it, kept as the line grows: every
  // advance but the last one's. A line that may hold markup ("![") is
  // measured whole instead; a lone "!" is a glyph like any other.
  float sum = renderer.MeasureOrigin();
  bool measureWhole = renderer.mpFont == nullptr;
  cTextRenderer::MeasureResume resume;  // the line only grows at its end
  while (*p != 0 && !lineBreak && width > 0.0f) {
    const StrGetResult at = strget(p);
    const int32_t bytes = int32_t(at.mpNext - p);
    if (line->mBytes + bytes > WrapLine::kBytes - 1) break;
    lastStart = p;
    bytesBeforeLast = line->mBytes;
    lastCode = at.mCode;
    std::memcpy(line->mText + line->mBytes, p, size_t(bytes));
    line->mBytes += bytes;
    line->mText[line->mBytes] = 0;
    if (IsBreak(at.mCode)) {
      blankBytes = bytesBeforeLast;
      afterBlank = at.mpNext;
      lineBreak = at.mCode == kLineBreak;
    }
    p = at.mpNext;
    if (at.mCode == '!' && *at.mpNext == '[') measureWhole = true;
    float measured;
    if (measureWhole) {
      cTextRenderer::Bounds bounds;
      renderer.MeasureText(line->mText, &bounds, &resume);
      measured = bounds.mWidth;
    } else {
      if (bytesBeforeLast > 0) sum += renderer.MeasureAdvance(previousCode, at.mCode);
      measured = sum + renderer.MeasureAdvance(at.mCode, 0);
    }
    previousCode = at.mCode;
    if (!(measured < width)) {
      overflow = true;
      break;
    }
  }
  if (lastStart == nullptr) return;

  if (IsBreak(lastCode)) {
    // The line ends before the blank or line break; the text goes on after it.
    line->mBytes = bytesBeforeLast;
    line->mpNext = p;
    line->mbLineBreak = lastCode == kLineBreak;
  } else if (overflow || *p != 0) {
    // The last character did not fit (or the buffer is full): break at the
    // last blank, or else leave that character for the next line. The text's
    // last word wraps too rather than running past the width.
    if (blankBytes >= 0) {
      line->mBytes = blankBytes;
      line->mpNext = afterBlank;
    } else {
      line->mBytes = bytesBeforeLast;
      line->mpNext = lastStart;
    }
  } else {
    line->mpNext = p;
  }
  line->mText[line->mBytes] = 0;
}

bool MeasureLine(const cTextRenderer& renderer, const char* text, cTextRenderer::Bounds* bounds) {
  if (renderer.mpFont == nullptr) return false;
  renderer.MeasureText(text, bounds);
  if (bounds->mTop > bounds->mBottom) renderer.MeasureText(" ", bounds);
  return true;
}
