// Blood on the lens and on the ground.
#include "worldfx/effects/Droplets.h"

#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Platform/GraphicsTypes.h"
#include "anim/Ragdoll.h"
#include "anim/RiderAnimManager.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/image/Image.h"
#include "render/texstore/Texstore.h"
#include "vehicles/Rider.h"
#include "worldfx/effects/EffectsPlayers.h"
#include "worldfx/geometry/WorldGeometry.h"
#include "worldfx/view/WorldRenderHost.h"

namespace {

constexpr const char* kBumpTexture = "Sprites/DropletBumpMap";
constexpr const char* kSplatTexture = "Characters/shared/blood1";
constexpr const char* kPoolTexture = "Characters/shared/blood4";
constexpr float kProjectorScale = 1.1f;
// Tied to the near distance of 25 that Init sets: the eye stands 27 units off the surface, so the
// blood's position lies 2 units beyond the near plane. Change them together.
constexpr float kProjectorBack = 27.0f;  // fog start + near + 2

cTexture* Load(const char* name) {
  cTextureManager* textures = GetTextureManager();
  return textures != nullptr ? textures->LoadTexture(name, kImageFormatAuto, 1, 0, -1) : nullptr;
}

// Takes the pointer by reference and nulls it even when the texture manager is already gone.
void Free(cTexture*& texture) {
  if (texture != nullptr && GetTextureManager() != nullptr) GetTextureManager()->FreeTexture(texture);
  texture = nullptr;
}

}  // namespace

// Turns each box axis to point along n and puts a plane on the face at its back, so that p lies on
// the positive side at the distance half[i]. With p at the origin, axis and n both (1, 0, 0) and a
// half size of 2, d is 2 and the plane crosses x = -2. An axis at right angles to n keeps its
// direction.
void BuildBoxClipPlanes(const cVector3& p, const cVector3 axes[3], const float half[3], const cVector3& n,
                        cPlane planes[3]) {
  for (int i = 0; i < 3; ++i) {
    const cVector3 axis = axes[i].Dot(n) < 0.0f ? axes[i] * -1.0f : axes[i];
    planes[i] = cPlane(axis, half[i] - axis.Dot(p));
  }
}

Droplets::Droplets() = default;

Droplets::~Droplets() {
  for (ScreenDroplets*& set : mpSets) {
    delete set;
    set = nullptr;
  }
  Free(mpBump);
  Free(mpSplatTexture);
  Free(mpPoolTexture);
  // The render target is the director's own and is deleted, while the three loaded textures go
  // back to the texture manager.
  delete mpTarget;
  mProjector.UnregisterSettings();
}

// May run again for a new level: textures, target and droplet sets that already exist are kept,
// while the records, flashes, times and projector settings start afresh.
void Droplets::Init(int32_t viewports, WorldGeometry* world) {
  mViewports = viewports < 0 ? 0 : viewports > kMaxViewports ? kMaxViewports : viewports;
  mpWorld = world;
  mBloodAmount = 0.0f;
  mSettings = DropletSettings{0.04f, 0.015f, 0.8f, 0.1f, 0.065f, 0.02f, 0.8f, 0.1f, 0.1f, {1.0f, 0.0f, 0.0f, 0.0f}};
  if (mpTarget == nullptr) {
    mpTarget = new (std::nothrow) cTexture();
    if (mpTarget != nullptr && !mpTarget->CreateInVRAM(cTexture::kModeRenderTarget, ScreenDroplets::kTargetSize,
                                                       ScreenDroplets::kTargetSize, kImageFormatAuto, false)) {
      delete mpTarget;
      mpTarget = nullptr;
    }
  }
  if (mpBump == nullptr) mpBump = Load(kBumpTexture);
  for (int32_t v = 0; v < kMaxViewports; ++v) {
    mFlash[v] = 0;
    mFlashTimer[v] = 0.0f;
    for (int32_t i = 0; i < kSetsPerViewport; ++i) {
      ScreenDroplets*& set = mpSets[v * kSetsPerViewport + i];
      // An earlier Init with more viewports may have left sets in the higher slots. They stay
      // until the destructor, and GetSet does not hand them out.
      if (v < mViewports && set == nullptr) set = new (std::nothrow) ScreenDroplets(&mSettings);
    }
    mRecords[v] = BloodRecord{};
  }
  mProjector.mFocalLength = 10.0f;
  mProjector.mNear = 25.0f;
  mProjector.mFar = 80.0f;
  mProjector.mWindowWidth = kProjectorScale;
  mProjector.mWindowHeight = kProjectorScale;
  mProjector.mInset = 1;
  mProjector.mFog = 1;
  mProjector.mFogStart = 0.0f;
  mProjector.mFogEnd = 5.0f;
  mProjector.mFogColour = cARGB(1.0f, 1.0f, 1.0f, 0.5f);
  if (mpSplatTexture == nullptr) mpSplatTexture = Load(kSplatTexture);
  if (mpPoolTexture == nullptr) mpPoolTexture = Load(kPoolTexture);
  mSplatTimes[0] = mSplatTimes[1] = mPoolTime = kNone;
  mSplatVisible[0] = mSplatVisible[1] = mPoolVisible = 0.0f;
}

