// cRendererSparkStreak: draws each particle as a thin screen-space quad from
// where it was on screen in the previous drawn frame to where it is now, so
// fast particles leave short streaks.
//
// Rules:
// - The particle record keeps a ring of four screen samples
//   ("ScreenPosition0" to "ScreenPosition3": x, y in -1..1, depth 0..1,
//   projected half width) and their count ("ScreenPositionInxMax"); a
//   cBehaviourStreak resets the count at emission.
// - A particle outside the view volume is skipped without touching its ring;
//   its first visible frame only records a sample.
// - A streak is at most the length limit long along its longer screen axis;
//   the shortening is for drawing only, the ring keeps what was recorded.
// - The colour is the Colour channel as it stands (Fade has no effect);
//   frame 0 gives the texture coordinates.
// - One sprite batch per system and frame, of at most kMaxStreaks streaks
//   (what the largest dynamic buffer holds): the newest particles are drawn.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"
#include "particles/ParticleRenderers.h"

class cRendererSparkStreak : public cParticleRendererCommon {
  DECLARE_DYNCREATE(cRendererSparkStreak)
 public:
  static constexpr int32_t kMaxStreaks = 511;

  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  void Render(cParticleIterator& iterator) override;
  void BeginRender(int32_t liveCount) override;
  void EndRender() override;

  // One particle: records its sample and, from the second, adds its streak.
  void DrawParticle(char* record);

  // The quad of a streak from the previous sample p to the current one n
  // (x, y in -1..1, depth, half width), at most limit long along the longer
  // screen axis and thickened across it (across x when the move is exactly
  // diagonal): current end's two corners, then the previous end's.
  static void StreakCorners(const cVector4& n, cVector4 p, float limit, cVector3 corners[4]);

 private:
  cFieldLayout::Handle mScreenPosition[4];
  cFieldLayout::Handle mScreenPositionInxMax;
  int32_t mRoom = 0;  // streaks the open batch still takes
};
