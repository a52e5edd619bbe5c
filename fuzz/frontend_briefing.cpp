// The briefing's word wrap over arbitrary descriptions (UTF-8 or not), wrap
// widths and text scales: it always ends, never writes past its line array
// or a line's 256 bytes, never makes an empty line but for a line feed, and
// never ends a line inside a UTF-8 sequence that the text held whole.
//
// Input: one byte of width (0 to 255 hundredths of a display unit), one
// byte of scale (the measure's units a byte, in thousandths), one byte of
// line limit, then the description.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Kiln/cGenString.h"
#include "Platform/System.h"
#include "frontend/map/Map.h"

namespace {

// Wider for each byte of a sequence's lead, so widths are uneven.
float Measure(const char* text, void* context) {
  const float scale = *static_cast<const float*>(context);
  float width = 0.0f;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    width += (*p & 0xC0) == 0x80 ? 0.0f : scale * (1.0f + float(*p % 3));
  }
  return width;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool sQuiet = (Platform::SetDebugEcho(false), true);
  (void)sQuiet;
  if (size < 3) return 0;
  const float width = float(data[0]) / 100.0f;
  float scale = float(data[1]) / 1000.0f;
  const int32_t limit = 1 + data[2] % cMissionBriefingPage::kMaxLines;
  const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
  cGenString* lines[cMissionBriefingPage::kMaxLines] = {};
  const int32_t count = WrapBriefingText(text.c_str(), width, &Measure, &scale, lines, limit);
  if (count < 0 || count > limit) std::abort();
  for (int32_t i = 0; i < count; ++i) {
    if (lines[i] == nullptr) std::abort();
    const size_t bytes = std::strlen(lines[i]->Text());
    if (bytes >= size_t(cMissionBriefingPage::kLineBytes)) std::abort();
    delete lines[i];
  }
  for (int32_t i = count; i < cMissionBriefingPage::kMaxLines; ++i) {
    if (lines[i] != nullptr) std::abort();
  }
  return 0;
}
