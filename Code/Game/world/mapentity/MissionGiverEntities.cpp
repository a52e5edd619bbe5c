// The mission giver and the giver animation.
#include "world/mapentity/MissionGiverEntities.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "anim/AnimSets.h"
#include "anim/PedAnimManager.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "world/WorldHooks.h"
#include "world/mapentity/MarkerEntities.h"

namespace {

constexpr int32_t kSkeletonKind = 3;  // the pedestrians' skeleton
constexpr uint32_t kModelLoadFlags = 106;
constexpr const char* kPromptIcon = "button rleft";
constexpr const char* kWomanIdle = "Pedestrians/woman_idle";
constexpr const char* kManIdle = "Pedestrians/man_idle";

// A name from the file names a file below a content folder, never above it.
bool IsSafeName(const char* name, size_t size) {
  // strnlen stops at size, so a length equal to size means the name has no terminator inside its
  // buffer and is refused.
  const size_t length = strnlen(name, size);
  if (length == 0 || length == size) return false;
  if (name[0] == '\\' || name[0] == '/') return false;
  return std::strstr(name, "..") == nullptr && std::strchr(name, ':') == nullptr;
}

// A missing texture or model manager leaves a null entry that the loop skips. Each add needs a
// matching remove with the same folder, or the path stays on the lists.
void AddSearchPaths(const char* folder, bool add) {
  SearchPathList* lists[] = {GetTextureManager() != nullptr ? &GetTextureManager()->GetSearchPaths() : nullptr,
                             GetModelManager() != nullptr ? &GetModelManager()->GetSearchPaths() : nullptr};
  for (SearchPathList* list : lists) {
    if (list == nullptr) continue;
    if (add) {
      list->AddPath(folder);
    } else {
      list->RemovePath(folder);
    }
  }
}

}  // namespace

// The character's clip ends: nothing to do (a looped clip restarts itself).
class GiverAnimListener final : public PedAnimListener {
 public:
  void OnAnimationEnded() override {}
};

int32_t LoadGiverClip(const char* name) {
  if (name == nullptr || !IsSafeName(name, 64)) {
    DebugPrintf("Mission giver: refused clip name \"%.63s\"\n", name != nullptr ? name : "");
    return -1;
  }
  char file[96];
  // The name check above allows at most 63 characters, so the longest result is 11 + 63 + 4 = 78
  // characters and fits the buffer.
  std::snprintf(file, sizeof file, "Animations\\%s.bac", name);
  const int32_t clip = AnimSets::LoadAnimation(file);
  if (clip < 0) DebugPrintf("Mission giver: cannot load the clip %s\n", file);
  return clip;
}

// ---- Mission giver ----

cMissionGiverEntity::~cMissionGiverEntity() {
  // Does nothing after a Deactivate, because that call has already cleared the subscription flag
  // and the pointers.
  Unsubscribe();
  ReleaseCharacter();
}

// Clears only the state flags. A character that still exists is left alone here and is freed by
// the CreateCharacter call in the next Initialise.
void cMissionGiverEntity::Reset() {
  cMapEntityZone::Reset();
  mLookAtSlot = -1;
  mbShown = 0;
  mbNear = 0;
}

void cMissionGiverEntity::Initialise() {
  cMapEntityZone::Initialise();
  mPosition = mData.mPosition;
  if (mData.mPlaceOnGround != 0) {
    // The drop works on a copy, so a failed ground search keeps the position from the payload.
    cVector3 dropped = mPosition;
    if (PlaceOnGround(dropped, 0.0f)) mPosition = dropped;
  }
  MakeMapEntityOrientation(mOrientation, mData.mAngles.x, mData.mAngles.y, mData.mAngles.z);
  SetShapeCube(0, mPosition, kCubeHalf);
  SetUpdating(true);
  CreateCharacter();
  // Set even when no character could be made, so the zone and its prompt work without a model. It
  // also means an activate message right after this does nothing.
  mbShown = 1;
  MapEntityServices& services = GetMapEntityServices();
  mPromptText = services.LookupTextName(mData.mPromptText);
  // The flag keeps a second Initialise without a Deactivate between from subscribing twice.
  if (!mbSubscribed) mbSubscribed = services.SubscribeSessionEvent(MapEntityServices::kEventMissionStartNotice, this);
}

