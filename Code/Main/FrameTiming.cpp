// The frame timing of --frame-timing (see FrameTiming.h).
#include "Code/Main/FrameTiming.h"

#include <algorithm>
#include <chrono>

#include "Code/Main/StartupSteps.h"
#include "Kiln/DebugOutput.h"
#include "game/session/Session.h"

namespace {

enum Stage : uint32_t { kSimulation, kAnimation, kSound, kDrawing, kPresenting, kStages };
constexpr const char* kStageNames[kStages] = {"simulation", "animation", "sound", "drawing", "presenting"};

Stage StageOf(InGameCall call) {
  switch (call) {
    case InGameCall::kAnimUpdateAll:
    case InGameCall::kAnimPostUpdateAll:
    case InGameCall::kUpdateTexAnims:
    case InGameCall::kUpdateParticles:
    case InGameCall::kUpdateHalos:
    case InGameCall::kUpdateRibbons:
    case InGameCall::kUpdateSplashes:
    case InGameCall::kUpdateLensDroplets: return kAnimation;
    case InGameCall::kUpdateGameSound:
    case InGameCall::kUpdateSoundTree: return kSound;
    case InGameCall::kUpdateImpostors:
    case InGameCall::kUpdateImpostorsForCameras:
    case InGameCall::kUpdateRenderables:
    case InGameCall::kSkyFollowCamera:
    case InGameCall::kUpdateWorldEffects:
    case InGameCall::kUpdateDisplay:
    case InGameCall::kResetRenderStates:
    case InGameCall::kUpdateEffectTargets:
    case InGameCall::kRenderDisplay:
    case InGameCall::kRenderDebugOverlay:
    case InGameCall::kClearTarget: return kDrawing;
    case InGameCall::kPresent: return kPresenting;
    default: return kSimulation;
  }
}

using Clock = std::chrono::steady_clock;

// Milliseconds per frame: the whole frame, then each stage. Static: the
// game's heap is left alone.
float sFrames[kStages + 1][kMaxTimedFrames];
uint32_t sFrameCount = 0, sFramesLeftOut = 0;
double sStage[kStages] = {};
Clock::time_point sFrameStart;
bool sFrameStarted = false;

class TimingServices : public InGameServices {
 public:
  void Run(InGameCall call, float seconds, int32_t index) override {
    const Clock::time_point before = Clock::now();
    if (!sFrameStarted) {
      sFrameStart = before;
      sFrameStarted = true;
    }
    InGameServices::Run(call, seconds, index);
    const Clock::time_point after = Clock::now();
    sStage[StageOf(call)] += std::chrono::duration<double, std::milli>(after - before).count();
    if (call != InGameCall::kPresent) return;
    if (sFrameCount < kMaxTimedFrames) {
      sFrames[0][sFrameCount] = float(std::chrono::duration<double, std::milli>(after - sFrameStart).count());
      for (uint32_t s = 0; s < kStages; ++s) sFrames[s + 1][sFrameCount] = float(sStage[s]);
      ++sFrameCount;
    } else {
      ++sFramesLeftOut;
    }
    for (double& s : sStage) s = 0.0;
    // The next frame starts at its first call: menus and loads in between
    // are not in it.
    sFrameStarted = false;
  }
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
