// Fuzzes the texture-box (".bed") reader: any file gives no boxes or boxes
// whose points, names and pivot links lie inside what it read.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Platform/System.h"
#include "render/image/Image.h"

namespace {

volatile float gSink = 0.0f;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (Platform::SetDebugEcho(false), true);
  (void)quiet;
  int32_t count = -1;
  TextureBox* boxes = LoadTextureBoxData(data, uint32_t(size), "fuzz.bed", &count);
  if ((boxes == nullptr) != (count == 0)) __builtin_trap();
  float sum = 0.0f;
  for (int32_t b = 0; b < count; ++b) {
    const TextureBox& box = boxes[b];
    for (int32_t i = 0; i < box.mPointCount; ++i) sum += box.mpPoints[i].u + box.mpPoints[i].v;
    if (box.mpName) sum += float(std::strlen(box.mpName));
    if (box.mLink != -1 && (box.mLink < 0 || box.mLink >= count)) __builtin_trap();
    sum += box.GetCentre().u + box.mPivotX + box.mWidth;
  }
  gSink = sum;
  delete[] boxes;
  return 0;
}