void cMissionGiverEntity::CreateCharacter() {
  // Frees the character of an earlier Initialise, whose pointers would otherwise be overwritten
  // below.
  ReleaseCharacter();
  // One byte longer than the payload field, so a model name that fills all 32 characters still
  // ends in a zero.
  char name[sizeof mData.mModel + 1] = {};
  std::memcpy(name, mData.mModel, sizeof mData.mModel);
  if (!IsSafeName(name, sizeof name)) {
    DebugPrintf("Mission giver: refused model name \"%s\"; nothing is drawn\n", name);
    return;
  }
  // The file is named after the last part of the folder path: "town\guard" gives the folder
  // "Characters\town\guard" and the file "Characters\town\guard\guard.rom".
  const char* base = name;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c == '\\' || *c == '/') base = c + 1;
  }
  char folder[64];
  char file[128];
  std::snprintf(folder, sizeof folder, "Characters\\%s", name);
  std::snprintf(file, sizeof file, "%s\\%s.rom", folder, base);
  // The character's folder is on the search lists only while its model loads. It comes off before
  // the result is tested, so a failed load leaves no path behind.
  AddSearchPaths(folder, true);
  ModelManager* models = GetModelManager();
  mpModel = models != nullptr ? models->LoadModel(file, kModelLoadFlags, 0xFFFFFFFFu, nullptr, 0, 1, 8) : nullptr;
  AddSearchPaths(folder, false);
  if (mpModel == nullptr) {
    DebugPrintf("Mission giver: cannot load '%s'; nothing is drawn\n", file);
    return;
  }
  mpInstance = new (std::nothrow) ModelInstance();
  mpListener = new (std::nothrow) GiverAnimListener();
  mpAnim = mpListener != nullptr ? new (std::nothrow) PedAnimManager(mpListener) : nullptr;
  // A missing listener also leaves mpAnim null, so these two tests cover all three allocations.
  // ReleaseCharacter copes with the half-built set and gives back the loaded model.
  if (mpInstance == nullptr || mpAnim == nullptr) {
    DebugPrintf("Mission giver: no memory for the character\n");
    ReleaseCharacter();
    return;
  }
  mpInstance->SetModel(mpModel);
  mpInstance->BindModel();
  mpInstance->mPosition = mPosition;
  mpInstance->mMatrix = mOrientation;
  mpInstance->mVisible = 1;
  mpAnim->CreateSkeletons(kSkeletonKind, -1, true);
  mpAnim->BindModels(mpInstance, nullptr);
  mpAnim->mbEnabled = 1;
  GetDrawListHooks().Add(mpInstance);
  // Records that the instance is on the draw list, so that each later Add or Remove happens only
  // when it changes something.
  mbDrawn = 1;
  mIdleClip = LoadGiverClip(mData.mIdleWoman == 1 ? kWomanIdle : kManIdle);
  PlayClip(mIdleClip, true, 1.0f);
  char entity[12];
  DebugPrintf("Map entities: mission giver %s: character '%s' %s\n", GetEntityName(GetId(), entity), file,
              mIdleClip >= 0 ? "idling" : "without its idle clip");
}

// Takes the character apart from the outside in: off the draw list first, then the animation
// manager with its model link cut, then the listener that manager was built with, then the
// instance, and the shared model last. Each step tests its pointer or flag, so a partial character
// or a second call is fine.
void cMissionGiverEntity::ReleaseCharacter() {
  if (mpInstance != nullptr && mbDrawn != 0) GetDrawListHooks().Remove(mpInstance);
  mbDrawn = 0;
  if (mpAnim != nullptr) {
    mpAnim->StopAnimation();
    mpAnim->mpModelA = nullptr;
    delete mpAnim;
    mpAnim = nullptr;
  }
  delete mpListener;
  mpListener = nullptr;
  if (mpInstance != nullptr) {
    mpInstance->Release();
    delete mpInstance;
    mpInstance = nullptr;
  }
  if (mpModel != nullptr && GetModelManager() != nullptr) GetModelManager()->ReleaseModel(mpModel);
  mpModel = nullptr;
  mIdleClip = mClip = -1;
}

// A negative clip stops the animation and is still stored, so GetClip reports -1 afterwards.
// Without a character nothing is stored at all.
void cMissionGiverEntity::PlayClip(int32_t clip, bool loop, float value) {
  if (mpAnim == nullptr) return;
  mClip = clip;
  if (clip < 0) {
    mpAnim->StopAnimation();
    return;
  }
  mpAnim->PlayAnimation(clip, 0, loop ? 1u : 0u, value);
}

// The prompt and the look target are tracked separately, by mbNear and by mLookAtSlot. Both are
// reset here, so calling this again has no effect.
void cMissionGiverEntity::HidePrompt() {
  MapEntityServices& services = GetMapEntityServices();
  if (mbNear != 0) services.HideIconMessage(mMessageId);
  mbNear = 0;
  if (mLookAtSlot >= 0) services.ClearRiderLookAt(mLookAtSlot);
  mLookAtSlot = -1;
}

void cMissionGiverEntity::OnEnter(PhysicalEntity* entity) {
  MapEntityServices& services = GetMapEntityServices();
  if (FindPlayerIndex(entity) != 0) return;
  // A rider who arrives crashed gets no prompt and no mNear message. Update does not raise the
  // prompt later; that takes another OnEnter.
  if (services.IsVehicleCrashed(0)) {
    mbNear = 0;
    return;
  }
  mMessageId = services.ShowIconMessageId(mPromptText, kPromptIcon);
  mbNear = 1;
  const cVector3 at = mpInstance != nullptr ? mpInstance->mPosition : mPosition;
  mLookAtSlot = services.SetRiderLookAt(at);
  SendPair(mData.mNear);
}

