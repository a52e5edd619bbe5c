// Skid marks (see SkidMarkManager.h).
#include "worldfx/effects/SkidMarkManager.h"

#include <cmath>
#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Platform/GraphicsTypes.h"
#include "render/camera/Camera.h"
#include "render/device/Device.h"
#include "render/immediate/Immediate.h"
#include "render/sprite/Sprite.h"
#include "render/texstore/Texstore.h"
#include "render/view/View.h"

namespace {

// Keeps a fixed pool of skid strips, grows them point by point and draws them as textured triangle
// strips. A caller passes its strip to the manager's AddPoint and keeps the pointer it returns,
// because a refused point releases the strip and moves the mark to a new one, which may take over
// the old end. Each new strip also queues fading for the oldest ones. Render turns points into
// vertices and applies the queued fades. Init has to run before LoadTexture, which hands the kind
// table to the strips that exist then. The free functions at the end pass hook calls to one
// installed manager.
constexpr float kTiny = 1e-6f;
const SkidKindInfo kPlainKind{};

// The manager that receives the hook calls, not owned; null while no hooks are installed.
SkidMarkManager* gpHookedSkids = nullptr;

}  // namespace

// ---- SkidStrip --------------------------------------------------------------------------------

const SkidKindInfo* SkidStrip::Kind(int32_t kind) const {
  return mpKinds != nullptr && kind >= 0 && kind < mKindCount ? &mpKinds[kind] : &kPlainKind;
}

void SkidStrip::Empty() {
  mCount = mWritten = 0;
  mBounds.Reset();
}

// Empties the strip, then continues the predecessor's mark if it has at least two points. On an
// unchanged kind the new strip begins at the old live point and takes over its V, so the texture
// runs on without a jump. If the second point cannot be added, the strip is left empty.
void SkidStrip::Start(SkidStrip* predecessor, uint32_t colour, float width) {
  Empty();
  mCentre = {0.0f, 0.0f, 0.0f};
  mRadius = 0.0f;
  mActive = mVisible = 0;
  mFadeBudget = 0;
  mPendingFade = 0.0f;
  mRepeatLength = kRepeatLength;
  if (predecessor == nullptr || predecessor->mCount < 2 || predecessor == this) return;
  SkidStrip& p = *predecessor;
  SkidPoint& live = p.mpPoints[p.mCount - 1];
  // Of the two last points, the final one is the live end and the one before it is fixed.
  const SkidPoint fixed = p.mpPoints[p.mCount - 2];
  const bool oldFades = Kind(p.mKind)->mFades != 0;
  const bool nextFades = Kind(p.mNextKind)->mFades != 0;
  if ((oldFades || nextFades) && p.mKind != p.mNextKind) {
    // The mark fades out and back in across the change of surface.
    AddPoint(fixed.mPosition, fixed.mNormal, p.mNextKind, colour, width);
    // Both strips now cover the same last segment: the old one drops to alpha 0 at its end while
    // the new one starts from alpha 0. The old end's vertices pick this up because UpdateVertices
    // rewrites the last written point.
    if (oldFades) live.mColour &= 0x00FFFFFFu;
    if (nextFades && mCount > 0) mpPoints[0].mColour &= 0x00FFFFFFu;
  }
  const bool seamless = p.mKind == p.mNextKind;
  const float v = live.mV;
  if (AddPoint(live.mPosition, live.mNormal, p.mNextKind, colour, width) != kAdded) {
    Empty();
    return;
  }
  if (seamless && mCount > 0) mpPoints[0].mV = v;
}

