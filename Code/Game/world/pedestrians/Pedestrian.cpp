// Pedestrian: the camera scan, thinking, reactions to vehicles and bailed
// riders, and the thrown ragdoll (see Pedestrians.h).
#include <cmath>

#include "Kiln/DebugOutput.h"
#include "anim/Ragdoll.h"
#include "audio/GameSoundSystem.h"
#include "physics/body/cPhysicsBody.h"
#include "world/ObjectList.h"
#include "world/SessionNotify.h"
#include "world/WorldHooks.h"
#include "world/pedestrians/Pedestrians.h"

namespace {

// Runs a single pedestrian, from the camera scan to its walk, its jump aside and its flight as a
// ragdoll. Update measures the cameras first; with a body lent and a camera in range, Think then
// checks the players and hands the frame to the step for mPedState. Body and ragdoll are on loan
// from the manager's pools: AttachCharacter and HitByVehicle take them on, DetachCharacter and
// ReleaseRagdoll give them back. StartIdle and JumpAside set mbWaitingForClipEnd, and Think clears
// it once the body reports its clip finished. The random choices here share one generator.
constexpr cVector3 kUp{0.0f, 1.0f, 0.0f};

cVector3 Unit(cVector3 v) {
  v.Normalise();
  return v;
}

bool Paused() { return GetSessionHooks().IsGamePaused(); }
bool PlayingBack() { return GetReplayHooks().GetMode() == kReplayPlaying; }

}  // namespace

cRandom gPedestrianRandom;

cRandom& PedestrianRandom() { return gPedestrianRandom; }
// Assigning a default-built generator restarts the sequence, so the same calls in the same order
// draw the same numbers again.
void ResetPedestrianRandom() { gPedestrianRandom = cRandom(); }

Pedestrian::Pedestrian(PedestrianArea* area)
    : Entity(kEntityKindPedestrian), mpArea(area), mpManager(area != nullptr ? area->GetManager() : nullptr) {
  // RandomPoint reads the area's box, so the area must have its box set before it creates
  // pedestrians.
  if (area != nullptr) mPosition = area->RandomPoint();
  cRandom& random = PedestrianRandom();
  const float x = random.RandomPlusMinus(1.0f);
  const float z = random.RandomPlusMinus(1.0f);
  cVector3 forward{x, 0.0f, z};
  forward.Normalise();
  // Two draws of zero leave no direction to normalise, so the pedestrian then faces along +z.
  if (forward.LengthSquared() == 0.0f) forward = {0.0f, 0.0f, 1.0f};
  mOrientation.row[2] = forward;
  mOrientation.row[1] = kUp;
  // Up cross forward gives the right axis: forward (0, 0, 1) gives (1, 0, 0). Row 0 is right, row
  // 1 up and row 2 forward, the layout Face keeps too.
  mOrientation.row[0] = kUp.Cross(forward);
  mId = MakeObjectId(kEntityClassTag);
  ObjectList::AddToRenderList(this);
}

Pedestrian::~Pedestrian() {
  if (mpCharacter != nullptr) {
    // The manager went first only when something bypassed its teardown:
    // leave the body to its owner, but never leave it drawn.
    mpCharacter->mInstance.mVisible = 0;
    GetDrawListHooks().Remove(&mpCharacter->mInstance);
  }
  // A ragdoll still held at this point is owned here and is deleted, not handed back to the pool.
  delete mpRagdoll;
  mpRagdoll = nullptr;
  GetReplayHooks().ForgetObject(this);
  ObjectList::RemoveFromRenderList(this);
}

void Pedestrian::Shutdown() {
  GetReplayHooks().ForgetObject(this);
  ObjectList::RemoveFromRenderList(this);
}

void Pedestrian::SetReplayChannel(int32_t channel) {
  Entity::SetReplayChannel(channel);
  // Channel -1 restarts the idle clip, so the body has a clip of its own again. A thrown
  // pedestrian is left alone, as StartIdle would overwrite kRagdolled while the ragdoll is still
  // attached.
  if (channel == -1 && mpCharacter != nullptr && mpRagdoll == nullptr) StartIdle();
}

// ---- The frame ----

