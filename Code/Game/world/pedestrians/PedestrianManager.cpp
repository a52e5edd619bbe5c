// PedestrianManager, PedestrianArea and PedCharacter: models, clips, the
// body and ragdoll pools, lending bodies and choosing speakers (see
// Pedestrians.h).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "anim/AnimSets.h"
#include "anim/JigPhysics.h"
#include "anim/Ragdoll.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "world/WorldHooks.h"
#include "world/pedestrians/Pedestrians.h"

namespace {

// Owns what the level's pedestrians share: character models, clips, and pools of bodies and
// ragdolls lent out to pedestrians near the cameras. Setup runs in order: models, then clips for
// the genders present, then bodies, then areas, whose constructor creates the pedestrians. Each
// unpaused frame Lend moves at most one body to a pedestrian coming into range, then Speak picks a
// voice from the active ones. A lent body stays listed in mpBodies while it is missing from the
// free list, so comparing the two counts shows whether loans are open.
PedestrianManager* gpManager = nullptr;

bool PlayingBack() { return GetReplayHooks().GetMode() == kReplayPlaying; }

// A character path is a name under "Characters\": no way out of it.
bool IsSafeCharacterPath(const char* path) {
  if (path == nullptr || path[0] == '\0' || path[0] == '\\' || path[0] == '/') return false;
  // Two dots are refused anywhere in the path, even inside a name, and a colon would allow a drive
  // prefix.
  if (std::strstr(path, "..") != nullptr || std::strchr(path, ':') != nullptr) return false;
  // At most 127 characters keeps LoadCharacter's buffers large enough: the folder needs 11 + 127 +
  // 1 = 139 of 160, and the file at most 138 + 1 + 127 + 4 + 1 = 271 of 320.
  return std::strlen(path) < 128;
}

void AddSearchPaths(const char* folder) {
  if (GetTextureManager() != nullptr) GetTextureManager()->GetSearchPaths().AddPath(folder);
  if (GetModelManager() != nullptr) GetModelManager()->GetSearchPaths().AddPath(folder);
}

// Mirrors AddSearchPaths. LoadCharacter calls the two as a pair around a single load, so one
// character's folder is not searched for the next.
void RemoveSearchPaths(const char* folder) {
  if (GetTextureManager() != nullptr) GetTextureManager()->GetSearchPaths().RemovePath(folder);
  if (GetModelManager() != nullptr) GetModelManager()->GetSearchPaths().RemovePath(folder);
}

}  // namespace

// ---- PedCharacter ----

PedCharacter::PedCharacter(cModel* model, int32_t gender, const int32_t* clips)
    : mAnim(this), mGender(gender), mpClips(clips) {
  mAnim.CreateSkeletons(kSkeletonKind, -1, true);
  mInstance.SetModel(model);
  if (model != nullptr) mInstance.BindModel();
  mAnim.BindModels(&mInstance, nullptr);
  // A new body is neither animated nor drawn until AttachCharacter switches both on.
  mAnim.mbEnabled = 0;
  mInstance.mVisible = 0;
  mInstance.mMatrix = kMatrix33Identity;
}

PedCharacter::~PedCharacter() {
  mAnim.DetachRagdoll();
  mAnim.mpModelA = nullptr;
}

// Maps a clip index to the loaded clip for this body's gender. The table holds six clips for men,
// then six for women in the same order, so index 2 is entry 2 for a man and entry 8 for a woman. A
// bad index or a missing table gives -1.
int32_t PedCharacter::GetClipId(int32_t index) const {
  if (mpClips == nullptr || index < 0 || index > kClipRagdoll) return -1;
  return mpClips[(mGender == kWoman ? 6 : 0) + index];
}

