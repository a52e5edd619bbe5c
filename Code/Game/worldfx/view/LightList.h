// LightList: the level's lights, from which every model and world mesh draw
// picks the few that reach it; WorldLight: one light.
//
// Rules:
// - The list holds lights it does not own, at most CLIGHT_MAX; the 33rd is
//   refused with a message. Dynamic lights (source 1) are linked at the head
//   and every other light at the tail, so dynamic lights always come first;
//   the selection walk relies on that.
// - A selection stays valid until the next one (the renderer's light hook
//   hands the array to the model draw as it is).
// - Ranges and cones are world units and radians; a light's bounds and range
//   squared are refreshed by Update (once a frame) or UpdateBounds.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/PooledList.h"
#include "Kiln/cBBox.h"
#include "Kiln/cVector.h"
#include "render/shader/Shader.h"

// PointLight holds what the vertex-shader slots take: kind (1 spot, 0 and 2
// point), position, direction (the spot axis), range (mRadius), cone
// (mConeAngle, the spot spread; world lights carry 2 pi) and the colour as
// alpha (mColourW) then R, G, B.
struct WorldLight : PointLight {
  static constexpr uint32_t kSourceWorld = 0;
  static constexpr uint32_t kSourceDynamic = 1;
  static constexpr int32_t kKindSpot = 1;
  static constexpr int32_t kNameBytes = 32;
  static constexpr float kWorldCone = 6.2831855f;

  // Kind 0, source dynamic, everything else zero.
  WorldLight();

  // Range squared and the bounds box from position and range.
  void UpdateBounds();

  uint32_t mSource = kSourceDynamic;
  char mName[kNameBytes] = {};
  float mRangeSquared = 0.0f;
  cBBox mBounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
};

class LightList {
 public:
  static constexpr int32_t CLIGHT_MAX = 32;
  // Selection mask bits: world lights, dynamic lights.
  static constexpr uint32_t kMaskWorld = 0x1;
  static constexpr uint32_t kMaskDynamic = 0x2;

  LightList();
  LightList(const LightList&) = delete;
  LightList& operator=(const LightList&) = delete;

  // False (with "Another light? ...") when the list is full or the light is
  // null.
  bool AddLight(WorldLight* light);
  // Unlinks the light when it is listed.
  bool RemoveLight(WorldLight* light);
  void Clear();
  // UpdateBounds on every listed light; once a frame.
  void Update();
  // At most maximum lights whose reach touches the sphere, admitted by the
  // mask; the count, with the lights in the selection array. A maximum of 0
  // or less selects nothing.
  int32_t SelectLights(const cVector3& centre, float radius, uint32_t mask, int32_t maximum);
  // Moves a listed light: either may be null (kept).
  void SetLightPlacement(WorldLight* light, const cVector3* position, const cVector3* direction);
  // Copies the whole record over a listed light.
  void SetLight(WorldLight* light, const WorldLight& record);
  // The first listed light from the head whose name equals the text without
  // regard to case, or null.
  WorldLight* FindByName(const char* name) const;

  int32_t Count() const { return mList.Count(); }
  int32_t GetSelectionCount() const { return mSelectionCount; }
  const WorldLight* GetSelected(int32_t index) const { return static_cast<const WorldLight*>(mSelection[index]); }
  // The selection as the renderer's light records.
  const PointLight* const* GetSelection() const { return mSelection; }
  const PooledList& GetList() const { return mList; }

 private:
  // The list's lights copied in list order after every change, so that the
  // selection (run for every model and mesh drawn) scans an array instead of
  // chasing the nodes.
  void RebuildOrder();

  PooledList mList;
  int32_t mSelectionCount = 0;
  const PointLight* mSelection[CLIGHT_MAX] = {};
  int32_t mOrderCount = 0;
  const WorldLight* mOrder[CLIGHT_MAX] = {};
};
