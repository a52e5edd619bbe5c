// Entity: the base of every object that lives in the level world (vehicles
// and their parts, riders, pedestrians, pickups, boats, smashers, ropes,
// scripted objects, placed models and the level world object itself).
//
// Rules:
// - An entity joins the Object list in its constructor and is deleted only
//   by the reaping pass at the end of a frame (or by its owner when it is not
//   auto-delete), never in the middle of a frame: Kill marks it Dying, the
//   next frame's first pass turns it Remove, and the last pass of that frame
//   reaps it.
// - Only Live entities receive update, render, input and physics calls.
// - Create entities with CreateEntity: an entity that the full Object list
//   refused is deleted again at once and the caller gets null.
// - mListFlags belongs to the object lists: bit n is set exactly while the
//   entity is in list n. Nothing else writes it.
// - Virtual operations keep the order below; a derived class appends its
//   own after the last one (PhysicalEntity continues after GetReplayRate).
// - Main thread only.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

struct cVector3;
struct cMatrix33;

// Kind codes passed to the constructors.
enum EntityKind : uint32_t {
  kEntityKindLevelWorld = 0,
  kEntityKindTrickVehicle = 1,
  kEntityKindVehiclePart = 3,
  kEntityKindTrashPart = 4,
  kEntityKindVehicleModelPart = 5,
  kEntityKindTrafficVehicle = 6,
  kEntityKindCharacterBody = 7,
  kEntityKindScriptObject = 8,
  kEntityKindModelEntity = 9,
  kEntityKindSmasher = 10,
  kEntityKindVoviv = 11,
  kEntityKindPedestrian = 12,
  kEntityKindTrashObject = 13,
  kEntityKindPickup = 14,
};

// Life states.
enum EntityState : uint32_t {
  kEntityIdle = 0,
  kEntityRemove = 1,
  kEntityDying = 2,
  kEntityLive = 3,
};

// The class tag of every entity class: ids run from 0x1000001 upward.
inline constexpr uint32_t kEntityClassTag = 0x1000000;

// A unique object id for the class byte in the tag's top 8 bits: that
// class's running counter, incremented, OR-ed with the tag. Counters start
// at 0 and are never reset, so no id is given twice; a class whose 24-bit
// counter is used up gets 0 (no id) with a message instead of a repeat.
uint32_t MakeObjectId(uint32_t classTag);
// Sets every class's counter back to 0, as at start-up. The game never calls
// it (ids of living objects would repeat); tests do, so that each runs the
// same however often it runs in one process.
void ResetObjectIds();

class Entity {
 public:
  // The recorder's ring of segments: each registered entity keeps one
  // record-chain head per segment.
  static constexpr int32_t kReplaySegmentCount = 10;

  // Idle, id 0, auto-delete, no replay channel; joins the Object list (which
  // refuses it with a message when full: see CreateEntity).
  explicit Entity(uint32_t kind);
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;

  // ---- Virtual operations, in slot order ----
  // Leaves every list.
  virtual ~Entity();
  virtual void Activate();    // Live
  virtual void Deactivate();  // Idle
  virtual void Kill();        // Dying
  virtual bool Initialise();
  // Leaves every list.
  virtual void Shutdown();
  // Places the entity (classes that have a pose use the two; either may be
  // null) and activates it. The base ignores the pose and returns true.
  virtual bool Reset(const cVector3* position, const cMatrix33* orientation);
  // Dying becomes Remove; every other state stays. dt in seconds.
  virtual void UpdateLifeState(float dt);
  // Called at the end of each frame on every Object-list entity.
  virtual void PostUpdate();
  // Once a frame on Live Render-list entities.
  virtual void Update();
  // From the scene render on Live Render-list entities: the items drawn.
  virtual int32_t Render();
  // Once per world step (t = the step's total time in seconds) and after
  // every substep (dt in seconds), on Live ProcessInputs-list entities.
  virtual void ProcessInput(float t);
  virtual void PostProcessInput(float dt);
  virtual const cVector3& GetPosition() const = 0;
  virtual const cMatrix33& GetOrientation() const = 0;
  // The replay recorder's row for this entity (-1: not registered).
  virtual void SetReplayChannel(int32_t channel);
  // Whether the recorder logs this entity's removal during recording.
  virtual bool ReplayTracksRemoval();
  // Clears the entity's segment slots and starts a new chain.
  virtual void ReplayBeginRecording(int32_t recordCount);
  virtual void ReplayRecordFrame(float blend, int32_t recordIndex);
  virtual void ReplayPlayFrame(float fraction);
  virtual bool ReplaySeek(int32_t recordIndex);
  virtual void ReplayBeginPlayback(int32_t segment);
  // Records per second; 0 for entities that record nothing of their own.
  virtual float GetReplayRate();

  // ---- Non-virtual ----
  void SetId(uint32_t id) { mId = id; }
  uint32_t GetId() const { return mId; }
  uint32_t GetKind() const { return mKind; }
  uint32_t GetState() const { return mState; }
  bool IsLive() const { return mState == kEntityLive; }
  bool IsInObjectList() const { return (mListFlags & 1u) != 0; }
  // Asks the recorder for room for one record of mReplayRecordSize bytes.
  void ReplayReserve();
  // The first record linked after a new segment starts becomes the head of
  // this entity's chain for the recorder's current segment.
  void ReplayLinkRecord(void* record);
  // Clears the slot of the current segment and starts a new chain there.
  void ReplayNewSegment();

  const uint32_t mKind;
  uint32_t mState;
  uint32_t mId;
  uint32_t mbAutoDelete;
  uint32_t mListFlags;
  int32_t mReplayChannel;
  uint32_t mbFirstRecord;
  int32_t mReplayRecordSize;  // bytes; -1 = no records of its own size
};

// The message of a failed CreateEntity.
void ReportEntityCreationFailure(const char* why);

// new T(args...) for an entity class: null (with a message) when memory runs
// out or when the Object list refused the entity, which is then deleted
// before anything else can see it, so nothing is leaked or reaped twice.
template <typename T, typename... Args>
T* CreateEntity(Args&&... args) {
  T* entity = new (std::nothrow) T(std::forward<Args>(args)...);
  if (entity == nullptr) {
    ReportEntityCreationFailure("out of memory");
    return nullptr;
  }
  if (!entity->IsInObjectList()) {
    ReportEntityCreationFailure("the Object list is full");
    delete entity;
    return nullptr;
  }
  return entity;
}