void PedCharacter::PlayClip(int32_t index, bool loop, float blend) {
  // Cleared before the clip starts, so the end of the previous clip is not taken by Think for the
  // end of this one.
  mbClipFinished = 0;
  mAnim.mRagdollReferenceClip = GetClipId(kClipRagdoll);
  mCurrentClip = GetClipId(index);
  mAnim.PlayAnimation(mCurrentClip, 0, loop ? 1u : 0u, blend);
}

// ---- PedestrianArea ----

PedestrianArea::PedestrianArea(const cOBBox& box, int32_t count, PedestrianManager* manager)
    : mBox(box), mpManager(manager) {
  if (count < 1) return;
  // The list starts out as null pointers, and mCount grows only with pedestrians really made, so a
  // failure part way leaves a shorter but usable area.
  mpPedestrians = new (std::nothrow) Pedestrian*[static_cast<size_t>(count)]();
  if (mpPedestrians == nullptr) {
    DebugPrintf("PedestrianArea: no memory for %d pedestrians\n", static_cast<int>(count));
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    Pedestrian* pedestrian = CreateEntity<Pedestrian>(this);
    if (pedestrian == nullptr) break;
    mpPedestrians[mCount++] = pedestrian;
  }
}

// Frees only the list of pointers. The manager calls Clear() before it deletes an area.
PedestrianArea::~PedestrianArea() { delete[] mpPedestrians; }

// Picks a point on the box's bottom face, so pedestrians stand on the area's floor. The random
// share is stretched over the full width: u = 0.75 with a half extent of 4 gives 0.75 * 8 - 4 = 2
// along that axis.
cVector3 PedestrianArea::RandomPoint() const {
  cRandom& random = PedestrianRandom();
  const float u = random.GetFloat(1.0f);
  const float v = random.GetFloat(1.0f);
  const float x = u * 2.0f * mBox.halfExtents.x - mBox.halfExtents.x;
  const float z = v * 2.0f * mBox.halfExtents.z - mBox.halfExtents.z;
  const float y = -mBox.halfExtents.y;
  const cMatrix33& a = mBox.orientation;
  return mBox.centre + a.row[0] * x + a.row[1] * y + a.row[2] * z;
}

// Brings a point to the box by correcting one axis at a time. With a half extent of 4, a point 6
// along an axis is moved back by 2, and one at -7 is moved forward by 3. The rows must be unit
// length and at right angles, or correcting one axis would disturb the others.
cVector3 PedestrianArea::ClampIntoBox(const cVector3& point) const {
  cVector3 d = point - mBox.centre;
  const float half[3] = {mBox.halfExtents.x, mBox.halfExtents.y, mBox.halfExtents.z};
  for (int32_t i = 0; i < 3; ++i) {
    const cVector3& axis = mBox.orientation.row[i];
    const float along = d.Dot(axis);
    if (along > half[i]) {
      d -= axis * (along - half[i]);
    } else if (along < -half[i]) {
      d += axis * (-half[i] - along);
    }
  }
  return mBox.centre + d;
}

// ---- PedestrianManager ----

const char* const PedestrianManager::kClipFiles[kClipCount] = {
    "Animations/Pedestrians/man_idle.bac",        "Animations/Pedestrians/man_idle2.bac",
    "Animations/Pedestrians/man_walk.bac",        "Animations/Pedestrians/man_acknowledge.bac",
    "Animations/Pedestrians/man_jumpaside.bac",   "Animations/Ragdoll/maleped_ragdoll.bac",
    "Animations/Pedestrians/woman_idle.bac",      "Animations/Pedestrians/woman_idle2.bac",
    "Animations/Pedestrians/woman_walk.bac",      "Animations/Pedestrians/woman_acknowledge.bac",
    "Animations/Pedestrians/woman_jumpaside.bac", "Animations/Ragdoll/femaleped_ragdoll.bac",
};

PedestrianManager::PedestrianManager() {
  // A negative id means "not loaded", which is what LoadAnimations looks for.
  for (int32_t& clip : mClips) clip = -1;
  CreatePedestrianRagdolls(kDefaultRagdolls);
}

