// Start messages, counters, relays, switches, player-event relays and
// player actions.
#include "world/mapentity/LogicEntities.h"

#include "Kiln/DebugOutput.h"
#include "Kiln/cRandom.h"

namespace {

// ---- The start-message queue ----
// A free slot holds (-1, 4) until it is used.
constexpr MapEntityMessagePair kFreeSlot = {0xFFFFFFFFu, 4u};
// Fixed storage for one load's pairs. Only the first gQueueCount entries count, and gbQueueMade
// says whether the queue exists at all, so a queue can exist and be empty.
MapEntityMessagePair gQueue[StartMessageQueue::kCapacity];
int32_t gQueueCount = 0;
bool gbQueueMade = false;
bool gbQueueFullSaid = false;

cRandom gRelayRandom;

}  // namespace

void StartMessageQueue::Create() {
  // A queue that already exists is kept with its pairs, so each start-message entity can call this
  // first without wiping what earlier ones queued.
  if (gbQueueMade) return;
  for (MapEntityMessagePair& slot : gQueue) slot = kFreeSlot;
  gQueueCount = 0;
  gbQueueMade = true;
  gbQueueFullSaid = false;
}

bool StartMessageQueue::Append(const MapEntityMessagePair& pair) {
  if (!gbQueueMade) return false;
  if (gQueueCount >= kCapacity) {
    if (!gbQueueFullSaid) DebugPrintf("Map entities: more than %d start messages; the rest are dropped\n", kCapacity);
    // Create clears this flag, so the text appears once for each queue made, however many pairs
    // overflow it.
    gbQueueFullSaid = true;
    return false;
  }
  gQueue[gQueueCount++] = pair;
  return true;
}

void StartMessageQueue::Flush() {
  if (!gbQueueMade) return;
  // Taken out first: a message may start another load.
  MapEntityMessagePair pairs[kCapacity];
  const int32_t count = gQueueCount;
  for (int32_t i = 0; i < count; ++i) pairs[i] = gQueue[i];
  // The queue stops existing before the first send. A handler that reaches Create then makes a
  // fresh queue, and its pairs wait for the next Flush instead of joining this loop.
  gbQueueMade = false;
  gQueueCount = 0;
  for (int32_t i = 0; i < count; ++i) cMapEntity::SendMessageById(pairs[i].mTarget, pairs[i].mMessage);
}

bool StartMessageQueue::Exists() { return gbQueueMade; }
int32_t StartMessageQueue::GetCount() { return gQueueCount; }

void cStartMessageEntity::Initialise() {
  StartMessageQueue::Create();
  // Target 0 means no message, so such an entity takes none of the ten slots, though it still
  // makes the queue.
  if (mData.mTarget != 0) StartMessageQueue::Append(mData);
}

// ---- Counter ----

void cCounterEntity::Reset() {
  cMapEntity::Reset();
  // The payload holds the viewport plus one, so that 0 can mean none: 1 gives viewport 0, 3 gives
  // viewport 2, and 0 or less leaves mViewport at -1.
  mbHasViewport = mData.mViewportPlusOne >= 1 ? 1 : 0;
  mViewport = mbHasViewport != 0 ? mData.mViewportPlusOne - 1 : -1;
}

// Turns the viewport's display on and refreshes both numbers, so a count kept through a
// deactivation is right again when the counter comes back.
void cCounterEntity::Show() {
  if (mbHasViewport == 0) return;
  MapEntityServices& services = GetMapEntityServices();
  services.SetViewportFlag(mViewport, 1);
  services.SetViewportValueA(mViewport, mData.mNeeded);
  services.SetViewportValueB(mViewport, mCount);
}

void cCounterEntity::Initialise() {
  mCount = 0;
  mbLatched = 0;
  mbActive = 1;
  Show();
}

void cCounterEntity::HandleMessage(uint32_t message) {
  switch (message) {
    case kMapEntityTrigger:
      if (mbActive == 0 || mbLatched != 0) return;
      ++mCount;
      // With mNeeded 3 the third trigger sends. If mOnce is 0 the count returns to 0 and the sixth
      // trigger sends again. Otherwise the counter latches at 3 and ignores triggers until a reset
      // message or Initialise. An mNeeded of 0 or less is met by each accepted trigger.
      if (mCount >= mData.mNeeded) {
        SendPair(mData.mMessage);
        if (mData.mOnce != 0) {
          mbLatched = 1;
        } else {
          mCount = 0;
        }
      }
      // Written after the count may have gone back to 0, so a repeating counter shows 0, not the
      // full number, once it has sent.
      if (mbHasViewport != 0) GetMapEntityServices().SetViewportValueB(mViewport, mCount);
      return;
    case kMapEntityActivate:
      if (mbActive != 0) return;
      Show();
      mbActive = 1;
      return;
    case kMapEntityDeactivate:
      // Deactivation hides the display but keeps mCount and mbLatched, so activation carries on
      // from the same count.
      if (mbActive == 0) return;
      if (mbHasViewport != 0) GetMapEntityServices().SetViewportFlag(mViewport, 0);
      mbActive = 0;
      return;
    // Works in any state: a latched or deactivated counter starts again from 0, active and shown.
    case kMapEntityReset:
      mCount = 0;
      mbLatched = 0;
      mbActive = 0;
      Show();
      mbActive = 1;
      return;
    default: return;
  }
}

