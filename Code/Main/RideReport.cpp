// The ride report (see RideReport.h).
#include "Code/Main/RideReport.h"

#include <cmath>

#include "Kiln/DebugOutput.h"
#include "Kiln/Stopwatch.h"
#include "game/controls/Controls.h"
#include "game/session/Session.h"
#include "physics/body/cPhysicsBody.h"
#include "vehicles/Rider.h"
#include "vehicles/Vehicle.h"
#include "worldfx/view/Viewport.h"

namespace {

bool sOn = false;

// A jump counts when the vehicle leaves the ground going along at least this
// fast: a bike that settles onto the ground from where it was placed, or
// hops on the spot, has taken no jump.
constexpr float kJumpTakeOffSpeed = 2.0f;  // metres a second, across the ground
// A vehicle moved further than this in one frame was put somewhere (a respot
// or a teleport), not ridden there.
constexpr float kPlacedDistance = 5.0f;  // metres

struct RideTotals {
  uint32_t riddenFrames = 0;
  uint32_t jumps = 0;
  float airFrames = 0.0f;
  float longestAir = 0.0f;
  float currentAir = 0.0f;
  uint32_t tricks = 0;
  uint32_t bails = 0;
  uint32_t respots = 0;
  float topSpeed = 0.0f;
  bool wasInAir = false;
  bool wasTrick = false;
  bool wasRagdoll = false;
  // The flight in progress is a jump taken on the move.
  bool jumping = false;
  // The open trick: its combo entry and trick id.
  int32_t trickEntry = 0;
  int32_t trickId = 0;
  // Where the vehicle was at the last frame, and the player's respot count.
  bool placed = false;
  // The vehicle has stood on the ground since it was put down: the drop from
  // where it was placed is no speed the rider made.
  bool grounded = false;
  cVector3 lastPosition;
  uint32_t respotsSeen = 0;
  int32_t score = 0;
};

RideTotals sTotals;

// The player viewport 0 follows: a script may hand the view (and the pad)
// to another player than the first.
const Player* ReportedPlayer() {
  GameSession& session = GetGameSession();
  const Viewport* viewport = session.GetViewport(0);
  if (viewport != nullptr && viewport->GetPlayer() != nullptr) return viewport->GetPlayer();
  return session.GetPlayer(0);
}

// Metres a second of the player's vehicle.
float VehicleSpeed(const Player& player) {
  const Vehicle* vehicle = player.GetVehicle();
  const cPhysicsBody* body = vehicle != nullptr ? vehicle->GetBody() : nullptr;
  if (body == nullptr) return 0.0f;
  const cVector3& v = body->mLinearVelocity;
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

const char* Doing(const Player& player, bool ragdoll) {
  if (ragdoll) return "bail";
  if (player.Combo().mbTrickOpen != 0) return "trick";
  if (player.Combo().mbInAir != 0) return "air";
  return "riding";
}

}  // namespace

void SetRideReport(bool on) {
  sOn = on;
  sTotals = RideTotals();
}

void ReportRideFrame(uint32_t frame) {
  if (!sOn) return;
  const Player* player = ReportedPlayer();
  if (player == nullptr || player->GetVehicle() == nullptr) return;
  RideTotals& t = sTotals;
  const float dt = 1.0f / static_cast<float>(Stopwatch::GetRefreshRate());
  const float speed = VehicleSpeed(*player);
  const bool inAir = player->Combo().mbInAir != 0;
  const bool trick = player->Combo().mbTrickOpen != 0;
  const Rider* rider = player->GetRider();
  const bool ragdoll = rider != nullptr && rider->IsRagdollMode();
  const cVector3& at = player->GetVehicle()->GetPosition();
  ++t.riddenFrames;

  // Every respot, whatever sent the vehicle back (a bail, the upside-down
  // test, leaving the level); the frame of a respot made no speed.
  const bool respotted = player->Crash().mRespotCount != t.respotsSeen;
  if (respotted && t.placed) t.respots += player->Crash().mRespotCount - t.respotsSeen;
  t.respotsSeen = player->Crash().mRespotCount;
  // The speed really made: the distance the vehicle went across the ground
  // this frame (a settling bounce or the drop where it was put is none).
  const cVector3 moved = at - t.lastPosition;
  const float made = std::sqrt(moved.x * moved.x + moved.z * moved.z);
  const float across = made / dt;
  if (t.placed && t.grounded && !respotted && !ragdoll && made < kPlacedDistance && across > t.topSpeed) {
    t.topSpeed = across;
  }

  if (inAir && !ragdoll) {
    if (!t.wasInAir) {
      t.jumping = t.placed && t.grounded && !respotted && across >= kJumpTakeOffSpeed;
      if (t.jumping) ++t.jumps;
      t.currentAir = 0.0f;
    }
    if (t.jumping) {
      t.currentAir += dt;
      t.airFrames += 1.0f;
      if (t.currentAir > t.longestAir) t.longestAir = t.currentAir;
    }
  } else {
    t.currentAir = 0.0f;
    t.jumping = false;
  }
  if (trick && !t.wasTrick) {
    t.trickEntry = player->Combo().mComboCurrent;
    t.trickId = player->Combo().GetEntry(player->Combo().mComboCurrent).mTrickId;
    DebugTrace("Ride: frame %u, trick %d begun\n", frame, static_cast<int>(t.trickId));
  }
  if (!trick && t.wasTrick) {
    // Counted once it has scored: a trick that earned nothing, or whose
    // combo a bail threw away, leaves no points in its entry.
    const ComboEntry& entry = player->Combo().GetEntry(t.trickEntry);
    const bool scored = entry.mTrickId == t.trickId && entry.mScore > 0;
    if (scored) ++t.tricks;
    DebugTrace("Ride: frame %u, trick ended%s\n", frame, scored ? ", scored" : "");
  }
  if (ragdoll && !t.wasRagdoll) ++t.bails;
  // On the ground from the frame after it was put down: the frame of a
  // respot (and the settling move after it) is no ride.
  if (respotted) {
    t.grounded = false;
  } else if (!inAir && !ragdoll) {
    t.grounded = true;
  }
  t.wasInAir = inAir && !ragdoll;
  t.wasTrick = trick;
  t.wasRagdoll = ragdoll;
  t.placed = true;
  t.lastPosition = at;
  t.score = player->mSessionScore;

  if (frame % Stopwatch::GetRefreshRate() != 0) return;
  DebugPrintf("Ride: frame %u, %.1f m/s at (%.1f, %.1f, %.1f), score %d, %s\n", frame, static_cast<double>(speed),
              static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
              static_cast<int>(player->mSessionScore), Doing(*player, ragdoll));
}

void ReportRideSummary(uint32_t frames) {
  if (!sOn) return;
  const RideTotals& t = sTotals;
  DebugPrintf(
      "Ride summary: %u frames (%u riding), %u jumps, %.2f s in the air (longest %.2f s), %u tricks scored, %u bails, "
      "%u respots, top speed %.1f m/s, score %d\n",
      frames, t.riddenFrames, t.jumps, static_cast<double>(t.airFrames) / Stopwatch::GetRefreshRate(),
      static_cast<double>(t.longestAir), t.tricks, t.bails, t.respots, static_cast<double>(t.topSpeed),
      static_cast<int>(t.score));
}