PedestrianManager::~PedestrianManager() {
  for (int32_t a = 0; a < mAreaCount; ++a) {
    PedestrianArea* area = mpAreas[a];
    // Detaching first brings lent bodies and ragdolls back to the pools, so the two pool calls
    // below delete them while no pedestrian still points at them.
    for (int32_t i = 0; i < area->GetCount(); ++i) area->GetPedestrian(i)->DetachCharacter();
    area->Clear();
    delete area;
    mpAreas[a] = nullptr;
  }
  mAreaCount = 0;
  // Bodies go before the models are released, because their instances are bound to those models.
  DestroyBodies();
  DeleteFreeRagdolls();
  ModelManager* models = GetModelManager();
  for (int32_t i = 0; i < mModelCount; ++i) {
    if (mbModelCounted[i] != 0 && models != nullptr) models->ReleaseModel(mpModels[i]);
    mpModels[i] = nullptr;
  }
  mModelCount = 0;
  // The clips are the level's named clips: its unload frees them.
}

// Takes over a counted reference whether it succeeds or not: when the table is full the model is
// released here, so the caller must not release it again.
bool PedestrianManager::AddModel(cModel* model, int32_t gender, bool counted) {
  if (mModelCount >= kMaxModels) {
    DebugPrintf("PedestrianManager: %d character models already; no more\n", static_cast<int>(kMaxModels));
    if (counted && GetModelManager() != nullptr) GetModelManager()->ReleaseModel(model);
    return false;
  }
  mpModels[mModelCount] = model;
  mbModelCounted[mModelCount] = counted ? 1u : 0u;
  mGenders[mModelCount] = gender;
  ++mModelCount;
  // The flags tell LoadAnimations which half of the clip table is needed. A gender other than
  // kWoman counts as a man.
  if (gender == PedCharacter::kWoman) {
    mbHasWoman = 1;
  } else {
    mbHasMan = 1;
  }
  return true;
}

bool PedestrianManager::LoadCharacter(const char* path, int32_t gender) {
  if (!IsSafeCharacterPath(path)) {
    DebugPrintf("PedestrianManager: refused character path \"%s\"\n", path != nullptr ? path : "(none)");
    return false;
  }
  // Tested before loading, so a full table does not cost a load that AddModel would release at
  // once.
  if (mModelCount >= kMaxModels) {
    DebugPrintf("PedestrianManager: %d character models already; \"%s\" not loaded\n", static_cast<int>(kMaxModels),
                path);
    return false;
  }
  const char* base = path;
  for (const char* c = path; *c != '\0'; ++c) {
    // Ends just after the last separator, so the model file bears the folder's own name:
    // "Crowd\ManA" loads "Characters\Crowd\ManA\ManA.rom".
    if (*c == '\\' || *c == '/') base = c + 1;
  }
  char folder[160];
  char file[320];
  std::snprintf(folder, sizeof folder, "Characters\\%s", path);
  std::snprintf(file, sizeof file, "%s\\%s.rom", folder, base);
  AddSearchPaths(folder);
  ModelManager* models = GetModelManager();
  cModel* model = models != nullptr ? models->LoadModel(file, kModelLoadFlags, 0xFFFFFFFFu, nullptr, 0, 1, 8) : nullptr;
  // Removed before the result is checked, so a failed load leaves no search path behind either.
  RemoveSearchPaths(folder);
  if (model == nullptr) {
    DebugPrintf("PedestrianManager: the character \"%s\" could not be loaded (%s)\n", path, file);
    return false;
  }
  return AddModel(model, gender, true);
}