void Pedestrian::Update(float dt) {
  if (Paused()) return;
  // Both results start at "no camera" each frame, so a pedestrian out of range of every viewport
  // keeps kNoCamera, and that value is what sends its body back below.
  mCameraDistance = kNoCamera;
  mbBehindAllCameras = 1;
  float best = kNoCamera;
  ViewportHooks& viewports = GetViewportHooks();
  const int32_t count = viewports.GetViewportCount();
  for (int32_t i = 0; i < count; ++i) {
    cVector3 eye;
    cVector3 forward;
    if (!viewports.GetCamera(i, &eye, &forward)) continue;
    // A positive dot product puts the pedestrian on the forward side of this camera's plane. One
    // such camera is enough to clear the flag.
    if ((mPosition - eye).Dot(forward) > 0.0f) mbBehindAllCameras = 0;
    const float squared = (eye - mPosition).LengthSquared();
    if (squared < kThinkRangeSquared && squared < best) {
      best = squared;
      mCameraDistance = std::sqrt(squared);
      // Without a body, one camera in range settles the scan. With a body the loop goes on, to
      // find the nearest camera.
      if (mbActive == 0) break;
    }
  }
  if (mbActive != 0) {
    if (mCameraDistance < kNoCamera) {
      Think(dt);
      if (mpCharacter != nullptr) {
        mpCharacter->mInstance.mPosition = mPosition;
        mpCharacter->mInstance.mMatrix = mOrientation;
      }
    } else if (!PlayingBack()) {
      // Out of range of every camera the body goes back to the pool for another pedestrian. During
      // playback the loans stay as they are.
      DetachCharacter();
    }
  }
  GetReplayHooks().UpdateObject(this);
}

// Runs one frame of behaviour. Only the idle and walking states look at the players, so a jump or
// a throw under way is not started again by the same vehicle. The state is read again after that
// check, so a reaction begins its own step in the same frame.
void Pedestrian::Think(float dt) {
  if (mRoadKillCooldown > 0.0f) mRoadKillCooldown -= dt;
  if (mbWaitingForClipEnd != 0 && mpCharacter != nullptr && mpCharacter->mbClipFinished != 0) mbWaitingForClipEnd = 0;

  if (mPedState == kIdle || mPedState == kWalking) {
    PlayerHooks& players = GetPlayerHooks();
    // Distances are taken from one unit above the feet, not from the ground point.
    const cVector3 reference = mPosition + kUp;
    for (int32_t slot = 0; slot < PlayerHooks::kMaxPlayers; ++slot) {
      if (players.GetControllerType(slot) == PlayerHooks::kControllerNone) continue;
      cVector3 vehicle;
      if (players.GetVehiclePosition(slot, &vehicle) && (reference - vehicle).LengthSquared() < kReactSquared) {
        // The cooldown holds back only the score. A pedestrian reached again before it runs out
        // still jumps or is thrown.
        if (mRoadKillCooldown <= 0.0f) {
          mRoadKillCooldown = kRoadKillCooldown;
          // -1: the score comes from the trick table's road-kill bonus.
          players.AddComboScore(slot, kRoadKillKind, kRoadKillText, -1);
          DebugTrace("Pedestrian: road kill scored for player %d\n", static_cast<int>(slot));
        }
        const cPhysicsBody* body = players.GetVehicleBody(slot);
        const cVector3 velocity = body != nullptr ? body->mLinearVelocity : cVector3{0.0f, 0.0f, 0.0f};
        const cVector3 side = velocity.Cross(kUp);
        Ragdoll* ragdoll = nullptr;
        // Velocity straight up or down, or none, gives a side vector of zero length, which cannot
        // be normalised. The length test comes before Unit(side) for that reason.
        if (velocity.Length() > kThrowSpeed && side.LengthSquared() > 0.0001f &&
            (mPosition - vehicle).Dot(Unit(side)) < 0.5f && mpManager != nullptr) {
          // Taken last, after the other tests pass, because a ragdoll leaves the pool here and
          // must then reach HitByVehicle, which keeps it or gives it back.
          ragdoll = mpManager->TakeFreeRagdoll();
        }
        if (ragdoll != nullptr) {
          HitByVehicle(ragdoll, slot);
        } else {
          JumpAside(slot);
        }
        break;
      }
      cVector3 rider;
      if (players.IsVehicleCrashed(slot) && mpRagdoll == nullptr && players.GetRiderPosition(slot, &rider) &&
          (reference - rider).LengthSquared() < kReactSquared) {
        Ragdoll* ragdoll = mpManager != nullptr ? mpManager->TakeFreeRagdoll() : nullptr;
        if (players.IsRiderInSpecialAnimState(slot) && players.GetStateWord(slot) != 0)
          players.FireBailPoseIntoPedestrian(slot);
        if (ragdoll != nullptr) {
          HitByVehicle(ragdoll, slot);
        } else {
          JumpAside(slot);
        }
      }
    }
  }

  switch (mPedState) {
    case kIdle: IdleThink(); break;
    case kWalking:
      if (WalkStep(dt)) StartIdle();
      break;
    case kJumpingAside:
      WalkStep(dt);
      if (mbWaitingForClipEnd == 0) StartIdle();
      break;
    case kRagdolled: RagdollThink(dt); break;
    default: break;
  }
}

