// The tag and theft chase (see GameModes.h).
#include <algorithm>
#include <cmath>

#include "Kiln/DebugOutput.h"
#include "game/controls/Controls.h"
#include "game/modes/GameModes.h"

namespace {

// Runs the chase, where one player is "it" or holds the item, and contact passes the role on.
// Begin gives each player with a pad port a marker and a score record, then draws the first
// holder. Each Update credits the frame to the holder, hands the item over if a theft holder has
// crashed, places the icon, and tests for touches once the immunity has run out. When time is up,
// Rank sorts the records into final places. In tag the least time held wins, in theft the most.
constexpr float kIconSpin = 6.0f;         // radians per second
constexpr float kIconCrashedRise = 3.5f;  // above the fallen rider
constexpr float kIconRise = 1.05f;        // straight up
constexpr float kIconLift = 2.45f;        // along the body's up axis
constexpr int32_t kMaxDraws = 64;

TagSettings gSettings;
TagMode* gpCurrent = nullptr;

// A tag record needs a pad port: a player without one sits the game out.
int32_t PortOf(PartyWorld& world, Player& player) {
  const int32_t port = world.GetPadPort(player);
  return port >= 0 && port < TagMode::kRecords ? port : -1;
}

}  // namespace

TagSettings& GetTagSettings() { return gSettings; }
TagMode* TagMode::GetCurrentGame() { return gpCurrent; }

TagMode::TagMode(bool tag) : mbTag(tag ? 1u : 0u) {
  mTimeLimit = GetGameModeTimeLimit();
  // Each new game starts from default settings, so changes made through GetTagSettings must come
  // after construction.
  gSettings = TagSettings{};
  GetPartyWorld().LoadIcon(tag ? "Tag_Icon.rom" : "Theft_Icon.rom");
  mState = kStateStarting;
  gpCurrent = this;
}

TagMode::~TagMode() {
  GetPartyWorld().FreeIcon();
  // A newer game may already have registered itself, and its pointer must survive this one's end.
  if (gpCurrent == this) gpCurrent = nullptr;
}

void TagMode::SetupParticipants() {
  mElapsed = 0.0f;
  mSinceTag = 0.0f;
  mState = kStateStarting;
  gSettings.mImmuneTime = 3.0f;
}

// Packs eligible players to the front: slots 0 and 2 become entries 0 and 1, so an entry's index
// is not its slot. The array needs room for kSlots pointers.
int32_t TagMode::PlayerCount(Player** players) const {
  PartyWorld& world = GetPartyWorld();
  int32_t count = 0;
  for (int32_t slot = 0; slot < PartyWorld::kSlots; ++slot) {
    Player* player = world.GetPlayer(slot);
    if (player != nullptr && PortOf(world, *player) >= 0) players[count++] = player;
  }
  return count;
}

void TagMode::Begin() {
  PartyWorld& world = GetPartyWorld();
  mRandom = cRandom(world.GetClockCount());
  mState = kStateRunning;
  Player* players[PartyWorld::kSlots] = {};
  const int32_t count = PlayerCount(players);
  for (int32_t slot = 0; slot < PartyWorld::kSlots; ++slot) {
    Player* player = world.GetPlayer(slot);
    if (player != nullptr && PortOf(world, *player) < 0) {
      DebugPrintf("Tag: player %d has no pad port and sits the game out\n", static_cast<int>(slot + 1));
    }
  }
  for (Record& record : mScores) record = Record{};
  if (count == 0) {
    DebugPrintf("Tag: no pad players; the game ends\n");
    mState = kStateFinished;
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    cVector3 position(0.0f, 0.0f, 0.0f);
    world.GetRiderPosition(*players[i], &position);
    players[i]->mMarkerId = world.AddMarker(position);
    // Records are indexed by port and store port plus one, so port 0 is stored as 1 and 0 is left
    // to mean an unused record.
    mScores[PortOf(world, *players[i])].mPortPlusOne = PortOf(world, *players[i]) + 1;
  }
  mpIt = players[mRandom.GetInt(count)];
  world.SetMarkerKind(mpIt->mMarkerId, true);
  // In tag everyone except "it" gets the handicap; in theft only the holder does. HandOver keeps
  // the same split.
  if (mbTag != 0) {
    for (int32_t i = 0; i < count; ++i) world.ScaleTuning(*players[i], gSettings.mHandicap);
    world.RestoreTuning(*mpIt);
  } else {
    world.ScaleTuning(*mpIt, gSettings.mHandicap);
  }
  mbRunning = 1;
  DebugPrintf("Tag: %d players, player %d starts %s\n", static_cast<int>(count),
              static_cast<int>(PortOf(world, *mpIt) + 1), mbTag != 0 ? "it" : "with the item");
}

// Needs a current holder, since its marker is reset first. Restarting mSinceTag is what makes the
// new holder immune.
void TagMode::HandOver(Player* to) {
  PartyWorld& world = GetPartyWorld();
  Player* from = mpIt;
  world.SetMarkerKind(from->mMarkerId, false);
  world.SetMarkerKind(to->mMarkerId, true);
  mpIt = to;
  mSinceTag = 0.0f;
  if (mbTag != 0) {
    Player* players[PartyWorld::kSlots] = {};
    const int32_t count = PlayerCount(players);
    for (int32_t i = 0; i < count; ++i) world.ScaleTuning(*players[i], gSettings.mHandicap);
    // Must follow the loop, which has just scaled the new "it" along with everyone else.
    world.RestoreTuning(*to);
  } else {
    world.RestoreTuning(*from);
    world.ScaleTuning(*to, gSettings.mHandicap);
  }
  DebugPrintf("Tag: player %d %s at %.2f s\n", static_cast<int>(PortOf(world, *to) + 1),
              mbTag != 0 ? "is it" : "has the item", static_cast<double>(mElapsed));
}