void PedestrianManager::LoadAnimations() {
  for (int32_t i = 0; i < kClipCount; ++i) {
    const bool woman = i >= 6;
    // Clips for a gender without a model are skipped, so models must be added first. A later call
    // picks up a gender added since.
    if (woman ? mbHasWoman == 0 : mbHasMan == 0) continue;
    // Loaded clips are kept, while those that failed are tried again on the next call.
    if (mClips[i] >= 0) continue;
    mClips[i] = AnimSets::LoadAnimation(kClipFiles[i]);
    if (mClips[i] < 0) DebugPrintf("PedestrianManager: cannot load the clip %s\n", kClipFiles[i]);
  }
}

// Deletes bodies whether lent or free, so no pedestrian may hold one. The destructor detaches them
// all first, and CreatePedestrians refuses while any is out. The free list points at the same
// bodies and is emptied with them.
void PedestrianManager::DestroyBodies() {
  for (int32_t i = 0; i < mBodyCount; ++i) {
    delete mpBodies[i];
    mpBodies[i] = nullptr;
  }
  mBodyCount = 0;
  mFreeCharacterCount = 0;
}

bool PedestrianManager::CreatePedestrians(int32_t count) {
  if (mModelCount == 0) {
    // Models are taken in turn: without one there is nothing to take.
    DebugPrintf("PedestrianManager: CreatePedestrians without a character model; no bodies\n");
    return false;
  }
  if (count < 0 || count > kMaxBodies) {
    DebugPrintf("PedestrianManager: CreatePedestrians(%d) outside 0 to %d; no bodies\n", static_cast<int>(count),
                static_cast<int>(kMaxBodies));
    return false;
  }
  if (mFreeCharacterCount != mBodyCount) {
    DebugPrintf("PedestrianManager: CreatePedestrians again while bodies are lent; refused\n");
    return false;
  }
  DestroyBodies();
  for (int32_t i = 0; i < count; ++i) {
    // Models are taken in turn: seven bodies from three models use 0, 1, 2, 0, 1, 2, 0.
    const int32_t model = i % mModelCount;
    PedCharacter* body = new (std::nothrow) PedCharacter(mpModels[model], mGenders[model], mClips);
    if (body == nullptr) {
      DebugPrintf("PedestrianManager: no memory for pedestrian body %d\n", static_cast<int>(i));
      // Running out of memory keeps the bodies made so far, and the call still returns true.
      break;
    }
    mpBodies[mBodyCount++] = body;
    mpFreeCharacters[mFreeCharacterCount++] = body;
  }
  return true;
}

void PedestrianManager::DeleteFreeRagdolls() {
  for (int32_t i = 0; i < mFreeRagdollCount; ++i) {
    delete mpFreeRagdolls[i];
    mpFreeRagdolls[i] = nullptr;
  }
  mFreeRagdollCount = 0;
}

// Replaces the free ragdolls and sets how many the pool may hold. Those in use by pedestrians are
// not touched; they come back later through GiveBackRagdoll, which checks them against the new
// capacity.
bool PedestrianManager::CreatePedestrianRagdolls(int32_t count) {
  if (count < 0 || count > kMaxRagdolls) {
    DebugPrintf("PedestrianManager: CreatePedestrianRagdolls(%d) outside 0 to %d; refused\n", static_cast<int>(count),
                static_cast<int>(kMaxRagdolls));
    return false;
  }
  DeleteFreeRagdolls();
  mRagdollCapacity = count;
  for (int32_t i = 0; i < count; ++i) {
    Ragdoll* ragdoll = new (std::nothrow) Ragdoll(GetWorldJigPhysics());
    if (ragdoll == nullptr) break;
    mpFreeRagdolls[mFreeRagdollCount++] = ragdoll;
  }
  return true;
}

// Passes ownership to the caller, which must return the ragdoll or delete it. Null means that
// ragdolls are switched off or all in use; the pedestrian then jumps aside instead.
Ragdoll* PedestrianManager::TakeFreeRagdoll() {
  if (mbRagdollsAllowed == 0 || mFreeRagdollCount == 0) return nullptr;
  Ragdoll* ragdoll = mpFreeRagdolls[--mFreeRagdollCount];
  mpFreeRagdolls[mFreeRagdollCount] = nullptr;
  return ragdoll;
}