// Extends the strip, either by adding a point or by dragging the live end to the new position. The
// refusal tests come before any point is written, so a refused call changes at most mNextKind,
// which Start later reads from the predecessor.
int32_t SkidStrip::AddPoint(const cVector3& position, const cVector3& normal, int32_t kind, uint32_t colour,
                            float width) {
  if (mCount > 1) {
    const SkidPoint& fixed = mpPoints[mCount - 2];
    // Tested on a copy, so a refused position does not enlarge the strip's own box.
    cBBox grown = mBounds;
    grown.AddPoint(position.x, position.y, position.z);
    const cVector3 size = grown.max - grown.min;
    if (std::fmax(size.x, std::fmax(size.y, size.z)) >= kMaxSide) return kTooLarge;
    // The absolute value lets a flipped normal pass; only a real tilt of the surface ends the
    // strip.
    if (std::fabs(normal.Dot(fixed.mNormal)) < kBendCosine) return kBend;
    if (kind != mKind) {
      mNextKind = kind;
      return kKindChange;
    }
  }
  // The first three calls always add a point, since the turn test below needs a finished segment
  // before the fixed point.
  bool fresh = mCount < 3;
  if (!fresh) {
    const SkidPoint& fixed = mpPoints[mCount - 2];
    const cVector3 step = position - fixed.mPosition;
    // Distance is measured from the fixed point, not the live one, so many small moves still add
    // up to a new point.
    const float d = step.Length();
    if (d > kStraightStep) {
      fresh = true;
    } else if (d > kTurnStep) {
      const cVector3 before = mpPoints[mCount - 3].mDirection;
      // A shorter step adds a point only when it turns away from the previous segment, which gives
      // curves more points than straights.
      fresh = std::fabs(step.Dot(before) / d) < kTurnCosine;
    }
  }
  if (fresh) {
    if (mCount >= mCapacity) return kFull;
    SkidPoint& point = mpPoints[mCount++];
    // Colour and width are taken only when a point is created; dragging the live end leaves them
    // as they were.
    point = SkidPoint{position, normal, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, colour, width, 0.0f, 0.0f};
    mKind = mNextKind = kind;
    mActive = 1;
  }
  SkidPoint& live = mpPoints[mCount - 1];
  live.mPosition = position;
  live.mNormal = normal;
  if (mCount >= 2) {
    SkidPoint& previous = mpPoints[mCount - 2];
    const cVector3 step = position - previous.mPosition;
    const float d = step.Length();
    // Two points in the same place have no direction, so a fixed axis stands in for it and the
    // division by zero is avoided.
    previous.mDirection = d > kTiny ? step * (1.0f / d) : cVector3(0.0f, 0.0f, 1.0f);
    previous.mLength = d;
    cVector3 side = previous.mNormal.Cross(previous.mDirection);
    // With the normal along the direction the cross product is near zero; it is left unnormalised
    // and the mark has almost no width there.
    if (side.Length() > kTiny) side.Normalise();
    previous.mSide = side;
    // The live end has no following segment, so it borrows the side of the one leading to it.
    live.mSide = side;
    // V grows with distance: a segment of 0.5 with a repeat length of 2 takes V from 1 to 1.25.
    live.mV = previous.mLength / mRepeatLength + previous.mV;
  }
  // The box only grows, so it also keeps places the live end has since left, and the culling
  // sphere may be larger than the mark.
  mBounds.AddPoint(position.x, position.y, position.z);
  mCentre = (mBounds.min + mBounds.max) * 0.5f;
  mRadius = (mBounds.max - mBounds.min).Length() * 0.5f;
  return kAdded;
}

// Writes the point's two vertices at 2 * index, half a width to either side. U spans the kind's
// band of the texture and V runs along the mark.
void SkidStrip::WritePoint(int32_t index) {
  if (mpVertices == nullptr || index < 0 || index >= mCount) return;
  const SkidPoint& point = mpPoints[index];
  const SkidKindInfo* kind = Kind(mKind);
  const cVector3 half = point.mSide * (point.mWidth * 0.5f);
  ImmediateVertex* v = mpVertices + 2 * index;
  v[0].mPosition = point.mPosition - half;
  v[1].mPosition = point.mPosition + half;
  for (int k = 0; k < 2; ++k) {
    v[k].mNormal = point.mNormal;
    v[k].mColour = point.mColour;
    v[k].mUV[0][0] = k == 0 ? kind->mUFrom : kind->mUTo;
    v[k].mUV[0][1] = point.mV;
  }
}