ScreenDroplets* Droplets::GetSet(int32_t viewport, int32_t i) const {
  if (viewport < 0 || viewport >= mViewports || i < 0 || i >= kSetsPerViewport) return nullptr;
  return mpSets[viewport * kSetsPerViewport + i];
}

// Copies all that Track needs from the rider into a plain state, so Track itself never touches the
// rider or its ragdoll. The contact normal is filled in only when a contact was found.
BloodRiderState Droplets::ReadRider(const Rider& rider) {
  BloodRiderState state;
  // The animation controller's test: the rider's own also asks that the
  // player chose the bail, and a crash throws the body just as hard.
  const RiderAnimManager* anim = rider.GetAnimManager();
  state.mRagdollActive = anim != nullptr && anim->IsRagdollActive();
  state.mMaxVelocityDeltaSq = rider.mRagdoll.GetMaxVelocityDeltaSq();
  state.mTouchingWorld = rider.mRagdoll.IsTouchingWorld();
  RagdollContact contact{};
  state.mHasContact = rider.mRagdoll.GetPartContacts(&contact, 1) > 0;
  if (state.mHasContact) state.mContactNormal = contact.mNormal;
  state.mAverageSpeed = rider.mRagdoll.GetAverageSpeed();
  state.mPosition = rider.GetPosition();
  return state;
}

// Returns the lens amount for this frame: 1 while a flash runs, otherwise 0. On the way it starts
// the splats and the pool in the viewport's record, so Render calls it before drawing lens or
// decals.
float Droplets::Track(int32_t v, const BloodRiderState& rider, float seconds, int32_t replayState, float clock) {
  BloodRecord& record = mRecords[v];
  float amount = 0.0f;
  const bool ragdoll = rider.mRagdollActive;
  bool hitFrame = false;
  if (ragdoll) {
    const float d = rider.mMaxVelocityDeltaSq;
    if (d > kHardHit && rider.mTouchingWorld) {
      if (record.mHit == 0) {
        // A squared velocity change of 400 gives 0.75, and from 800 on the amount stays at 1. It
        // is set only on the record's first hard hit, and one value serves all viewports.
        const float blood = d * 0.000625f + 0.5f;
        mBloodAmount = blood < 1.0f ? blood : 1.0f;
        DebugTrace(
            "Droplets: viewport %d: a hard hit (velocity change squared %.0f); blood amount %.2f, blood on "
            "the lens\n",
            static_cast<int>(v), static_cast<double>(d), static_cast<double>(mBloodAmount));
      }
      // Each further frame with a hard hit rewinds the timer, so the flash lasts until
      // kFlashSeconds have passed since the last one.
      mFlash[v] = 1;
      mFlashTimer[v] = 0.0f;
      record.mHit = 1;
      hitFrame = true;
    }
    if (mFlash[v] != 0) {
      amount = 1.0f;
      mFlashTimer[v] += seconds;
      if (mFlashTimer[v] >= kFlashSeconds) {
        mFlash[v] = 0;
        mFlashTimer[v] = 0.0f;
        amount = 0.0f;
      }
    }
  }
  if (!ragdoll) return amount;
  if (hitFrame) {
    const cVector3& at = rider.mPosition;
    // The first hit takes slot 0. Slot 1 is filled only by a later hit far enough from the first
    // splat, so a body sliding on the spot leaves one mark. With both used the slot stays -1 and
    // nothing is added.
    int32_t slot = -1;
    if (record.mSplats[0].mUsed == 0) {
      slot = 0;
    } else if (record.mSplats[1].mUsed == 0 && (at - record.mSplats[0].mPosition).LengthSquared() >= kSplatSpacingSq) {
      slot = 1;
    }
    if (slot >= 0) {
      DebugTrace("Droplets: viewport %d: blood splat %d at (%.1f, %.1f, %.1f)\n", static_cast<int>(v),
                 static_cast<int>(slot), static_cast<double>(at.x), static_cast<double>(at.y),
                 static_cast<double>(at.z));
      BloodSplat& splat = record.mSplats[slot];
      splat.mUsed = 1;
      splat.mPosition = at;
      // Without a contact to read, the splat is laid as if on level ground.
      splat.mNormal = rider.mHasContact ? rider.mContactNormal : cVector3(0.0f, 1.0f, 0.0f);
      splat.mAngle = mRandom.GetFloat(6.2831855f);
      mSplatTimes[slot] = clock;
    }
  }
  // Needs an earlier hard hit, so a body that merely lies down leaves no pool. mPoolUsed then
  // allows one pool per record until the record is cleared.
  if (record.mHit != 0 && record.mPoolUsed == 0 && rider.mAverageSpeed < kRestSpeed) {
    DebugTrace("Droplets: viewport %d: the body is at rest; a blood pool grows\n", static_cast<int>(v));
    record.mPoolUsed = 1;
    record.mPoolPosition = rider.mPosition;
    record.mPoolGrowth = 0.0f;
    mPoolTime = clock;
  }
  if (replayState == kReplayPlayback) UpdateReplayVisibility(clock);
  return amount;
}