// ---- Relay ----

void cRelayEntity::Reset() {
  cMapEntity::Reset();
  mbEnabled = 1;
}

void cRelayEntity::HandleMessage(uint32_t message) {
  // mbEnabled is tested once, before the loop. A pair whose message switches this relay off does
  // not hold back the pairs after it.
  if (message == kMapEntityTrigger && mbEnabled != 0) {
    for (const MapEntityMessagePair& pair : mData) SendPair(pair);
  }
  if (message == kMapEntityActivate) mbEnabled = 1;
  if (message == kMapEntityDeactivate) mbEnabled = 0;
}

// ---- Random relay ----

void cRandomRelayEntity::ResetRandom() { gRelayRandom = cRandom(); }

void cRandomRelayEntity::Initialise() {
  mTargetCount = 0;
  for (int32_t i = 0; i < kPairs; ++i) {
    // The ten pairs lie in two groups of five with the pick mode between them, so i = 7 reads
    // mSecond[2].
    const MapEntityMessagePair& pair = i < 5 ? mData.mFirst[i] : mData.mSecond[i - 5];
    mTargets[i] = pair.mTarget;
    mMessages[i] = pair.mMessage;
    if (pair.mTarget != 0) ++mTargetCount;
  }
  mbEnabled = 1;
  // The order is read before the first build in mode 1 (its last entry):
  // it starts as 0 … n − 1.
  for (int32_t i = 0; i < kPairs; ++i) mOrder[i] = i < mTargetCount ? i : 0;
  // Standing at the end of the order makes the first trigger build one.
  mNext = mTargetCount;
}

// Fills the first mTargetCount entries for the next round of triggers. Mode 0 draws each entry on
// its own, so a target can repeat or be left out of a round. Mode 1 only swaps entries, so each
// target comes up once per round. Other modes leave the order from Initialise, which walks the
// targets in payload order.
void cRandomRelayEntity::BuildOrder() {
  const int32_t n = mTargetCount;
  if (mData.mPickMode == 0) {
    for (int32_t i = 0; i < n; ++i) mOrder[i] = gRelayRandom.GetInt(n);
  } else if (mData.mPickMode == 1) {
    // Must be read before the refill below overwrites it. Both callers rule out zero targets, so n
    // - 1 is a valid index.
    const int32_t previousLast = mOrder[n - 1];
    for (int32_t i = 0; i < n; ++i) mOrder[i] = i;
    // As the game has it: the shuffle runs only while the first entry
    // differs from the previous last one, so a previous last of 0 keeps the
    // order unshuffled.
    for (int32_t swaps = 0; n > 1 && mOrder[0] != previousLast && swaps < 2 * n; ++swaps) {
      const int32_t a = gRelayRandom.GetInt(n);
      const int32_t b = gRelayRandom.GetInt(n);
      const int32_t kept = mOrder[a];
      mOrder[a] = mOrder[b];
      mOrder[b] = kept;
    }
  }
  mNext = 0;
}

void cRandomRelayEntity::HandleMessage(uint32_t message) {
  switch (message) {
    case kMapEntityTrigger: {
      if (mbEnabled == 0 || mTargetCount == 0) return;
      if (mNext >= mTargetCount) BuildOrder();
      // k is a rank among the filled slots, not a slot index. With targets in slots 0, 3 and 7, k
      // = 1 picks slot 3, because the loop below skips empty slots without counting them.
      const int32_t k = mOrder[mNext++];
      for (int32_t i = 0, seen = 0; i < kPairs; ++i) {
        if (mTargets[i] == 0) continue;
        if (seen++ == k) {
          DebugTrace("Random relay: target %d of %d\n", static_cast<int>(k), static_cast<int>(mTargetCount));
          SendMessageById(mTargets[i], mMessages[i]);
          return;
        }
      }
      return;
    }
    case kMapEntityActivate: mbEnabled = 1; return;
    case kMapEntityDeactivate: mbEnabled = 0; return;
    case kMapEntityReset:
      mbEnabled = 1;
      // The new order is built at once, abandoning the rest of the current round. In modes 0 and 1
      // this can draw from the shared generator, which shifts the later picks of other random
      // relays too.
      if (mTargetCount > 0) BuildOrder();
      return;
    default: return;
  }
}