void SkidStrip::UpdateVertices() {
  // The last written point is written again: its direction and side change
  // while it is the live point.
  if (mWritten > 0) WritePoint(mWritten - 1);
  for (int32_t i = mWritten; i < mCount; ++i) WritePoint(i);
  mWritten = mCount;
  if (mPendingFade != 0.0f && Kind(mKind)->mFades != 0 && mpVertices != nullptr) {
    // The queued fade becomes whole alpha steps: 0.05 gives 12, so alpha 100 falls to 88. Several
    // queued fades are applied as one sum, so 0.15 gives 38.
    const int32_t drop = static_cast<int32_t>(mPendingFade * 255.0f);
    for (int32_t i = 0; i < 2 * mWritten; ++i) {
      const int32_t alpha = static_cast<int32_t>(mpVertices[i].mColour >> 24);
      if (alpha <= 1) continue;
      // Clamped at 0, as a negative value would wrap when shifted into the alpha byte.
      const int32_t faded = alpha - drop < 1 ? 0 : alpha - drop;
      mpVertices[i].mColour = (mpVertices[i].mColour & 0x00FFFFFFu) | static_cast<uint32_t>(faded) << 24;
    }
    mFadeBudget = 0;
    mPendingFade = 0.0f;
  }
}

// ---- SkidMarkManager --------------------------------------------------------------------------

SkidMarkManager::SkidMarkManager() = default;

SkidMarkManager::~SkidMarkManager() {
  // Unhooked first, so that a later hook call cannot reach a destroyed manager.
  if (gpHookedSkids == this) InstallSkidMarkHooks(nullptr);
  if (mpTexture != nullptr) {
    if (cTextureManager* textures = GetTextureManager()) textures->FreeTexture(mpTexture);
  }
}

// Builds the pool and returns true only when every strip got its points. Counts outside 1 to 1024
// are refused before anything is changed.
bool SkidMarkManager::Init(int32_t stripCount, int32_t pointsPerStrip) {
  if (stripCount < 1 || pointsPerStrip < 1 || stripCount > 1024 || pointsPerStrip > 1024) {
    DebugPrintf("SkidMarkManager::Init: %d strips of %d points refused\n", static_cast<int>(stripCount),
                static_cast<int>(pointsPerStrip));
    return false;
  }
  // The vertex buffer is kept when both counts are unchanged; the strips are allocated again in
  // either case.
  if (stripCount != mStripCount || pointsPerStrip != mPointsPerStrip || mpVertices.Get() == nullptr) {
    if (!mpVertices.Allocate(static_cast<size_t>(stripCount) * static_cast<size_t>(pointsPerStrip) * 2u)) {
      DebugPrintf("Failed to create vertex buffer.\nFailed to create skidmark vertex buffer!\n");
      mStripCount = 0;
      return false;
    }
  }
  if (!mpStrips.Allocate(static_cast<size_t>(stripCount))) {
    DebugPrintf("SkidMarkManager::Init: no memory for %d strips\n", static_cast<int>(stripCount));
    mStripCount = 0;
    return false;
  }
  mStripCount = stripCount;
  mPointsPerStrip = pointsPerStrip;
  for (int32_t i = 0; i < stripCount; ++i) {
    SkidStrip& strip = mpStrips[i];
    if (!strip.mpPoints.Allocate(static_cast<size_t>(pointsPerStrip))) {
      DebugPrintf("SkidMarkManager::Init: no memory for the points of strip %d\n", static_cast<int>(i));
      // The strips before this one stay usable; the pool is simply shorter and the result is
      // false.
      mStripCount = i;
      break;
    }
    strip.mCapacity = pointsPerStrip;
    strip.mSlot = i;
    // Each strip owns a fixed slice of the shared buffer: with 100 points per strip, strip 3
    // starts at vertex 600.
    strip.mpVertices = mpVertices.Get() + 2 * static_cast<size_t>(pointsPerStrip) * static_cast<size_t>(i);
    strip.mBounds.Reset();
  }
  mUsed = 0;
  mCursor = 0;
  return mStripCount == stripCount;
}

