// Trigger volumes, gap zones and challenges, combo zones and unsafe ground.
#include "world/mapentity/ZoneEntities.h"

#include "Kiln/DebugOutput.h"
#include "Kiln/cMatrix33.h"

namespace {

// Sets the zone's cube (shape 0) or oriented box (shape 2); other shapes
// leave it without one, containing nothing.
void SetShape(cMapEntityZone& zone, const MapEntityZoneShape& shape, uint32_t filterMode, const cVector3& centre,
              const cVector3& angles) {
  // A cube takes its size from the first half extent alone and ignores the angles; a box uses all
  // three and is turned by them.
  if (shape.mShape == cMapEntityZone::kShapeCube) {
    zone.SetShapeCube(filterMode, centre, shape.mHalf[0]);
  } else if (shape.mShape == cMapEntityZone::kShapeBox) {
    cMatrix33 orientation;
    MakeMapEntityOrientation(orientation, angles.x, angles.y, angles.z);
    zone.SetShapeBox(filterMode, centre, cVector3(shape.mHalf[0], shape.mHalf[1], shape.mHalf[2]), orientation);
  }
}

// Shared by zones that are switched purely by messages; anything but activate and deactivate is
// ignored.
void JoinOrLeave(cMapEntity& entity, uint32_t message) {
  if (message == kMapEntityActivate) entity.SetUpdating(true);
  if (message == kMapEntityDeactivate) entity.SetUpdating(false);
}

}  // namespace

// ---- Player listener ----

bool MapEntityPlayerListener::Add() {
  // Makes a repeated Add harmless: the listener is never registered twice for the same combo.
  if (mbRegistered) return true;
  MapEntityServices& services = GetMapEntityServices();
  const bool end = services.AddPlayerEventListener(mSlot, MapEntityServices::kPlayerEventComboEnd, this);
  const bool lost = services.AddPlayerEventListener(mSlot, MapEntityServices::kPlayerEventComboLost, this);
  // Both calls are made before this test, so a refusal of the first does not skip the second. One
  // success is enough to count as registered, which makes Remove run later.
  mbRegistered = end || lost;
  return mbRegistered;
}

void MapEntityPlayerListener::Remove() {
  if (!mbRegistered) return;
  MapEntityServices& services = GetMapEntityServices();
  services.RemovePlayerEventListener(mSlot, MapEntityServices::kPlayerEventComboEnd, this);
  services.RemovePlayerEventListener(mSlot, MapEntityServices::kPlayerEventComboLost, this);
  mbRegistered = false;
}

void MapEntityPlayerListener::OnMapEntityEvent(int32_t event, intptr_t value) {
  // Adds the slot to the event, so one owner can tell its players' listeners apart; before Bind
  // there is no owner and the event is dropped.
  if (mpOwner != nullptr) mpOwner->OnPlayerEvent(mSlot, event, value);
}

// ---- Trigger volume ----

void cTriggerVolume::Initialise() {
  cMapEntityZone::Initialise();
  SetShape(*this, mData.mShape, mData.mFilterMode, mData.mCentre, mData.mAngles);
  SetUpdating(true);
}

void cTriggerVolume::HandleMessage(uint32_t message) { JoinOrLeave(*this, message); }

void cTriggerVolume::OnEnter(PhysicalEntity* entity) {
  // In this mode only an entity carrying the payload's tag sets off the pair, and it is marked as
  // hit after the pair has been sent. In other modes whatever enters sends it.
  if (mData.mFilterMode == kFilterTagged) {
    MapEntityServices& services = GetMapEntityServices();
    if (!services.HasTaggedEntityId(entity, mData.mTag)) return;
    SendPair(mData.mEnter);
    services.MarkTaggedEntityHit(entity, mData.mTag);
    return;
  }
  SendPair(mData.mEnter);
}

void cTriggerVolume::OnLeave(PhysicalEntity* entity) {
  // The same tag test as on entering, but leaving marks nothing.
  if (mData.mFilterMode == kFilterTagged && !GetMapEntityServices().HasTaggedEntityId(entity, mData.mTag)) return;
  SendPair(mData.mLeave);
}

// ---- Gap zone ----

void cGapZone::Reset() {
  cMapEntityZone::Reset();
  SetShape(*this, mData.mShape, 0, mData.mCentre, mData.mAngles);
  // A flag left from before the reset would make a challenge believe a player is still in the
  // zone.
  for (uint8_t& inside : mbInside) inside = 0;
  SetUpdating(true);
}

