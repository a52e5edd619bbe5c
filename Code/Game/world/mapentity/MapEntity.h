// cMapEntity: the level's logic objects (gates, respot points, relays,
// counters, volumes) read from the level's map-entity file, their registry
// of two intrusive lists and the message delivery between them.
//
// Rules:
// - Entities are made only by MapEntityFactory and deleted only by
//   DestroyAll; the live list is newest first, so lookups by id find the
//   later-created of two equal ids.
// - Reset must not look up other entities (they may not exist yet);
//   Initialise does that, in the fixed kind order of InitialiseAll.
// - While the in-game state restarts the level (the services' restart
//   flag) Reset and Deactivate keep the entity in the live list.
// - Messages are delivered at once, inside the sender's call. Relays that
//   send in a ring would recurse without end: nesting is bounded by
//   kMaxMessageDepth and one outside message by kMaxMessagesPerSend
//   deliveries; what lies beyond is dropped with a message.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"

class cCameraPathNode;
class cMissionGiverEntity;
class cPathMoverEntity;
class cMoverPathNode;
class cEffectNode;
class cTeleportEntity;
class cRaceGateEntity;
class cRespotPointEntity;
class cSpawnPathNode;
class cMissionTimerEntity;
class cPathGroupNode;
class cGapZone;

// The four messages.
enum MapEntityMessage : uint32_t {
  kMapEntityTrigger = 0,
  kMapEntityActivate = 1,
  kMapEntityDeactivate = 2,
  kMapEntityReset = 3,
};

// A (target id, message code) pair as the file stores it; target 0 sends
// nothing.
struct MapEntityMessagePair {
  uint32_t mTarget;
  uint32_t mMessage;
};
static_assert(sizeof(MapEntityMessagePair) == 8);

class cMapEntity {
 public:
  static constexpr int32_t kMaxMessageDepth = 64;
  static constexpr int32_t kMaxMessagesPerSend = 4096;

  cMapEntity() = default;
  virtual ~cMapEntity();
  cMapEntity(const cMapEntity&) = delete;
  cMapEntity& operator=(const cMapEntity&) = delete;

  // ---- Virtual operations, in slot order ----
  virtual cCameraPathNode* AsCameraPathNode() { return nullptr; }
  virtual cMissionGiverEntity* AsMissionGiver() { return nullptr; }
  virtual cPathMoverEntity* AsPathMover() { return nullptr; }
  virtual cMoverPathNode* AsMoverPathNode() { return nullptr; }
  virtual cEffectNode* AsEffectNode() { return nullptr; }
  virtual cTeleportEntity* AsTeleport() { return nullptr; }
  virtual cRaceGateEntity* AsRaceGate() { return nullptr; }
  virtual cRespotPointEntity* AsRespotPoint() { return nullptr; }
  virtual cSpawnPathNode* AsSpawnPathNode() { return nullptr; }
  virtual cMissionTimerEntity* AsMissionTimer() { return nullptr; }
  virtual cPathGroupNode* AsPathGroupNode() { return nullptr; }
  virtual cGapZone* AsGapZone() { return nullptr; }
  // Bytes of the payload block; 1 stands for a kind without one.
  virtual uint32_t GetDataSize() = 0;
  virtual void* GetData() = 0;
  virtual void Reset();
  virtual void Initialise();
  virtual void Deactivate();
  // dt: seconds.
  virtual void Update(float dt);
  virtual void HandleMessage(uint32_t message);
  virtual bool HasPosition() { return false; }
  virtual void GetPosition(cVector3& position);
  // A save-state path mover (the kind that answers AsPathMover says so).
  virtual bool IsSaveStateSet() { return false; }

  // ---- Non-virtual ----
  // Zero-fills the payload block, copies at most its size of the record's
  // payload and stores the id.
  void LoadData(uint32_t id, const void* payload, uint32_t length);
  void SetUpdating(bool updating);
  void SendPair(const MapEntityMessagePair& pair) const { SendMessageById(pair.mTarget, pair.mMessage); }

  uint32_t GetId() const { return mId; }
  uint32_t GetKind() const { return mKind; }
  void SetKind(uint32_t kind) { mKind = kind; }
  float GetClock() const { return mClock; }
  bool IsUpdating() const { return mbUpdating != 0; }
  bool IsStarted() const { return mbStarted != 0; }
  bool IsDeactivated() const { return mbDeactivated != 0; }
  cMapEntity* GetNext() const { return mpNext; }

  // ---- The registry ----
  static cMapEntity* FindById(uint32_t id);
  static void SendMessageById(uint32_t id, uint32_t message);
  static void SendMessageByName(const char* name, uint32_t message);
  static int32_t CountCollected();
  // The n-th save-state path mover, or null when n is out of range.
  static cPathMoverEntity* GetCollected(int32_t n);
  static cMapEntity* GetFirst();
  static cMapEntity* GetFirstUpdating();
  static int32_t GetCount();

  // ---- Manager passes ----
  static void ClearList();
  static void DestroyAll();
  static void DeactivateAll();
  static void ResetAll();
  static void InitialiseAll();
  // dt: seconds, one simulation substep.
  static void UpdateAll(float dt);
  // The script function of the same name: during a restart ResetAll and
  // no file read, else LoadFile.
  static bool LoadMapEntities(const char* fileName);
  // Called with each entity just before InitialiseAll initialises it (for
  // tests and diagnostics); null for none.
  using InitialiseHook = void (*)(cMapEntity& entity);
  static void SetInitialiseHook(InitialiseHook hook);
  // Reads the named map-entity file and makes its entities; false (with a
  // message) when it cannot be read or is damaged (what came before the
  // damage stays made).
  static bool LoadFile(const char* fileName);
  // The same over bytes in memory.
  static bool LoadFromMemory(const uint8_t* data, uint32_t size, const char* name);

 private:
  void PushLive();
  void UnlinkLive();

  cMapEntity* mpNext = nullptr;
  uint32_t mId = 0;
  uint8_t mbUpdating = 0;
  cMapEntity* mpNextUpdating = nullptr;
  float mClock = 0.0f;
  uint8_t mbStarted = 0;
  uint8_t mbDeactivated = 0;
  uint32_t mKind = 0;
  // In the live list (the restart keeps an entity listed; this keeps a
  // second push from looping the list).
  uint8_t mbListed = 0;
};

// A new entity of the kind, filled from the payload and Reset; null for a
// kind the table lacks (and for 44 and 112).
cMapEntity* MapEntityFactory(uint32_t kind, uint32_t id, const void* payload, uint32_t length);
// The payload size of a kind of the table (1: none), 0 for other ids.
uint32_t GetMapEntityKindSize(uint32_t kind);
// The kind ids of the table in rising order, and of the initialisation order.
int32_t GetMapEntityKinds(const uint32_t** kinds);
int32_t GetMapEntityInitialiseOrder(const uint32_t** kinds);
// The kind's class name ("cRelayEntity"), "?" for an unknown one.
const char* GetMapEntityKindName(uint32_t kind);

// RotationX(x) × RotationY(π − y) × RotationZ(z): the file's second angle
// is a heading measured from the opposite direction. Radians.
void MakeMapEntityOrientation(cMatrix33& orientation, float x, float y, float z);
// Drops the point onto the collision skin and raises it by height; false
// after five misses, with the point 25 higher than it was.
bool PlaceOnGround(cVector3& position, float height);
// "%08x" of the id, for diagnostics only.
const char* GetEntityName(uint32_t id, char buffer[12]);