void SkidMarkManager::LoadTexture(const char* name, int32_t kindCount) {
  if (cTextureManager* textures = GetTextureManager()) {
    if (mpTexture != nullptr) textures->FreeTexture(mpTexture);
    mpTexture = textures->LoadTexture(name, 0x8000, 1, 0, -1);
  }
  if (kindCount < 1 || kindCount > 64 || !mpKinds.Allocate(static_cast<size_t>(kindCount))) {
    mKindCount = 0;
    return;
  }
  mKindCount = kindCount;
  for (int32_t i = 0; i < kindCount; ++i) {
    // The texture holds the kinds side by side across U: with 4 kinds, kind 1 covers 0.25 to 0.5.
    mpKinds[i] = SkidKindInfo{1, 0, static_cast<float>(i) / static_cast<float>(kindCount),
                              static_cast<float>(i + 1) / static_cast<float>(kindCount)};
  }
  for (int32_t i = 0; i < mStripCount; ++i) {
    mpStrips[i].mpKinds = mpKinds.Get();
    mpStrips[i].mKindCount = mKindCount;
  }
}

void SkidMarkManager::ResetAll() {
  // No predecessor, so the colour and width are not used. mUsed stays as it is, and Render skips
  // the empty strips.
  for (int32_t i = 0; i < mStripCount; ++i) mpStrips[i].Start(nullptr, 0, 0.0f);
  mCursor = 0;
}

void SkidMarkManager::ResetStrips(int32_t kind) {
  for (int32_t i = 0; i < mStripCount; ++i) {
    SkidStrip& strip = mpStrips[i];
    if (strip.mKind != kind) continue;
    strip.Empty();
    strip.mActive = 0;
  }
}

// Frees the slot for reuse but keeps the points, so the mark is still drawn until the slot is
// taken. The null result lets callers drop their pointer in the same statement.
SkidStrip* SkidMarkManager::ReleaseStrip(SkidStrip* strip) {
  if (strip != nullptr) strip->mActive = 0;
  return nullptr;
}

// Searches forward from the cursor for an inactive strip and counts visited slots into mUsed until
// it reaches the pool size. With 4 strips and the cursor at 3, the cursor reaches 4, so strip 0 is
// taken and the cursor becomes 1.
SkidStrip* SkidMarkManager::NewStrip(SkidStrip* predecessor, uint32_t colour, float width) {
  if (mStripCount < 1) return nullptr;
  int32_t taken = 0;
  do {
    taken = mCursor++;
    if (mUsed < mStripCount) ++mUsed;
  } while (mpStrips[taken].mActive != 0 && mCursor < mStripCount);
  if (mCursor >= mStripCount) {
    // Kept as the game does it: the last strip is never taken, and strip 0
    // is taken again whatever its state.
    mCursor = 1;
    taken = 0;
  }
  SkidStrip& strip = mpStrips[taken];
  strip.Start(predecessor, colour, width);
  FadeOldStrips();
  return &strip;
}

void SkidMarkManager::FadeOldStrips() {
  // The budget is a number of points and turns positive once fewer than 30 slots are unused. With
  // 100 strips, 70 used gives 0, 71 gives 10 and 100 gives 300.
  int32_t budget = (mUsed - mStripCount + 30) * 10;
  if (budget <= 0 || mStripCount < 1) return;
  // The oldest used slot, mUsed places behind the cursor. The remainder of a negative number is
  // negative, hence the second step: cursor 10 with 100 of 100 used gives -90, then 10.
  int32_t index = ((mCursor - mUsed) % mStripCount + mStripCount) % mStripCount;
  do {
    SkidStrip& strip = mpStrips[index];
    strip.mFadeBudget = budget;
    // Only queued here; UpdateVertices applies it when the strip is next drawn, so strips out of
    // view collect their fades.
    strip.mPendingFade += 0.05f;
    budget -= strip.mCount;
    index = (index + 1) % mStripCount;
  } while (budget > 0 && index != mCursor);
}