void PedestrianManager::GiveBackRagdoll(Ragdoll* ragdoll) {
  if (ragdoll == nullptr) return;
  if (mFreeRagdollCount < mRagdollCapacity) {
    mpFreeRagdolls[mFreeRagdollCount++] = ragdoll;
  } else {
    // The pool can already be full if it was rebuilt during a throw: with a capacity of 3 and
    // three new ragdolls waiting, the old one coming back is deleted.
    delete ragdoll;
  }
}

void PedestrianManager::ReturnCharacter(PedCharacter* character) {
  if (character == nullptr || mFreeCharacterCount >= kMaxBodies) return;
  mpFreeCharacters[mFreeCharacterCount++] = character;
}

bool PedestrianManager::AddArea(const cOBBox& box, int32_t count) {
  // Bodies must exist before an area does, as its pedestrians are drawn only with bodies from the
  // pool.
  if (mModelCount == 0 || mFreeCharacterCount == 0) {
    DebugPrintf("PedestrianManager: no character model or no bodies yet; the area is not added\n");
    return false;
  }
  if (mAreaCount >= kMaxAreas) {
    DebugPrintf("PedestrianManager: %d areas already; no more\n", static_cast<int>(kMaxAreas));
    return false;
  }
  if (count > kMaxAreaPedestrians) {
    DebugPrintf("PedestrianManager: an area of %d pedestrians; %d made\n", static_cast<int>(count),
                static_cast<int>(kMaxAreaPedestrians));
    // Too large a count is cut down rather than refused. A count below 1 still adds an area, with
    // no pedestrians in it.
    count = kMaxAreaPedestrians;
  }
  PedestrianArea* area = new (std::nothrow) PedestrianArea(box, count, this);
  if (area == nullptr) {
    DebugPrintf("PedestrianManager: no memory for an area\n");
    return false;
  }
  mpAreas[mAreaCount++] = area;
  return true;
}

void PedestrianManager::Update() {
  if (GetSessionHooks().IsGamePaused()) return;
  Lend();
  Speak();
}

// Gives a body to the inactive pedestrian just outside kLendNear, so that it does not appear close
// to a camera. When the pool is empty, the same pass looks for an active pedestrian to take a body
// from. At most one body changes hands in a call.
void PedestrianManager::Lend() {
  Pedestrian* chosen = nullptr;
  float bestScore = kLendWindow;
  Pedestrian* giver = nullptr;
  float giverDistance = -1.0f;
  for (int32_t a = 0; a < mAreaCount; ++a) {
    const PedestrianArea& area = *mpAreas[a];
    for (int32_t i = 0; i < area.GetCount(); ++i) {
      Pedestrian* pedestrian = area.GetPedestrian(i);
      if (!pedestrian->IsActive()) {
        float score = pedestrian->GetCameraDistance() - kLendNear;
        if (pedestrian->IsBehindAllCameras()) score += kBehindBias;
        // A score of zero or less means too near a camera, and one of kLendWindow or more too far.
        // A pedestrian 5 units past kLendNear beats one 8 units past it, if neither has the bias.
        if (score > 0.0f && score < bestScore) {
          bestScore = score;
          chosen = pedestrian;
        }
      } else if (mFreeCharacterCount == 0) {
        const PedCharacter* character = pedestrian->GetCharacter();
        // A body drawn this frame is not taken away, so nobody vanishes in plain view.
        const bool drawn = character != nullptr && character->mInstance.mDrawnThisFrame != 0;
        if (!drawn && !pedestrian->IsBehindAllCameras() && pedestrian->GetCameraDistance() > giverDistance) {
          giverDistance = pedestrian->GetCameraDistance();
          giver = pedestrian;
        }
      }
    }
  }
  if (chosen == nullptr || PlayingBack()) return;
  // The giver's body lands on the free list, where the next lines pick it up. If the pool was
  // empty and no giver was found, nothing is lent this frame.
  if (giver != nullptr) giver->DetachCharacter();
  if (mFreeCharacterCount > 0) {
    PedCharacter* character = mpFreeCharacters[--mFreeCharacterCount];
    mpFreeCharacters[mFreeCharacterCount] = nullptr;
    chosen->AttachCharacter(character);
  }
}