// During playback the blood appears once the replay clock passes the time stored when it was made,
// and then stays visible until Reset. The pool's growth restarts only at the moment it appears, so
// it is seen spreading again.
void Droplets::UpdateReplayVisibility(float clock) {
  for (int i = 0; i < 2; ++i)
    if (clock > mSplatTimes[i]) mSplatVisible[i] = 1.0f;
  if (mPoolVisible == 0.0f && clock > mPoolTime) {
    mPoolVisible = 1.0f;
    mRecords[0].mPoolGrowth = 0.0f;
  }
}

// Grows fast and then settles over four seconds. With a blood amount of 1, growth 0 gives 0.1,
// growth 2 gives k = 0.5 and so 0.85, and from growth 4 on it stays at 1.1.
float Droplets::GetPoolScale(int32_t v) const {
  const float growth = mRecords[v].mPoolGrowth;
  float k = 4.0f - growth;
  k = (k > 0.0f ? k : 0.0f) * 0.25f;
  return (1.0f - k * k + 0.1f) * mBloodAmount;
}

void Droplets::Render(int32_t v, const RenderCamera& camera, float seconds) {
  if (v < 0 || v >= mViewports) return;
  EffectsPlayers& players = GetEffectsPlayers();
  const Rider* rider = players.GetViewportRider(v);
  if (rider == nullptr) return;
  const int32_t replayState = GetWorldRenderHost().GetReplayState();
  const BloodRiderState state = ReadRider(*rider);
  const float amount = Track(v, state, seconds, replayState, players.GetReplayClock());
  const bool ragdoll = state.mRagdollActive;
  // Runs without a ragdoll too: the sets still get their amount and update, and only their drawing
  // is left out.
  RenderLens(v, camera, seconds, amount, ragdoll);
  if (ragdoll) RenderDecals(v, *rider, seconds, replayState == kReplayPlayback);
}

void Droplets::RenderLens(int32_t v, const RenderCamera& camera, float seconds, float amount, bool ragdoll) {
  Renderer::SetLightConstants(0, 0, 0, nullptr, nullptr, nullptr);
  Renderer::SetCullMode(Platform::kCullNone);
  RenderState::EnableAlphaBlend();
  Renderer::DisableZWrite();
  Renderer::SetZFunc(0, Platform::kCmpAlways);
  Renderer::SetTextureAddress(0, Platform::kAddressWrap, Platform::kAddressWrap, Platform::kAddressWrap);
  for (int32_t i = 0; i < kSetsPerViewport; ++i) {
    ScreenDroplets* set = GetSet(v, i);
    if (set == nullptr) continue;
    set->SetAmount(amount);
    set->SetMotion(camera.mRotation.row[2] * -1.0f);
    set->Update(seconds, camera, mpTarget);
    if (ragdoll) {
      Renderer::SetTexture(0, mpBump);
      Renderer::SetTexture(2, mpTarget);
      set->Draw();
      // The next set's Update is handed mpTarget again, so it must not stay bound as a texture to
      // read.
      Renderer::SetTexture(2, nullptr);
    }
  }
  Renderer::SetZFunc(0, Platform::kCmpLessEqual);
  Renderer::SetTextureAddress(0, Platform::kAddressClamp, Platform::kAddressClamp, Platform::kAddressClamp);
  Renderer::EnableZWrite();
  RenderState::DisableAlphaBlend();
}