void Pedestrian::StartIdle() {
  mPedState = kIdle;
  const int32_t clip = PedestrianRandom().GetInt(2) == 1 ? PedCharacter::kClipIdle2 : PedCharacter::kClipIdle;
  // The clip loops, so the body keeps moving until IdleThink acts on the end of a pass.
  if (mpCharacter != nullptr) mpCharacter->PlayClip(clip, true, 1.0f);
  mbWaitingForClipEnd = 1;
}

void Pedestrian::IdleThink() {
  if (mbWaitingForClipEnd != 0) return;
  // Only the bits from 28 up count, and they must equal 1: for a 32-bit seed that is one value in
  // sixteen, so most idle passes are followed by another idle.
  if ((PedestrianRandom().NextSeed() >> 28) == 1) {
    StartWalk();
  } else {
    StartIdle();
  }
}

void Pedestrian::StartWalk() {
  SetTarget(mpArea != nullptr ? mpArea->RandomPoint() : mPosition, kWalkSpeed);
  Face(mTarget);
  mPedState = kWalking;
  if (mpCharacter != nullptr) mpCharacter->PlayClip(PedCharacter::kClipWalk, true, 1.0f);
}

// Moves one step towards mTarget and returns true when the walk should end, either on arrival or
// because a vehicle or a thrown rider is within the stop range. Walking turns true into idling;
// the jump ignores it and ends with its clip.
bool Pedestrian::WalkStep(float dt) {
  PlayerHooks& players = GetPlayerHooks();
  for (int32_t slot = 0; slot < PlayerHooks::kMaxPlayers; ++slot) {
    if (players.GetControllerType(slot) == PlayerHooks::kControllerNone) continue;
    cVector3 at;
    if (players.GetVehiclePosition(slot, &at) && (at - mPosition).LengthSquared() < kStopSquared) return true;
    if (players.GetRiderRagdollPosition(slot, &at) && (at - mPosition).LengthSquared() < kStopSquared) return true;
  }
  const cVector3 d = mTarget - mPosition;
  const float step = mSpeed * dt;
  const float length = d.Length();
  // Arrival snaps to the target, so a long frame cannot overshoot. It also keeps a zero length out
  // of the division below. With 3 units left and a step of 0.5, the move is one sixth of d.
  if (length <= step) {
    mPosition = mTarget;
    mbHasTarget = 0;
    return true;
  }
  mPosition += d * (step / length);
  return false;
}

void Pedestrian::SetTarget(const cVector3& point, float speed) {
  // The clamp keeps walks and jumps inside the area, so a jump near its edge may be shorter than
  // kJumpDistance.
  mTarget = mpArea != nullptr ? mpArea->ClampIntoBox(point) : point;
  mSpeed = speed;
  mbHasTarget = 1;
}

void Pedestrian::Face(const cVector3& point) {
  cVector3 forward = point - mPosition;
  // A point nearer than about 0.03 units gives no dependable direction, so the present heading
  // stays.
  if (forward.LengthSquared() > 0.001f) {
    forward.Normalise();
  } else {
    forward = mOrientation.row[2];
  }
  const cVector3 right = kUp.Cross(forward);
  mOrientation.row[0] = right;
  mOrientation.row[1] = kUp;
  mOrientation.row[2] = right.Cross(kUp);
}

