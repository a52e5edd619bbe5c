// The state hash (see StateHash.h).
#include "Code/Main/StateHash.h"

#include "Kiln/Checksum.h"
#include "Kiln/DebugOutput.h"
#include "game/controls/Controls.h"
#include "game/session/Session.h"
#include "physics/body/cPhysicsBody.h"
#include "vehicles/Rider.h"
#include "world/Entity.h"
#include "world/ObjectList.h"
#include "world/PhysicalEntity.h"

namespace {

// Boils the simulated world down to one CRC-32 by feeding raw value bytes to Crc32, each call
// starting from the previous result, so the order of the Add calls is part of the hash.
// PrintStateHashLine and HoldStateHash store the result in sHeld; PrintHeldStateHashLine only
// reads it, and prints 00000000 if neither ran first with the lines on.
bool sLines = false;
uint32_t sHeld = 0;

struct Hash {
  uint32_t crc = 0xFFFFFFFFu;
  // Takes the value's bytes as they lie in memory. A struct without its own overload lands here
  // too, with any padding and pointers it has, hence the member-by-member overloads below.
  template <typename T>
  void Add(const T& value) {
    crc = Crc32(&value, sizeof value, crc);
  }
  void Add(const cVector3& v) {
    Add(v.x);
    Add(v.y);
    Add(v.z);
  }
  void Add(const cQuat& q) {
    Add(q.x);
    Add(q.y);
    Add(q.z);
    Add(q.s);
  }
  void Add(const cPhysicsBody& body) {
    Add(body.mPosition);
    Add(body.mOrientation);
    Add(body.mLinearVelocity);
    Add(body.mAngularVelocity);
  }
};

void AddPhysical(Entity* entity, void* context) {
  Hash& hash = *static_cast<Hash*>(context);
  // Only PhysicalEntity members join the Physical list.
  const auto* physical = static_cast<PhysicalEntity*>(entity);
  hash.Add(static_cast<uint32_t>(physical->GetKind()));
  const cPhysicsBody* body = physical->GetBody();
  // The flag goes in even for a missing body, so gaining or losing one changes the hash.
  hash.Add(static_cast<uint32_t>(body != nullptr));
  if (body != nullptr) hash.Add(*body);
}

void AddRider(Hash& hash, const Rider& rider) {
  hash.Add(rider.mbRagdollMode);
  hash.Add(rider.mRespotTimer);
  hash.Add(rider.mRagdoll.mbActive);
  if (rider.mRagdoll.mbActive == 0) return;
  // Without the cast the template would be the better match and hash the whole part instead of its
  // four body values.
  for (const JigRagdollPart& part : rider.mRagdoll.mParts) hash.Add(static_cast<const cPhysicsBody&>(part));
}

void AddPlayer(Hash& hash, const Player* player) {
  hash.Add(static_cast<uint32_t>(player != nullptr));
  if (player == nullptr) return;
  hash.Add(player->mMissionScore);
  hash.Add(player->mSessionScore);
  hash.Add(player->Combo().mComboTotal);
  hash.Add(player->Combo().mStuntState);
  hash.Add(player->Combo().mbInAir);
  hash.Add(player->Combo().mbTrickOpen);
  hash.Add(player->Combo().mbBailStarted);
  const Rider* rider = player->GetRider();
  hash.Add(static_cast<uint32_t>(rider != nullptr));
  if (rider != nullptr) AddRider(hash, *rider);
}

}  // namespace

uint32_t ComputeStateHash() {
  Hash hash;
  ObjectList::Visit(ObjectList::kPhysical, &AddPhysical, &hash);
  const GameSession& session = GetGameSession();
  for (int32_t slot = 0; slot < Player::kMaxPlayers; ++slot) AddPlayer(hash, session.GetPlayer(slot));
  // The final inversion, with the 0xFFFFFFFF start, makes this the standard CRC-32 of the bytes
  // fed.
  return ~hash.crc;
}

void SetStateHashLines(bool on) { sLines = on; }

void PrintStateHashLine(uint32_t frame) {
  if (!sLines) return;
  sHeld = ComputeStateHash();
  DebugPrintf("state-hash %u %08X\n", frame, sHeld);
}

void HoldStateHash() {
  if (sLines) sHeld = ComputeStateHash();
}

void PrintHeldStateHashLine(uint32_t frame) {
  if (sLines) DebugPrintf("state-hash %u %08X\n", frame, sHeld);
}