SkidStrip* SkidMarkManager::AddPoint(SkidStrip* strip, const cVector3& position, const cVector3& normal, int32_t kind,
                                     uint32_t colour, float width) {
  if (strip == nullptr) strip = NewStrip(nullptr, colour, width);
  if (strip == nullptr) return nullptr;
  const int32_t reason = strip->AddPoint(position, normal, kind, colour, width);
  if (reason == SkidStrip::kAdded) return strip;
  // Released before the search, so its own slot may be found again; Start then empties it and the
  // mark begins afresh.
  ReleaseStrip(strip);
  // After a bend the new strip gets no predecessor, so no quad is stretched between the two
  // surfaces.
  SkidStrip* next = NewStrip(reason == SkidStrip::kBend ? nullptr : strip, colour, width);
  if (next == nullptr) return nullptr;
  if (next->AddPoint(position, normal, kind, colour, width) != SkidStrip::kAdded) return ReleaseStrip(next);
  return next;
}

int32_t SkidMarkManager::Render() {
  mTriangles = 0;
  Renderer::SetTexture(0, mpTexture != nullptr ? mpTexture : Renderer::GetWhiteTexture());
  Renderer::SetCullMode(Platform::kCullNone);
  Renderer::DisableZWrite();
  Renderer::SetZFunc(0, Platform::kCmpLessEqual);
  // U is clamped while V wraps, because V keeps growing along the mark.
  Renderer::SetTextureAddress(0, Platform::kAddressClamp, Platform::kAddressWrap, Platform::kAddressWrap);
  const Frustum& frustum = Renderer::GetCurrentFrustum();
  for (int32_t i = 0; i < mUsed; ++i) {
    SkidStrip& strip = mpStrips[i];
    if (strip.mCount == 0) continue;
    if (frustum.TestSphere(strip.mCentre, strip.mRadius, nullptr) == kFrustumOutside) {
      strip.mVisible = 0;
      continue;
    }
    strip.mVisible = 1;
    const SkidKindInfo& kind = strip.mKind >= 0 && strip.mKind < mKindCount ? mpKinds[strip.mKind] : kPlainKind;
    Renderer::SetBlendMode(0, kind.mBlendMode);
    Renderer::SetAlphaOp(0, Platform::kTopModulate);
    RenderState::EnableAlphaBlend();
    strip.UpdateVertices();
    // A single point has its vertices written but spans no triangle.
    if (strip.mCount < 2) continue;
    const uint32_t n = static_cast<uint32_t>(2 * strip.mCount);
    StripBatch batch;
    batch.Begin(n);
    for (uint32_t k = 0; k < n; ++k) {
      const ImmediateVertex& v = strip.mpVertices[k];
      batch.AddVertex(v.mPosition, cVector2(v.mUV[0][0], v.mUV[0][1]), v.mColour);
    }
    batch.Flush();
    // A strip of 2n vertices makes 2n - 2 triangles: 5 points give 10 vertices and 8 triangles.
    mTriangles += 2 * strip.mCount - 2;
  }
  Renderer::SetCullMode(Platform::kCullCw);
  RenderState::DisableAlphaBlend();
  Renderer::EnableZWrite();
  Renderer::SetColorOp(0, Platform::kTopModulate);
  return mTriangles;
}

// ---- The blood trail's hooks ------------------------------------------------------------------

void* AddHookedSkidPoint(void* strip, const cVector3& point, const cVector3& normal, int32_t kind, uint32_t colour,
                         float width) {
  // A null result makes the caller's next call start a new strip.
  if (gpHookedSkids == nullptr) return nullptr;
  return gpHookedSkids->AddPoint(static_cast<SkidStrip*>(strip), point, normal, kind, colour, width);
}

void* EndHookedSkidStrip(void* strip) {
  if (gpHookedSkids != nullptr) gpHookedSkids->ReleaseStrip(static_cast<SkidStrip*>(strip));
  return nullptr;
}

// Sets the manager and the hook table together; null removes both.
void InstallSkidMarkHooks(SkidMarkManager* manager) {
  gpHookedSkids = manager;
  InstallSkidMarkHookTable(manager != nullptr);
}
