// The 28 objective kinds: loading their keys, listening and checking.
#include "game/objectives/Objective.h"

#include <strings.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/HashName.h"
#include "audio/GameSoundSystem.h"
#include "core/serial/Serial.h"
#include "core/shell/Shell.h"
#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "game/replay/Replay.h"
#include "game/setup/Setup.h"
#include "vehicles/TrickTable.h"
#include "world/mapentity/MapEntities.h"

namespace {

// Create casts the index of the matching name to Kind, so the order here must follow that enum.
constexpr const char* kKindNames[Objective::kKindCount] = {
    "Mission",          "AirTime",        "PlayerDeportationGift",
    "TotalScore",       "PedsRunOver",    "VandalismCombo",
    "CarJump",          "BloodLoss",      "TotalBodyBags",
    "TotalBrokenBones", "BrokenBone",     "Transfer",
    "ObjectCollect",    "Smasher",        "BailTarget",
    "LongWheelie",      "LongStoppie",    "LongJump",
    "LongBloodMark",    "AerialRotation", "PedToss",
    "BailPoseIntoPed",  "ComboScore",     "TrickScore",
    "HighJump",         "HighBail",       "LongBail",
    "Container",
};

// The index is compared with the current vehicle kind in IsActive, so the order matters. Index 0,
// "Any", sets no limit.
constexpr const char* kMiniVehicleNames[Objective::kMiniVehicleCount] = {
    "Any",      "Default",  "MiniCar", "IceCreamVan", "BeachBuggy", "GoKart",
    "GolfKart", "MiniMoto", "Trike",   "VovivTruck",  "LawnMower",  "Atv",
};

constexpr int32_t kTextBytes = 256;

ObjectiveServices gProgramServices;
// Null means that gProgramServices is used.
ObjectiveServices* gpServices = nullptr;

}  // namespace

// The search runs once, on the first call, and the result is kept. If the name is not in the list,
// the id is 0.
int32_t Objective::StringLookupFailed() {
  static const int32_t id = [] {
    for (int32_t i = 0; i < kStringNameCount; ++i)
      if (std::strcmp(kStringNames[i], "DEBUG__STRING_LOOKUP_FAILED") == 0) return i;
    return 0;
  }();
  return id;
}