// ---- Radar switch ----

void cRadarSwitchEntity::Reset() {
  cMapEntity::Reset();
  MapEntityServices& services = GetMapEntityServices();
  // Enabling the radar and setting its flag are separate service calls: Reset always enables it,
  // and only the flag follows the payload and later messages.
  services.SetRadarEnabled(true);
  mbOn = mData != 0 ? 1 : 0;
  services.SetRadarFlag(mbOn != 0);
}

void cRadarSwitchEntity::HandleMessage(uint32_t message) {
  // The service is called only when the state changes, so repeated messages of one sort have no
  // further effect.
  if (message == kMapEntityActivate && mbOn == 0) {
    mbOn = 1;
    GetMapEntityServices().SetRadarFlag(true);
  } else if (message == kMapEntityDeactivate && mbOn != 0) {
    mbOn = 0;
    GetMapEntityServices().SetRadarFlag(false);
  }
}

// ---- Feature flags ----

void cFeatureFlagsEntity::HandleMessage(uint32_t message) {
  if (message != kMapEntityTrigger) return;
  MapEntityServices& services = GetMapEntityServices();
  // Starting from a full reset makes the outcome depend on this payload alone: flags disabled by
  // an earlier trigger do not add up.
  services.ResetFeatureFlags();
  int32_t disabled = 0;
  for (int32_t word = 0; word < kWords; ++word) {
    // Any non-zero word disables its flag. Word 3 gives flag 4, word 11 gives flag 0 and word 12
    // gives flag 12, so the sixteen words reach sixteen different flags.
    if (mData[word] == 0) continue;
    // Words 0 to 10 are flags 1 to 11, word 11 is flag 0, 12 to 15 as they are.
    const int32_t flag = word <= 10 ? word + 1 : (word == 11 ? 0 : word);
    services.SetFeatureDisabled(flag);
    ++disabled;
  }
  DebugTrace("Feature flags: every feature on, then %d off\n", static_cast<int>(disabled));
}

// ---- Player-event relay ----

int32_t cPlayerEventRelay::GetConditionEvent(uint32_t condition) {
  // Several conditions share one event, as 1 and 2 do, and 3 to 18. Holds then tells them apart by
  // the event's value. A condition of 32 or more gives -1, and the relay listens to nothing.
  static constexpr int8_t kEvents[kConditions] = {12, 14, 14, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25,
                                                  25, 25, 25, 5,  29, 32, 31, 27, 30, 34, 13, 33, 19, 24, 15, 35};
  return condition < kConditions ? kEvents[condition] : -1;
}

// The services were handed a pointer to this object, so the registration has to end before the
// object does.
cPlayerEventRelay::~cPlayerEventRelay() { StopListening(); }

void cPlayerEventRelay::StopListening() {
  // A negative mListenEvent means not registered, which makes repeated calls harmless.
  if (mListenEvent < 0) return;
  GetMapEntityServices().RemovePlayerEventListener(0, mListenEvent, this);
  mListenEvent = -1;
}

void cPlayerEventRelay::Initialise() {
  // Initialise can run more than once on a live entity, and without this the earlier registration
  // would be left behind.
  StopListening();
  const int32_t event = GetConditionEvent(mData.mCondition);
  if (event >= 0 && GetMapEntityServices().AddPlayerEventListener(0, event, this)) mListenEvent = event;
  mbDone = 0;
  mbPulse = 0;
  mbEnabled = 1;
}

void cPlayerEventRelay::Deactivate() {
  cMapEntity::Deactivate();
  StopListening();
}

// Second half of the condition test, run once the event number has matched. Conditions with no
// case of their own, such as 0 or 19, hold for any value, while 15 to 18 never hold.
bool cPlayerEventRelay::Holds(intptr_t value) const {
  MapEntityServices& services = GetMapEntityServices();
  const uint32_t c = mData.mCondition;
  const auto v = static_cast<int32_t>(value);
  switch (c) {
    case 1: return v == 0;
    case 2: return v != 0;
    case 3: return v == 1;
    case 4: return v == 2;
    case 5: return services.IsAirTrick(v);
    case 14: return services.IsGroundTrick(v);
    case 15:
    case 16:
    case 17:
    case 18: return false;
    case 21: return v != 0;
    case 25: return v >= 360;
    case 27: return services.GetMultiplierTier(0) == 4;
    case 28: return v >= 540;
    case 29: return services.IsAirTrick(v);
    default:
      // Conditions 6 to 13 map to trick indices 0 to 7, so condition 9 compares the value with
      // index 3 of player 0.
      if (c >= 6 && c <= 13) return v == services.GetAirTrick(0, static_cast<int32_t>(c) - 6);
      return c < kConditions;
  }
}

