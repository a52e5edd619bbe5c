// The object spawner (one placed object chosen by its code, whose events it
// relays as messages) and the pedestrian area.
//
// Rules:
// - A spawner holds its objects only to talk to them and to kill them on a
//   reset message; an object that lets go of its owner (event 4) is
//   forgotten with every owner delegate, so nothing points at a reaped
//   object.
// - Codes without a creator spawn nothing and say so once per code.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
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
  static constexpr uint32_t kCodeSetupPlayer = 0;
  static constexpr int32_t kSixthSlotRider = 16;
  static constexpr int32_t kMaxRiderDraws = 64;
  static constexpr float kRiderLift = 2.0f;
  static constexpr uint32_t kCodeSpeedBoat = 451;
  static constexpr uint32_t kCodeJetSki = 452;
  static constexpr uint32_t kCodeBailPoints = 1020;
  static constexpr uint32_t kCodeRidingPoints = 1021;
  static constexpr uint32_t kCodeSmallPoints = 1010;
  static constexpr uint32_t kCodeRaceFinishPed = 1031;

  // How a code's object is made by name.
  enum Creator : int32_t { kCreatorNone = 0, kCreatorScript = 1, kCreatorPhysical = 2 };
  // The scripted object's name of a code (kCreatorNone and null for a code
  // that is not a scripted one; 1031's name is the rider's folder pattern).
  static const char* ScriptedNameOf(uint32_t code, Creator* creator);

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
  // The height the code is put down at on the ground (0 for codes without
  // one).
  static float GetSpawnHeight(uint32_t code);
  // The next rider number 1 to 6 of the shared state, and its restart.
  static int32_t NextRiderDraw();
  static void ResetRiderRandom();
  // The smasher name of an object code, or null.
  static const char* SmasherNameOf(uint32_t code);

 private:
  void Spawn();
  void SpawnOne(const cVector3& position, const cMatrix33& orientation);
  void SpawnAIRider(const cVector3& at, const cMatrix33& orientation);
  void SpawnScripted(int32_t slot, uint32_t code, const cVector3& position, const cMatrix33& orientation);
  void SpawnSmasher(int32_t slot, const char* name, const cVector3& position, const cMatrix33& orientation);
  // c objects along the chain of spawn path nodes, evenly by arc length.
  void SpawnRow();
  static constexpr float kRowResolution = 100.0f;
  static constexpr float kMostRowChords = 65536.0f;  // rows up to 655 units keep the full resolution
  void FreeArrays();

  Payload mData{};
  uint8_t mbCompletedSeen = 0;
  uint8_t mbRemovedSeen = 0;
  DelegateHolder* mpDelegates = nullptr;
  Entity** mpObjects = nullptr;
  int32_t mCapacity = 0;
  int32_t mSpawned = 0;
};

// The bail target (kind 133): the "bail_target" smasher, whose smashing by a
// rider is reported to player 0, sent as the pair and, with the game setup's
// progress flag, kept in the profile so the next load leaves it out.
class cBailTargetEntity : public cMapEntity {
 public:
  struct Payload {
    MapEntityMessagePair mHit;
    cVector3 mPosition;
    cVector3 mAngles;
  };
  static_assert(sizeof(Payload) == 32);

  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Initialise() override;
  void Deactivate() override;
  // The smasher's events: 3 smashed, 4 let go.
  void OnSmasherEvent(int32_t event);
  bool HasSmasher() const { return mbHasSmasher; }

 private:
  Payload mData{};
  DelegateHolder mDelegate;
  bool mbHasSmasher = false;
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