void cGapZone::OnEnter(PhysicalEntity* entity) {
  // The index is negative for an entity that is not a player; the upper test keeps it inside
  // mbInside.
  const int32_t slot = FindPlayerIndex(entity);
  if (slot >= 0 && slot < kSlots) mbInside[slot] = 1;
}

void cGapZone::OnLeave(PhysicalEntity* entity) {
  const int32_t slot = FindPlayerIndex(entity);
  if (slot >= 0 && slot < kSlots) mbInside[slot] = 0;
}

// ---- Gap challenge ----

cGapChallengeEntity::~cGapChallengeEntity() {
  // The services hold pointers to this object and its listeners, so both must be withdrawn before
  // it is destroyed.
  RemoveListeners();
  if (mbSubscribed) GetMapEntityServices().UnsubscribeSessionEvent(MapEntityServices::kEventPlayerRespotted, this);
}

void cGapChallengeEntity::RemoveListeners() {
  for (MapEntityPlayerListener& listener : mListeners) listener.Remove();
}

void cGapChallengeEntity::Reset() {
  cMapEntity::Reset();
  for (uint8_t& state : mState) state = kWaiting;
  SetUpdating(true);
  // The flag keeps a repeated Reset from subscribing a second time.
  if (!mbSubscribed)
    mbSubscribed = GetMapEntityServices().SubscribeSessionEvent(MapEntityServices::kEventPlayerRespotted, this);
}

void cGapChallengeEntity::Initialise() {
  cMapEntity::Initialise();
  // Resolves both ids to gap zones; an unknown id or an entity of another kind gives null, and
  // Update then does nothing.
  for (int32_t i = 0; i < 2; ++i) {
    cMapEntity* zone = FindById(i == 0 ? mData.mZoneA : mData.mZoneB);
    mpZones[i] = zone != nullptr ? zone->AsGapZone() : nullptr;
  }
  mText = GetMapEntityServices().LookupTextName(mData.mTextName);
  for (int32_t slot = 0; slot < kSlots; ++slot) mListeners[slot].Bind(this, slot);
}

void cGapChallengeEntity::OnMapEntityEvent(int32_t event, intptr_t value) {
  // A vehicle put back in mid-jump must not finish the gap, so its attempt starts over. The value
  // is the slot and is checked before it is used as an index.
  if (event == MapEntityServices::kEventPlayerRespotted && value >= 0 && value < kSlots) mState[value] = kWaiting;
}

// Runs each player through waiting, in the start zone and in the air. With direction 2, a player
// who enters zone B gets direction 1, must leave it off safe ground and then reach zone 1 - 1 = 0,
// which is zone A. The success pair is not sent here but when the combo ends well.
void cGapChallengeEntity::Update(float dt) {
  cMapEntity::Update(dt);
  // Zones that are not gap zones: the challenge never leaves waiting.
  if (mpZones[0] == nullptr || mpZones[1] == nullptr) return;
  MapEntityServices& services = GetMapEntityServices();
  const int32_t players = services.GetPlayerCount();
  for (int32_t slot = 0; slot < kSlots && slot < players; ++slot) {
    // A player without a live vehicle keeps the state reached so far.
    if (!services.HasPlayer(slot) || services.GetLiveVehicle(slot) == nullptr) continue;
    switch (mState[slot]) {
      case kWaiting:
        // Direction 0 allows only A to B, 1 only B to A, 2 both; a player inside both zones at
        // once starts from A.
        if ((mData.mDirection == 0 || mData.mDirection == 2) && mpZones[0]->IsInside(slot)) {
          mDirection[slot] = 0;
          mState[slot] = kInStart;
        } else if ((mData.mDirection == 1 || mData.mDirection == 2) && mpZones[1]->IsInside(slot)) {
          mDirection[slot] = 1;
          mState[slot] = kInStart;
        }
        break;
      case kInStart:
        // Rolling out on safe ground is no attempt and sends nothing; only leaving off safe ground
        // starts the jump.
        if (!mpZones[mDirection[slot]]->IsInside(slot))
          mState[slot] = services.IsOnSafeGround(slot) ? kWaiting : kInAir;
        break;
      case kInAir:
        // Tested before the target zone, so a player who is back on safe ground in the update that
        // reaches the zone has failed.
        if (services.IsOnSafeGround(slot)) {
          SendPair(mData.mFailure);
          mState[slot] = kWaiting;
        } else if (mpZones[1 - mDirection[slot]]->IsInside(slot)) {
          services.AddComboScore(slot, kGapScoreKind, mText, mData.mValue);
          char name[12];
          DebugPrintf("Map entities: gap %s made by player %d (%d)\n", GetEntityName(GetId(), name),
                      static_cast<int>(slot), static_cast<int>(mData.mValue));
          // From here the combo decides. A second crossing in the same combo finds the listener
          // already registered, so one pair answers for both.
          mListeners[slot].Add();
          mState[slot] = kWaiting;
        }
        break;
      default: mState[slot] = kWaiting; break;
    }
  }
}

