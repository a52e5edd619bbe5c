// Entity: life states, object ids and the replay links.
#include "world/Entity.h"

#include "Kiln/DebugOutput.h"
#include "world/EntityReplayTable.h"
#include "world/ObjectList.h"

namespace {

// Gives entities their base behaviour: life states, list membership, object ids and the heads of
// their replay chains. The constructor joins the Object list, and both Shutdown and the destructor
// leave all lists. Ids come from gIdCounters, shared by all entities of a class byte. The replay
// methods reach the installed table through gpReplayTable, and mbFirstRecord decides which record
// becomes a segment's head.
constexpr uint32_t kIdCounterMask = 0x00FFFFFFu;

// One running counter per class byte, never reset.
uint32_t gIdCounters[256] = {};

EntityReplayTable* gpReplayTable = nullptr;

// The entity's slot of the recorder's current segment, or null.
void** CurrentSegmentSlot(int32_t channel) {
  if (gpReplayTable == nullptr || channel < 0) return nullptr;
  void** slots = gpReplayTable->GetSegmentSlots(channel);
  const int32_t segment = gpReplayTable->GetCurrentSegment();
  if (slots == nullptr || segment < 0 || segment >= Entity::kReplaySegmentCount) return nullptr;
  return &slots[segment];
}

}  // namespace

uint32_t MakeObjectId(uint32_t classTag) {
  const uint32_t classByte = classTag >> 24;
  uint32_t& counter = gIdCounters[classByte];
  // A counter past 24 bits would run into the class byte and repeat ids.
  if (counter >= kIdCounterMask) {
    DebugPrintf("MakeObjectId: the ids of class %u are used up\n", classByte);
    return 0;
  }
  ++counter;
  // The tag's low 24 bits are masked off, leaving them to the counter: tag 0x1000000 with the
  // counter at 0x2A gives 0x100002A.
  return counter | (classTag & ~kIdCounterMask);
}

void ResetObjectIds() {
  for (uint32_t& counter : gIdCounters) counter = 0;
}

void SetEntityReplayTable(EntityReplayTable* table) { gpReplayTable = table; }
EntityReplayTable* GetEntityReplayTable() { return gpReplayTable; }

void ReportEntityCreationFailure(const char* why) { DebugPrintf("Entity not created: %s\n", why); }

Entity::Entity(uint32_t kind)
    : mKind(kind),
      mState(kEntityIdle),
      mId(0),
      mbAutoDelete(1),
      mListFlags(0),
      mReplayChannel(-1),
      mbFirstRecord(0),
      mReplayRecordSize(-1) {
  // Joining comes after the fields are set, mListFlags = 0 among them, because CreateEntity
  // afterwards reads the list bit to learn whether the entity was accepted.
  ObjectList::AddToObjectList(this);
}

Entity::~Entity() { ObjectList::RemoveFromAllLists(this); }

void Entity::Activate() { mState = kEntityLive; }
void Entity::Deactivate() { mState = kEntityIdle; }
void Entity::Kill() { mState = kEntityDying; }
bool Entity::Initialise() { return true; }
void Entity::Shutdown() { ObjectList::RemoveFromAllLists(this); }

bool Entity::Reset(const cVector3*, const cMatrix33*) {
  Activate();
  return true;
}

void Entity::UpdateLifeState(float) {
  // Only Dying moves on, so an entity that Activate makes Live again before this call is not
  // marked for removal.
  if (mState == kEntityDying) mState = kEntityRemove;
}

void Entity::PostUpdate() {}
void Entity::Update() {}
int32_t Entity::Render() { return 0; }
void Entity::ProcessInput(float) {}
void Entity::PostProcessInput(float) {}
void Entity::SetReplayChannel(int32_t channel) { mReplayChannel = channel; }
bool Entity::ReplayTracksRemoval() { return false; }

void Entity::ReplayBeginRecording(int32_t) {
  void** slots =
      gpReplayTable != nullptr && mReplayChannel >= 0 ? gpReplayTable->GetSegmentSlots(mReplayChannel) : nullptr;
  if (slots != nullptr) {
    for (int32_t i = 0; i < kReplaySegmentCount; ++i) slots[i] = nullptr;
  }
  // Set even when there are no slots to clear, so the next linked record counts as the first.
  mbFirstRecord = 1;
}

void Entity::ReplayRecordFrame(float, int32_t) {}
void Entity::ReplayPlayFrame(float) {}
bool Entity::ReplaySeek(int32_t) { return false; }
void Entity::ReplayBeginPlayback(int32_t) {}
float Entity::GetReplayRate() { return 0.0f; }

void Entity::ReplayReserve() {
  if (mReplayRecordSize != -1 && gpReplayTable != nullptr) gpReplayTable->Reserve(mReplayRecordSize);
}

void Entity::ReplayLinkRecord(void* record) {
  if (mbFirstRecord == 0) return;
  if (void** slot = CurrentSegmentSlot(mReplayChannel)) *slot = record;
  // Cleared even if no slot was found: later records of the segment then never pose as its head.
  mbFirstRecord = 0;
}

void Entity::ReplayNewSegment() {
  // Emptied at once, so a segment in which nothing gets linked does not keep the head from the
  // ring's last round.
  if (void** slot = CurrentSegmentSlot(mReplayChannel)) *slot = nullptr;
  mbFirstRecord = 1;
}