// Sends the pedestrian sideways out of the vehicle's path, to the side it already stands on, while
// facing back towards that path. The state lasts until the jump clip finishes, even if the target
// is reached sooner.
void Pedestrian::JumpAside(int32_t slot) {
  PlayerHooks& players = GetPlayerHooks();
  const cPhysicsBody* body = players.GetVehicleBody(slot);
  cVector3 v = body != nullptr ? body->mLinearVelocity : cVector3{0.0f, 0.0f, 0.0f};
  v.Normalise();
  cVector3 vehicle = mPosition;
  if (body != nullptr) {
    vehicle = body->mPosition;
  } else {
    players.GetVehiclePosition(slot, &vehicle);
  }
  const cVector3 d = mPosition - vehicle;
  const cVector3 s = v.Cross(kUp);
  const cVector3 up = mpArea != nullptr ? mpArea->GetBox().orientation.row[1] : kUp;
  // With v = (0, 0, 1) and up = (0, 1, 0), s is (-1, 0, 0). A pedestrian at d = (-2, 0, 3) has d.s
  // = 2, so it jumps towards -x; one at +x gets the opposite cross product.
  const cVector3 j = Unit(d.Dot(s) > 0.0f ? v.Cross(up) : up.Cross(v));
  SetTarget(mPosition + j * kJumpDistance, kJumpSpeed);
  Face(mPosition - j);
  if (mpCharacter != nullptr) mpCharacter->PlayClip(PedCharacter::kClipJumpAside, false, 1.0f);
  mPedState = kJumpingAside;
  mbWaitingForClipEnd = 1;
  DebugTrace("Pedestrian: jumps aside from player %d\n", static_cast<int>(slot));
  Cry(mPosition, 0);
}

void Pedestrian::Cry(const cVector3& at, int32_t kind) {
  DebugTrace("Pedestrian: cries (line %d)\n", static_cast<int>(kind));
  GameSoundSystem* sound = GameSoundSystem::Existing();
  if (sound == nullptr) return;
  if (mpCharacter != nullptr && mpCharacter->IsWoman()) {
    sound->PlayFemalePedSpeech(at, kind);
  } else {
    sound->PlayMalePedSpeech(at, kind);
  }
}

// Takes over the ragdoll on every path: it is either kept in mpRagdoll until ReleaseRagdoll or
// handed straight back. The ragdoll is activated and attached to the animation before any velocity
// is set.
void Pedestrian::HitByVehicle(Ragdoll* ragdoll, int32_t slot) {
  if (mpCharacter == nullptr || ragdoll == nullptr) {
    // Nothing to throw: a ragdoll taken for a body-less pedestrian goes back.
    if (ragdoll != nullptr && mpManager != nullptr) mpManager->GiveBackRagdoll(ragdoll);
    return;
  }
  DebugTrace("Pedestrian: thrown by player %d\n", static_cast<int>(slot));
  mTimeRagdolled = 0.0f;
  mpRagdoll = ragdoll;
  mCryTimer = 0.1f;
  ragdoll->Activate();
  ragdoll->EnablePoseSprings(false);
  mPedState = kRagdolled;
  mpCharacter->PlayClip(PedCharacter::kClipRagdoll, false, 1.0f);
  mpCharacter->mAnim.AttachRagdoll(ragdoll, false);
  // If the animation did not take the ragdoll, it is placed by hand one unit above the feet.
  if (mpCharacter->mAnim.mpRagdoll == nullptr) ragdoll->MoveTo(mPosition + kUp);
  ragdoll->ResetTravelStats();

  PlayerHooks& players = GetPlayerHooks();
  const cPhysicsBody* body = players.GetVehicleBody(slot);
  // A bailed rider's hit gets no push, since the vehicle is then no longer what struck the
  // pedestrian.
  if (!players.IsVehicleCrashed(slot) && body != nullptr) {
    const cVector3 velocity = body->mLinearVelocity;
    const float speed = velocity.Length();
    const cVector3 push = (mPosition - body->mPosition) + velocity;
    // A standing vehicle (or one exactly at the pedestrian) gives no
    // direction: no push rather than a NaN spread through the ragdoll.
    if (speed > 0.0f && push.LengthSquared() > 0.0f && std::isfinite(speed)) {
      // The throw goes away from the vehicle, bent towards its travel, at 80 percent of its speed:
      // a vehicle at 10 throws at 8.
      ragdoll->SetLinearVelocity(Unit(push) * (0.8f * speed));
      JigRagdollPart& first = ragdoll->mParts[0];
      const cVector3 away = Unit(first.mPosition - body->mPosition);
      first.ApplyImpulseAtPoint(velocity * 0.2f, first.mPosition + away * 0.5f);
    }
  }
  Cry(mPosition, 1);
  mbInFlight = 0;
}

