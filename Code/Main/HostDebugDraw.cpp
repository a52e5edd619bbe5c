// The debug views of --debug-draw (see HostDebugDraw.h).
#include "Code/Main/HostDebugDraw.h"

#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Kiln/strformat.h"
#include "game/session/Session.h"
#include "gui/text/Text.h"
#include "level/LevelWorld.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/texstore/Texstore.h"
#include "world/CollisionDebugView.h"
#include "world/WorldRegistry.h"
#include "worldfx/view/SceneSteps.h"

namespace {

// The texture view steps on every this many frames of play.
constexpr uint32_t kTextureStepFrames = 60;
// Where the texture view sits, in the GUI's display space (-1 to 1).
constexpr float kTextureX = 0.3f, kTextureY = -0.9f, kTextureSize = 0.6f;
constexpr float kStatsX = -0.95f, kStatsY = 0.85f, kStatsScale = 0.5f, kStatsDepth = -1.0f;
constexpr uint32_t kStatsColour = 0xFFFFFF00u;

// A set of kDebugDraw bits. While it is 0, StartHostDebugDraw and StopHostDebugDraw return at
// once, so the views must be set before the start.
uint32_t sViews = 0;
// The loading screen's thread calls the end-of-frame hook too; the views
// draw on the main thread only, and only in play.
thread_local bool tbMainThread = false;
// Counts only the frames that pass the checks at the top of DrawScreenViews, so loading and menus
// do not move the texture view on.
uint32_t sFrames = 0;
// This flag and the two below keep each view's line to one per run; nothing sets them back, so a
// second level does not repeat them.
bool sbCollisionTold = false;
bool sbBoxesTold = false;
bool sbStatsTold = false;

// The scene pass's last step: the level's camera boxes.
void DrawCameraBoxes(void*, const SceneStepArgs& args) {
  const LevelWorld* world = GetGameSession().GetLevelWorld();
  WorldRegistry* registry = world != nullptr ? world->GetRegistry() : nullptr;
  // The step is called with a viewport in its arguments; only viewport 0 draws the boxes.
  if (registry == nullptr || args.mViewport != 0) return;
  registry->DebugDraw();
  // A level without camera boxes leaves the flag alone, so the line can still come from a later
  // level that has some.
  if (!sbBoxesTold && registry->GetNumCameraBoxes() > 0) {
    sbBoxesTold = true;
    DebugPrintf("Debug draw: %d camera boxes drawn, box %d current\n", int(registry->GetNumCameraBoxes()),
                int(registry->GetCurrentCamBox()));
  }
}

// Steps the texture view on and tells which texture it shows and what the
// manager holds in all.
void StepTextureView(cTextureManager& textures) {
  textures.NextDebugTexture();
  const cTexture* shown = textures.GetDebugTexture();
  int32_t index = 0, count = 0;
  // The walk goes on past the shown texture because the line needs the total as well as the
  // position. index counts from 0 here and is printed from 1.
  for (const cTexture* t = textures.First(); t != nullptr; t = textures.Next()) {
    if (t == shown) index = count;
    ++count;
  }
  // With no texture shown, or one whose format is 0, this step logs nothing. The view has already
  // moved on, so the next step tries the texture after it.
  if (shown == nullptr || shown->GetImageFormat() == 0) return;
  const TextureEntry* entry = textures.FindEntryInfo(shown);
  DebugPrintf(
      "Debug draw: texture %d of %d '%s' shown: %u x %u, %s, %u mip levels, %u of %u bytes at level 0, "
      "%d references; %u KB held in all\n",
      int(index + 1), int(count), shown->GetName() != nullptr ? shown->GetName() : "", unsigned(shown->GetWidth()),
      unsigned(shown->GetHeight()), cTextureManager::ImageFormatName(shown->GetImageFormat()),
      unsigned(shown->GetMipLevels()), unsigned(shown->GetLevel0Bytes()), unsigned(shown->GetTotalBytes()),
      entry != nullptr ? int(entry->mReferences) : 0, unsigned(textures.TotalBytes() / 1024));
}

// Formats the counters once and uses the same text for the log and the screen. The log line comes
// before the renderer check, so it is written even when there is no text renderer to draw with.
void DrawStats() {
  cTextRenderer* renderer = GetTextRenderer();
  const uint32_t* counters = Renderer::GetFrameStatistics();
  // Room for the longest text: four 32-bit numbers of 10 digits and 17 other characters make 57,
  // plus the terminator.
  char line[96];
  strnformat(line, int(sizeof line), "Stats:%u %u %u  Missed:%u", unsigned(counters[0]), unsigned(counters[1]),
             unsigned(counters[2]), unsigned(Renderer::GetMissedVBlanks()));
  if (!sbStatsTold) {
    sbStatsTold = true;
    DebugPrintf("Debug draw: frame statistics shown (%s; next vertical blank in %u)\n", line,
                unsigned(Renderer::GetTimeUntilSwapVBlank()));
  }
  if (renderer == nullptr) return;
  // Blending and depth writes are put to fixed values after the text, not to what they were
  // before, so a caller must expect blending off and depth writes on.
  RenderState::EnableAlphaBlend();
  Renderer::DisableZWrite();
  renderer->mpFont = renderer->GetFontRegister(0);
  renderer->mTopColour = renderer->mBottomColour = kStatsColour;
  renderer->mXScale = renderer->mYScale = kStatsScale;
  renderer->mX = kStatsX;
  renderer->mY = kStatsY;
  renderer->mZ = kStatsDepth;
  renderer->DrawText(line);
  RenderState::DisableAlphaBlend();
  Renderer::EnableZWrite();
}

// The renderer's end-of-frame hook: the screen-space views over the frame.
void DrawScreenViews() {
  // tbMainThread is true only on the thread that ran StartHostDebugDraw; a call from another
  // thread returns here before it touches sFrames or the flags.
  if (!tbMainThread || GetGameSession().GetLevelWorld() == nullptr) return;
  ++sFrames;
  // The collision view is not drawn here. This only waits for the first frame whose triangle count
  // is above 0 and tells it once.
  if ((sViews & kDebugDrawCollision) != 0 && !sbCollisionTold && GetCollisionTrianglesDrawn() > 0) {
    sbCollisionTold = true;
    DebugPrintf("Debug draw: the collision view drew %d triangles under the player's vehicle\n",
                int(GetCollisionTrianglesDrawn()));
  }
  cTextureManager* textures = GetTextureManager();
  if ((sViews & kDebugDrawTextures) != 0 && textures != nullptr) {
    // sFrames was raised just above, so it is 1 on the first frame of play: the view steps at
    // once, then on frames 61, 121 and so on.
    if (sFrames % kTextureStepFrames == 1) StepTextureView(*textures);
    // The quad faces away from the world's winding: no culling, as the GUI
    // draws.
    Renderer::SetCullMode(Platform::kCullNone);
    textures->DrawDebugView(kTextureX, kTextureY, kTextureSize, kTextureSize, 0);
  }
  if ((sViews & kDebugDrawStats) != 0) DrawStats();
}

}  // namespace

