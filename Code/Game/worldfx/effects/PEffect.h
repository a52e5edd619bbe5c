// PEffect: the particle emitters a model's point file places on it. Every
// point whose name begins with "peffect_" (compared with case) names, after
// the prefix, the system it emits; each frame the owner asks, every placed
// point emits one particle at the owner's pose. PEffectPoint: one such point.
//
// Rules:
// - The points live in a PooledList sized once by Reserve; a point the pool
//   has no node for is deleted at once, not listed. The list owns its
//   points.
// - A point binds its system once, at load; a system missing then is never
//   looked up again and the point stays silent.
// - Main thread only; EmitAll allocates nothing.
#pragma once

#include <cstdint>

#include "Kiln/PooledList.h"
#include "Kiln/cFieldLayout.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "particles/ParticleManager.h"
#include "world/WorldHooks.h"

class PEffectPoint {
 public:
  PEffectPoint() = default;
  virtual ~PEffectPoint();
  PEffectPoint(const PEffectPoint&) = delete;
  PEffectPoint& operator=(const PEffectPoint&) = delete;

  // Only while unbound: finds the system and, when it exists, binds the
  // channels and keeps the offset and orientation (in the owner's frame).
  virtual void Bind(const char* systemName, const cVector3& offset, const cMatrix33& orientation);
  // One particle at P + offset × M, velocity (v × M) × orientation.
  virtual void Emit(int32_t ignored, const cVector3& position, const cMatrix33& orientation);

  bool IsBound() const { return mSystem.Get() != nullptr; }
  const cVector3& GetOffset() const { return mOffset; }

 private:
  cVector3 mOffset{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientation = kMatrix33Identity;
  ParticleHandle mSystem;
  cFieldLayout::Handle mPositionChannel;
  cFieldLayout::Handle mVelocityChannel;
};

class PEffect : public PointFileEffect {
 public:
  static constexpr char kPrefix[] = "peffect_";
  static constexpr int32_t kPrefixBytes = 8;

  // An empty list without a pool.
  PEffect() = default;
  ~PEffect() override;

  void Reserve(int32_t capacity) override;
  void DeleteAll() override;
  void EmitAll(int32_t ignored, const cVector3& position, const cMatrix33& orientation) override;
  void Load(const char* pointFileName) override;

  const PooledList& GetList() const { return mList; }

 private:
  PooledList mList;
};

// Installs the world's effect hooks that make the particle effects of
// breakable objects and point files, and the rider's blood spray factory.
void InstallWorldEffectHooks();
// Puts the defaults back (tests and shutdown).
void RemoveWorldEffectHooks();