int32_t TagMode::Update(float dt) {
  if (mbRunning == 0 || mpIt == nullptr) return mState;
  PartyWorld& world = GetPartyWorld();
  const int32_t port = PortOf(world, *mpIt);
  if (port < 0) return mState;
  Record& held = mScores[port];
  held.mTime += dt;
  held.mLastHeld = mElapsed;
  // Tests the time before this frame is added, so the holder is still credited with the final
  // frame. Clearing mbRunning matters because Rank reorders the records, and they can no longer be
  // looked up by port.
  if (mElapsed > mTimeLimit) {
    mState = kStateFinished;
    mbRunning = 0;
    Rank();
    return mState;
  }
  mElapsed += dt;
  mSinceTag += dt;
  if (mbTag == 0 && world.IsCrashed(*mpIt)) {
    Player* players[PartyWorld::kSlots] = {};
    const int32_t count = PlayerCount(players);
    bool anyStanding = false;
    for (int32_t i = 0; i < count; ++i) anyStanding = anyStanding || !world.IsCrashed(*players[i]);
    // With everyone down the item stays where it is.
    for (int32_t draw = 0; anyStanding && draw < kMaxDraws; ++draw) {
      Player* candidate = players[mRandom.GetInt(count)];
      if (candidate == mpIt || world.IsCrashed(*candidate)) continue;
      HandOver(candidate);
      break;
    }
  }
  PlaceIcon();
  if (mSinceTag > gSettings.mImmuneTime) TouchTest();
  return mState;
}

void TagMode::PlaceIcon() {
  PartyWorld& world = GetPartyWorld();
  const bool crashed = world.IsCrashed(*mpIt);
  cVector3 position(0.0f, 0.0f, 0.0f);
  cMatrix33 orientation = kMatrix33Identity;
  if (crashed) {
    world.GetRiderPosition(*mpIt, &position);
    position.y += kIconCrashedRise;
  } else {
    world.GetBodyPose(*mpIt, &position, &orientation);
    position.y += kIconRise;
    // Row 1 is the body's up axis, so this part of the offset tilts with the vehicle while the
    // rise above stays vertical.
    position = position + orientation[1] * kIconLift;
  }
  const float yaw = mElapsed * kIconSpin + (crashed ? 0.0f : world.GetHeading(*mpIt));
  // Blinks grey on even tenths of a second while the tag is immune.
  const bool immune = !(mSinceTag > gSettings.mImmuneTime);
  // At 0.25 s the product truncates to 2, which is even, so the icon is grey; at 0.35 s it gives 3
  // and the normal colour returns.
  mbIconGrey = immune && static_cast<int32_t>(mSinceTag * 10.0f) % 2 == 0 ? 1u : 0u;
  world.PlaceIcon(position, yaw, mbIconGrey != 0);
}

void TagMode::TouchTest() {
  PartyWorld& world = GetPartyWorld();
  cVector3 itPosition(0.0f, 0.0f, 0.0f);
  world.GetRiderPosition(*mpIt, &itPosition);
  const float itSize = world.GetVehicleSize(*mpIt);
  Player* players[PartyWorld::kSlots] = {};
  const int32_t count = PlayerCount(players);
  for (int32_t i = 0; i < count; ++i) {
    Player* player = players[i];
    cVector3 position(0.0f, 0.0f, 0.0f);
    world.GetRiderPosition(*player, &position);
    world.MoveMarker(player->mMarkerId, position);
    if (player == mpIt) continue;
    // Treats both vehicles as spheres: radii of 1.2 and 1.0 touch at any distance under 2.2.
    if ((position - itPosition).Length() < itSize + world.GetVehicleSize(*player)) {
      HandOver(player);
      // Stops at the first touch, because mpIt has changed and itPosition now belongs to the
      // previous holder.
      return;
    }
  }
}

void TagMode::Rank() {
  // Moves unused records, which hold 0, behind the used ones so that the sorts below cover only
  // real players.
  std::stable_sort(std::begin(mScores), std::end(mScores),
                   [](const Record& a, const Record& b) { return a.mPortPlusOne > b.mPortPlusOne; });
  int32_t used = 0;
  while (used < kRecords && mScores[used].mPortPlusOne > 0) ++used;
  if (mbTag != 0) {
    // With no holder this is -1, and with a holder lacking a port it is 0. Neither matches a used
    // record, so nobody is forced into last place.
    const int32_t itPort = mpIt != nullptr ? PortOf(GetPartyWorld(), *mpIt) + 1 : -1;
    Record* it = std::find_if(mScores, mScores + used, [itPort](const Record& r) { return r.mPortPlusOne == itPort; });
    // The last one tagged goes last, whatever its time.
    if (it != mScores + used) std::rotate(it, it + 1, mScores + used);
    const int32_t others = it != mScores + used ? used - 1 : used;
    std::stable_sort(mScores, mScores + others, [](const Record& a, const Record& b) {
      // Equal times favour the player who was last "it" earlier; the theft branch reverses both
      // comparisons.
      return a.mTime != b.mTime ? a.mTime < b.mTime : a.mLastHeld < b.mLastHeld;
    });
  } else {
    std::stable_sort(mScores, mScores + used, [](const Record& a, const Record& b) {
      return a.mTime != b.mTime ? a.mTime > b.mTime : a.mLastHeld > b.mLastHeld;
    });
  }
  for (int32_t i = 0; i < used; ++i) {
    DebugPrintf("Tag: place %d player %d, %.2f s\n", static_cast<int>(i + 1), static_cast<int>(mScores[i].mPortPlusOne),
                static_cast<double>(mScores[i].mTime));
  }
}
