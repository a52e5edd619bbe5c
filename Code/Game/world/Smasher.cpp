// Smasher: loading, smash detection, the smash and the explosion, lights,
// respawn, shut-down and the replay records.
#include "world/Smasher.h"

#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/HashName.h"
#include "anim/JigBody.h"
#include "audio/GameSoundSystem.h"
#include "audio/SoundCueDatabase.h"
#include "physics/body/BodyContact.h"
#include "physics/body/InertiaTensors.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "physics/vehicle/cWheel.h"
#include "render/image/Image.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "world/LocatorLights.h"
#include "world/ObjectList.h"
#include "world/SessionNotify.h"
#include "world/SmasherPart.h"
#include "world/WorldHooks.h"
#include "world/WorldText.h"

namespace {

// Runs a breakable prop: an intact model with an immovable body that gives way to loose parts when
// struck, and may later come back. Load gathers the model, collision, lights, parts and sound
// banks and finishes through Restore. PreCollide reads the contacts and any request left by a
// light body and calls Smash, which hides the intact model and throws the parts; UpdateLifeState
// times the respawn. mSmashState holds the live state, while mLightFlags remembers whether the
// halos are registered and which events were sent. Replay records keep only a time and an alive
// flag, and playback suspends smashing and respawning.
const cVector3 kZero{0.0f, 0.0f, 0.0f};
const cMatrix33 kZeroMatrix{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
// More sample entries than any cue holds.
constexpr int32_t kMaxCueSamples = 256;

// One reference more (take) or less on smasher bank 23, 24 or 25.
void SmashBankOf(GameSoundSystem& sound, int32_t bank, bool take) {
  switch (bank) {
    case Smasher::kFirstSmashBank: take ? sound.AcquireOilSmashBank() : sound.ReleaseOilSmashBank(); break;
    case Smasher::kFirstSmashBank + 1: take ? sound.AcquirePlaSmashBank() : sound.ReleasePlaSmashBank(); break;
    case Smasher::kFirstSmashBank + 2: take ? sound.AcquireCrdSmashBank() : sound.ReleaseCrdSmashBank(); break;
    default: break;
  }
}

bool Finite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const cMatrix33& m) { return Finite(m.row[0]) && Finite(m.row[1]) && Finite(m.row[2]); }

// sin of each coordinate of the position at its own rate: the kick depends
// on where a part is, so no random generator is needed.
cVector3 PositionKick(const cVector3& p) {
  // Each component lies between -1 and 1, and the same position gives the same kick every time.
  return {std::sin(100.0f * p.x), std::sin(234.0f * p.y), std::sin(76.0f * p.z)};
}

// Gives null without a texture manager; Initialise fills only null pointers, so a later call tries
// again.
cTexture* LoadEnvironmentTexture(const char* name) {
  return GetTextureManager() != nullptr ? GetTextureManager()->LoadTexture(name, kImageFormatAuto, 1, 0, -1) : nullptr;
}

// The pointer is cleared even when there is no manager, so a repeated shut-down does not free the
// texture twice.
void FreeTexture(cTexture*& texture) {
  if (texture != nullptr && GetTextureManager() != nullptr) GetTextureManager()->FreeTexture(texture);
  texture = nullptr;
}

// The loading bracket: the smasher folder on both search-path lists.
void AddSearchPath(const char* path) {
  if (GetTextureManager() != nullptr) GetTextureManager()->GetSearchPaths().AddPath(path);
  if (GetModelManager() != nullptr) GetModelManager()->GetSearchPaths().AddPath(path);
}

void RemoveSearchPath(const char* path) {
  if (GetTextureManager() != nullptr) GetTextureManager()->GetSearchPaths().RemovePath(path);
  if (GetModelManager() != nullptr) GetModelManager()->GetSearchPaths().RemovePath(path);
}

// The vehicle no longer bounces off (or stands on) the broken smasher.
void ForgetBody(cPhysicsBody* vehicle, const cPhysicsBody* body) {
  if (vehicle == nullptr) return;
  vehicle->RemoveContactsWith(body);
  // Wheels keep contacts of their own, so clearing the vehicle body alone would leave them resting
  // on the broken smasher. A body of another type fails the cast and has no wheels to visit.
  if (cPhysicalObject* model = dynamic_cast<cPhysicalObject*>(vehicle)) {
    const int32_t wheels = model->GetNumWheels();
    for (int32_t i = 0; i < wheels; ++i)
      if (cWheel* wheel = model->GetWheel(i)) wheel->RemoveContactsWith(body);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The body

void SmasherBody::OnJigContact(int32_t mode, void* data) {
  // Only notes the request; PreCollide acts on it later. If several bodies touch before then, the
  // last one is remembered.
  if (mode != 0 || data == nullptr) return;
  mbSmashRequest = true;
  mpRequestBody = static_cast<JigBody*>(data);
}

uint32_t SmasherBody::IgnoresSupport(const BodyContact&) { return 1; }

// ---------------------------------------------------------------------------
// Creation and loading

Smasher* Smasher::CreateByName(const char* name, const cVector3& position, const cMatrix33& orientation) {
  SmasherDef definition = kDefaultSmasherDef;
  // The defaults stand when the session has no definition table. A null name is looked up as an
  // empty string here and then refused by Load.
  if (const SmasherDefs* defs = GetSessionHooks().GetSmasherDefs()) defs->Find(name != nullptr ? name : "", definition);
  return Create(name, position, orientation, definition);
}

Smasher* Smasher::Create(const char* name, const cVector3& position, const cMatrix33& orientation,
                         const SmasherDef& definition) {
  Smasher* smasher = CreateEntity<Smasher>();
  if (smasher == nullptr) return nullptr;
  if (!smasher->Load(name, position, orientation, definition)) {
    // The constructor has already put the object on the smashing list and loaded textures, so a
    // failed load must go through the destructor, whose Shutdown undoes whatever was reached.
    delete smasher;
    return nullptr;
  }
  return smasher;
}

Smasher::Smasher() : PhysicalEntity(kEntityKindSmasher) {
  // The environment textures have to be there before Load hands them to the model.
  Initialise();
  ObjectList::AddToSmashingList(this);
}

bool Smasher::Initialise() {
  SetId(MakeObjectId(kEntityClassTag));
  mSmashState = kIntact;
  mSmashTimer = 0.0f;
  mLightFlags = 0;
  // The null checks keep a second Initialise from loading the textures again over pointers that
  // still hold them.
  if (mpEnvTexture1 == nullptr) mpEnvTexture1 = LoadEnvironmentTexture("Env\\Env1");
  if (mpEnvTexture2 == nullptr) mpEnvTexture2 = LoadEnvironmentTexture("Env\\Env2");
  return true;
}

// The checks come before anything is acquired, so the early refusals need no clean-up. Once the
// search path is added, each way out has to remove it and free the point set.
bool Smasher::Load(const char* name, const cVector3& position, const cMatrix33& orientation,
                   const SmasherDef& definition) {
  if (name == nullptr || name[0] == '\0') {
    DebugPrintf("Smasher: no name given\n");
    return false;
  }
  // A loaded model marks the smasher as in use; loading again would add lights and parts on top of
  // the first set.
  if (mModel.mpModel != nullptr) {
    DebugPrintf("Smasher '%s' is loaded already\n", name);
    return false;
  }
  if (!Finite(position) || !Finite(orientation)) {
    DebugPrintf("Smasher '%s': its position or orientation is not finite\n", name);
    return false;
  }
  mDef = definition;
  const char* level = GetSessionHooks().GetLevelName();
  if (level == nullptr) level = "";
  char folder[kWorldPathBytes], partsFile[kWorldPathBytes], intactFile[kWorldPathBytes];
  // For level Town and name crate, the points come from Smashers\Town\crate_parts.pts, while
  // crate_intact.rom carries no folder and is found through the search path added below.
  if (!FormatWorldName(folder, kWorldPathBytes, "Smashers\\%s", level) ||
      !FormatWorldName(partsFile, kWorldPathBytes, "Smashers\\%s\\%s_parts.pts", level, name) ||
      !FormatWorldName(intactFile, kWorldPathBytes, "%s_intact.rom", name)) {
    DebugPrintf("Smasher '%s': its file names are too long\n", name);
    return false;
  }
  AddSearchPath(folder);

  PointFileHooks& pointFiles = GetPointFileHooks();
  PointSet* points = pointFiles.Load(partsFile);
  int32_t partCount = 0;
  char pointName[kWorldPointNameBytes];
  // Counts parts by looking for part1point1, part2point1 and so on, and stops at the first gap:
  // points for parts 1, 2 and 4 give two parts. Without a points file the smasher still loads,
  // with no parts.
  while (points != nullptr && partCount < kMaxParts) {
    FormatWorldName(pointName, kWorldPointNameBytes, "part%dpoint1", partCount + 1);
    if (points->FindPoint(pointName) == nullptr) break;
    ++partCount;
  }

  if (mModel.LoadModel(intactFile, kModelLoadInk, 0, nullptr, 0) == 0) {
    DebugPrintf("Smasher '%s': intact model '%s' failed to load\n", name, intactFile);
    if (points != nullptr) pointFiles.Free(points);
    RemoveSearchPath(folder);
    return false;
  }
  mModel.mpModel->SetEnvironmentTexture(0, mpEnvTexture1);
  mModel.mpModel->SetEnvironmentTexture(1, mpEnvTexture2);
  mPosition = position;
  mOrientation = orientation;
  mModel.mPosition = position;
  mModel.mMatrix = orientation;
  // Only the model's copy of the matrix is scaled. mOrientation stays as given, because the body
  // and the lights are placed with it.
  mModel.mMatrix.Scale(mModel.mScale);

  // An immovable, sleeping body that only other bodies wake.
  mBody.Setup(PhysicsBodyDesc());
  mBody.ResetToPose(position, orientation);
  // Follows Setup because it overwrites the mass and inertia with the values of an immovable body.
  PlaceBody();
  SetBody(&mBody);
  SetDynamic(true);
  mBody.Deactivate();
  ObjectList::AddToPhysicalList(this);
  // The mesh is built in world space, so the model's position and matrix must be final by now.
  BuildCollision();

  const cModel& model = *mModel.mpModel;
  const rom::Box* locators = model.GetBoxes();
  // The light array refers to mLightCount by address, so the loop below sees the count change as
  // lights are made and stops at kMaxLights.
  const LocatorLightArray lights{mpLights, &mLightCount, kMaxLights};
  for (int32_t i = 0; locators != nullptr && i < model.GetBoxCount() && mLightCount < kMaxLights; ++i)
    CreateLocatorLight(MakeWorldLocator(locators[i], model.GetCoordinateScale(), orientation, position), lights);
  // With this flag set, the Restore further down does not add the halos again, and LightsOff or
  // Shutdown knows to remove them.
  mLightFlags |= kLightsRegistered;

  SmasherPartSpec spec{name,
                       0,
                       points,
                       &mModel,
                       mDef.mSmashDuration,
                       mDef.mShardSound,
                       (mDef.mFlags & kSmasherForceBox) != 0,
                       (mDef.mFlags & kSmasherNoCentralSphere) != 0,
                       mDef.mCentralSphereScale,
                       (mDef.mFlags & kSmasherUseCollision) != 0};
  for (int32_t i = 0; i < partCount; ++i) {
    spec.mIndex = i;
    // A part that cannot be made is left out and the next takes its place, so mpParts has no holes
    // but its index may differ from the part number in the file.
    if (SmasherPart* part = SmasherPart::Create(spec)) mpParts[mPartCount++] = part;
  }
  // The spec carries this pointer, so the set is freed only after the last part is created.
  if (points != nullptr) pointFiles.Free(points);

  mNameHash = HashName(name);
  mSmashEventValue = 0;
  RemoveSearchPath(folder);
  Restore();
  TakeBankReferences(mDef.mSound);
  TakeBankReferences(mDef.mShardSound);
  return true;
}

// Zero inverse mass and inertia mean that no impulse can move the body. Smash gives it a real
// mass, so Restore has to call this again.
void Smasher::PlaceBody() {
  mBody.mMass = 0.0f;
  mBody.mInvMass = 0.0f;
  mBody.mBodyInertia = kZeroMatrix;
  mBody.mBodyInvInertia = kZeroMatrix;
  mBody.SetDoNotMove(1);
  mBody.SetPositionAndOrientation(mPosition, mOrientation);
}

void Smasher::BuildCollision() {
  // The ink's triangles in world space, or an empty mesh without ink.
  mModel.BuildCollisionMesh(0, 0);
  mModel.EnsureCollisionMesh();
  CollisionTriMesh* mesh = mModel.mpCollisionMesh;
  if (mesh != nullptr) mesh->mpOwner = &mBody;
  // The entity and the body share one mesh, so both pointers must be changed together.
  SetCollisionVolume(mesh);
  mBody.mpCollisionVolume = mesh;
}

// Takes a reference for each sample entry in a smasher bank, even when a cue names the same bank
// twice, and counts it so that the release matches. The count index is the bank less
// kFirstSmashBank: bank 24 is counted at index 1.
void Smasher::TakeBankReferences(int32_t cue) {
  GameSoundSystem* sound = GameSoundSystem::Existing();
  const SoundCueDatabase* database = SoundCueDatabase::Get();
  const SoundCue* found = database != nullptr ? database->GetCue(cue) : nullptr;
  if (sound == nullptr || found == nullptr || found->mpBankIds == nullptr) return;
  for (int32_t i = 0; i < found->mNumberOfSounds && i < kMaxCueSamples; ++i) {
    const int32_t bank = found->mpBankIds[i];
    if (bank < kFirstSmashBank || bank >= kFirstSmashBank + kSmashBankCount) continue;
    SmashBankOf(*sound, bank, true);
    ++mBankReferences[bank - kFirstSmashBank];
  }
}

// The counts run down to zero even when the sound system has gone, so a second call releases
// nothing.
void Smasher::ReleaseBankReferences() {
  GameSoundSystem* sound = GameSoundSystem::Existing();
  for (int32_t i = 0; i < kSmashBankCount; ++i) {
    for (; mBankReferences[i] > 0; --mBankReferences[i])
      if (sound != nullptr) SmashBankOf(*sound, kFirstSmashBank + i, false);
  }
}

// Everything placed in world space has to move together: model, body, halos and parts. The
// collision mesh holds world coordinates, so it is rebuilt instead of shifted. An offset that is
// not finite is ignored.
void Smasher::MoveBy(float dx, float dy, float dz) {
  const cVector3 offset{dx, dy, dz};
  if (!Finite(offset)) return;
  mPosition += offset;
  mModel.mPosition = mPosition;
  mBody.SetPositionAndOrientation(mPosition, mOrientation);
  BuildCollision();
  HaloHooks& halos = GetHaloHooks();
  for (int32_t i = 0; i < mLightCount; ++i) halos.MoveHalo(mpLights[i], offset);
  // Every part moves, held body or not, so the smasher breaks where it
  // stands now.
  for (int32_t i = 0; i < mPartCount; ++i) mpParts[i]->MoveBy(offset);
}

// ---------------------------------------------------------------------------
// Listeners

void Smasher::FireHolders(int32_t event) {
  mMapEntityHolder.Fire(event);
  mScriptHolder.Fire(event);
  mBailTargetHolder.Fire(event);
}

// Messages coming back from the listeners: only the last event matters, and it drops all three
// bindings at once.
void Smasher::HandleEvent(int32_t event) {
  if (event != kDelegateEventLast) return;
  mMapEntityHolder.Release();
  mScriptHolder.Release();
  mBailTargetHolder.Release();
}

void Smasher::RemoveAllParts(bool forced) {
  // During playback the parts are shown by ReplayPlayFrame, so only a forced call may take them
  // away.
  if (GetReplayHooks().GetMode() == kReplayPlaying && !forced) return;
  for (int32_t i = 0; i < mPartCount; ++i) mpParts[i]->Remove(forced);
}

// ---------------------------------------------------------------------------
// Smashing

void Smasher::PreCollide(float) {
  if (GetReplayHooks().GetMode() == kReplayPlaying) return;
  PlayerHooks& players = GetPlayerHooks();
  bool touched = false;
  bool smashed = false;
  // Slots of human players whose vehicle touches this body, kept for the landing check after the
  // walk.
  bool marked[PlayerHooks::kMaxPlayers] = {};
  const bool contactsSmash = (mDef.mFlags & kSmasherSmashWithRagdollOnly) == 0;
  for (BodyContact* c = mBody.mpFirstContact; c != nullptr; c = c->mpNext) {
    touched = true;
    // This body can stand on either side of a contact, so the other party has to be picked out.
    cPhysicsBody* other = c->mpBody == &mBody ? c->mpOtherBody : c->mpBody;
    if (other != nullptr)
      for (int32_t slot = 0; slot < PlayerHooks::kMaxPlayers; ++slot)
        if (players.IsHuman(slot) && players.GetVehicleBody(slot) == other) marked[slot] = true;
    if (!contactsSmash) continue;
    // The normal speed is brought up to date before the comparison reads it.
    c->UpdateRelativeVelocity();
    // An approach counts as negative and the comparison is strict: with a smash speed of 5, a
    // normal speed of -6 smashes while -5 and -4 do not.
    if (c->mNormalSpeed < -mDef.mSmashSpeed) {
      const cVector3 velocity = c->mpOtherBody != nullptr ? c->mpOtherBody->mLinearVelocity : kZero;
      const cVector3 point = c->mpBody->mPosition + c->mOffset;
      Smash(other, nullptr, velocity, point);
      smashed = true;
      // Smash has emptied the contact list and taken the vehicle's
      // contacts with this body away: the walk ends here.
      break;
    }
  }
  // Skipped once a contact has smashed it in this pass, so a waiting light-body request cannot
  // smash it a second time. An airborne vehicle that touched without breaking it is landed on it
  // here, if the definition asks for that.
  if (mSmashState != kSmashed) {
    if ((mDef.mFlags & kSmasherCrashPlayer) != 0)
      for (int32_t slot = 0; slot < PlayerHooks::kMaxPlayers; ++slot)
        if (marked[slot] && players.IsAirborne(slot)) players.LandOnDebris(slot);
    if (mBody.mbSmashRequest) {
      NotifySession(kSessionEventSmasherHitByLightBody, static_cast<intptr_t>(mNameHash));
      cPhysicsBody* light = mBody.mpRequestBody;
      // The request is cleared before Smash runs, so it is used just once.
      mBody.mbSmashRequest = false;
      mBody.mpRequestBody = nullptr;
      const cVector3 velocity = light != nullptr ? light->mLinearVelocity : kZero;
      const cVector3 point = light != nullptr ? light->mPosition : mPosition;
      Smash(nullptr, light, velocity, point);
      smashed = true;
    }
  }
  if (touched || smashed) {
    // A smash by a light body counts as a touch too, so listeners hear of the touch before the
    // smash. A respawn clears neither sent flag, so each event goes out once until Initialise
    // zeroes the flags.
    if ((mLightFlags & kTouchedSent) == 0) {
      mLightFlags |= kTouchedSent;
      FireHolders(kDelegateEventTouched);
    }
  } else if (!mBody.IsFrozen()) {
    // With nothing touching it, the body is put back to sleep.
    mBody.Deactivate();
  }
  if (smashed && (mLightFlags & kSmashedSent) == 0) {
    mLightFlags |= kSmashedSent;
    FireHolders(kDelegateEventSmashed);
    NotifySession(kSessionEventSmasherSmashed, static_cast<intptr_t>(mSmashEventValue));
  }
}

// Takes the striking body as either contactBody or lightBody, and that choice decides who scores.
// Velocity and point are copies, so values that are not finite can be replaced before they reach
// the parts.
void Smasher::Smash(cPhysicsBody* contactBody, cPhysicsBody* lightBody, cVector3 velocity, cVector3 point) {
  if (!Finite(velocity)) velocity = kZero;
  if (!Finite(point)) point = mPosition;
  GetSessionHooks().CountSmashedObject();
  PlayerHooks& players = GetPlayerHooks();
  // A definition without a positive score skips the whole block, including the ragdoll smash count
  // and the removal of the vehicle's contacts.
  if (mDef.mScore > 0) {
    if (contactBody != nullptr) {
      int32_t slot = -1, playerCount = 0, onlyPlayer = -1;
      for (int32_t s = 0; s < PlayerHooks::kMaxPlayers; ++s) {
        if (players.GetControllerType(s) == PlayerHooks::kControllerNone) continue;
        ++playerCount;
        onlyPlayer = s;
        if (slot < 0 && players.GetVehicleBody(s) == contactBody) slot = s;
      }
      // The only player in the level scores any smash, whoever did it.
      if (playerCount == 1) slot = onlyPlayer;
      // With several players, a hit by something that is no player's vehicle leaves the slot at -1
      // and nobody scores.
      if (slot >= 0) {
        players.AddComboScore(slot, kComboSmash, mDef.mScoreText, mDef.mScore);
        const bool ai = players.GetControllerType(slot) == PlayerHooks::kControllerAI;
        players.SetHitReaction(slot, ai ? 0.0f : kHitReaction);
        ForgetBody(players.GetVehicleBody(slot), &mBody);
      }
    } else if (lightBody != nullptr) {
      // A light body scores for the first slot whose ragdoll it belongs to. Smashers that only
      // ragdolls can break use a fixed text and also raise that player's smash count.
      for (int32_t s = 0; s < PlayerHooks::kMaxPlayers; ++s) {
        if (!players.OwnsRagdollBody(s, lightBody)) continue;
        if ((mDef.mFlags & kSmasherSmashWithRagdollOnly) != 0) {
          players.AddSmashCount(s);
          players.AddComboScore(s, kComboRagdollSmash, kRagdollSmashText, -1);
        } else {
          players.AddComboScore(s, kComboSmash, mDef.mScoreText, mDef.mScore);
        }
        break;
      }
    }
  }
  mBody.Deactivate();
  mSmashState = kSmashed;
  // The respawn delay is measured from here.
  mSmashTimer = 0.0f;
  LightsOff();
  Explode(velocity, point);
  // The body takes on a finite mass and a matching box inertia while smashed; PlaceBody zeroes
  // them again on the way back.
  mBody.mMass = kSmashedMass;
  mBody.mInvMass = 1.0f / kSmashedMass;
  cMatrix33 inertia;
  MakeBoxInertia(inertia, kSmashedMass, 1.0f, 1.0f, 1.0f);
  mBody.SetInertiaTensor(inertia);
  if ((mDef.mFlags & kSmasherPlaySound) != 0) {
    if (GameSoundSystem* sound = GameSoundSystem::Existing()) sound->PlaySmasherBreak(mDef.mSound, mPosition);
  }
}

void Smasher::Explode(const cVector3& velocity, const cVector3& point) {
  // Parts break loose first, because the loops below add to the velocities of the bodies they hold
  // and pass over parts without one.
  for (int32_t i = 0; i < mPartCount; ++i) mpParts[i]->BreakLoose(velocity, point, false);
  if ((mDef.mFlags & kSmasherUseCollision) == 0) {
    // Parts that collide with nothing get a kick of their own.
    for (int32_t i = 0; i < mPartCount; ++i) {
      cPhysicsBody* body = mpParts[i]->mpHeldBody;
      if (body == nullptr) continue;
      const cVector3& p = body->mPosition;
      // The spin factor lies between -5 and 5 and depends on x and z, so neighbouring parts tumble
      // differently while the upward push of 5 is the same for all.
      const float s = 5.0f * std::sin(237.5f * p.x + 76.5f * p.z);
      body->SetVelocity(body->mLinearVelocity + cVector3(0.0f, 5.0f, 0.0f),
                        body->mAngularVelocity + PositionKick(p) * s);
    }
  }
  if (mDef.mExplosionSpeed > kExplosionThreshold) {
    for (int32_t i = 0; i < mPartCount; ++i) {
      cPhysicsBody* body = mpParts[i]->mpHeldBody;
      if (body == nullptr) continue;
      const cVector3& p = body->mPosition;
      cVector3 d = p - mPosition;
      d.Normalise();
      const cVector3 r = PositionKick(p);
      // Only the part of the kick at right angles to d is added, so no part is thrown back towards
      // the centre. With d = (0, 1, 0) and r = (0.5, 0.8, 0) the sum is (0.5, 1, 0), which is then
      // brought to unit length.
      cVector3 direction = d + (r - d * r.Dot(d));
      direction.Normalise();
      body->SetVelocity(body->mLinearVelocity + direction * mDef.mExplosionSpeed, body->mAngularVelocity);
    }
  }
}

// ---------------------------------------------------------------------------
// Lights and visibility

void Smasher::LightsOff() {
  DrawListHooks& drawList = GetDrawListHooks();
  // Replay playback also adds and removes this model, so the list itself is asked, not the smash
  // state.
  if (drawList.Contains(&mModel)) drawList.Remove(&mModel);
  Deactivate();
  mBody.ClearContacts();
  // The halos are only unregistered, not deleted, so Restore can add the same ones again. The flag
  // keeps either step from being done twice.
  if ((mLightFlags & kLightsRegistered) != 0) {
    HaloHooks& halos = GetHaloHooks();
    for (int32_t i = 0; i < mLightCount; ++i) halos.RemoveHalo(mpLights[i]);
    mLightFlags &= ~kLightsRegistered;
  }
}

// Brings back the model, the body and the halos only. Smash state, timer and loose parts are left
// to the callers, which deal with them first.
void Smasher::Restore() {
  DrawListHooks& drawList = GetDrawListHooks();
  if (!drawList.Contains(&mModel)) drawList.Add(&mModel);
  Activate();
  mBody.ClearContacts();
  PlaceBody();
  if ((mLightFlags & kLightsRegistered) == 0) {
    HaloHooks& halos = GetHaloHooks();
    for (int32_t i = 0; i < mLightCount; ++i) halos.AddHalo(mpLights[i]);
    mLightFlags |= kLightsRegistered;
  }
}

// Puts the smasher back at once, without the respawn delay or the check for cameras and players.
// An intact one is left alone.
void Smasher::PutBack() {
  if (mSmashState == kIntact) return;
  mSmashState = kIntact;
  mSmashTimer = 0.0f;
  for (int32_t i = 0; i < mPartCount; ++i) mpParts[i]->Remove(false);
  Restore();
}

bool Smasher::CanRespawn() {
  ViewportHooks& viewports = GetViewportHooks();
  const int32_t count = viewports.GetViewportCount();
  for (int32_t i = 0; i < count; ++i) {
    cVector3 eye, forward;
    if (!viewports.GetCamera(i, &eye, &forward)) continue;
    const cVector3 d = mPosition - eye;
    // Anything in front of the camera plane blocks the respawn, even outside the picture. With the
    // eye at the origin looking along +Z, a smasher at z = 50 is refused and one at z = -50 passes
    // if it is beyond the clearance.
    if (d.LengthSquared() < kCameraClearanceSquared || d.Dot(forward) > 0.0f) return false;
  }
  PlayerHooks& players = GetPlayerHooks();
  for (int32_t slot = 0; slot < PlayerHooks::kMaxPlayers; ++slot) {
    const int32_t type = players.GetControllerType(slot);
    // Only pad and scripted players hold the respawn back; AI vehicles nearby do not.
    if (type != PlayerHooks::kControllerPad && type != PlayerHooks::kControllerScripted) continue;
    cVector3 vehicle;
    if (players.GetVehiclePosition(slot, &vehicle) && (vehicle - mPosition).LengthSquared() < kPlayerClearanceSquared)
      return false;
  }
  return true;
}

void Smasher::UpdateLifeState(float dt) {
  Entity::UpdateLifeState(dt);
  // The timer also runs while the smasher is intact, but it is read only after a smash, which has
  // set it to zero.
  mSmashTimer += dt;
  ReplayHooks& replay = GetReplayHooks();
  if ((mDef.mFlags & kSmasherAllowRespawn) != 0 && mSmashState != kIntact && mSmashTimer > mDef.mRespawnDelay &&
      replay.GetMode() != kReplayPlaying) {
    // For example, with a delay of 10 and a retry of 2, a refusal at 10.1 sets the timer to 8.1,
    // and the next check follows about 1.9 seconds later. If the delay is shorter than the retry,
    // the timer restarts at zero and the wait is the delay itself.
    if (!CanRespawn()) {
      // The next try comes at most kRespawnRetry seconds later.
      mSmashTimer = mSmashTimer - kRespawnRetry > 0.0f ? mSmashTimer - kRespawnRetry : 0.0f;
    } else {
      mSmashState = kIntact;
      // Loose parts are removed before the intact model returns, so the two are not shown
      // together.
      for (int32_t i = 0; i < mPartCount; ++i) mpParts[i]->Remove(false);
      Restore();
    }
  }
  replay.UpdateObject(this);
}

// ---------------------------------------------------------------------------
// Shut-down

void Smasher::Shutdown() {
  GetReplayHooks().ForgetObject(this);
  // The listeners are told while the parts, lights and model still exist.
  FireHolders(kDelegateEventLast);
  Deactivate();
  if (mSmashState == kIntact) {
    DrawListHooks& drawList = GetDrawListHooks();
    if (drawList.Contains(&mModel)) drawList.Remove(&mModel);
  }
  for (int32_t i = 0; i < mPartCount; ++i) {
    delete mpParts[i];
    mpParts[i] = nullptr;
  }
  mPartCount = 0;
  HaloHooks& halos = GetHaloHooks();
  // A smashed smasher has its halos unregistered but still owns them, so removal depends on the
  // flag and deletion does not.
  for (int32_t i = 0; i < mLightCount; ++i) {
    if ((mLightFlags & kLightsRegistered) != 0) halos.RemoveHalo(mpLights[i]);
    halos.DeleteHalo(mpLights[i]);
    mpLights[i] = nullptr;
  }
  mLightCount = 0;
  mLightFlags &= ~kLightsRegistered;
  FreeTexture(mpEnvTexture1);
  FreeTexture(mpEnvTexture2);
  ReleaseBankReferences();
  ObjectList::RemoveFromAllLists(this);
}

Smasher::~Smasher() {
  Shutdown();
  // The body and the mesh are members: nothing may reach them once they go.
  SetCollisionVolume(nullptr);
  mBody.mpCollisionVolume = nullptr;
  SetBody(nullptr);
}

// ---------------------------------------------------------------------------
// Substep hooks

void Smasher::PostPhysicsUpdate(float) {
  // Pins the body after each physics step. This matters most while it is smashed, when its finite
  // mass would let impulses move it.
  mBody.SetPositionAndOrientation(mPosition, mOrientation);
  mBody.SetVelocity(kZero, kZero);
}

void Smasher::PostPhysicsAlways(float) { UpdateWorldGrid(); }

void Smasher::ClearContacts() { mBody.ClearContacts(); }

// ---------------------------------------------------------------------------
// Replay

void Smasher::SetReplayChannel(int32_t channel) {
  Entity::SetReplayChannel(channel);
  DrawListHooks& drawList = GetDrawListHooks();
  // Playback changes the draw list without touching mSmashState, so the list is brought back in
  // line with the live state here.
  const bool listed = drawList.Contains(&mModel);
  if (mSmashState == kIntact && !listed) drawList.Add(&mModel);
  if (mSmashState != kIntact && listed) drawList.Remove(&mModel);
}

Smasher::Record* Smasher::NewRecord(int32_t time) {
  // Space is reserved before the record is taken. The memory is the recorder's, so nothing here
  // frees it, and a null result means that no record was made.
  ReplayReserve();
  Record* record = static_cast<Record*>(GetReplayHooks().Alloc(static_cast<int32_t>(sizeof(Record))));
  if (record == nullptr) return nullptr;
  record->mTime = static_cast<float>(time);
  record->mbAlive = IsLive() ? 1u : 0u;
  record->mpNext = nullptr;
  return record;
}

void Smasher::ReplayBeginRecording(int32_t time) {
  Entity::ReplayBeginRecording(time);
  mReplayRecordSize = static_cast<int32_t>(sizeof(Record));
  // First and current start as the same record; both are null when no memory was given.
  mpFirstRecord = mpCurrentRecord = NewRecord(time);
  if (mpFirstRecord != nullptr) ReplayLinkRecord(mpFirstRecord);
}

void Smasher::ReplayRecordFrame(float, int32_t time) {
  Record* record = NewRecord(time);
  // A frame without memory is dropped, and the next record links to the last one that was made.
  if (record == nullptr) return;
  if (mpCurrentRecord != nullptr) mpCurrentRecord->mpNext = record;
  ReplayLinkRecord(record);
  // Gives the chain its head when the opening record could not be made.
  if (mpFirstRecord == nullptr) mpFirstRecord = record;
  mpCurrentRecord = record;
}

void Smasher::ReplayPlayFrame(float) {
  const Record* current = mpCurrentRecord;
  if (current == nullptr) return;
  DrawListHooks& drawList = GetDrawListHooks();
  const bool listed = drawList.Contains(&mModel);
  if (current->mbAlive != 0) {
    if (!listed) drawList.Add(&mModel);
  } else if (listed) {
    // Runs only on the change from whole to smashed: the next frame finds the model unlisted, so
    // the parts are prepared once.
    drawList.Remove(&mModel);
    // Parts that were already loose when this stretch began show at once.
    const bool withoutBlending = mpFirstRecord != nullptr && mpFirstRecord->mbAlive == 0;
    for (int32_t i = 0; i < mPartCount; ++i) mpParts[i]->PrepareReplayShow(withoutBlending);
  }
}

// Moves forward only, to the first record at or after the time. With records at 0, 10 and 20, a
// time of 12 stops at 20 and returns true; 25 also rests on 20 but returns false.
bool Smasher::ReplaySeek(int32_t time) {
  Record* record = mpCurrentRecord;
  if (record == nullptr) return false;
  const float target = static_cast<float>(time);
  while (record->mTime < target) {
    if (record->mpNext == nullptr) {
      mpCurrentRecord = record;
      return false;
    }
    record = record->mpNext;
  }
  mpCurrentRecord = record;
  return true;
}

void Smasher::ReplayBeginPlayback(int32_t segment) {
  // Listing the model first lets ReplayPlayFrame see it go when the opening record is already
  // smashed, which is what makes it show the parts.
  if (mState == kEntityIdle) {
    DrawListHooks& drawList = GetDrawListHooks();
    if (!drawList.Contains(&mModel)) drawList.Add(&mModel);
  }
  // Returns the cursor to the start of the segment, which ReplaySeek cannot do because it never
  // goes back.
  mpFirstRecord = mpCurrentRecord = static_cast<Record*>(FirstSegmentRecord(mReplayChannel, segment));
}

float Smasher::GetReplayRate() { return kReplayRate; }
