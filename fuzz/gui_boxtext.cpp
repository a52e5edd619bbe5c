// Wraps arbitrary UTF-8 text with controller-glyph markup into the notice
// lines of the scaling message box (WrapText) and the lines of the popup box
// (SetMessage, SetMessageFormatted, LayoutMessage), at arbitrary wrap widths,
// text scales and line counts. Every line holds at most 255 bytes and no more
// than the text, the line counts stay within their tables, every layout ends,
// and a format is either refused or formats one integer into 256 bytes.
//
// Byte 0 picks the wrap width, byte 1 the line text scale, byte 2 the
// popup's line count, byte 3 the formatted value; the rest is the text (cut
// at its first zero byte, as a text is).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "Platform/System.h"
#include "gui/boxes/Boxes.h"
#include "gui/text/Text.h"

namespace {

constexpr size_t kMaxText = 600;
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kSizes[] = {0.0f, -1.0f, 1e-6f, 0.01f, 0.05f, 0.1f,  0.3f,      0.45f,
                        0.6f, 1.0f,  2.0f,  40.0f, 1e6f,  -0.5f, kInfinity, kNaN};
constexpr size_t kSizeCount = sizeof kSizes / sizeof kSizes[0];

float Size(uint8_t byte) { return kSizes[byte % kSizeCount]; }

void Check(const char* line, size_t textBytes) {
  if (line == nullptr) return;
  const size_t bytes = std::strlen(line);
  // The popup adds one space after a word.
  if (bytes > 255 || bytes > textBytes + 1) __builtin_trap();
}

struct State {
  State() {
    Platform::SetDebugEcho(false);
    font.BuildGlyphTable();
    font.mGlyphs[int('W')].mWidth = 0.3f;  // one character wider than some lines
    font.mGlyphs[int('i')].mWidth = 0.005f;
    font.mMaxGlyphWidth = 0.3f;
    renderer.SetFontRegister(&font, 0);
    renderer.mUpperCase = 0;
    SetTextRenderer(&renderer);
    box = new cScalingMessageBox(0, 1, 0.0f, 0);
    popup = new cPopupBox(0.2f, "Fuzz");
  }
  cFont font;
  cTextRenderer renderer;
  cScalingMessageBox* box = nullptr;
  cPopupBox* popup = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static State* state = new State();
  if (size < 4) return 0;
  std::string text(reinterpret_cast<const char*>(data + 4), size - 4 > kMaxText ? kMaxText : size - 4);
  text.resize(std::strlen(text.c_str()));

  cScalingMessageBox* box = state->box;
  box->mWrapWidth = Size(data[0]);
  box->mLineTextScale = Size(data[1]);
  const int32_t lines = box->WrapText(text.c_str());
  if (lines < 0 || lines > cScalingMessageBox::kMaxLines || lines != box->mLineCount) __builtin_trap();
  for (int32_t i = 0; i < lines; ++i) Check(box->GetLine(i), text.size());

  cPopupBox* popup = state->popup;
  popup->mLineCount = int32_t(data[2] % 13) - 1;
  if ((data[1] & 1) != 0) {
    SetPopupSmallText();
  } else {
    SetPopupNormalText();
  }
  const int32_t laid = popup->LayoutMessage(text.c_str());
  if (laid < 0 || laid > cPopupBox::kLines) __builtin_trap();
  for (int32_t i = 0; i < cPopupBox::kLines; ++i) Check(popup->GetLine(i), text.size());
  const bool taken = popup->SetMessage(text.c_str());
  if (taken != (text.size() < size_t(cPopupBox::kMessageBytes))) __builtin_trap();
  if (popup->SetMessageFormatted(text.c_str(), int32_t(data[3]) * 1000003 - 7)) {
    for (int32_t i = 0; i < cPopupBox::kLines; ++i) {
      const char* line = popup->GetLine(i);
      if (line != nullptr && std::strlen(line) > 255) __builtin_trap();
    }
  }
  return 0;
}
