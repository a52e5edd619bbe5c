// The object spawner (one placed object chosen by its code, whose events it
// relays as messages) and the pedestrian area.
//
// Rules:
// - A spawner holds its objects only to talk to them and to kill them on a
//   reset message; an object that lets go of its owner (event 4) is
//   forgotten with every owner delegate, so nothing points at a reaped
//   object.
// - Codes without a creator yet spawn nothing and say so once per code.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cOBBox.h"
#include "Kiln/cVector.h"
#include "world/DelegateHolder.h"
#include "world/mapentity/MapEntity.h"

class Entity;

class cSpawnerEntity : public cMapEntity {
 public:
  struct Payload {
    uint32_t mCode;
    uint32_t mPlaceOnGround;
    cVector3 mPosition;
    cVector3 mAngles;
    MapEntityMessagePair mRemoved;
    MapEntityMessagePair mCompleted;
    uint32_t mPathGroup;
    uint32_t mPathParameter;
    uint32_t mSpawnOnTrigger;
    uint32_t mRowPath;
    int32_t mRowCount;
  };
  static_assert(sizeof(Payload) == 68);
  static constexpr uint32_t kCodeSpeedBoat = 451;
  static constexpr uint32_t kCodeJetSki = 452;
  static constexpr uint32_t kCodeBailPoints = 1020;
  static constexpr uint32_t kCodeRidingPoints = 1021;

  ~cSpawnerEntity() override;
  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Initialise() override;
  void Deactivate() override;
  void HandleMessage(uint32_t message) override;
  bool HasPosition() override { return mData.mRowPath == 0; }
  void GetPosition(cVector3& position) override;

  // The spawned objects' event method (2 completed, 3 removed, 4 let go).
  void OnObjectEvent(int32_t event);
  int32_t GetSpawnedCount() const { return mSpawned; }
  Entity* GetSpawned(int32_t i) const { return i >= 0 && i < mSpawned ? mpObjects[i] : nullptr; }
  bool IsCompletedSeen() const { return mbCompletedSeen != 0; }
  bool IsRemovedSeen() const { return mbRemovedSeen != 0; }
  // The height the code is put down at on the ground (0 for codes without
  // one).
  static float GetSpawnHeight(uint32_t code);

 private:
  void Spawn();
  void SpawnOne(const cVector3& position, const cMatrix33& orientation);
  void FreeArrays();

  Payload mData{};
  uint8_t mbCompletedSeen = 0;
  uint8_t mbRemovedSeen = 0;
  DelegateHolder* mpDelegates = nullptr;
  Entity** mpObjects = nullptr;
  int32_t mCapacity = 0;
  int32_t mSpawned = 0;
};

// The pedestrian area: an oriented box handed to the level's pedestrian
// manager at Initialise (no messages). A count below 1 makes 3.
class cPedestrianAreaEntity : public cMapEntity {
 public:
  struct Payload {
    cVector3 mCentre;
    cVector3 mHalfExtents;
    cVector3 mAngles;
    uint32_t mbDisabled;
    int32_t mCount;
  };
  static_assert(sizeof(Payload) == 44);
  static constexpr int32_t kDefaultCount = 3;

  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Initialise() override;
  bool HasPosition() override { return true; }
  void GetPosition(cVector3& position) override { position = mData.mCentre; }

 private:
  Payload mData{};
};
