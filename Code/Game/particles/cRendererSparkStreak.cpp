// cRendererSparkStreak (see cRendererSparkStreak.h).
#include "particles/cRendererSparkStreak.h"

#include <cmath>

#include "Kiln/cMatrix44.h"
#include "particles/cParticleSystem.h"
#include "render/device/Device.h"
#include "render/sprite/Sprite.h"
#include "render/view/View.h"

bool cRendererSparkStreak::Read(cParticleSystem* system, cSerialiser* serialiser) {
  if (!ReadCommon(system, serialiser, true)) return false;
  bool ok = true;
  for (int k = 0; k < 4 && ok; ++k)
    ok = system->BindChannel(mScreenPosition[k], ParticleChannel::kScreenPosition[k], kChannelVector4);
  ok = ok && system->BindChannel(mScreenPositionInxMax, ParticleChannel::kScreenPositionInxMax, kChannelU32);
  // SetRenderer comes last, so the system owns this object only once its channels are bound. On
  // false the caller still owns it.
  if (!ok || !system->SetRenderer(this)) {
    ReleaseFrames();
    return false;
  }
  return true;
}

void cRendererSparkStreak::BeginRender(int32_t liveCount) {
  BeginCommon();
  // Four vertices a streak are asked for up front, and DrawParticle counts mRoom down so that no
  // more are added: 10 live particles within the cap give 40 vertices.
  mRoom = liveCount < kMaxStreaks ? liveCount : kMaxStreaks;
  SpriteBatch::Begin(static_cast<uint32_t>(4 * (mRoom > 0 ? mRoom : 0)));
}

void cRendererSparkStreak::EndRender() {
  SpriteBatch::Flush(true);
  Renderer::SetDefaultRenderStates();
}

void cRendererSparkStreak::Render(cParticleIterator& iterator) {
  cParticleSystem* system = iterator.System();
  BeginRender(system != nullptr ? system->GetLiveCount() : 0);
  for (; iterator.Record() != nullptr; iterator.Next()) DrawParticle(iterator.Record());
  EndRender();
}

// Each w holds half the width. The streak is widened along y when it runs mostly along x, and
// along x otherwise. An overlong one is cut by pulling p towards n: with n at (0, 0), p at (0.4,
// 0.2) and a limit of 0.1, the factor is 0.25 and p becomes (0.1, 0.05).
void cRendererSparkStreak::StreakCorners(const cVector4& n, cVector4 p, float limit, cVector3 corners[4]) {
  const float dx = std::fabs(n.x - p.x), dy = std::fabs(n.y - p.y);
  float ox, oy, qx, qy;
  if (dx > dy) {
    if (dx > limit) p = n + (p - n) * (limit / dx);
    ox = 0.0f;
    oy = n.w;
    qx = 0.0f;
    qy = p.w;
  } else {
    if (dy > limit) p = n + (p - n) * (limit / dy);
    ox = n.w;
    oy = 0.0f;
    qx = p.w;
    qy = 0.0f;
  }
  corners[0] = cVector3(n.x - ox, n.y - oy, n.z);
  corners[1] = cVector3(n.x + ox, n.y + oy, n.z);
  corners[2] = cVector3(p.x - qx, p.y - qy, p.z);
  corners[3] = cVector3(p.x + qx, p.y + qy, p.z);
}

void cRendererSparkStreak::DrawParticle(char* record) {
  const cVector3& position = cFieldLayout::Field<cVector3>(record, mPosition);
  const cVector4 c = cVector4(position.x, position.y, position.z, 1.0f) * Renderer::GetViewProjection();
  const cVector4 n(c.x / c.w, c.y / c.w, c.z / c.w, cFieldLayout::Field<float>(record, mWidth) * 0.5f / c.w);
  // The longest streak: field of view over the first aspect scale, over w.
  const RenderCamera& camera = Renderer::GetCurrentCamera();
  const float limit = camera.mFocalLength / camera.mWindowWidth / c.w;
  // Written so that NaN counts as outside.
  if (!(n.x >= -1.0f && n.x <= 1.0f && n.y >= -1.0f && n.y <= 1.0f && n.z >= 0.0f && n.z <= 1.0f)) return;

  uint32_t& counter = cFieldLayout::Field<uint32_t>(record, mScreenPositionInxMax);
  // The four samples form a ring. With the counter at 5, k is 1: the new sample goes to slot 2,
  // and the previous one is read from slot 1, where the last stored sample went.
  const uint32_t k = counter & 3;
  ++counter;
  cFieldLayout::Field<cVector4>(record, mScreenPosition[(k + 1) & 3]) = n;
  // The first sample has no earlier one to join to.
  if (counter <= 1) return;

  const cVector4 p = cFieldLayout::Field<cVector4>(record, mScreenPosition[k]);
  if (n.z < 0.0f || p.z < 0.0f) return;
  // A sample some other part wrote badly draws nothing.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(p.w)) return;
  // Tested only after the sample is stored, so a particle beyond the cap still keeps its history
  // current.
  if (mRoom <= 0) return;

  cVector3 corners[4];
  StreakCorners(n, p, limit, corners);
  const ParticleFrame& frame = mpFrames[0];
  // Follows the corner order: u runs across the width, v from the newest sample back to the
  // previous one.
  const cVector2 uv[4] = {
      {frame.mUMin, frame.mVMin}, {frame.mUMax, frame.mVMin}, {frame.mUMin, frame.mVMax}, {frame.mUMax, frame.mVMax}};
  SpriteBatch::AddSprite(corners, uv, 4, cFieldLayout::Field<uint32_t>(record, mColour), nullptr, nullptr);
  --mRoom;
}
