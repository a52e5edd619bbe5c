// LightList: adding in source order, the per-frame bounds and the selection
// walk with its spot-cone test.
#include "worldfx/view/LightList.h"

#include <cmath>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"

namespace {

// 1 / pi: a cone of 2 pi counts as 2 in the spot test's spread.
constexpr float kInversePi = 0.31830987f;

}  // namespace

WorldLight::WorldLight()
    : PointLight{0, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}} {}

void WorldLight::UpdateBounds() {
  mRangeSquared = mRadius * mRadius;
  const cVector3 reach(mRadius, mRadius, mRadius);
  mBounds = cBBox(mPosition - reach, mPosition + reach);
}

LightList::LightList() { mList.InitPool(CLIGHT_MAX); }

bool LightList::AddLight(WorldLight* light) {
  if (light == nullptr) return false;
  if (mList.Count() >= mList.GetCapacity()) {
    DebugPrintf("Another light? Not without increasing CLIGHT_MAX you can't!\n");
    return false;
  }
  const bool added = light->mSource == WorldLight::kSourceDynamic ? mList.PushFront(light) : mList.PushBack(light) == 1;
  RebuildOrder();
  return added;
}

bool LightList::RemoveLight(WorldLight* light) {
  const bool removed = light != nullptr && mList.Remove(light);
  RebuildOrder();
  return removed;
}

void LightList::Clear() {
  mList.RemoveAll();
  RebuildOrder();
}

void LightList::RebuildOrder() {
  mOrderCount = 0;
  for (const PooledListNode* node = mList.Head(); node != nullptr && mOrderCount < CLIGHT_MAX; node = node->mpNext)
    mOrder[mOrderCount++] = PayloadOf<const WorldLight>(node);
}

void LightList::Update() {
  for (PooledListNode* node = mList.BeginWalk(); node != nullptr; node = mList.NextWalk())
    PayloadOf<WorldLight>(node)->UpdateBounds();
}

int32_t LightList::SelectLights(const cVector3& centre, float radius, uint32_t mask, int32_t maximum) {
  mSelectionCount = 0;
  // Mended: a maximum of 0 or less used to store one light before the limit
  // was looked at, and no limit was ever met again.
  if (maximum <= 0) return 0;
  if (maximum > CLIGHT_MAX) maximum = CLIGHT_MAX;
  // The walk over the list, in its order.
  int32_t count = 0;
  for (int32_t i = 0; i < mOrderCount; ++i) {
    const WorldLight* light = mOrder[i];
    if (light->mSource != WorldLight::kSourceDynamic) {
      // Every light after the first world light is a world light too.
      if (!(mask & kMaskWorld)) break;
    } else if (!(mask & kMaskDynamic)) {
      continue;
    }
    if (!light->mBounds.IntersectsSphere(centre, radius)) continue;
    const cVector3 d = centre - light->mPosition;
    const float reach = radius + light->mRadius;
    const float distanceSquared = d.Dot(d);
    if (!(distanceSquared <= reach * reach)) continue;
    if (light->mKind == WorldLight::kKindSpot) {
      const float distance = std::sqrt(distanceSquared);
      // Within its own radius of the light the sphere is always taken (a
      // centre on the light has no direction to test).
      if (distance > radius && distance > 0.0f) {
        const float inverse = 1.0f / distance;
        const float factor = 1.0f / (radius * inverse + light->mConeAngle * kInversePi);
        const float s = factor * (d.Dot(light->mDirection) * inverse - 1.0f) + 1.0f;
        if (!(s > 0.0f)) continue;
      }
    }
    mSelection[count++] = light;
    if (count >= maximum) break;
  }
  mSelectionCount = count;
  return count;
}

void LightList::SetLightPlacement(WorldLight* light, const cVector3* position, const cVector3* direction) {
  if (light == nullptr || mList.Find(light) == nullptr) return;
  if (position != nullptr) light->mPosition = *position;
  if (direction != nullptr) light->mDirection = *direction;
}

void LightList::SetLight(WorldLight* light, const WorldLight& record) {
  if (light == nullptr || light == &record || mList.Find(light) == nullptr) return;
  const uint32_t source = light->mSource;
  *light = record;
  // A record of the other source is linked again on its side of the list, so
  // that the selection walk's order (dynamic lights first) still holds.
  if ((source == WorldLight::kSourceDynamic) != (light->mSource == WorldLight::kSourceDynamic)) {
    mList.Remove(light);
    AddLight(light);  // rebuilds the order
  }
}

WorldLight* LightList::FindByName(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const PooledListNode* node = mList.Head(); node != nullptr; node = node->mpNext) {
    WorldLight* light = PayloadOf<WorldLight>(node);
    if (strcomparei(light->mName, name) == 0) return light;
  }
  return nullptr;
}