void cMissionGiverEntity::OnLeave(PhysicalEntity* entity) {
  if (FindPlayerIndex(entity) != 0) return;
  HidePrompt();
  // Sent whenever player 0 leaves, also when no prompt was up.
  SendPair(mData.mLeave);
}

void cMissionGiverEntity::Update(float dt) {
  cMapEntityZone::Update(dt);
  if (mbNear == 0) return;
  MapEntityServices& services = GetMapEntityServices();
  // The press counts only while this giver's own message is the current one, so a press meant for
  // another prompt is not taken as an acceptance.
  const bool accepted = !services.IsVehicleCrashed(0) && !services.IsPlayerBusy(0) &&
                        services.IsIconMessageCurrent(mMessageId) && services.IsAcceptPressed(0) &&
                        !services.IsRiderInSpecialAnimState(0) && services.IsRiderOnVehicle(0);
  if (!accepted) return;
  const uint32_t required = mData.mRequiredVehicle;
  // With a required kind of 5 and a current kind of 3, the rider gets the box and mWrongVehicle is
  // sent instead of mAccept. The prompt stays up, so he can come back to it.
  if (required != 0 && static_cast<uint32_t>(services.GetCurrentVehicleKind()) != required) {
    // Kind 0 (any) is never looked up; a kind outside the table has no text.
    const VehicleChangeRow* row = FindVehicleChangeRow(required);
    const char* const options[] = {"MISSION_WRONG_VEHICLE_ACCEPT"};
    services.ShowInsertBox("MISSION_WRONG_VEHICLE", row != nullptr ? row->mText : nullptr, options, 1, nullptr);
    SendPair(mData.mWrongVehicle);
    return;
  }
  char name[12];
  DebugPrintf("Map entities: mission giver %s accepted\n", GetEntityName(GetId(), name));
  // The prompt is not taken down here; the mission start notice does that through
  // OnMapEntityEvent.
  SendPair(mData.mAccept);
}

// Hides or shows the character without freeing it, so activation puts the same instance back on
// the draw list. The mbShown tests make a repeated message harmless.
void cMissionGiverEntity::HandleMessage(uint32_t message) {
  if (message == kMapEntityActivate && mbShown == 0) {
    if (mpAnim != nullptr) mpAnim->mbEnabled = 1;
    if (mpInstance != nullptr && mbDrawn == 0) {
      GetDrawListHooks().Add(mpInstance);
      mbDrawn = 1;
    }
    mbShown = 1;
    SetUpdating(true);
  } else if (message == kMapEntityDeactivate && mbShown != 0) {
    if (mpAnim != nullptr) mpAnim->mbEnabled = 0;
    if (mpInstance != nullptr && mbDrawn != 0) {
      GetDrawListHooks().Remove(mpInstance);
      mbDrawn = 0;
    }
    mbShown = 0;
    SetUpdating(false);
    // The members go without OnLeave; the prompt and the look go with them.
    ClearMembers(false);
    HidePrompt();
  }
}

void cMissionGiverEntity::OnMapEntityEvent(int32_t event, intptr_t value) {
  if (event == MapEntityServices::kEventMissionStartNotice) {
    // The rider may still be inside the zone, but with mbNear cleared Update ignores the accept
    // button until OnEnter runs again.
    if (mbNear != 0) HidePrompt();
    return;
  }
  cMapEntityZone::OnMapEntityEvent(event, value);
}

void cMissionGiverEntity::Unsubscribe() {
  if (!mbSubscribed) return;
  GetMapEntityServices().UnsubscribeSessionEvent(MapEntityServices::kEventMissionStartNotice, this);
  mbSubscribed = false;
}

void cMissionGiverEntity::Deactivate() {
  HidePrompt();
  cMapEntityZone::Deactivate();
  Unsubscribe();
  ReleaseCharacter();
  mbShown = 0;
}

// ---- Giver animation ----

void cGiverAnimationEntity::Reset() {
  cMapEntity::Reset();
  mClip = -1;
}

// Loads the clip ahead of time so that the trigger only has to play it. The giver must already be
// findable by its id; otherwise mClip keeps the -1 from Reset.
void cGiverAnimationEntity::Initialise() {
  cMapEntity::Initialise();
  cMapEntity* giver = FindById(mData.mGiver);
  if (giver == nullptr || giver->AsMissionGiver() == nullptr || mData.mAnimation[0] == '\0') return;
  char name[sizeof mData.mAnimation + 1] = {};
  std::memcpy(name, mData.mAnimation, sizeof mData.mAnimation);
  mClip = LoadGiverClip(name);
}

void cGiverAnimationEntity::HandleMessage(uint32_t message) {
  if (message != kMapEntityTrigger) return;
  // The giver is looked up again at each trigger, so no pointer to it has to be kept valid between
  // messages.
  cMapEntity* entity = FindById(mData.mGiver);
  cMissionGiverEntity* giver = entity != nullptr ? entity->AsMissionGiver() : nullptr;
  if (giver == nullptr) return;
  // A clip of -1, from an empty name or a failed load, stops the giver's current animation.
  giver->PlayClip(mClip, mData.mLoop != 0, mData.mValue);
}
