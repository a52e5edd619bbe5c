// Ribbon trails (see TrailManager.h).
#include "worldfx/effects/TrailManager.h"

#include <cmath>

#include "Kiln/DebugOutput.h"
#include "Platform/GraphicsTypes.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/sprite/Sprite.h"
#include "render/texstore/Texstore.h"

namespace {

// Borrowed, not owned: the setter just stores the pointer, and a manager that is still published
// here when destroyed clears it.
TrailManager* gpTrails = nullptr;
// With the velocity step in TrailSegment::Update, a node's velocity settles towards target / rate,
// here 20 units per second downward.
const cVector3 kPullTarget(0.0f, -20.0f, 0.0f);
constexpr float kPullRate = 1.0f;

}  // namespace

TrailManager* GetTrailManager() { return gpTrails; }
void SetTrailManager(TrailManager* trails) { gpTrails = trails; }

// ---- TrailSegment -----------------------------------------------------------------------------

void TrailSegment::Update(float t, const cVector3& target, float rate) {
  // Node 0 is the oldest; the last node is still pinned to the source. Once the node before the
  // last has flown longer than the interval, the pinned node is duplicated, which turns the older
  // copy loose in the loop below. A lifetime of 0.8 s gives an interval of 0.1 s.
  if (mNodeCount >= 2 && mNodes[mNodeCount - 2].mAge > mSpawnInterval) {
    if (mNodeCount < kMaxNodes) {
      mNodes[mNodeCount] = TrailNode{mNodes[mNodeCount - 1].mPosition, mStartVelocity, 0.0f};
      ++mNodeCount;
    } else {
      // Trail::Update has already counted this segment, so it stays in the ribbon until the
      // following update.
      mActive = 0;  // still moved this time
    }
  }
  // The pinned last node is left out, so it neither ages nor falls. Drift moves positions without
  // entering the velocity, so the pull does not damp it.
  for (int32_t i = 0; i + 1 < mNodeCount; ++i) {
    TrailNode& node = mNodes[i];
    node.mAge += t;
    node.mPosition = node.mPosition + (node.mVelocity + mDrift) * t;
    node.mVelocity = node.mVelocity + (target - node.mVelocity * rate) * t;
  }
  if (mNodeCount > 0) mNodes[mNodeCount - 1].mPosition = mNodes[mNodeCount - 1].mPosition + mDrift * t;
}

// ---- Trail ------------------------------------------------------------------------------------

void Trail::Start(int32_t owner) {
  mOwner = owner;
  mActiveSegments = 0;
  mHead = -1;
  mActive = 1;
}

void Trail::StartSegment(const cVector3& position, const cVector3& velocity, const cVector3& drift) {
  // The slots form a ring: after 31 comes 0, and whatever segment was there is overwritten. A head
  // of -1 leads to slot 0.
  mHead = (mHead + 1) % kSegments;
  TrailSegment& s = mSegments[mHead];
  // Both nodes start at one spot: node 0 flies off at the next update, node 1 stays pinned until a
  // newer node takes its place.
  s.mNodes[0] = s.mNodes[1] = TrailNode{position, velocity, 0.0f};
  s.mStart = position;
  s.mStartVelocity = velocity;
  s.mDrift = drift;
  s.mNodeCount = 2;
  // Fixed here for the life of the segment, so mLifetime must be set before the first point.
  s.mSpawnInterval = mLifetime * 0.125f;
  s.mActive = 1;
  mActive = 1;
}

