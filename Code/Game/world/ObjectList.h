// ObjectList: the eleven global lists through which every world object is
// driven, and the frame and world-substep passes over them.
//
// Rules:
// - Each list has a node pool of fixed capacity made by Init (from the
//   "ObjectListSizes" settings); an add to a full list is refused with a
//   message and leaves the entity's bit clear. Nothing here allocates after
//   Init.
// - Bit n of Entity::mListFlags is set exactly while list n holds the
//   entity; an entity is in PhysicalStatic or PhysicalDynamic only while it
//   is in Physical, and never in both.
// - Passes call only Live members (except UpdateLifeStates, LatePhysicsPass
//   and PostUpdateAndReap); a pass that meets a member in state Remove
//   takes it out of the list it walks.
// - Walks are safe against removal: whatever an entity's call takes out of
//   the list being walked (itself, the next member, a member deleted by its
//   owner), the walk carries on with the member that now follows. Walks of
//   one list nest at most kMaxNestedWalks deep; a deeper walk is refused.
// - Entities are deleted only by PostUpdateAndReap (and by
//   DeleteAutoDeleteEntities at level unload), never in the middle of a
//   frame.
// - Main thread only.
#pragma once

#include <cstdint>

class Entity;
class PhysicalEntity;

namespace ObjectList {

enum ListIndex : int32_t {
  kObject = 0,
  kPhysical = 1,
  kPhysicalStatic = 2,
  kPhysicalDynamic = 3,
  kPhysicalScripted = 4,
  kVehicle = 5,
  kRender = 6,
  kColliding = 7,
  kSmashing = 8,
  kProcessInputs = 9,
  kKill = 10,
  kListCount = 11,
};

// Membership bits of Entity::mListFlags.
inline constexpr uint32_t kObjectBit = 1u << kObject;
inline constexpr uint32_t kPhysicalBit = 1u << kPhysical;
inline constexpr uint32_t kPhysicalStaticBit = 1u << kPhysicalStatic;
inline constexpr uint32_t kPhysicalDynamicBit = 1u << kPhysicalDynamic;
inline constexpr uint32_t kPhysicalScriptedBit = 1u << kPhysicalScripted;
inline constexpr uint32_t kVehicleBit = 1u << kVehicle;
inline constexpr uint32_t kRenderBit = 1u << kRender;
inline constexpr uint32_t kCollidingBit = 1u << kColliding;
inline constexpr uint32_t kSmashingBit = 1u << kSmashing;
inline constexpr uint32_t kProcessInputsBit = 1u << kProcessInputs;
inline constexpr uint32_t kKillBit = 1u << kKill;

// The "ObjectListSizes" defaults.
inline constexpr int32_t kDefaultObjectSize = 400;
inline constexpr int32_t kDefaultPhysicalSize = 400;
inline constexpr int32_t kDefaultPhysicalStaticSize = 400;
inline constexpr int32_t kDefaultPhysicalDynamicSize = 400;
inline constexpr int32_t kDefaultPhysicalScriptedSize = 50;
inline constexpr int32_t kDefaultVehicleSize = 400;
inline constexpr int32_t kDefaultRenderSize = 550;
inline constexpr int32_t kDefaultCollidingSize = 400;
inline constexpr int32_t kDefaultSmashingSize = 400;
inline constexpr int32_t kDefaultSmashingBodyPoolSize = 40;
inline constexpr int32_t kDefaultProcessInputsSize = 400;
inline constexpr int32_t kDefaultKillSize = 400;

inline constexpr int32_t kMaxNestedWalks = 4;

// The list's name for messages ("Object", "Physical", ...).
const char* GetListName(int32_t list);

// Sizes every list in this order (a size below 1 leaves the list without
// nodes, so it refuses every add), returns every node to its pool and
// empties the lists; members still in a list lose its bit. The tenth value
// makes the physics pool of smashed bodies (SmashBodyPool::Create). False
// when a list's nodes or the pool could not be allocated (that list is then
// left without nodes, the pool with fewer bodies).
bool Init(int32_t object, int32_t physical, int32_t physicalStatic, int32_t physicalDynamic, int32_t physicalScripted,
          int32_t vehicle, int32_t render, int32_t colliding, int32_t smashing, int32_t smashingBodyPool,
          int32_t processInputs, int32_t kill);
// Init with every default.
bool InitDefaults();
// Program end: empties the lists (members lose their bits), frees the node
// pools and the bodies the pool of smashed bodies still holds.
void Shutdown();

int32_t GetCount(int32_t list);
int32_t GetCapacity(int32_t list);

// ---- Membership ----
// Each add appends at the tail and sets the bit when the bit is clear, and
// does nothing when it is set; each removal finds the entity from the head,
// unlinks it and clears the bit, and does nothing when the bit is clear.
// Null entities are ignored.
void AddToObjectList(Entity* entity);
void AddToRenderList(Entity* entity);
void AddToCollidingList(Entity* entity);
void AddToSmashingList(Entity* entity);
void AddToProcessInputsList(Entity* entity);
void AddToPhysicalScriptedList(Entity* entity);
void AddToVehicleList(Entity* entity);
// Joins Physical, then PhysicalDynamic or PhysicalStatic by the entity's
// dynamic flag; in every case the body's contacts are emptied. An entity
// without a body is refused with a message.
void AddToPhysicalList(PhysicalEntity* entity);
void RemoveFromObjectList(Entity* entity);
void RemoveFromRenderList(Entity* entity);
void RemoveFromCollidingList(Entity* entity);
void RemoveFromSmashingList(Entity* entity);
void RemoveFromProcessInputsList(Entity* entity);
void RemoveFromPhysicalScriptedList(Entity* entity);
void RemoveFromVehicleList(Entity* entity);
void RemoveFromKillList(Entity* entity);
// Leaves Physical, PhysicalDynamic and PhysicalStatic (each when its bit is
// set), then empties the body's contacts.
void RemoveFromPhysicalList(Entity* entity);
// Object, Physical (with its two sub-lists), PhysicalScripted, Vehicle,
// Render, Colliding, Smashing, ProcessInputs, Kill.
void RemoveFromAllLists(Entity* entity);
bool IsInList(const Entity* entity, int32_t list);

// Calls visit on every member of the list from the head, removal-safe as
// the passes are. For the cameras (Smashing list) and the world step's
// collision (Physical, PhysicalDynamic and Colliding lists).
using EntityVisitor = void (*)(Entity* entity, void* context);
void Visit(int32_t list, EntityVisitor visit, void* context);

// ---- Frame passes, in the order a frame runs them ----
// Every Object-list member in any state: UpdateLifeState(dt). First of the
// frame, with the frame time in seconds.
void UpdateLifeStates(float dt);
// ProcessInputs list: ProcessInput(t) on Live members (t = the world step's
// substep count × substep time); Remove members leave.
void ProcessInputsPass(float t);

// ---- World substep passes (dt = the substep time in seconds) ----
// Physical list: PrePhysics(dt) on Live members.
void PrePhysicsPass(float dt);
// The first walk of the object-versus-world collision: ClearContacts on
// Live Physical members, frozen or not; Remove members leave the physical
// lists. The collision then walks the PhysicalDynamic list through Visit.
void ClearContactsPass();
// Physical list, two walks: PreCollide(dt) then ApplyForces(dt) on Live
// members; then PostForces(dt). Remove members leave in both.
void ForcesPass(float dt);
// Physical list: Live members with an awake body get SyncFromBody,
// PostPhysicsUpdate(dt), UpdateWorldGrid and UpdateAttachments(dt); then
// every Live member gets PostPhysicsAlways(dt). Remove members leave.
void PostPhysicsPass(float dt);
// Physical list: LateUpdate(dt) on every member, in any state, whose
// no-late-update flag is clear.
void LatePhysicsPass(float dt);
// ProcessInputs list: PostProcessInput(dt) on Live members; Remove leave.
void PostProcessInputPass(float dt);

// ---- Frame passes after the world step ----
// Render list: Update on Live members; Remove members leave.
void UpdateRenderables();
// Render list: the sum of Render on Live members; Remove members leave.
int32_t RenderAll();
// The last object step of the frame: PostUpdate on every Object-list
// member; members in state Remove leave the Object list and, with
// auto-delete, go to the Kill list; then every Kill-list member leaves every
// list and is deleted. Auto-delete entities that a full Kill list cannot
// take are deleted the same way right after, with one message.
void PostUpdateAndReap();
// Level unload: deletes every auto-delete Object-list entity, walking again
// from the head after each deletion. Returns the number deleted.
int32_t DeleteAutoDeleteEntities();

// The collision diagnostic of the scene render (see CollisionDebugView.h);
// does nothing unless switched on with SetRenderCollisionInfo. Returns the
// number of triangles drawn.
int32_t RenderPhysicalList();

}  // namespace ObjectList
