// The ride report (see RideReport.h).
#include "Code/Main/RideReport.h"

#include <cmath>

#include "Kiln/DebugOutput.h"
#include "Kiln/Stopwatch.h"
#include "game/controls/Player.h"
#include "game/session/GameSession.h"
#include "physics/body/cPhysicsBody.h"
#include "vehicles/Rider.h"
#include "vehicles/Vehicle.h"
#include "worldfx/view/Viewport.h"

namespace {

bool sOn = false;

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
  if (player.mbTrickOpen != 0) return "trick";
  if (player.mbInAir != 0) return "air";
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
  const bool inAir = player->mbInAir != 0;
  const bool trick = player->mbTrickOpen != 0;
  const Rider* rider = player->GetRider();
  const bool ragdoll = rider != nullptr && rider->IsRagdollMode();
  ++t.riddenFrames;
  if (!ragdoll && speed > t.topSpeed) t.topSpeed = speed;
  if (inAir && !ragdoll) {
    if (!t.wasInAir) ++t.jumps;
    t.currentAir += dt;
    t.airFrames += 1.0f;
    if (t.currentAir > t.longestAir) t.longestAir = t.currentAir;
  } else {
    t.currentAir = 0.0f;
  }
  if (trick && !t.wasTrick) {
    ++t.tricks;
    DebugTrace("Ride: frame %u, trick %d begun\n", frame,
               static_cast<int>(player->GetComboEntry(player->mComboCurrent).mTrickId));
  }
  if (!trick && t.wasTrick) DebugTrace("Ride: frame %u, trick ended\n", frame);
  if (ragdoll && !t.wasRagdoll) ++t.bails;
  if (!ragdoll && t.wasRagdoll) ++t.respots;
  t.wasInAir = inAir && !ragdoll;
  t.wasTrick = trick;
  t.wasRagdoll = ragdoll;
  t.score = player->mSessionScore;

  if (frame % Stopwatch::GetRefreshRate() != 0) return;
  const cVector3& at = player->GetVehicle()->GetPosition();
  DebugPrintf("Ride: frame %u, %.1f m/s at (%.1f, %.1f, %.1f), score %d, %s\n", frame, static_cast<double>(speed),
              static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
              static_cast<int>(player->mSessionScore), Doing(*player, ragdoll));
}

void ReportRideSummary(uint32_t frames) {
  if (!sOn) return;
  const RideTotals& t = sTotals;
  DebugPrintf(
      "Ride summary: %u frames (%u riding), %u jumps, %.2f s in the air (longest %.2f s), %u tricks begun, %u bails, "
      "%u respots, top speed %.1f m/s, score %d\n",
      frames, t.riddenFrames, t.jumps, static_cast<double>(t.airFrames) / Stopwatch::GetRefreshRate(),
      static_cast<double>(t.longestAir), t.tricks, t.bails, t.respots, static_cast<double>(t.topSpeed),
      static_cast<int>(t.score));
}