Trail* Trail::AddPoint(const cVector3& position, const cVector3& velocity, const cVector3& drift) {
  // The negated test also refuses a NaN speed.
  if (!(velocity.Length() >= kMinSpeed)) return nullptr;
  if (mActiveSegments == 0 || mHead < 0) {
    StartSegment(position, velocity, drift);
  } else {
    TrailSegment& newest = mSegments[mHead];
    // Measured from the segment's start, not from the last point. From x = 0, a point at 0.6 gives
    // 0.36 and drags the pinned node along; one at 1.2 gives 1.44 and opens a new segment.
    if ((position - newest.mStart).LengthSquared() <= 1.0f && newest.mNodeCount > 0) {
      newest.mNodes[newest.mNodeCount - 1].mPosition = position;
    } else {
      StartSegment(position, velocity, drift);
    }
  }
  return this;
}

void Trail::Update(float t) {
  int32_t active = 0;
  for (TrailSegment& segment : mSegments) {
    if (segment.mActive == 0) continue;
    // Counted before the segment moves, so one that expires in this call still counts, and the
    // trail becomes free one update later.
    ++active;
    segment.Update(t, kPullTarget, kPullRate);
  }
  mActiveSegments = active;
  mActive = active > 0 ? 1 : 0;
}

void Trail::Render() {
  const int32_t n = mActiveSegments;
  if (n < 2 || mHead < 0) return;
  const float scale = static_cast<float>(mColour >> 24) / 255.0f;
  Renderer::SetCullMode(Platform::kCullNone);
  const auto fade = [this](const TrailSegment& s) {
    // Node 0 has flown longest, so its age stands for the whole segment. Without a positive
    // lifetime the segment is fully faded.
    const float f = mLifetime > 0.0f ? s.mNodes[0].mAge / mLifetime : 1.0f;
    return f < 1.0f ? f : 1.0f;
  };
  const auto colour = [this](float alpha) {
    float a = alpha * 255.0f;
    // NaN ends here too, which keeps the integer conversion defined. An alpha of 0.75 gives
    // 191.25, cut to 191 in the top byte.
    if (!(a > 0.0f)) a = 0.0f;
    if (a > 255.0f) a = 255.0f;
    return (mColour & 0x00FFFFFFu) | static_cast<uint32_t>(a) << 24;
  };
  for (int32_t k = 0; k <= n - 2; ++k) {
    // a is the newer segment, b the one laid before it. A C++ remainder keeps its sign, so
    // kSegments is added: head 1 with k = 3 gives -2, then slot 30.
    const TrailSegment& a = mSegments[((mHead - k) % kSegments + kSegments) % kSegments];
    const TrailSegment& b = mSegments[((mHead - k - 1) % kSegments + kSegments) % kSegments];
    if (b.mNodeCount < 2 || a.mNodeCount < 1) continue;
    const uint32_t colourA = colour((1.0f - fade(a)) * scale);
    const uint32_t colourB = colour((1.0f - fade(b)) * scale);
    // u falls from 5 at the head to 0 at the tail; with n = 5 the first pair spans 5 to 3.75.
    const float uA = (1.0f - static_cast<float>(k) / static_cast<float>(n - 1)) * kTextureRepeats;
    const float uB = (1.0f - static_cast<float>(k + 1) / static_cast<float>(n - 1)) * kTextureRepeats;
    const uint32_t count = static_cast<uint32_t>(2 * b.mNodeCount);
    mVertexCount = static_cast<int32_t>(count);
    StripBatch batch;
    batch.Begin(count);
    for (int32_t j = 0; j < b.mNodeCount; ++j) {
      // The newer segment can have fewer nodes. With 5 in b and 3 in a, ja runs 0, 1, 2, 2, 2, so
      // the strip closes on a's last node.
      const int32_t ja = j < a.mNodeCount - 1 ? j : a.mNodeCount - 1;
      const float vB = static_cast<float>(j) / static_cast<float>(b.mNodeCount - 1);
      const float vA = a.mNodeCount > 1 ? static_cast<float>(ja) / static_cast<float>(a.mNodeCount - 1) : 0.0f;
      batch.AddVertex(b.mNodes[j].mPosition, cVector2(uB, vB), colourB);
      batch.AddVertex(a.mNodes[ja].mPosition, cVector2(uA, vA), colourA);
    }
    batch.Flush();
  }
}