void SetHostDebugDraw(uint32_t views) { sViews = views; }

// Must run on the thread that will draw, since it marks the calling thread as the one the
// end-of-frame hook works for.
void StartHostDebugDraw() {
  if (sViews == 0) return;
  tbMainThread = true;
  if ((sViews & kDebugDrawCollision) != 0) SetRenderCollisionInfo(true);
  if ((sViews & kDebugDrawBoxes) != 0) SetSceneStep(SceneStep::kDebugDraws, &DrawCameraBoxes, nullptr);
  if ((sViews & kDebugDrawStats) != 0) {
    Renderer::EnableSwapMonitor();
    Renderer::ResetMissedVBlanks();
  }
  Renderer::SetFrameHook(&DrawScreenViews);
  // All four names with their separators take 33 characters, so they fit; a longer view list needs
  // this size checked again.
  char names[64] = "";
  int used = 0;
  for (const DebugDrawViewName& name : kDebugDrawViewNames) {
    if ((sViews & name.mView) == 0) continue;
    used += strnformat(names + used, int(sizeof names) - used, "%s%s", used > 0 ? ", " : "", name.mpName);
  }
  DebugPrintf("Debug draw: on for %s\n", names);
}

void StopHostDebugDraw() {
  if (sViews == 0) return;
  // The hook goes first, so no later frame draws a view that is being switched off.
  Renderer::SetFrameHook(nullptr);
  if ((sViews & kDebugDrawBoxes) != 0) SetSceneStep(SceneStep::kDebugDraws, nullptr, nullptr);
  if ((sViews & kDebugDrawStats) != 0) {
    // The total is read while the swap monitor is still on, before the call that ends it.
    DebugPrintf("Debug draw: %u vertical blanks missed over the run\n", unsigned(Renderer::GetMissedVBlanks()));
    Renderer::DisableSwapMonitor();
  }
}
