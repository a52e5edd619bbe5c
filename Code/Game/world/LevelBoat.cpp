// LevelBoat: loading by name, the run along the path and the level frame.
#include "world/LevelBoat.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "world/ObjectList.h"
#include "world/Path.h"
#include "world/PathFollower.h"
#include "world/WorldHooks.h"

namespace {

// Moves a boat or jet ski along a path as a drawn, collidable entity. Load chooses the files by
// name, builds the model instance, its collision mesh and a path follower, then places the boat
// and makes it Live. From then on UpdateLifeState calls Place in each running frame, which
// advances the follower and gives the same pose to the entity, the instance and the mesh. Shutdown
// takes the boat out of the lists and frees what it owns.
constexpr const char* kJetSkiName = "cancun jet ski";
constexpr const char* kModelFolder = "Levels\\Cancun\\Can_Grl\\Models";
constexpr const char* kTextureFolder = "Levels\\Cancun\\Can_Grl\\Textures";
constexpr const char* kJetSkiModel = "Levels\\Cancun\\Can_Grl\\Models\\JetSkiGirl.rom";
constexpr const char* kJetSkiPoints = "Levels\\Cancun\\Can_Grl\\Models\\JetSkiGirl.pts";
constexpr const char* kBoatModel = "Levels\\Cancun\\Can_Grl\\Models\\Can_speed_boat.rom";
constexpr const char* kBoatPoints = "Levels\\Cancun\\Can_Grl\\Models\\Can_speed_boat.pts";
// The collision of each model, when the level has one: its ink companion.
constexpr const char* kJetSkiInk = "Levels\\Cancun\\Can_Grl\\Models\\JetSkiGirl.ink";
constexpr const char* kBoatInk = "Levels\\Cancun\\Can_Grl\\Models\\Can_speed_boat.ink";
constexpr cVector3 kUp{0.0f, 1.0f, 0.0f};

}  // namespace

bool LevelBoat::IsJetSkiName(const char* name) {
  // Only the first kJetSkiNameLength characters are compared, so text after them does not change
  // the choice.
  return name != nullptr && std::strncmp(name, kJetSkiName, kJetSkiNameLength) == 0;
}

cMatrix33 LevelBoat::LevelFrame(const cMatrix33& pathFrame, const cMatrix33& previous) {
  // The path's forward laid flat; straight up or down it gives no heading,
  // and the boat keeps the one it had.
  cVector3 forward(pathFrame.row[2].x, 0.0f, pathFrame.row[2].z);
  const float length = forward.Length();
  // Written as a negated test so that a NaN length, which fails every comparison, also returns the
  // previous frame.
  if (!(length > 1e-6f)) return previous;
  forward = forward * (1.0f / length);
  // Up and the flattened forward are perpendicular unit vectors, so their cross product needs no
  // normalising. A path forward of (0, 0.6, 0.8) flattens to (0, 0, 0.8), becomes (0, 0, 1) and
  // gives the first row (1, 0, 0): the climb is gone, the heading stays.
  return cMatrix33(kUp.Cross(forward), kUp, forward);
}

LevelBoat::LevelBoat() : Entity(kEntityKindModelEntity) { Initialise(); }

// During destruction this call runs LevelBoat's own Shutdown, while its members still exist; the
// Entity destructor follows.
LevelBoat::~LevelBoat() { Shutdown(); }

bool LevelBoat::Initialise() {
  SetId(MakeObjectId(kEntityClassTag));
  mSpeed = 0.0f;
  // The pointers are reset without being freed, so Initialise belongs before Load or after
  // Shutdown.
  mpInstance = nullptr;
  mpPath = nullptr;
  mpFollower = nullptr;
  mOffset = cVector3(0.0f, 0.0f, 0.0f);
  if (mpEffect == nullptr) {
    mpEffect = GetEffectHooks().CreatePointFileEffect();
    if (mpEffect != nullptr) mpEffect->Reserve(kEffectEmitters);
  }
  return true;
}