void cPlayerEventRelay::OnMapEntityEvent(int32_t event, intptr_t value) {
  if (event != mListenEvent || mbEnabled == 0 || !Holds(value)) return;
  // Mode 1 stays shut after its first message. Mode 2 shuts only until the next Update, so three
  // matching events within one step send one message.
  if ((mData.mRepeat == 1 && mbDone != 0) || (mData.mRepeat == 2 && mbPulse != 0)) return;
  SendPair(mData.mMessage);
  if (mData.mRepeat == 1) mbDone = 1;
  if (mData.mRepeat == 2) {
    mbPulse = 1;
    // The relay joins the updating list only to have its pulse cleared. Update does that and takes
    // it off again, so an idle relay costs nothing per step.
    SetUpdating(true);
  }
}

void cPlayerEventRelay::Update(float dt) {
  cMapEntity::Update(dt);
  mbPulse = 0;
  SetUpdating(false);
}

// Activate and deactivate change only mbEnabled, so a relay in mode 1 that has sent does not send
// again for being switched off and on.
void cPlayerEventRelay::HandleMessage(uint32_t message) {
  if (message == kMapEntityActivate) mbEnabled = 1;
  if (message == kMapEntityDeactivate) mbEnabled = 0;
  if (message == kMapEntityReset) {
    mbDone = 1;
    mbPulse = 0;
    SetUpdating(false);
    mbEnabled = 1;
  }
}

// ---- Player action ----

void cPlayerActionEntity::Initialise() { mText = GetMapEntityServices().LookupTextName(mData.mTextName); }

void cPlayerActionEntity::HandleMessage(uint32_t message) {
  MapEntityServices& services = GetMapEntityServices();
  // All actions work on player 0 or the mission timer, and a trigger that arrives while there is
  // no player 0 is dropped, not kept for later.
  if (message != kMapEntityTrigger || !services.HasPlayer(0)) return;
  DebugTrace("Player action: %u on player 0 (value %d)\n", static_cast<unsigned>(mData.mAction),
             static_cast<int>(mData.mValue));
  // mValue is read according to the action: an amount for 1 and 2, on or off for 3 and 5, the
  // event's value for 6, and unused for 0, 4 and 7. Numbers above 7 do nothing.
  switch (mData.mAction) {
    case 0: services.DrainTurbo(0, 1.0f); break;
    case 1: services.AddComboScore(0, 32, mText, mData.mValue); break;
    case 2: services.AddMissionTimerSeconds(mData.mValue); break;
    case 3: services.SetPlayerFrozen(0, mData.mValue != 0); break;
    case 4: services.RefillTurbo(0); break;
    case 5: services.SetScriptedFlag(0, mData.mValue != 0); break;
    case 6: services.FirePlayerEvent(0, 26, mData.mValue); break;
    case 7: services.ClearEventCounts(0); break;
    default: break;
  }
}

// ---- Region clear ----

void cRegionClearEntity::Reset() {
  cMapEntity::Reset();
  mbEnabled = 1;
}

void cRegionClearEntity::HandleMessage(uint32_t message) {
  switch (message) {
    case kMapEntityTrigger: {
      if (mbEnabled == 0) return;
      cMatrix33 orientation;
      MakeMapEntityOrientation(orientation, mData.mAngles.x, mData.mAngles.y, mData.mAngles.z);
      // The payload stores the second half extent before the first, so the fields are passed by
      // name here, not in memory order.
      const cVector3 half(mData.mHalfFirst, mData.mHalfSecond, mData.mHalfThird);
      // Any non-zero word sets its bit: words 1, 0, 1 give mask 5.
      const uint32_t mask =
          (mData.mClear[0] != 0 ? 1u : 0u) | (mData.mClear[1] != 0 ? 2u : 0u) | (mData.mClear[2] != 0 ? 4u : 0u);
      GetMapEntityServices().ClearRegion(mData.mCentre, orientation, half, mask);
      return;
    }
    case kMapEntityActivate:
    case kMapEntityReset: mbEnabled = 1; return;
    // The message was meant to switch it off; it does.
    case kMapEntityDeactivate: mbEnabled = 0; return;
    default: return;
  }
}
