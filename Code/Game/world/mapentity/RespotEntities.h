// Where vehicles go back into play: the respot point (kind 48), the respot
// areas that select a point while a vehicle is inside (101 clears it on the
// way out, 46 keeps it), the finish volume (45) and the teleport (116).
//
// Rules:
// - The respot-point list holds the points the nearest-point search may
//   pick, newest first; a point named by an area leaves it at Initialise.
// - The spread candidates lie in the point's own frame: side along its
//   first axis, forward along its third.
#pragma once

#include <cstdint>

#include "world/mapentity/MapEntity.h"
#include "world/mapentity/RespotPoint.h"

class cRespotPointEntity : public cMapEntity, public RespotPoint {
 public:
  struct Payload {
    uint32_t mPlaceOnGround;
    cVector3 mPosition;
    cVector3 mAngles;
    uint32_t mSpread;
    uint32_t mStartsDisabled;
    MapEntityMessagePair mRespotMessage;
  };
  static_assert(sizeof(Payload) == 44);
  static constexpr int32_t kCandidates = 8;
  static constexpr float kSpreadScale = 3.0f;
  static constexpr float kVehicleClearance = 3.0f;

  ~cRespotPointEntity() override;
  cRespotPointEntity* AsRespotPoint() override { return this; }
  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void Deactivate() override;
  void HandleMessage(uint32_t message) override;
  bool HasPosition() override { return true; }
  void GetPosition(cVector3& position) override { position = mPosition; }

  void GetRespotTransform(cVector3& position, cMatrix33& orientation) override;
  void SendRespotMessage() override;

  // The enabled listed point nearest to the position (squared distance; of
  // two equal, the later-created), or null.
  static cRespotPointEntity* FindNearest(const cVector3& position);
  // Takes the point out of the nearest-point search.
  void Unlist();
  bool IsEnabled() const { return mbEnabled != 0; }
  const cMatrix33& GetOrientation() const { return mOrientation; }
  const Payload& GetPayload() const { return mData; }

 private:
  Payload mData{};
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientation = kMatrix33Identity;
  cRespotPointEntity* mpNextPoint = nullptr;
  bool mbInPointList = false;
  uint8_t mbEnabled = 0;
};

// Kinds 101 (cRespotArea) and 46 (cRespotLatchArea).
class cRespotAreaBase : public cMapEntity {
 public:
  struct Payload {
    uint32_t mShape;
    float mHalf[3];
    uint32_t mRespotPoint;
    cVector3 mCentre;
    cVector3 mAngles;
    uint8_t mUnread[8];  // kind 101 only
  };
  static_assert(sizeof(Payload) == 52);

  explicit cRespotAreaBase(bool latch) : mbLatch(latch) {}
  uint32_t GetDataSize() override { return mbLatch ? 44u : 52u; }
  void* GetData() override { return &mData; }
  void Reset() override;
  void Initialise() override;
  void Update(float dt) override;
  bool IsInside(int32_t slot) const { return mbInside[slot] != 0; }

 private:
  Payload mData{};
  bool mbLatch;
  cMatrix33 mOrientation = kMatrix33Identity;
  uint8_t mbInside[6] = {};
};

class cRespotArea : public cRespotAreaBase {
 public:
  cRespotArea() : cRespotAreaBase(false) {}
};

class cRespotLatchArea : public cRespotAreaBase {
 public:
  cRespotLatchArea() : cRespotAreaBase(true) {}
};

class cFinishVolumeEntity : public cMapEntity {
 public:
  struct Payload {
    float mHalfSecond;  // along the box's second axis
    float mHalfFirst;   // along its first axis
    float mHalfThird;
    cVector3 mCentre;
    cVector3 mAngles;
    MapEntityMessagePair mMessage;
    uint32_t mAction;  // 0 finish, 1 crash
    uint32_t mRespotPoint;
  };
  static_assert(sizeof(Payload) == 52);

  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void Update(float dt) override;
  void HandleMessage(uint32_t message) override;

 private:
  void ApplyAction(int32_t slot);
  Payload mData{};
  cMatrix33 mOrientation = kMatrix33Identity;
};

class cTeleportEntity : public cMapEntity {
 public:
  struct Payload {
    cVector3 mPosition;
    cVector3 mAngles;
    uint32_t mKeepHeight;
  };
  static_assert(sizeof(Payload) == 28);

  cTeleportEntity* AsTeleport() override { return this; }
  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void HandleMessage(uint32_t message) override;

 private:
  Payload mData{};
};
