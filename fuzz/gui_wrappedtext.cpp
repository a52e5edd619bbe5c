// Lays out (and draws, headless) arbitrary UTF-8 text as wrapped lines of
// the text strategy and of the text object, in rectangles and contexts of
// arbitrary sizes: zero, negative, tiny, huge and not a number. Every line
// handed out fits its 256-byte buffer and lies within the text, every
// layout ends, and the text object's height and scale stay numbers.
//
// Bytes 0-5 pick the context's and the rectangle's sizes and the text size
// from a table, byte 6 the layouts and flags; the rest is the text (cut at
// its first zero byte, as a text is).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "Platform/System.h"
#include "fuzz/support/FuzzFlags.h"
#include "gui/display/Display.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/Widgets.h"

namespace {

// Texts longer than this are cut, so that a run stays well under a
// millisecond.
constexpr size_t kMaxText = 320;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kSizes[] = {0.0f, -1.0f, 1e-6f, 0.01f, 0.05f, 0.1f,  0.3f,      0.5f,
                        1.0f, 2.0f,  4.0f,  40.0f, 1e6f,  -0.5f, kInfinity, kNaN};
constexpr size_t kSizeCount = sizeof kSizes / sizeof kSizes[0];

float Size(uint8_t byte) { return kSizes[byte % kSizeCount]; }

const char* gText = nullptr;
size_t gTextBytes = 0;

void CheckLine(const char* line) {
  const size_t bytes = std::strlen(line);
  if (bytes > 255 || bytes > gTextBytes) __builtin_trap();
}

class tText : public cDSText {
 public:
  using cDSText::cDSText;
  void OnLineDrawn(const cRect&, const char* line) override { CheckLine(line); }
};

class tString : public cDOString {
 public:
  using cDOString::cDOString;
  void OnLineDrawn(const cRect&, const char* line) override { CheckLine(line); }
};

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
  }
  cFont font;
  cTextRenderer renderer;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzflags::DefaultMaxLen(argc, argv, 7 + kMaxText);  // the bytes a run reads
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static State* state = new State();
  (void)state;
  if (size < 7) return 0;
  std::string text(reinterpret_cast<const char*>(data + 7), size - 7 > kMaxText ? kMaxText : size - 7);
  text.resize(std::strlen(text.c_str()));
  gText = text.c_str();
  gTextBytes = text.size();
  const uint8_t mode = data[6];

  const cDisplayContext context(-1.0f, -1.0f, Size(data[0]), Size(data[1]), 1.0f, 0.0f, 3, 3);
  const cRect rect(-1.0f, -1.0f, Size(data[2]), Size(data[3]));

  const char* pointer = gText;
  tText strategy(&pointer, cDSText::kWrap);
  strategy.SetRect(rect);
  strategy.SetTextSize(Size(data[4]));
  strategy.mLayout = (mode & 0x33);
  strategy.mLineSpacing = Size(data[5]);
  cDisplayContext drawn = context;
  strategy.PostRender(drawn);

  tString object(cRect(-1.0f, -1.0f, 2.0f, 2.0f), "ID_FUZZ", gText);
  object.mFlags = cDOString::kWrap | ((mode & 0x40) != 0 ? cDOString::kShrink : 0);
  object.mJustify = (mode & 0x33) | ((mode & 0x80) != 0 ? 0x30 : 0);
  object.SetScale(Size(data[4]));
  object.mExtraWrappingYSpace = Size(data[5]) * 0.01f;
  const float laid = object.LayoutWrapped(false, context);
  const float shown = object.LayoutWrapped(true, context);
  const bool sane = std::isfinite(Size(data[4])) && std::isfinite(Size(data[5]));
  if (sane && (std::isnan(laid) || std::isnan(shown))) __builtin_trap();
  gText = nullptr;
  return 0;
}