void PedestrianManager::Speak() {
  Pedestrian* candidates[3] = {nullptr, nullptr, nullptr};
  float running[3] = {10000.0f, 10000.0f, 10000.0f};
  for (int32_t a = 0; a < mAreaCount; ++a) {
    const PedestrianArea& area = *mpAreas[a];
    for (int32_t i = 0; i < area.GetCount(); ++i) {
      Pedestrian* pedestrian = area.GetPedestrian(i);
      if (!pedestrian->IsActive()) continue;
      const float distance = pedestrian->GetCameraDistance();
      for (int32_t c = 0; c < 3; ++c) {
        // A slot is tried only when the ones before it hold someone at least as near, so slots
        // fill in order and a filled third slot means that all three are filled.
        if (distance < running[c]) {
          running[c] = distance;
          candidates[c] = pedestrian;
          break;
        }
      }
    }
  }
  mpLastSpeaker = nullptr;
  if (candidates[0] == nullptr) return;
  int32_t present = 1;
  if (candidates[2] != nullptr) {
    present = 3;
  } else if (candidates[1] != nullptr) {
    present = 2;
  }
  // One draw decides both who speaks and how. With two candidates, 0 and 1 give the first and
  // second a one-shot, while 2 and 3 give them a line.
  const int32_t draw = PedestrianRandom().GetInt(present * 2);
  Pedestrian* speaker = candidates[draw % present];
  // A speaker picked among fewer than three is always there.
  if (speaker == nullptr) return;
  mpLastSpeaker = speaker;
  if (draw < present) {
    speaker->SayOneShot();
  } else {
    speaker->SayLine();
  }
}

void PedestrianManager::ClearRegion(const cVector3& centre, const cMatrix33& axes, const cVector3& halfExtents) {
  if (PlayingBack()) return;
  const float half[3] = {halfExtents.x + kClearMargin, halfExtents.y + kClearMargin, halfExtents.z + kClearMargin};
  for (int32_t a = 0; a < mAreaCount; ++a) {
    const PedestrianArea& area = *mpAreas[a];
    for (int32_t i = 0; i < area.GetCount(); ++i) {
      Pedestrian* pedestrian = area.GetPedestrian(i);
      if (!pedestrian->IsActive()) continue;
      const cVector3 d = pedestrian->GetPosition() - centre;
      bool inside = true;
      // Measures the offset along each axis of the region. A pedestrian exactly on the widened
      // border counts as inside.
      for (int32_t k = 0; k < 3 && inside; ++k) inside = !(std::fabs(d.Dot(axes.row[k])) > half[k]);
      if (!inside) continue;
      pedestrian->DetachCharacter();
      // A detached pedestrian is no longer active and is skipped on the next pass, so the restarts
      // come to an end.
      i = -1;  // the scan of the area starts again
    }
  }
}

// ---- The level's manager ----

PedestrianManager* GetPedestrianManager() { return gpManager; }

PedestrianManager* CreatePedestrianManager() {
  // The old manager goes first, so two never exist together. Pointers to it or its areas are
  // invalid after this call.
  DestroyPedestrianManager();
  gpManager = new (std::nothrow) PedestrianManager();
  if (gpManager == nullptr) DebugPrintf("PedestrianManager: no memory for the manager\n");
  return gpManager;
}

void DestroyPedestrianManager() {
  delete gpManager;
  gpManager = nullptr;
}