void cGapChallengeEntity::OnPlayerEvent(int32_t slot, int32_t event, intptr_t value) {
  MapEntityServices& services = GetMapEntityServices();
  // Removed first: what the pair sets off may end another combo.
  mListeners[slot].Remove();
  // Only a combo end with value 1 is a success; a lost combo or an end with another value sends
  // the failure pair.
  if (event == MapEntityServices::kPlayerEventComboEnd && value == 1) {
    services.FirePlayerEvent(slot, MapEntityServices::kPlayerEventTransfer, static_cast<int32_t>(GetId()));
    if (services.IsProgressFlagSet()) services.AddTransfer(GetId());
    SendPair(mData.mSuccess);
  } else {
    SendPair(mData.mFailure);
  }
}

void cGapChallengeEntity::Deactivate() {
  if (mbSubscribed) GetMapEntityServices().UnsubscribeSessionEvent(MapEntityServices::kEventPlayerRespotted, this);
  // Allows the next Reset to subscribe again and keeps the destructor from unsubscribing twice.
  mbSubscribed = false;
  RemoveListeners();
  cMapEntity::Deactivate();
}

// ---- Combo zone ----

cComboZone::~cComboZone() {
  for (MapEntityPlayerListener& listener : mListeners) listener.Remove();
}

// Both limits are exclusive: 1000 and 5000 accept 1001 to 4999. A highest value not above the
// lowest means no upper limit, so 1000 and 0 accept everything over 1000.
bool cComboZone::IsInRange(int32_t score) const {
  if (mData.mHighest <= mData.mLowest) return score > mData.mLowest;
  return score > mData.mLowest && score < mData.mHighest;
}

bool cComboZone::IsHighlighted(int32_t total) const {
  // The limits count here, unlike in IsInRange: with 1000 and 5000 a total of 1000 is highlighted,
  // but success needs 1001.
  return total >= mData.mLowest && (total <= mData.mHighest || mData.mHighest < mData.mLowest);
}

void cComboZone::Reset() {
  cMapEntityZone::Reset();
  if (mData.mNoHud == 0) GetMapEntityServices().SetMapEntityBarFlag(true);
  mbBarShown = 0;
  for (int32_t& value : mInRange) value = 0;
  SetUpdating(true);
}

void cComboZone::Initialise() {
  cMapEntityZone::Initialise();
  SetShape(*this, mData.mShape, 0, mData.mCentre, mData.mAngles);
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    mbStarted[slot] = 0;
    // Add and the events need the owner and slot set here, so this comes before any combo can
    // start in the zone.
    mListeners[slot].Bind(this, slot);
  }
}

// Starts watching a player's combo, once until that combo ends or the zone stops. The started mark
// is set before the pair is sent, so anything the pair sets off already sees the slot as started.
void cComboZone::StartFor(PhysicalEntity* entity) {
  const int32_t slot = FindPlayerIndex(entity);
  if (slot < 0 || slot >= kSlots || mbStarted[slot] != 0) return;
  if (!GetMapEntityServices().IsComboRunning(slot)) return;
  mbStarted[slot] = 1;
  mListeners[slot].Add();
  SendPair(mData.mStarted);
}

void cComboZone::OnLeave(PhysicalEntity* entity) {
  // Start mode 0 takes the combo that is running as the player leaves; mode 1 takes it as soon as
  // one runs inside.
  if (mData.mStartMode == 0) StartFor(entity);
}

void cComboZone::WhileInside(PhysicalEntity* entity) {
  if (mData.mStartMode == 1) StartFor(entity);
}

void cComboZone::OnPlayerEvent(int32_t slot, int32_t event, intptr_t) {
  MapEntityServices& services = GetMapEntityServices();
  // The slot is cleared before the closing pair goes out, so what the pair sets off can start the
  // player afresh.
  mListeners[slot].Remove();
  mbStarted[slot] = 0;
  // A lost combo fails whatever its score.
  const bool success = event == MapEntityServices::kPlayerEventComboEnd && IsInRange(services.GetComboScore(slot));
  if (mData.mNoHud == 0) {
    mInRange[slot] = 0;
    services.SetTrickDisplayLineValue(slot, 0);
  }
  SendPair(success ? mData.mSuccess : mData.mFailure);
}

