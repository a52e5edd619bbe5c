// Map entities that build paths from chains of nodes: the path mover (kind
// 110) that runs a model along mover nodes (111), the spawn path node (136)
// of the spawner's rows, and the path group (80) that builds every route
// through a branching graph of path-group nodes (90) and publishes them in
// the program-wide TrafficPathList.
//
// Rules:
// - Nodes only hold their payload; the chains are walked at Initialise.
// - A mover's model entity belongs to the object lists. The mover forgets
//   it at Deactivate; on a restart it kills it first when it is still listed
//   (the new Initialise makes a new one).
// - A mover save record is outside data (the profile): RestoreState refuses
//   a record of another id or with a distance that is not finite, and keeps
//   the distance on the path.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "world/mapentity/MapEntity.h"

class ModelEntity;
class Path;
class PathFollower;

// The path through a chain of mover nodes (spawnNodes: of spawn path
// nodes), built with segment length 1; with unwrapAngles the nodes' angles
// become attributes 1 to 3, each turned the short way from the node before.
// Null for a chain without nodes; a chain too short to build gives a path
// that is not usable.
Path* BuildNodeChainPath(uint32_t firstNode, bool spawnNodes, bool unwrapAngles);

// Kinds 111 and 136: the same payload.
class cMoverPathNode : public cMapEntity {
 public:
  struct Payload {
    float mTension;
    float mContinuity;
    float mBias;
    uint32_t mNext;
    cVector3 mPosition;
    cVector3 mAngles;
  };
  static_assert(sizeof(Payload) == 40);

  cMoverPathNode* AsMoverPathNode() override { return this; }
  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  const Payload& GetPayload() const { return mData; }

 protected:
  Payload mData{};
};

class cSpawnPathNode : public cMoverPathNode {
 public:
  cMoverPathNode* AsMoverPathNode() override { return nullptr; }
  cSpawnPathNode* AsSpawnPathNode() override { return this; }
};

// The 12 bytes a mover keeps in the profile's level state.
struct MoverSaveRecord {
  uint32_t mId;
  uint8_t mbUpdating;
  uint8_t mDirection;
  uint8_t mPadding[2];
  float mDistance;  // path parameter from the start
};
static_assert(sizeof(MoverSaveRecord) == 12);

class cPathMoverEntity : public cMapEntity {
 public:
  struct Payload {
    uint32_t mFirstNode;
    uint32_t mDirection;  // 0 forward, 1 backward, 2 back and forth
    uint32_t mStartAtInitialise;
    float mSeconds;  // for the whole path
    uint32_t mStopAtEnd;
    char mModel[32];
    MapEntityMessagePair mStarted;
    MapEntityMessagePair mStopped;
    uint32_t mSaveState;
  };
  static_assert(sizeof(Payload) == 72);

  ~cPathMoverEntity() override;
  cPathMoverEntity* AsPathMover() override { return this; }
  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void Initialise() override;
  void Deactivate() override;
  void Update(float dt) override;
  void HandleMessage(uint32_t message) override;
  bool HasPosition() override { return true; }
  void GetPosition(cVector3& position) override { position = mPosition; }
  bool IsSaveStateSet() override { return mData.mSaveState != 0; }

  void SaveState(MoverSaveRecord* record) const;
  // False (with a message) for a record of another mover or a distance that
  // is not a finite number.
  bool RestoreState(const MoverSaveRecord& record);

  const Path* GetPath() const { return mpPath; }
  int32_t GetDirection() const { return mDirection; }
  const cMatrix33& GetOrientation() const { return mOrientation; }
  ModelEntity* GetModel() const { return mpModel; }

 private:
  void BuildPath();
  void FreePath();
  void Start();
  void Stop();
  // dt: seconds.
  void UpdatePosition(float dt, bool skipRewind);
  void ForgetModel();
  // The dynamic objects resting on the model (none without one), and the
  // debug line at each end of the path that says where it is and how many
  // it carries.
  int32_t CountRidingObjects() const;
  void LogTurn() const;

  Payload mData{};
  Path* mpPath = nullptr;
  PathFollower* mpFollower = nullptr;
  uint8_t mbRewindPending = 0;
  int32_t mInitialDirection = 0;
  int32_t mDirection = 0;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cVector3 mAngles{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientation = kMatrix33Identity;
  ModelEntity* mpModel = nullptr;
  uint32_t mModelId = 0;
};

class cPathGroupNode : public cMapEntity {
 public:
  struct Payload {
    float mTension;
    float mContinuity;
    float mBias;
    uint32_t mNext;
    cVector3 mPosition;
    uint32_t mPlaceOnGround;
    float mAttribute0;
    float mAttribute1;
    uint32_t mAttribute2;
    uint32_t mAttribute3;
    float mAttribute4;
    uint32_t mBranch;
  };
  static_assert(sizeof(Payload) == 56);
  static constexpr float kNoLimit = 999.0f;

  cPathGroupNode* AsPathGroupNode() override { return this; }
  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  bool HasPosition() override { return true; }
  void GetPosition(cVector3& position) override { position = mPosition; }
  const Payload& GetPayload() const { return mData; }
  // Attribute 4, 999 where the payload gives 0 or less.
  float GetAttribute4() const { return mAttribute4; }

 private:
  Payload mData{};
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  float mAttribute4 = kNoLimit;
  bool mbPlaced = false;
};

class cPathGroupEntity : public cMapEntity {
 public:
  // A graph with more routes keeps the first ones, with a message.
  static constexpr int32_t kMaxRoutes = 1024;

  ~cPathGroupEntity() override;
  uint32_t GetDataSize() override { return sizeof(mFirstNode); }
  void* GetData() override { return &mFirstNode; }
  void Initialise() override;
  void Deactivate() override;
  int32_t GetPathCount() const { return mPathCount; }
  // The route, or null out of range.
  const Path* GetPath(int32_t index) const;

 private:
  void FreePaths();
  void Unlink();
  Path* BuildRoute(int32_t route);

  uint32_t mFirstNode = 0;
  Path** mpPaths = nullptr;
  int32_t mPathCount = 0;
  cPathGroupEntity* mpNextGroup = nullptr;
  bool mbListed = false;
  friend class TrafficPathList;
};

// The path groups of the level, newest first.
class TrafficPathList {
 public:
  static int32_t Count();
  // The i-th group, or null out of range.
  static cPathGroupEntity* GetAt(int32_t i);
  static cPathGroupEntity* Find(uint32_t id);

 private:
  friend class cPathGroupEntity;
  static void Push(cPathGroupEntity* group);
  static void Remove(cPathGroupEntity* group);
};
