// Fuzzes the "BOX 1.00" box file: the input is the whole file. The reader
// must refuse what the bytes do not hold, and a weather read from what it
// accepts must answer finite values at a few points.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Kiln/DebugOutput.h"
#include "Platform/System.h"
#include "world/LocatorLights.h"
#include "worldfx/effects/Weather.h"

namespace {

struct Setup {
  Setup() {
    Platform::SetDebugEcho(false);
    DisableDebugOutput();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  BoxFile file;
  if (!file.ReadFromMemory(data, size, "fuzz.box")) {
    if (file.GetCount() != 0) abort();
    return 0;
  }
  if (static_cast<size_t>(file.GetCount()) * BoxFile::kRecordBytes + BoxFile::kHeaderBytes > size) abort();
  WeatherManager weather(2, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
  for (int32_t i = 0; i < file.GetCount(); ++i) {
    const ModelLocator& r = file.GetRecord(i);
    weather.ReadSettings(r.mName, r.mPosition, r.mSize, r.mAxes);
  }
  for (const cVector3& at : {cVector3(0, 0, 0), cVector3(10, -5, 3)}) {
    float colour[4] = {1, 1, 1, 1};
    weather.ApplyTint(at, colour, 0.25f);
    for (float c : colour)
      if (!(c >= 0.0f && c <= 1.0f)) abort();
    (void)weather.GetRainAmount(at);
    for (int kind = 0; kind < 3; ++kind) {
      const float f = weather.GetFade(kind, at.y);
      if (!(f >= 0.0f && f <= 1.0f)) abort();
    }
  }
  return 0;
}
