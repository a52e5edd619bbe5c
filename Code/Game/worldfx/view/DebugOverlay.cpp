// The debug overlay's lines.
#include "worldfx/view/DebugOverlay.h"

#include <cmath>

#include "Kiln/HeapInterface.h"
#include "Kiln/Stopwatch.h"
#include "Kiln/strformat.h"
#include "core/shell/Shell.h"
#include "gui/text/Text.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "worldfx/view/WorldRenderHost.h"

namespace {

// Turns the switched-on diagnostics into text and draws them in two stages. BuildLines empties a
// fixed set of lines and fills it with text, colours, scales and positions; Render then copies
// each line's values into the shared text renderer and draws it. The set lives on Render's stack
// and is built afresh on each call, so no line carries over to the next frame.
constexpr float kDegreesPerRadian = 57.2957764f;
constexpr float kDepth = -1.0f;
constexpr uint32_t kFramesForGreen = 60;

constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kCyan = 0xFF00FFFFu;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The next line of the set, with its drawing values.
DebugOverlay::Line& AddLine(DebugOverlay::Lines* lines, uint32_t first, uint32_t second, float scaleX, float scaleY,
                            float x, float y) {
  // The index is not checked here: BuildLines adds at most five lines (position, velocity, frame
  // rate, free memory, lowest free), which is exactly kMaxLines. A sixth line needs a larger
  // kMaxLines.
  DebugOverlay::Line& line = lines->mLines[lines->mCount++];
  line.mText[0] = '\0';
  line.mFirstColour = first;
  line.mSecondColour = second;
  line.mScaleX = scaleX;
  line.mScaleY = scaleY;
  line.mX = x;
  line.mY = y;
  return line;
}

}  // namespace

namespace DebugOverlay {

float HeadingDegrees(const cVector3& forward) {
  const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  // Mended: a rider facing straight up or down has no heading; 0 rather
  // than the NaN of 0 / 0.
  if (!(length > 0.0f)) return 0.0f;
  float cosine = -forward.z / length;
  // Rounding can carry the quotient just past 1 or -1, where acos gives NaN.
  cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
  const float heading = -std::acos(cosine) * kDegreesPerRadian;
  // acos only covers half a turn, so the sign of x picks the side: (1, 0, 0) has cosine 0 and
  // gives -90, while (-1, 0, 0) has the same cosine and gives 90.
  return forward.x < 0.0f ? -heading : heading;
}

void BuildLines(Lines* lines, HeapInterface* heap) {
  lines->mCount = 0;
  WorldRenderHost& host = GetWorldRenderHost();
  constexpr int kBytes = Line::kTextBytes;

  cVector3 position, forward;
  if (GetDebugSwitches().mDebugPlayerPos && host.HasHumanPlayers() && host.GetLocalRiderPose(&position, &forward)) {
    char* text = AddLine(lines, kBlue, kCyan, 0.4f, 0.8f, -0.8f, -0.5f).mText;
    // The running count marks where the text ends, so each piece starts on the previous terminator
    // and is given only the room that is left.
    int used = strnformat(text, kBytes, "%0.1f, ", double(position.x));
    used += strnformat(text + used, kBytes - used, "%0.1f, ", double(position.y));
    used += strnformat(text + used, kBytes - used, "%0.1f, ", double(position.z));
    strnformat(text + used, kBytes - used, "%0.1f", double(HeadingDegrees(forward)));
  }

  cVector3 v;
  if (GetDebugSwitches().mDebugPlayerVel && host.HasHumanPlayers() && host.GetLocalVehicleVelocity(&v)) {
    char* text = AddLine(lines, kBlue, kCyan, 0.4f, 0.8f, -0.8f, -0.68f).mText;
    int used = strnformat(text, kBytes, "%5.2f (", double(v.Length()));
    used += strnformat(text + used, kBytes - used, "%5.2f, ", double(v.x));
    used += strnformat(text + used, kBytes - used, "%5.2f, ", double(v.y));
    strnformat(text + used, kBytes - used, "%5.2f)", double(v.z));
  }

  if (GetDebugSwitches().mDebugFPS) {
    const Stopwatch* clock = Renderer::GetFrameStopwatch();
    const uint32_t fps = clock != nullptr ? clock->GetTicksLastSecond() : 0;
    // A missing stopwatch counts as 0 and so shows red; 59 is red too, 60 is green.
    const uint32_t colour = fps >= kFramesForGreen ? kGreen : kRed;
    // Mended: "%2.0f" is handed a double, not the integer count.
    strnformat(AddLine(lines, colour, colour, 1.2f, 1.2f, -0.8f, -0.8f).mText, kBytes, "FPS:%2.0f", double(fps));
  }

  if (GetDebugSwitches().mDebugMemoryUsage && heap != nullptr) {
    strnformat(AddLine(lines, kWhite, kGreen, 0.4f, 0.4f, 0.4f, 0.0f).mText, kBytes, "Mem:%06d",
               heap->GetFreeMemory() / 1024);
    const int32_t lowest = heap->GetLowestFree();
    // A lowest value of -1 means there is no figure to show, so the line is left out.
    if (lowest != -1)
      strnformat(AddLine(lines, kWhite, kGreen, 0.4f, 0.4f, 0.4f, -0.1f).mText, kBytes, "Lowest:%06d", lowest / 1024);
  }
}

void Render() {
  if (GetTextRenderer() == nullptr) return;
  Lines lines;
  BuildLines(&lines, HeapInterface::Existing());
  RenderState::EnableAlphaBlend();
  Renderer::DisableZWrite();
  cTextRenderer& renderer = *GetTextRenderer();
  renderer.mpFont = renderer.GetFontRegister(0);
  for (int32_t i = 0; i < lines.mCount; ++i) {
    const Line& line = lines.mLines[i];
    // The renderer keeps one set of drawing values, so every one that differs between lines is set
    // again before each draw; the font is shared and set once.
    renderer.mTopColour = line.mFirstColour;
    renderer.mBottomColour = line.mSecondColour;
    renderer.mXScale = line.mScaleX;
    renderer.mYScale = line.mScaleY;
    renderer.mX = line.mX;
    renderer.mY = line.mY;
    renderer.mZ = kDepth;
    renderer.DrawText(line.mText);
  }
  // Fixed states are set here, not the ones found on entry: blending ends off and depth writes end
  // on.
  RenderState::DisableAlphaBlend();
  Renderer::EnableZWrite();
}

}  // namespace DebugOverlay
