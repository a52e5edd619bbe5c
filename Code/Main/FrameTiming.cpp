// The frame timing of --frame-timing (see FrameTiming.h).
#include "Code/Main/FrameTiming.h"

#include <algorithm>
#include <chrono>

#include "Code/Main/StartupSteps.h"
#include "Kiln/DebugOutput.h"
#include "game/session/Session.h"

namespace {

// The frame's own parts, then the present.
constexpr uint32_t kPresenting = InGameServices::kStages;
constexpr uint32_t kStages = kPresenting + 1;
constexpr const char* kStageNames[kStages] = {"simulation", "animation", "sound", "drawing", "presenting"};

using Clock = std::chrono::steady_clock;

// Milliseconds per frame: the whole frame, then each stage. Static: the
// game's heap is left alone.
float sFrames[kStages + 1][kMaxTimedFrames];
uint32_t sFrameCount = 0, sFramesLeftOut = 0;
double sStage[kStages] = {};
Clock::time_point sFrameStart;
bool sFrameStarted = false;

// Each part runs until the frame enters the next; the present ends the frame.
class TimingServices : public InGameServices {
 public:
  void EnterStage(Stage stage) override { Switch(stage); }
  void Present() override {
    Switch(kPresenting);
    InGameServices::Present();
    const Clock::time_point after = Switch(kSimulation);
    if (sFrameCount < kMaxTimedFrames) {
      sFrames[0][sFrameCount] = float(std::chrono::duration<double, std::milli>(after - sFrameStart).count());
      for (uint32_t s = 0; s < kStages; ++s) sFrames[s + 1][sFrameCount] = float(sStage[s]);
      ++sFrameCount;
    } else {
      ++sFramesLeftOut;
    }
    for (double& s : sStage) s = 0.0;
    // The next frame starts at its first part: menus and loads in between
    // are not in it.
    sFrameStarted = false;
  }

 private:
  Clock::time_point Switch(uint32_t stage) {
    const Clock::time_point now = Clock::now();
    if (!sFrameStarted) {
      sFrameStart = now;
      sFrameStarted = true;
    } else {
      sStage[mStage] += std::chrono::duration<double, std::milli>(now - mSince).count();
    }
    mStage = stage;
    mSince = now;
    return now;
  }
  uint32_t mStage = kSimulation;
  Clock::time_point mSince;
};

TimingServices sServices;

}  // namespace

void StartFrameTiming() { SetInGameServicesForHost(&sServices); }

void ReportFrameTiming() {
  if (sFrameCount == 0) {
    DebugPrintf("Frame timing: no in-game frame was drawn\n");
    return;
  }
  DebugPrintf("Frame timing: %u in-game frames, milliseconds (mean, median, 99th percentile, worst)%s\n", sFrameCount,
              sFramesLeftOut ? "; later frames left out" : "");
  for (uint32_t row = 0; row <= kStages; ++row) {
    float* values = sFrames[row];
    double sum = 0.0;
    for (uint32_t i = 0; i < sFrameCount; ++i) sum += values[i];
    std::sort(values, values + sFrameCount);
    const uint32_t p99 = std::min(sFrameCount - 1, uint32_t(double(sFrameCount) * 0.99));
    DebugPrintf("Frame timing: %-10s %7.3f %7.3f %7.3f %7.3f\n", row == 0 ? "frame" : kStageNames[row - 1],
                sum / sFrameCount, double(values[sFrameCount / 2]), double(values[p99]),
                double(values[sFrameCount - 1]));
  }
}