void cComboZone::Update(float dt) {
  cMapEntityZone::Update(dt);
  if (mData.mNoHud != 0) return;
  MapEntityServices& services = GetMapEntityServices();
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    const int32_t value = mbStarted[slot] != 0 && IsHighlighted(services.GetTrickDisplayTotal(slot)) ? 1 : 0;
    // Acts on changes only: the in-range pair is sent once when the total comes into range, and
    // falling out of it just clears the display line.
    if (value == mInRange[slot]) continue;
    mInRange[slot] = value;
    if (value == 1) SendPair(mData.mInRange);
    services.SetTrickDisplayLineValue(slot, value);
  }
}

// Ends the watch without sending success or failure.
void cComboZone::StopAll() {
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    if (mbStarted[slot] != 0) mListeners[slot].Remove();
    mbStarted[slot] = 0;
  }
}

void cComboZone::HandleMessage(uint32_t message) {
  MapEntityServices& services = GetMapEntityServices();
  switch (message) {
    case kMapEntityTrigger: {
      // A trigger judges the running combos at once but does not end them: the listeners stay, and
      // each combo still sends its own result later.
      if (!IsUpdating()) return;
      bool inRange = false;
      bool outOfRange = false;
      // Each started slot sets one of the two flags. At most one pair is sent, and one player in
      // range is enough for success: slot 0 in range and slot 1 out of it send only the success
      // pair.
      for (int32_t slot = 0; slot < kSlots; ++slot) {
        if (mbStarted[slot] == 0) continue;
        (IsInRange(services.GetComboScore(slot)) ? inRange : outOfRange) = true;
      }
      if (inRange) {
        SendPair(mData.mSuccess);
      } else if (outOfRange) {
        SendPair(mData.mFailure);
      }
      return;
    }
    case kMapEntityActivate:
      // Reset already leaves the zone updating, so the bar is set up here only after a deactivate
      // message.
      if (IsUpdating()) return;
      SetUpdating(true);
      for (int32_t& value : mInRange) value = 0;
      if (mData.mNoHud != 0) {
        services.SetScoreWatcherBar(0, 0);
      } else {
        services.SetScoreWatcherBar(mData.mLowest, mData.mLowest);
        services.ShowHudElement(MapEntityServices::kHudElementScoreBar);
        mbBarShown = 1;
      }
      return;
    case kMapEntityDeactivate:
      if (!IsUpdating()) return;
      StopAll();
      SetUpdating(false);
      for (int32_t& value : mInRange) value = 0;
      // Hidden only if this zone showed it, so a bar it did not put up is left alone.
      if (mbBarShown != 0) services.HideHudElement(MapEntityServices::kHudElementScoreBar);
      mbBarShown = 0;
      return;
    default: return;
  }
}

void cComboZone::Deactivate() {
  cMapEntityZone::Deactivate();
  // Goes over every slot, started or not; Remove returns at once for a listener that is not
  // registered.
  for (MapEntityPlayerListener& listener : mListeners) listener.Remove();
  for (uint8_t& started : mbStarted) started = 0;
}

// ---- Unsafe ground ----

void cUnsafeGroundZone::Reset() {
  cMapEntityZone::Reset();
  cMatrix33 orientation;
  MakeMapEntityOrientation(orientation, mData.mAngles.x, mData.mAngles.y, mData.mAngles.z);
  // Always a box, with filter mode 0; this payload has no choice of shape.
  SetShapeBox(0, mData.mCentre, mData.mHalfExtents, orientation);
  SetUpdating(true);
}

void cUnsafeGroundZone::HandleMessage(uint32_t message) { JoinOrLeave(*this, message); }

void cUnsafeGroundZone::OnEnter(PhysicalEntity* entity) {
  cMapEntityZone::OnEnter(entity);
  const int32_t slot = FindPlayerIndex(entity);
  // Entering only leaves a trace; the effect itself comes from WhileInside.
  if (slot >= 0) DebugTrace("Unsafe ground: player %d entered; no safe ground while inside\n", static_cast<int>(slot));
}

void cUnsafeGroundZone::WhileInside(PhysicalEntity* entity) {
  const int32_t slot = FindPlayerIndex(entity);
  // Asked for again on each call while the player is inside; leaving the zone makes no matching
  // call here.
  if (slot >= 0) GetMapEntityServices().SuspendSafeGround(slot);
}