void Pedestrian::RagdollThink(float dt) {
  if (PlayingBack() || mpRagdoll == nullptr) return;
  Ragdoll& ragdoll = *mpRagdoll;
  if (mbInFlight == 0) {
    if (ragdoll.IsTouchingBody()) {
      mThrowStart = ragdoll.mParts[0].mPosition;
      mbInFlight = 1;
    }
  } else if (ragdoll.IsTouchingBody()) {
    mbInFlight = 0;
    const cVector3 d = ragdoll.mParts[0].mPosition - mThrowStart;
    // Height is left out: from (1, 0, 2) to (4, 5, 6) the throw counts as 5, the root of 9 + 16.
    const float distance = std::sqrt(d.x * d.x + d.z * d.z);
    if (std::isfinite(distance)) {
      // The event carries whole units, so 5.7 is sent as 5, while the session hook gets the full
      // value. The finite test comes first because converting a NaN or infinity to an integer is
      // undefined.
      NotifySession(kSessionEventPedestrianThrown, static_cast<intptr_t>(distance));
      GetSessionHooks().SubmitPedestrianThrow(distance);
    }
  }
  mTimeRagdolled += dt;
  if (mCryTimer >= 0.0f) mCryTimer -= dt;
  if (ragdoll.GetMaxVelocityDeltaSq() > kImpactDeltaSquared && mCryTimer < 0.0f) {
    // The next cry waits 0.75 seconds plus a random share of two more, so a tumble with many
    // knocks does not cry at each one.
    mCryTimer = PedestrianRandom().GetFloat(2.0f) + 0.75f;
    Cry(ragdoll.mParts[1].mPosition, 2);
    // After a hard knock the pedestrian holds its limbs.
    ragdoll.EnablePoseSprings(true);
  }
  // Pulling the timer back each frame the body is drawn keeps it from running on to the release
  // while the ragdoll is in view.
  if (mpCharacter != nullptr && mpCharacter->mInstance.mDrawnThisFrame != 0 && mTimeRagdolled > kDrawnRagdollHold)
    mTimeRagdolled = kDrawnRagdollHold;
  if (mTimeRagdolled > kRagdollTime) ReleaseRagdoll();
}

// Does nothing without a ragdoll, so callers need not check. The animation lets go first, before
// the ragdoll is deactivated and another pedestrian can take it. It ends in StartIdle, so
// DetachCharacter calls it before clearing the body.
void Pedestrian::ReleaseRagdoll() {
  if (mpRagdoll == nullptr) return;
  if (mpCharacter != nullptr) mpCharacter->mAnim.DetachRagdoll();
  mpRagdoll->Deactivate();
  if (mpManager != nullptr) {
    mpManager->GiveBackRagdoll(mpRagdoll);
  } else {
    delete mpRagdoll;
  }
  mpRagdoll = nullptr;
  mbInFlight = 0;
  StartIdle();
}

// ---- Bodies ----

void Pedestrian::AttachCharacter(PedCharacter* character) {
  // An earlier ragdoll goes back before the new body is set, so it is detached from the body it
  // was driving.
  ReleaseRagdoll();
  if (character == nullptr) return;
  mpCharacter = character;
  character->mInstance.mPosition = mPosition;
  character->mInstance.mMatrix = mOrientation;
  character->mInstance.mVisible = 1;
  character->mAnim.mbEnabled = 1;
  GetDrawListHooks().Add(&character->mInstance);
  if (PedestrianRandom().GetInt(2) == 1) {
    StartWalk();
  } else {
    StartIdle();
  }
  mbActive = 1;
}

void Pedestrian::DetachCharacter() {
  ReleaseRagdoll();
  if (mpCharacter != nullptr) {
    PedCharacter* character = mpCharacter;
    character->mInstance.mVisible = 0;
    character->mAnim.mbEnabled = 0;
    character->mAnim.StopAnimation();
    character->mCurrentClip = -1;
    // Without a manager the body is only let go, not deleted, as the pedestrian does not own it.
    if (mpManager != nullptr) mpManager->ReturnCharacter(character);
    GetDrawListHooks().Remove(&character->mInstance);
    mpCharacter = nullptr;
  }
  mbActive = 0;
}

void Pedestrian::SayOneShot() {
  GameSoundSystem* sound = GameSoundSystem::Existing();
  if (mpCharacter != nullptr && sound != nullptr) sound->PlayPedOneShot(mPosition, mpCharacter->IsWoman());
}

void Pedestrian::SayLine() {
  GameSoundSystem* sound = GameSoundSystem::Existing();
  if (mpCharacter != nullptr && sound != nullptr) sound->PlayPedLine(mPosition, mpCharacter->IsWoman() ? 1 : 0);
}