// ---- TrailManager -----------------------------------------------------------------------------

TrailManager::~TrailManager() {
  Free();
  if (gpTrails == this) gpTrails = nullptr;
}

bool TrailManager::Init(int32_t count) {
  // On failure mCount is 0, so the loops over the trails do nothing and GetTrail returns null.
  if (count < 1 || count > 1024 || !mpTrails.Allocate(static_cast<size_t>(count))) {
    DebugPrintf("TrailManager::Init: no room for %d trails\n", static_cast<int>(count));
    mCount = 0;
    return false;
  }
  mCount = count;
  mSpare = 0;
  return true;
}

void TrailManager::LoadTexture(const char* name, int32_t set) {
  if (set < 0 || set >= kTextureSets) return;
  cTextureManager* textures = GetTextureManager();
  if (textures == nullptr) return;
  if (mpTextures[set] != nullptr) textures->FreeTexture(mpTextures[set]);
  mpTextures[set] = textures->LoadTexture(name, 0x8000, 1, 0, -1);
}

// Takes the first inactive trail but does not mark it active; StartSegment does that. If the point
// is then refused as too slow, the trail is still free for another source.
Trail* TrailManager::Acquire(int32_t owner, uint32_t colour, float lifetime, int32_t set) {
  for (int32_t i = 0; i < mCount; ++i) {
    Trail& trail = mpTrails[i];
    if (trail.mActive != 0) continue;
    trail.mOwner = owner;
    trail.mColour = colour;
    trail.mTextureSet = set >= 0 && set < kTextureSets ? set : 0;
    // A lifetime of 0 keeps the value from the trail's last use.
    if (lifetime != 0.0f) trail.mLifetime = lifetime;
    return &trail;
  }
  return nullptr;
}

Trail* TrailManager::AddPoint(const cVector3& position, const cVector3& velocity, const cVector3& drift, int32_t owner,
                              uint32_t colour, Trail* current, float lifetime, int32_t set) {
  Trail* trail = current;
  // The owner and colour show whether the trail was lent elsewhere since the source last fed it.
  // Lifetime and set count only on acquiring; a kept trail ignores them.
  if (trail == nullptr || trail->mOwner != owner || trail->mColour != colour)
    trail = Acquire(owner, colour, lifetime, set);
  return trail != nullptr ? trail->AddPoint(position, velocity, drift) : nullptr;
}

void TrailManager::Update(float t) {
  for (int32_t i = 0; i < mCount; ++i) {
    if (mpTrails[i].mActive != 0) mpTrails[i].Update(t);
  }
}

void TrailManager::Render() {
  Renderer::BeginMarker();
  RenderState::EnableAlphaBlend();
  Renderer::SetTextureAddress(0, Platform::kAddressWrap, Platform::kAddressClamp, Platform::kAddressWrap);
  // Ribbons are see-through, so they must not write depth and hide what is drawn behind them
  // later. The states are put back after the loops.
  Renderer::DisableZWrite();
  // Grouping by set binds a texture once per set instead of once per trail.
  for (int32_t set = 0; set < kTextureSets; ++set) {
    Renderer::SetTexture(0, mpTextures[set] != nullptr ? mpTextures[set] : Renderer::GetWhiteTexture());
    for (int32_t i = 0; i < mCount; ++i) {
      if (mpTrails[i].mTextureSet == set) mpTrails[i].Render();
    }
  }
  Renderer::EnableZWrite();
  RenderState::DisableAlphaBlend();
  Renderer::EndMarker();
}

void TrailManager::Free() {
  if (cTextureManager* textures = GetTextureManager()) {
    for (cTexture*& texture : mpTextures) {
      if (texture != nullptr) textures->FreeTexture(texture);
      texture = nullptr;
    }
  }
  mpTrails.Reset();
  mCount = 0;
}