namespace {

// An empty name, a missing table and an unknown name all give the same fallback id, so callers
// need no check of their own.
int32_t LookupString(const char* name) {
  if (name == nullptr || name[0] == '\0') return Objective::StringLookupFailed();
  const StringTable* table = GetStringTable();
  const int32_t id = table != nullptr ? table->FindIndexByName(name) : -1;
  return id >= 0 ? id : Objective::StringLookupFailed();
}

// The text of an attribute, or false (text empty) when it is missing.
bool ReadText(cSerialiser& s, const char* key, char (&text)[kTextBytes]) {
  // Cleared first, so a caller may ignore the result and still use the text, as Load does for the
  // descriptions.
  text[0] = '\0';
  return s.Serialise(key, text) && text[0] != '\0';
}

// Only the first letter counts; an empty text means no.
bool IsYes(const char* text) { return text[0] == 'y' || text[0] == 'Y'; }

// A signed 32-bit decimal, blanks allowed around it.
bool ParseInteger(const char* text, int32_t* value) {
  while (*text == ' ' || *text == '\t') ++text;
  if (*text == '\0') return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would make a
  // good number fail.
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(text, &end, 10);
  // Parsing in a wider type lets the range test catch values such as 3000000000, which do not fit
  // 32 bits.
  if (end == text || errno != 0 || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // "12 " passes and "12x" fails. On failure the caller's value is left as it was.
  if (*end != '\0') return false;
  *value = static_cast<int32_t>(parsed);
  return true;
}

// The counts grow by the events' values; they stop at the 32-bit limit.
int32_t AddSaturated(int32_t a, int32_t b) {
  // Two 32-bit values cannot overflow a 64-bit sum, so the limits can be tested after adding.
  const int64_t sum = int64_t(a) + int64_t(b);
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(sum);
}

}  // namespace

// ---- Services ------------------------------------------------------------------------------

ObjectiveServices::~ObjectiveServices() = default;

Player* ObjectiveServices::GetFirstPlayer() { return GetSessionPlayer(0); }
int32_t ObjectiveServices::CountHumanPlayers() { return GetSessionLocalPlayerCount(); }
uint32_t ObjectiveServices::GetCurrentVehicleKind() { return GetSessionVehicleKind(); }
bool ObjectiveServices::IsMissionRunning() { return IsSessionMissionRunning(); }
float ObjectiveServices::GetLevelClock() { return GetSessionLevelClock(); }
void ObjectiveServices::SetLevelClock(float seconds) { SetSessionLevelClock(seconds); }
float ObjectiveServices::GetRunClock() { return GetSessionRunClock(); }
int32_t ObjectiveServices::GetActivityType() { return static_cast<int32_t>(GetSessionActivityType()); }
const MissionInfo* ObjectiveServices::GetMissionInfo(int32_t level, int32_t slot) {
  const LevelInfo* info = GameDataManager::GetLevelInfo(level);
  // The slot is checked against the array size as well as the stored count, so a count that is too
  // large cannot lead past the array.
  if (info == nullptr || slot < 0 || slot >= info->mMissionCount || slot >= LevelInfo::kMissionCapacity) return nullptr;
  return &info->mMissions[slot];
}
void ObjectiveServices::SendEntityMessage(const char* entityName, int32_t message) {
  if (entityName == nullptr || entityName[0] == '\0') return;
  cMapEntity::SendMessageByName(entityName, static_cast<uint32_t>(message));
}
// Looks for one entry that reaches the target by itself and is of the wanted type; scores of
// several entries are not added up.
bool ObjectiveServices::HasBankedTrickScore(Player& player, int32_t target, bool ground) {
  const TrickTable* table = TrickTable::Get();
  if (table == nullptr) return false;
  // The banked combo runs from its first entry to its current one round the ring.
  int32_t i = player.Combo().mComboStart;
  if (i < 0 || i >= PlayerCombo::kEntries) return false;
  // The step limit ends the walk after one round of the ring even if mComboCurrent is never met.
  for (int32_t steps = 0; steps < PlayerCombo::kEntries; ++steps) {
    const ComboEntry& entry = player.Combo().GetEntry(i);
    // Trick id 0 is not looked up, and an entry without a table record cannot match.
    const TrickRecord* trick = entry.mTrickId != 0 ? table->GetTrick(entry.mTrickId) : nullptr;
    if (trick != nullptr && entry.mScore >= target && (ground ? trick->mIsGroundTrick : trick->mIsAirTrick) != 0) {
      return true;
    }
    // Tested after the entry has been checked, so the current entry is included.
    if (i == player.Combo().mComboCurrent) break;
    // Wraps from the last entry to 0, since a combo can start near the end of the ring and finish
    // at its beginning.
    i = (i + 1) % PlayerCombo::kEntries;
  }
  return false;
}
// The saved states are the movers' 12-byte records; a state of an entity
// that is gone or keeps no state is passed over.
void ObjectiveServices::RestoreEntityStates(const MissionBlock& block) {
  // SaveEntityStates may store a count above the capacity, so it is limited before the array is
  // read.
  const int32_t count = block.mEntityStateCount < MissionBlock::kEntityStateCapacity
                            ? block.mEntityStateCount
                            : MissionBlock::kEntityStateCapacity;
  for (int32_t i = 0; i < count; ++i) {
    const SavedEntityState& state = block.mEntityStates[i];
    cMapEntity* entity = cMapEntity::FindById(state.mEntityId);
    if (entity == nullptr || !entity->IsSaveStateSet() || entity->AsPathMover() == nullptr) continue;
    MoverSaveRecord record;
    std::memcpy(&record, &state, sizeof(record));
    entity->AsPathMover()->RestoreState(record);
  }
}
// More collected entities than the block holds: the block keeps the first
// ones and the count says how many there were (the caller reports it).
void ObjectiveServices::SaveEntityStates(MissionBlock& block) {
  const int32_t count = cMapEntity::CountCollected();
  for (int32_t i = 0; i < count && i < MissionBlock::kEntityStateCapacity; ++i) {
    cPathMoverEntity* mover = cMapEntity::GetCollected(i);
    // Zeroed each time round, so a null mover leaves an empty record and not the data of the one
    // before.
    MoverSaveRecord record = {};
    if (mover != nullptr) mover->SaveState(&record);
    std::memcpy(&block.mEntityStates[i], &record, sizeof(record));
  }
  block.mEntityStateCount = count;
}
// The main loop's active mode word is 2 while the in-game state runs.
bool ObjectiveServices::IsInGame() { return GetActiveModeWord() == 2; }
bool ObjectiveServices::CanHudShowNotice() { return GetHudHooks().CanShowUnlockNotice(); }
void ObjectiveServices::PlayUnlockedSound() { GetGameSoundSystem()->PlayUIUnlocked(); }
// The session's notice box takes string ids: the title is the "UNLOCKED"
// text the unlock manager names.
void ObjectiveServices::ShowNotice(const char*, const char* text) {
  DebugPrintf("Unlocked: %s\n", text != nullptr ? text : "");
  const StringTable* table = GetStringTable();
  // -1 stands for no title when the string table is not there.
  const int32_t title = table != nullptr ? table->FindIndexByName("UNLOCKED") : -1;
  ShowSessionNotice(title, -1, text);
}
void ObjectiveServices::ResetReplay() { ReplayRecorder::Reset(); }

// Only the pointer is kept, so the services must outlive their use. Passing null brings the
// program's own back.
void SetObjectiveServices(ObjectiveServices* services) { gpServices = services; }
ObjectiveServices& GetObjectiveServices() { return gpServices != nullptr ? *gpServices : gProgramServices; }

// ---- Objective -----------------------------------------------------------------------------

const char* Objective::GetKindName(int32_t kind) { return kind >= 0 && kind < kKindCount ? kKindNames[kind] : "?"; }

// Builds one objective from the serialiser's current object. The caller owns the result; null
// means that this objective is skipped, and the reason has been printed where it was found.
Objective* Objective::Create(cSerialiser& s) {
  char type[kTextBytes];
  if (!ReadText(s, "Type", type)) {
    DebugPrintf("Objectives: %s: an objective without a Type; skipped\n", s.GetFileName());
    return nullptr;
  }
  int32_t kind = -1;
  for (int32_t k = 0; k < kKindCount && kind < 0; ++k) {
    if (strcasecmp(type, kKindNames[k]) == 0) kind = k;
  }
  if (kind < 0) {
    DebugPrintf("Objectives: %s: no objective kind is called \"%s\"; skipped\n", s.GetFileName(), type);
    return nullptr;
  }
  // The container needs its own class for its children; the other kinds share Objective and differ
  // by mKind. The nothrow form is what makes the null test below work.
  Objective* objective = kind == kContainer ? new (std::nothrow) ContainerObjective()
                                            : new (std::nothrow) Objective(static_cast<Kind>(kind));
  if (objective == nullptr) {
    DebugPrintf("Objectives: no memory for a %s objective\n", kKindNames[kind]);
    return nullptr;
  }
  if (!objective->Load(s)) {
    // A failed container may already have children that are registered for events, so everything
    // is detached before the delete.
    objective->RemoveListeners();
    delete objective;
    return nullptr;
  }
  return objective;
}

// The listener is tied to this object's address, so an objective must stay where it was created.
Objective::Objective(Kind kind) : mKind(kind), mListener(this, &Objective::OnPlayerEvent) {}

// Does not unregister anything. Whoever deletes a plain objective must call RemoveListeners first,
// or the player and the session keep pointers to it.
Objective::~Objective() = default;

// Tells the kinds whose progress is a number from those that are just done or not. Running over
// pedestrians counts only when it was loaded with TargetCount.
bool Objective::IsCounting() const {
  switch (mKind) {
    case kPedsRunOver: return mMode == 0;
    case kCarJump:
    case kTotalBodyBags:
    case kTotalBrokenBones:
    case kBailPoseIntoPed: return true;
    default: return false;
  }
}

int32_t Objective::GetChildCount() const { return IsCounting() ? mTarget : 1; }
// For a counting kind this is progress out of GetChildCount: three hits of five give 3 and 5. For
// other kinds it is 0 or 1.
int32_t Objective::GetState() const { return IsCounting() ? mCount : static_cast<int32_t>(mbDone); }
void Objective::SetState(int32_t state) {
  // Sets the count alone; mbDone does not change, and other kinds ignore the call.
  if (IsCounting()) mCount = state;
}
bool Objective::IsChildDone(int32_t) const { return false; }
void Objective::SetChildDone(int32_t) {}

bool Objective::IsActive() const {
  // With a required vehicle, progress is made only while that vehicle is the current one.
  return mMiniVehicle == 0 || static_cast<uint32_t>(mMiniVehicle) == GetObjectiveServices().GetCurrentVehicleKind();
}

// A missing attribute is no error: the value keeps its default and the result is true. False is
// for text that is present but not an integer.
bool Objective::ReadInteger(cSerialiser& s, const char* key, int32_t* value) {
  char text[kTextBytes];
  if (!ReadText(s, key, text)) return true;
  if (ParseInteger(text, value)) return true;
  DebugPrintf("Objectives: %s: %s \"%s\" of a %s objective is not an integer; the objective is not made\n",
              s.GetFileName(), key, text, kKindNames[mKind]);
  return false;
}

bool Objective::ReadHash(cSerialiser& s, const char* key, int32_t* value) {
  char text[kTextBytes];
  // Names are kept as hashes in the signed mTarget, and the event handlers cast back to unsigned
  // to compare. A missing name leaves the value as it was.
  if (ReadText(s, key, text)) *value = static_cast<int32_t>(HashName(text));
  return true;
}

void Objective::Listen(int32_t playerEvent) {
  Player* player = GetObjectiveServices().GetFirstPlayer();
  mPlayerEvent = playerEvent;
  // With no player at load time the objective is still made, but it receives no player events.
  if (player == nullptr) return;
  // The player is remembered only if the listener was accepted, so RemoveListeners undoes just
  // what was really added.
  if (player->AddListener(playerEvent, &mListener)) mpListenedPlayer = player;
}

void Objective::Subscribe(int32_t sessionEvent) {
  if (SubscribeSession(sessionEvent, this)) mSessionEvent = sessionEvent;
}

// Can be called repeatedly, since both registrations are marked as gone afterwards. The listened
// player must still exist on the first call.
void Objective::RemoveListeners() {
  if (mpListenedPlayer != nullptr) mpListenedPlayer->RemoveListener(mPlayerEvent, &mListener);
  mpListenedPlayer = nullptr;
  if (mSessionEvent >= 0) UnsubscribeSession(mSessionEvent, this);
  mSessionEvent = -1;
}

// Reads the attributes shared by all kinds, then the kind's own target. Each case reads its
// numbers before it registers, so a bad number returns false with no listener left behind.
bool Objective::Load(cSerialiser& s) {
  char text[kTextBytes];
  ReadText(s, "ShortDescription", text);
  mShortDescription = LookupString(text);
  ReadText(s, "LongDescription2", text);
  mLongDescription2 = LookupString(text);
  ReadText(s, "LongDescription", text);
  mLongDescription = LookupString(text);
  ReadText(s, "MediumDescription", text);
  mMediumDescription = LookupString(text);
  ReadText(s, "SecretObjective", text);
  mbSecret = IsYes(text) ? 1u : 0u;
  if (!ReadInteger(s, "ImageID", &mImageId)) return false;
  if (!ReadInteger(s, "NumImages", &mNumImages)) return false;
  ReadText(s, "RequiredObjective", text);
  mbRequired = IsYes(text) ? 1u : 0u;
  if (ReadText(s, "MiniVehicle", text)) {
    // A name that is not in the list leaves mMiniVehicle unchanged.
    for (int32_t i = 0; i < kMiniVehicleCount; ++i) {
      if (strcasecmp(text, kMiniVehicleNames[i]) == 0) mMiniVehicle = i;
    }
  }
  if (ReadText(s, "JumpToTarget", text)) {
    mJumpToTarget = HashName(text);
    // The flag tells a missing attribute from one that is present, whatever its hash value is.
    mbHasJumpToTarget = 1;
  }
  if (ReadText(s, "UnlockTag", text)) {
    mUnlockTag = HashName(text);
    mbHasUnlockTag = 1;
  }

  switch (mKind) {
    case kMission:
      if (!ReadInteger(s, "MissionId", &mTarget)) return false;
      // The id also selects the stats record in OnSessionEvent, 28 plus the id: mission 3 uses
      // record 31.
      if (mTarget < 0 || mTarget >= kMissionIdLimit) {
        DebugPrintf("Objectives: %s: MissionId %d lies outside 0 to 7; the objective is not made\n", s.GetFileName(),
                    int(mTarget));
        return false;
      }
      Subscribe(kMissionSucceeded);
      return true;
    case kAirTime:
      if (!ReadInteger(s, "TargetAirTime", &mTarget)) return false;
      Listen(PlayerEvents::kLanded);
      return true;
    case kPlayerDeportationGift:
      if (!ReadInteger(s, "PlayerGiftId", &mTarget)) return false;
      Listen(PlayerEvents::kDeportationGift);
      return true;
    // Registers no listener, as the score is polled in PerFrameCheck.
    case kTotalScore: return ReadInteger(s, "TargetScore", &mTarget);
    case kPedsRunOver:
      // TargetCount wins if both attributes are present. Without it mode 1 is set, where the value
      // of a single event must reach TargetDistance and nothing is counted.
      if (ReadText(s, "TargetCount", text)) {
        if (!ReadInteger(s, "TargetCount", &mTarget)) return false;
      } else {
        mMode = 1;
        if (!ReadInteger(s, "TargetDistance", &mTarget)) return false;
      }
      Listen(PlayerEvents::kPedestrianHit);
      return true;
    case kVandalismCombo:
      if (!ReadInteger(s, "TargetCombo", &mTarget)) return false;
      Listen(PlayerEvents::kSmasherHit);
      return true;
    case kCarJump:
      if (!ReadInteger(s, "TargetCount", &mTarget)) return false;
      Listen(PlayerEvents::kCarJump);
      return true;
    case kBloodLoss:
      if (!ReadInteger(s, "TargetBloodLoss", &mTarget)) return false;
      Listen(PlayerEvents::kBloodLoss);
      return true;
    case kTotalBodyBags:
      if (!ReadInteger(s, "TargetCount", &mTarget)) return false;
      Listen(PlayerEvents::kBodyBag);
      return true;
    // Both kinds load alike and hear the same event, but OnPlayerEvent adds up the values for the
    // total and judges each event alone for the other. With a target of 5, events of 3 and 2
    // complete only the total.
    case kTotalBrokenBones:
    case kBrokenBone:
      if (!ReadInteger(s, "TargetCount", &mTarget)) return false;
      Listen(PlayerEvents::kBonesBroken);
      return true;
    case kTransfer:
      ReadHash(s, "TransferName", &mTarget);
      Listen(PlayerEvents::kTransferFound);
      return true;
    case kObjectCollect:
      ReadHash(s, "ObjectName", &mTarget);
      Subscribe(kMapEntityEvent);
      return true;
    case kSmasher:
      ReadHash(s, "SmasherName", &mTarget);
      Subscribe(kSmasherEventA);
      return true;
    case kBailTarget:
      ReadHash(s, "BailTargetName", &mTarget);
      Listen(PlayerEvents::kBailTargetHit);
      return true;
    case kLongWheelie:
      if (!ReadInteger(s, "TargetWheelieLength", &mTarget)) return false;
      Listen(PlayerEvents::kWheelieScored);
      return true;
    case kLongStoppie:
      if (!ReadInteger(s, "TargetStoppieLength", &mTarget)) return false;
      Listen(PlayerEvents::kStoppieScored);
      return true;
    case kLongJump:
      if (!ReadInteger(s, "TargetJumpLength", &mTarget)) return false;
      Listen(PlayerEvents::kLanded);
      return true;
    case kLongBloodMark:
      if (!ReadInteger(s, "TargetMarkLength", &mTarget)) return false;
      Listen(PlayerEvents::kBloodMark);
      return true;
    case kAerialRotation:
      if (!ReadInteger(s, "TargetAerialRotation", &mTarget)) return false;
      Listen(PlayerEvents::kSpinScored);
      return true;
    case kPedToss:
      if (!ReadInteger(s, "TargetDistance", &mTarget)) return false;
      Subscribe(kPedestrianKnockedDown);
      return true;
    case kBailPoseIntoPed:
      if (!ReadInteger(s, "TargetCount", &mTarget)) return false;
      Listen(PlayerEvents::kBailPoseIntoPed);
      return true;
    case kComboScore:
      if (!ReadInteger(s, "TargetScore", &mTarget)) return false;
      // Without a known ComboType, mMode is not touched here. OnPlayerEvent filters by the event's
      // value only in modes 1 and 2.
      if (ReadText(s, "ComboType", text)) {
        if (strcasecmp(text, "Successful") == 0) mMode = 1;
        if (strcasecmp(text, "Crash") == 0) mMode = 2;
      }
      Listen(PlayerEvents::kComboBanked);
      return true;
    case kTrickScore:
      if (!ReadInteger(s, "TargetScore", &mTarget)) return false;
      // Mode 1 asks for a ground trick; in any other case HasBankedTrickScore looks for an air
      // trick.
      if (ReadText(s, "TrickType", text) && strcasecmp(text, "Ground") == 0) mMode = 1;
      Listen(PlayerEvents::kComboBanked);
      return true;
    case kHighJump:
      if (!ReadInteger(s, "TargetJumpHeight", &mTarget)) return false;
      Listen(PlayerEvents::kLanded);
      return true;
    case kHighBail:
      if (!ReadInteger(s, "TargetBailHeight", &mTarget)) return false;
      Listen(PlayerEvents::kRunEnded);
      return true;
    case kLongBail:
      if (!ReadInteger(s, "TargetBailLength", &mTarget)) return false;
      Listen(PlayerEvents::kRunEnded);
      return true;
    // The children are read in ContainerObjective::Load, after this call has returned.
    case kContainer: return true;
  }
  return true;
}

// Does work for the total score only, since the other plain kinds are completed by events. The
// score counts only with exactly one human player.
void Objective::PerFrameCheck() {
  if (mKind != kTotalScore || mbDone != 0 || !IsActive()) return;
  ObjectiveServices& services = GetObjectiveServices();
  const Player* player = services.GetFirstPlayer();
  if (services.CountHumanPlayers() == 1 && player != nullptr && player->mMissionScore >= mTarget) mbDone = 1;
}

void Objective::OnPlayerEvent(uint32_t, uint32_t, uint32_t value) {
  // These two count on once done (up to target + 1).
  const bool countsOn = (mKind == kPedsRunOver && mMode == 0) || mKind == kBailPoseIntoPed;
  // An objective that is done ignores further events, except for the two kinds that count on.
  if ((mbDone != 0 && !countsOn) || !IsActive()) return;
  Player* player = mpListenedPlayer;
  if (player == nullptr) return;
  const int32_t signedValue = static_cast<int32_t>(value);
  const float target = static_cast<float>(mTarget);
  bool done = false;
  switch (mKind) {
    case kAirTime: done = player->Combo().mAirTime >= target; break;
    case kPlayerDeportationGift: done = signedValue == mTarget; break;
    case kPedsRunOver:
    case kBailPoseIntoPed:
      if (mKind == kPedsRunOver && mMode == 1) {
        done = signedValue >= mTarget;
        break;
      }
      // Counts on once past the target (up to target + 1) without being done again.
      if (mCount <= mTarget) {
        // With a target of 3, the third event sets the count to 3 and completes the objective, the
        // fourth makes it 4, and a fifth changes nothing.
        ++mCount;
        done = mbDone != 0 || mCount == mTarget;
      }
      break;
    case kCarJump:
    case kTotalBodyBags:
      // Unlike the case above, the count stops at the target.
      if (mCount < mTarget) {
        ++mCount;
        done = mCount >= mTarget;
      }
      break;
    case kTotalBrokenBones:
      // The event's value is how much to add, not a total, so it is summed over events.
      mCount = AddSaturated(mCount, signedValue);
      done = mCount >= mTarget;
      break;
    case kVandalismCombo:
    case kBloodLoss:
    case kBrokenBone:
    case kLongWheelie:
    case kLongStoppie:
    case kLongBloodMark:
    // These kinds judge each event alone: its value must reach the target, and nothing is carried
    // over from earlier events.
    case kAerialRotation: done = signedValue >= mTarget; break;
    case kTransfer:
    case kBailTarget: done = value == static_cast<uint32_t>(mTarget); break;
    // The event only says when to look; the distance is read from the player's combo data. Air
    // time, jump height and the bail figures work the same way.
    case kLongJump: done = player->Combo().mJumpDistance >= target; break;
    case kHighJump: done = player->Combo().mJumpHeight >= target; break;
    // A run that ended with any value other than 1 does not count, whatever the bail data holds.
    case kHighBail: done = value == 1 && player->Crash().mBailRise >= target; break;
    case kLongBail: done = value == 1 && player->Crash().mBailDistance >= target; break;
    case kComboScore:
      // Mode 1 wants the event value 1 and mode 2 wants 0. Leaving the switch here keeps done
      // false.
      if ((mMode == 1 && value != 1) || (mMode == 2 && value != 0)) break;
      done = player->Combo().mComboTotal >= mTarget;
      break;
    case kTrickScore: done = GetObjectiveServices().HasBankedTrickScore(*player, mTarget, mMode == 1); break;
    default: break;
  }
  // Set but never cleared here, so a later event that falls short cannot undo the objective.
  if (done) mbDone = 1;
}

void Objective::OnSessionEvent(int32_t eventId, intptr_t value) {
  // An event other than the subscribed one is ignored, as is any event after completion.
  if (mbDone != 0 || !IsActive() || eventId != mSessionEvent) return;
  const int32_t signedValue = static_cast<int32_t>(value);
  ObjectiveServices& services = GetObjectiveServices();
  GameSetup& setup = GetGameSetup();
  switch (mKind) {
    case kMission: {
      if (signedValue != mTarget) return;
      Player* player = services.GetFirstPlayer();
      // Stamped even when stats are not recorded, and before elapsed is worked out from it.
      if (player != nullptr) player->mMissionClockStamp2 = services.GetLevelClock();
      if (setup.mRecordStats != 0 && player != nullptr) {
        PlayerRecord* record = GameDataManager::GetStatsRecord(28 + mTarget);
        const float elapsed = player->mMissionClockStamp2 - player->mMissionClockStamp;
        // The record takes the first time or a shorter one: with 62.5 stored, 60.0 replaces it and
        // 65.0 does not. The objective is completed either way.
        if (record != nullptr && record->mKind == PlayerRecord::kKindFloat &&
            (record->mSet == 0 || elapsed < record->mFloatValue)) {
          record->mSet = 1;
          record->mFloatValue = elapsed;
          record->AnnounceBroken();
        }
      }
      mbDone = 1;
      return;
    }
    case kObjectCollect:
    case kSmasher:
      // The event carries a hash, compared with the one made from the name in Load.
      if (static_cast<uint32_t>(value) != static_cast<uint32_t>(mTarget)) return;
      if (setup.mSaveLevelState != 0) {
        GameDataManager* manager = GetGameDataManager();
        MissionBlock* block =
            manager != nullptr ? manager->GetCurrentMissionBlock(setup.mLevel, setup.mMissionSlot) : nullptr;
        // Notes the entity as used in the current mission's block when level state is saved.
        // Without a block the objective is still completed.
        if (block != nullptr) block->GetUsedEntities().Add(static_cast<uint32_t>(mTarget));
      }
      mbDone = 1;
      return;
    case kPedToss:
      // The event's value must reach TargetDistance in a single toss.
      if (signedValue >= mTarget) mbDone = 1;
      return;
    default: return;
  }
}

// ---- Container -----------------------------------------------------------------------------

ContainerObjective::ContainerObjective() : Objective(kContainer) {}

// The children are owned by the container, and RemoveListeners is where they are deleted.
ContainerObjective::~ContainerObjective() { RemoveListeners(); }

// An index out of range gives null, which IsChildDone and SetChildDone rely on.
Objective* ContainerObjective::GetChild(int32_t child) const {
  return child >= 0 && child < mChildCount ? mpChildren[child] : nullptr;
}

bool ContainerObjective::IsChildDone(int32_t child) const {
  const Objective* objective = GetChild(child);
  return objective != nullptr && objective->IsDone();
}

void ContainerObjective::SetChildDone(int32_t child) {
  Objective* objective = GetChild(child);
  if (objective == nullptr) return;
  // The flag keeps a child from being counted twice, here and again in PerFrameCheck. The
  // container's own mbDone is left to PerFrameCheck.
  if (mCountedFlags[child] == 0) {
    mCountedFlags[child] = 1;
    ++mCounted;
  }
  objective->SetDone();
}

bool ContainerObjective::Load(cSerialiser& s) {
  // The shared attributes come first, while the serialiser still stands on the container's own
  // object.
  if (!Objective::Load(s)) return false;
  if (s.BeginObject("DeportationObjective", cSerialiser::kObjectPlain)) {
    bool more = true;
    while (more) {
      if (mChildCount == kChildCapacity) {
        DebugPrintf("Objectives: %s: a container holds at most %d objectives; the rest are left out\n", s.GetFileName(),
                    int(kChildCapacity));
        // Leaves only the loop, so EndObject still closes the object that was opened.
        break;
      }
      // A child that cannot be made is left out and the array stays without gaps. Create may
      // return another container, so containers can be nested.
      if (Objective* child = Objective::Create(s)) mpChildren[mChildCount++] = child;
      more = s.NextSibling("DeportationObjective");
    }
    s.EndObject("DeportationObjective");
  }
  // All loaded children are required unless ObjectivesRequiredCount is given: with 5 children a
  // missing attribute leaves 5, and "3" makes it 3. It must be set before the read, which leaves
  // it alone when the attribute is missing.
  mRequired = mChildCount;
  return ReadInteger(s, "ObjectivesRequiredCount", &mRequired);
}

// Also deletes the children, so the container is empty afterwards and GetChild returns null. A
// second call finds nothing to do.
void ContainerObjective::RemoveListeners() {
  Objective::RemoveListeners();
  for (int32_t i = 0; i < mChildCount; ++i) {
    // Must come before the delete, because the plain destructor does not unregister the child.
    mpChildren[i]->RemoveListeners();
    delete mpChildren[i];
    mpChildren[i] = nullptr;
  }
  mChildCount = 0;
}

void ContainerObjective::PerFrameCheck() {
  // While another vehicle is required, the children are not polled or counted either.
  if (mbDone != 0 || !IsActive()) return;
  for (int32_t i = 0; i < mChildCount; ++i) {
    if (mCountedFlags[i] != 0) continue;
    // Polls children that need it, such as a total score or a nested container. Children driven by
    // events may have been completed since the last check and are picked up by the test that
    // follows.
    mpChildren[i]->PerFrameCheck();
    if (mpChildren[i]->IsDone()) {
      // Marks the child so that it adds to mCounted once, however many checks follow.
      mCountedFlags[i] = 1;
      ++mCounted;
    }
  }
  if (mCounted == mRequired) mbDone = 1;
}
