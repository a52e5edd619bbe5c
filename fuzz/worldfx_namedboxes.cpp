// Fuzzes the named-box texts of a world file through the weather's and the
// water's parsers: the input is split at newlines into box names (each cut
// at 63 bytes, as the record holds them). Whatever the words and numbers,
// nothing may crash, and the queries must stay in range.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Kiln/DebugOutput.h"
#include "Platform/System.h"
#include "world/LocatorLights.h"
#include "worldfx/effects/Water.h"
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
  std::vector<ModelLocator> boxes;
  size_t start = 0;
  for (size_t i = 0; i <= size && boxes.size() < 64; ++i) {
    if (i < size && data[i] != '\n') continue;
    ModelLocator box{};
    const size_t n = i - start < sizeof box.mName - 1 ? i - start : sizeof box.mName - 1;
    std::memcpy(box.mName, data + start, n);
    const float k = static_cast<float>(boxes.size());
    box.mPosition = cVector3(k, -k, 0.5f * k);
    box.mSize = cVector3(2.0f + k, 1.0f, 3.0f);
    box.mAxes = cMatrix33(cVector3(1, 0, 0), cVector3(0, 1, 0), cVector3(0, 0, 1));
    boxes.push_back(box);
    start = i + 1;
  }
  WeatherManager weather(1, boxes.data(), static_cast<int32_t>(boxes.size()), nullptr, nullptr, nullptr, nullptr);
  WaterManager water;
  water.LoadSettings(boxes.data(), static_cast<int32_t>(boxes.size()), "SplashBox", "RippleBox", &weather);
  WaterSplashEmitter emitter(2, 2, &water);
  const cVector3 wheels[2] = {{0, 0.2f, 0}, {1, -0.2f, 0}};
  const float radii[2] = {0.3f, 0.3f};
  for (int frame = 0; frame < 4; ++frame) {
    emitter.SetSpheres(cVector3(0.5f, 1.0f - frame * 0.5f, 0), 1.0f, wheels, radii, 2);
    water.Update(1.0f / 60.0f);
  }
  for (const ModelLocator& box : boxes) {
    float colour[4] = {0.5f, 0.5f, 0.5f, 1};
    weather.ApplyTint(box.mPosition, colour, 1.0f);
    for (float c : colour)
      if (!(c >= 0.0f && c <= 1.0f)) abort();
  }
  water.RemoveEmitter(&emitter);
  return 0;
}