void Droplets::RenderDecals(int32_t v, const Rider& rider, float seconds, bool playback) {
  if (mpWorld == nullptr) return;
  BloodRecord& record = mRecords[v];
  const cBBox& box = rider.mBounds;
  const cVector3 half = (box.max - box.min) * 0.5f;
  // The middle of the box in the rider's own space: from min (0, 0, 0) to max (2, 4, 6) the half
  // size is (1, 2, 3), and so is the centre.
  const cVector3 centre = box.max - half;
  const cMatrix33& orientation = rider.GetOrientation();
  const float halves[3] = {half.x, half.y, half.z};
  Renderer::BeginMarker();
  for (int i = 0; i < 2; ++i) {
    const BloodSplat& splat = record.mSplats[i];
    if (splat.mUsed == 0 || (playback && mSplatVisible[i] == 0.0f)) continue;
    // Points into the surface, the way the projector looks. On level ground this is (0, -1, 0).
    const cVector3 n = splat.mNormal * -1.0f;
    // Picks an axis that is not parallel to n, as their cross product would be zero. When |n.y| is
    // about 0.29 or more, as on level ground, the x axis is used, otherwise the y axis.
    const cVector3 reference = std::fabs(n.y) >= 1.0f - 0.70710677f ? cVector3(1, 0, 0) : cVector3(0, 1, 0);
    const cVector3 a = reference.Cross(n);
    const cVector3 b = n.Cross(a);
    // Turns the projector about n by the splat's random angle, so that two splats do not look
    // alike. With angle 0 this is simply b.
    const cVector3 b2 = a * std::sin(splat.mAngle) + b * std::cos(splat.mAngle);
    const cVector3 a2 = b2.Cross(n);
    mProjector.mRotation = cMatrix33(a2, b2, n);
    // Backs away against n, out of the surface: on level ground the eye is 27 units above the
    // splat.
    mProjector.mEye = splat.mPosition - n * kProjectorBack;
    const cVector3 point = mProjector.mEye + centre * orientation;
    cPlane planes[3];
    BuildBoxClipPlanes(point, orientation.row, halves, n, planes);
    const float plane[4] = {planes[0].normal.x, planes[0].normal.y, planes[0].normal.z, planes[0].d};
    mpWorld->RenderProjection(mProjector, true, mpSplatTexture, plane, 0);
  }
  if (record.mPoolUsed != 0 && (!playback || mPoolVisible != 0.0f)) {
    const cVector3 n(0.0f, -1.0f, 0.0f);
    // The first splat's angle is always there for a pool, because the hard hit that a pool needs
    // also fills slot 0.
    const float phi = record.mSplats[0].mAngle;
    cVector3 b(std::sin(phi), 0.0f, std::cos(phi));
    b.Normalise();
    const cVector3 a = b.Cross(n);
    mProjector.mRotation = cMatrix33(a, b, n);
    mProjector.mEye = record.mPoolPosition - n * kProjectorBack;
    // The pool grows only in frames where it is drawn, and before its scale is read, so the new
    // size shows at once.
    record.mPoolGrowth += seconds;
    const float scale = GetPoolScale(v);
    mProjector.mWindowWidth = mProjector.mWindowHeight = scale > 0.0f ? scale : kProjectorScale;
    const cVector3 point = mProjector.mEye + centre * orientation;
    cPlane planes[3];
    BuildBoxClipPlanes(point, orientation.row, halves, n, planes);
    const float plane[4] = {planes[0].normal.x, planes[0].normal.y, planes[0].normal.z, planes[0].d};
    mpWorld->RenderProjection(mProjector, true, mpPoolTexture, plane, 1);
    // The splats use the same projector and do not set its window, so the pool's size must not be
    // left behind for the next call.
    mProjector.mWindowWidth = mProjector.mWindowHeight = kProjectorScale;
  }
  Renderer::EndMarker();
}

void Droplets::Reset() {
  mSplatVisible[0] = mSplatVisible[1] = mPoolVisible = 0.0f;
  mRecords[0].mPoolGrowth = 0.0f;
  // Playback still needs the records, the blood amount and the stored times to show the blood
  // again, so only visibility and pool growth are rewound. Outside playback everything is
  // forgotten.
  if (GetWorldRenderHost().GetReplayState() == kReplayPlayback) return;
  mBloodAmount = 0.0f;
  // Mended: every viewport's record is cleared, not only the first, so a
  // second player's old blood does not stay until the level ends.
  for (BloodRecord& record : mRecords) record = BloodRecord{};
  mSplatTimes[0] = mSplatTimes[1] = mPoolTime = kNone;
}