bool LevelBoat::Load(const char* name, const Path* path, float speed, bool keepLevel) {
  if (mpInstance != nullptr) {
    DebugPrintf("LevelBoat: loaded already\n");
    return false;
  }
  // Checked before anything is allocated, so a refusal here leaves nothing to undo.
  if (path == nullptr || !path->IsUsable() || !std::isfinite(speed)) {
    DebugPrintf("LevelBoat '%s': no usable path or speed; no boat\n", name != nullptr ? name : "");
    return false;
  }
  mbJetSki = IsJetSkiName(name) ? 1u : 0u;
  const char* modelFile = mbJetSki != 0 ? kJetSkiModel : kBoatModel;
  const char* pointFile = mbJetSki != 0 ? kJetSkiPoints : kBoatPoints;
  mpInstance = new (std::nothrow) ModelInstance();
  if (mpInstance == nullptr) return false;
  SearchPathList* modelPaths = GetModelManager() != nullptr ? &GetModelManager()->GetSearchPaths() : nullptr;
  SearchPathList* texturePaths = GetTextureManager() != nullptr ? &GetTextureManager()->GetSearchPaths() : nullptr;
  if (modelPaths != nullptr) modelPaths->AddPath(kModelFolder);
  if (texturePaths != nullptr) texturePaths->AddPath(kTextureFolder);
  const bool loaded = mpInstance->LoadModel(modelFile, 0, 0xFFFFFFFFu, nullptr, 0) != 0;
  mpInstance->mPosition = cVector3(0.0f, 0.0f, 0.0f);
  mpInstance->mMatrix = kMatrix33Identity;
  // The effect takes its emitters from the point file; the particle effects
  // make it (none headless).
  if (loaded && mpEffect != nullptr) mpEffect->Load(pointFile);
  // The folders are on the search paths only while the model and point file load. They come off
  // before the result is tested, so a failed load removes them too.
  if (modelPaths != nullptr) modelPaths->RemovePath(kModelFolder);
  if (texturePaths != nullptr) texturePaths->RemovePath(kTextureFolder);
  if (!loaded) {
    DebugPrintf("LevelBoat: cannot load '%s'; no boat\n", modelFile);
    delete mpInstance;
    mpInstance = nullptr;
    return false;
  }
  // Added only once the model has loaded, so the failure path above can delete the instance
  // without taking it off the draw list.
  GetDrawListHooks().Add(mpInstance);
  // The instance stands at the origin unturned: the ink is built in the
  // boat's own frame.
  mpInstance->LoadInk(mbJetSki != 0 ? kJetSkiInk : kBoatInk);
  mMesh.Build(*mpInstance);
  ObjectList::AddToCollidingList(this);
  mpPath = path;
  mpFollower = new (std::nothrow) PathFollower(1.0f);
  if (mpFollower != nullptr) mpFollower->SetPath(path);
  mSpeed = speed;
  mbKeepLevel = keepLevel ? 1u : 0u;
  // A zero step puts the boat at its starting pose with zero velocities before Activate makes it
  // Live.
  Place(0.0f);
  Activate();
  DebugTrace("LevelBoat: %s set on its path at (%.1f, %.1f, %.1f)\n", mbJetSki != 0 ? "the jet ski" : "the speed boat",
             double(mPosition.x), double(mPosition.y), double(mPosition.z));
  return true;
}

void LevelBoat::Place(float dt) {
  if (mpFollower == nullptr || mpInstance == nullptr) return;
  // The distance is speed times time: a speed of 12 and a dt of 0.5 advance the follower by 6.
  mpFollower->Advance(mSpeed * dt);
  cVector3 position;
  cMatrix33 frame;
  mpFollower->GetPositionAndOrientation(&position, &frame);
  // The old pose is saved before it is overwritten, because both velocities come from the
  // difference between the two.
  const cVector3 previousPosition = mPosition;
  const cMatrix33 previousOrientation = mOrientation;
  mPosition = position + mOffset;
  // mOrientation still holds the last frame's value when it is passed, which is the heading
  // LevelFrame falls back on.
  mOrientation = mbKeepLevel != 0 ? LevelFrame(frame, mOrientation) : frame;
  mpInstance->mPosition = mPosition;
  mpInstance->mMatrix = mOrientation;
  if (dt > 0.0f) {
    // Going from x = 10 to x = 10.5 in 0.05 s gives 0.5 * 20 = 10 along x. The dt > 0 test keeps
    // the division from meeting zero.
    mLinearVelocity = (mPosition - previousPosition) * (1.0f / dt);
    mAngularVelocity = RotationBetween(previousOrientation, mOrientation) * (1.0f / dt);
  } else {
    mLinearVelocity = mAngularVelocity = cVector3(0.0f, 0.0f, 0.0f);
  }
  mMesh.Place(mPosition, mOrientation);
}

void LevelBoat::UpdateLifeState(float dt) {
  if (GetSessionHooks().GetInGameSubState() != SessionHooks::kInGameRunningState) return;
  // A NaN or infinite dt would pass through the follower's distance into the pose, so such a frame
  // is skipped.
  if (!std::isfinite(dt)) return;
  Place(dt);
  // Emitted after Place, so the effect uses this frame's pose.
  if (mpEffect != nullptr) mpEffect->EmitAll(0, mPosition, mOrientation);
}

const cVector3& LevelBoat::GetPosition() const { return mPosition; }
const cMatrix33& LevelBoat::GetOrientation() const { return mOrientation; }

void LevelBoat::Shutdown() {
  GetReplayHooks().ForgetObject(this);
  Deactivate();
  if (mpInstance != nullptr) {
    // Taken off the draw list before the delete, so that the list does not keep a pointer to a
    // freed instance.
    GetDrawListHooks().Remove(mpInstance);
    mpInstance->Release();
    delete mpInstance;
    mpInstance = nullptr;
  }
  // The pointer is only cleared here, not deleted, once the instance the mesh was built from is
  // gone.
  mMesh.mpMesh = nullptr;
  ObjectList::RemoveFromCollidingList(this);
  delete mpFollower;
  mpFollower = nullptr;
  delete mpEffect;
  mpEffect = nullptr;
  // The owned pointers are null by now, so the destructor's call after an earlier Shutdown frees
  // nothing twice.
  Entity::Shutdown();
}
