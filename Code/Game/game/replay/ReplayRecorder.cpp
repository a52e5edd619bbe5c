// ReplayRecorder: memory, tables, clocks and playback (see ReplayRecorder.h).
#include "game/replay/ReplayRecorder.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Platform/System.h"
#include "anim/AnimHooks.h"
#include "audio/EngineSoundEmitter.h"
#include "audio/GameSoundHooks.h"
#include "audio/GameSoundSystem.h"
#include "core/shell/Shell.h"
#include "game/controls/Controls.h"
#include "game/setup/Setup.h"
#include "particles/ParticleReplay.h"
#include "physics/sim/cSimWorld.h"
#include "vehicles/Rider.h"
#include "world/Entity.h"
#include "world/EntityReplayTable.h"
#include "world/WorldHooks.h"
#include "worldfx/cameras/CameraKinds.h"
#include "worldfx/cameras/cCameraDirector.h"
#include "worldfx/view/Viewport.h"

namespace {

// The object map: every entity with a record, and per segment the entities
// removed from the world while it was recorded. Nodes come from each
// list's own pool.
struct MapNode {
  // This stays set when a node goes back to the free chain, so it has meaning only while the node
  // hangs from mpHead.
  Entity* mpEntity;
  MapNode* mpNext;
};

// Two singly linked chains over nodes the list does not own: mpHead links the nodes in use, mpFree
// the spare ones. Adding and removing only move a node between the chains, so nothing is allocated
// while recording.
struct MapList {
  MapNode* mpHead = nullptr;
  MapNode* mpFree = nullptr;
  int32_t mCount = 0;

  // Pushing the nodes from last to first leaves the free chain in array order: with 3 nodes it
  // runs pool[0], pool[1], pool[2]. Old links are simply forgotten, so the pool must belong to
  // this list alone.
  void Build(MapNode* pool, int32_t nodes) {
    mpHead = nullptr;
    mpFree = nullptr;
    mCount = 0;
    for (int32_t i = nodes - 1; i >= 0; --i) {
      pool[i].mpEntity = nullptr;
      pool[i].mpNext = mpFree;
      mpFree = &pool[i];
    }
  }
  bool Contains(const Entity* entity) const {
    for (const MapNode* node = mpHead; node != nullptr; node = node->mpNext)
      if (node->mpEntity == entity) return true;
    return false;
  }
  // Appends at the front; false when the pool is empty.
  bool Add(Entity* entity) {
    // Duplicates are not looked for here. AddEntityRecord asks Contains first, and NoteRemoved
    // relies on mbRemoved.
    if (mpFree == nullptr) return false;
    MapNode* node = mpFree;
    mpFree = node->mpNext;
    node->mpEntity = entity;
    node->mpNext = mpHead;
    mpHead = node;
    ++mCount;
    return true;
  }
  void Remove(const Entity* entity) {
    // The walk holds the address of the pointer that leads to a node, so unlinking the head needs
    // no case of its own. Only the first match goes; an entity that is not listed changes nothing.
    for (MapNode** link = &mpHead; *link != nullptr; link = &(*link)->mpNext) {
      if ((*link)->mpEntity != entity) continue;
      MapNode* node = *link;
      *link = node->mpNext;
      node->mpNext = mpFree;
      mpFree = node;
      --mCount;
      return;
    }
  }
  // Gives the nodes back to the free chain, so the list can be filled again without another Build.
  void Clear() {
    while (mpHead != nullptr) {
      MapNode* node = mpHead;
      mpHead = node->mpNext;
      node->mpNext = mpFree;
      mpFree = node;
    }
    mCount = 0;
  }
};

// One array serves all the lists: the main list's nodes come first, then a slice of
// kSegmentListNodes for each segment. Initialise cuts it up in that order.
constexpr int32_t kMapNodes =
    ReplayRecorder::kMainListNodes + ReplayRecorder::kSegments * ReplayRecorder::kSegmentListNodes;

// The recorder's whole state. The record tables are dense: the first count entries are live, and
// an entry's index is the channel its object stores. The arrays are held by raw pointers with no
// destructor, so they must be deleted before a fresh state is assigned over this one.
struct RecorderState {
  // One block used as a ring of segments, each kSegmentBytes long; segment k starts at k *
  // kSegmentBytes.
  uint8_t* mpBuffer = nullptr;
  ReplayPickup** mpObjects = nullptr;
  EntityReplayRecord* mpEntities = nullptr;
  StreamReplayRecord* mpEmitters = nullptr;
  StreamReplayRecord* mpEngines = nullptr;
  MapNode* mpNodes = nullptr;
  int32_t mObjectCount = 0;
  int32_t mEntityCount = 0;
  int32_t mEmitterCount = 0;
  int32_t mEngineCount = 0;
  // The recorder clock at the moment each segment was opened. Reserve measures the recorded span
  // with it, and DropOldest takes the new playback start from it.
  float mSegmentStart[ReplayRecorder::kSegments] = {};
  // Ring indexes. They are equal while the first segment is still being filled; after that
  // mCurrent runs ahead and mOldest is pushed on by DropOldest.
  int32_t mOldest = 0;
  int32_t mCurrent = 0;
  // Bytes taken from the current segment in whole pointer words. Refused requests count too, so it
  // can lie beyond what mpCursor has really passed.
  int32_t mBytesUsed = 0;
  uint8_t* mpCursor = nullptr;
  // Seconds. While recording it follows the record clocks (StepRecordClock); during playback
  // Update moves it.
  float mClock = 0.0f;
  float mPlaybackStart = 0.0f;
  int32_t mMode = kReplayModeLive;
  uint32_t mbInitialised = 0;
  uint32_t mbEnabled = 0;
  uint32_t mbPaused = 0;
  float mSpeed = 1.0f;
  float mSpeedRate = 0.0f;
  // Seconds of real time since playback was asked for or last restarted by button; UpdatePlayback
  // takes no button until it has passed mNoInputDuration.
  float mButtonTimer = 0.0f;
  int32_t mSpeedTrigger = 0;  // 0 none, 1 left (slow), 2 right (fast)
  // This and the exit request are only notes: the work is done in RiderReplayStep, when the respot
  // that was asked for arrives.
  uint32_t mbRestartRequest = 0;
  uint32_t mbExitRequest = 0;
  uint32_t mbSwitchingCameras = 0;
  // Raised by Restart and cleared at the end of the next working Update, so it can be seen in
  // between.
  uint32_t mbRestarted = 0;
  ReplayTrailEffects* mpTrail = nullptr;
  MapList mMain;
  MapList mSegmentLists[ReplayRecorder::kSegments];
};

RecorderState gState;
ReplayInputs gOwnInputs;
// Never null: SetInputs puts the recorder's own answers back when it is given null.
ReplayInputs* gpInputs = &gOwnInputs;

// The gate for recording, playback and memory. The Forget calls ask only for mbInitialised, so an
// object that goes away while the recorder is paused or disabled still leaves the tables.
bool Working() { return gState.mbInitialised != 0 && gState.mbEnabled != 0 && gState.mbPaused == 0; }

// Keeps the recorder's mode and the one told to SetReplayState in step; writing mMode alone would
// let them differ.
void SetMode(int32_t mode) {
  gState.mMode = mode;
  SetReplayState(mode);
}

// A frame time that is no number (or below 0) moves no clock.
float FrameTime(float dt) { return std::isfinite(dt) && dt > 0.0f ? dt : 0.0f; }

// May be null, so callers test it before use.
GameSoundSystem* Sound() { return GameSoundSystem::Existing(); }

void ClearEntityRecord(EntityReplayRecord& record) { std::memset(&record, 0, sizeof(record)); }
void ClearStreamRecord(StreamReplayRecord& record) { std::memset(&record, 0, sizeof(record)); }

// An entity's channel counts only when the record there points back at the entity. A stale or
// out-of-range number therefore gives -1 and can't reach another object's record.
int32_t EntityChannel(const Entity* entity) {
  const int32_t channel = entity->mReplayChannel;
  return channel >= 0 && channel < gState.mEntityCount && gState.mpEntities[channel].mpObject == entity ? channel : -1;
}

int32_t EmitterChannel(const ReplayEmitter* emitter) {
  const int32_t channel = emitter->GetReplayChannel();
  return channel >= 0 && channel < gState.mEmitterCount && gState.mpEmitters[channel].mpObject == emitter ? channel
                                                                                                          : -1;
}

int32_t EngineChannel(const EngineSoundEmitter* engine) {
  const int32_t channel = engine->GetReplayChannel();
  return channel >= 0 && channel < gState.mEngineCount && gState.mpEngines[channel].mpObject == engine ? channel : -1;
}

// Deletes the record of the channel: later records move down one place and
// their objects take their new channels.
void DeleteEntityRecord(int32_t channel) {
  EntityReplayRecord* records = gState.mpEntities;
  Entity* entity = records[channel].mpObject;
  if (entity != nullptr) entity->SetReplayChannel(-1);
  records[channel].mbRemoved = 0;
  // The count is lowered first so that i + 1 stops at the old last record. With 4 records and
  // channel 1, records 2 and 3 move to 1 and 2, and slot 3 is cleared below.
  --gState.mEntityCount;
  for (int32_t i = channel; i < gState.mEntityCount; ++i) {
    records[i] = records[i + 1];
    if (records[i].mpObject != nullptr) records[i].mpObject->SetReplayChannel(i);
  }
  ClearEntityRecord(records[gState.mEntityCount]);
}

// The lists are swept even when the entity has no channel, because they hold plain pointers that
// DropSegment later reads through. An entity must therefore be forgotten before it is destroyed.
void ForgetEntity(Entity* entity) {
  const int32_t channel = EntityChannel(entity);
  if (channel >= 0) DeleteEntityRecord(channel);
  gState.mMain.Remove(entity);
  for (MapList& list : gState.mSegmentLists) list.Remove(entity);
}

// Takes the head until the list is empty. An entity noted as removed in this segment has no frames
// in later ones, so its record and its place in the main list go with it.
void DropSegment(int32_t segment) {
  MapList& list = gState.mSegmentLists[segment];
  int32_t deleted = 0;
  while (list.mpHead != nullptr) {
    Entity* entity = list.mpHead->mpEntity;
    list.Remove(entity);
    // Looked up afresh for each entity, since every deletion moves the later records down and
    // changes their channels.
    const int32_t channel = EntityChannel(entity);
    if (channel >= 0) {
      DeleteEntityRecord(channel);
      ++deleted;
    }
    gState.mMain.Remove(entity);
  }
  if (deleted > 0)
    DebugTrace("ReplayRecorder: segment %d dropped with the records of %d removed objects\n", static_cast<int>(segment),
               static_cast<int>(deleted));
}

// The oldest segment goes: its removed entities lose their records, the
// playback start moves to the next segment, and the sound events and the
// trail let go of what came before it.
void DropOldest() {
  const int32_t next = (gState.mOldest + 1) % ReplayRecorder::kSegments;
  DropSegment(gState.mOldest);
  // The start time and mOldest are both updated before the sound and trail calls below, because
  // the sound hooks hand out exactly these two values.
  gState.mPlaybackStart = gState.mSegmentStart[next];
  gState.mOldest = next;
  if (GameSoundSystem* sound = Sound()) sound->TrimRecordedEvents();
  if (gState.mpTrail != nullptr) gState.mpTrail->ReplayTrim();
}

void AddEntityRecord(Entity* entity) {
  // With a full table the entity goes unrecorded. UpdateObject finds no channel and tries again at
  // its next update, so it gets a record once one is freed.
  if (gState.mEntityCount >= ReplayRecorder::kMaxEntities) {
    entity->SetReplayChannel(-1);
    return;
  }
  // A full main list does not stop the recording: the result of Add is ignored and the record is
  // made all the same.
  if (!gState.mMain.Contains(entity)) gState.mMain.Add(entity);
  const int32_t n = gState.mEntityCount++;
  EntityReplayRecord& record = gState.mpEntities[n];
  ClearEntityRecord(record);
  record.mpObject = entity;
  // Starting at the recorder clock rather than 0 puts all records on one time axis, so a frame
  // number divided by the rate is a recorder time.
  record.mClock = gState.mClock;
  const float rate = entity->GetReplayRate();
  // A rate that is not a positive number becomes 0, and StepRecordClock then never yields a frame
  // for the record.
  record.mRate = std::isfinite(rate) && rate > 0.0f ? rate : 0.0f;
  // The fraction is cut off: at a rate of 30 and a clock of 2.05 the product is 61.5 and the first
  // frame is 61.
  record.mFirstFrame = record.mLastFrame = static_cast<int32_t>(record.mRate * record.mClock);
  // Set before recording begins, so the entity can already reach its segment slots by channel
  // during the call.
  entity->SetReplayChannel(n);
  entity->ReplayBeginRecording(record.mFirstFrame);
}

// The recording step every replayable kind shares: the record clock runs
// on and, when it passes a new frame, the frame and its fraction.
template <typename Record>
bool StepRecordClock(Record& record, float dt, int32_t* previous) {
  // The recorder clock takes the record's time before this step is added. If a record stands at
  // 1.00 and dt is 0.02, the recorder clock becomes 1.00 and the record 1.02; a record made later
  // in the same frame starts at 1.00 and also steps to 1.02.
  if (record.mClock > gState.mClock) gState.mClock = record.mClock;
  record.mClock += dt;
  // Written as a negation so that a NaN rate is turned away too. The clock has already moved, so
  // even a record without a rate keeps time.
  if (!(record.mRate > 0.0f)) return false;
  const int32_t f = static_cast<int32_t>(record.mClock * record.mRate);
  // Several short steps can fall in one frame; only the first that reaches a new frame records,
  // and otherwise previous is left untouched. At 30 frames per second, going from 2.01 to 2.03
  // stays in frame 60.
  if (f <= record.mLastFrame) return false;
  *previous = record.mLastFrame;
  record.mLastFrame = f;
  return true;
}

// The span from the previous frame's time to the record clock; a span of
// zero or less gives a whole frame.
float Fraction(float step, const float clock, int32_t previous, float rate) {
  // Where the recorded frame lies between the previous frame's time and now. With rate 30,
  // previous frame 60 (2.0 s) and clock 2.05, frame 61 is 0.033 s into a span of 0.05 s, which
  // gives about 0.67.
  const float span = clock - static_cast<float>(previous) / rate;
  return span > 0.0f ? step / span : 1.0f;
}

void RecordEntity(EntityReplayRecord& record, float dt) {
  int32_t p = 0;
  if (!StepRecordClock(record, dt, &p)) return;
  const float rate = record.mRate;
  // A long step can skip frames, so the distance covers all of them: from frame 60 to 62 at rate
  // 30 it is 0.067 s, and with the clock at 2.08 the fraction is about 0.83.
  const float step = static_cast<float>(record.mLastFrame - p) / rate;
  record.mpObject->ReplayRecordFrame(Fraction(step, record.mClock, p, rate), record.mLastFrame);
}

void PlayEntity(EntityReplayRecord& record, float dt) {
  Entity* entity = record.mpObject;
  record.mClock += dt;
  const float x = record.mRate * record.mClock;
  const int32_t f = static_cast<int32_t>(x);
  // mLastFrame moves only when the seek succeeds; after a refusal the same test asks again at the
  // next step.
  if (f > record.mLastFrame && entity->ReplaySeek(f)) record.mLastFrame = f;
  float fraction = 0.0f;
  // On the frame just sought, the fraction is the part of x past it: x = 61.5 on frame 61 plays at
  // 0.5. If the seek was refused the fraction is 1, the far end of the last span. If the clock is
  // still before the record's first frame it stays 0, which holds the start.
  if (f == record.mLastFrame) {
    fraction = x - static_cast<float>(f);
  } else if (f > record.mLastFrame) {
    fraction = 1.0f;
  }
  entity->ReplayPlayFrame(fraction);
}

// The emitter and engine records: the fraction of one frame, and in
// playback x - f unless the frame is behind.
template <typename Object, typename Record, typename Step>
void RecordStream(Object* object, Record& record, float dt, Step append) {
  // previous is written only when the step returns true, so p is used only after that.
  int32_t p = 0;
  if (!StepRecordClock(record, dt, &p)) return;
  append(object, Fraction(1.0f / record.mRate, record.mClock, p, record.mRate), record.mLastFrame);
}

template <typename Object, typename Record, typename Seek, typename Play>
void PlayStream(Object* object, Record& record, float dt, Seek seek, Play play) {
  record.mClock += dt;
  const float x = record.mRate * record.mClock;
  const int32_t f = static_cast<int32_t>(x);
  // A refused seek leaves mLastFrame where it was, so the stream is asked again at the next step.
  if (f > record.mLastFrame && seek(object, f)) record.mLastFrame = f;
  play(object, f >= record.mLastFrame ? x - static_cast<float>(f) : 0.0f);
}

// ---- The seams below ----

class RecorderReplayHooks : public ReplayHooks {
 public:
  int32_t GetMode() override { return gState.mMode; }
  // Ignores the pause, unlike Working: a paused recorder still reports itself enabled here.
  bool IsEnabled() override { return gState.mbInitialised != 0 && gState.mbEnabled != 0; }
  void UpdateObject(Entity* entity) override { ReplayRecorder::UpdateObject(entity); }
  void ForgetObject(Entity* entity) override { ReplayRecorder::ForgetObject(entity); }
  void* Alloc(int32_t bytes) override { return ReplayRecorder::Alloc(bytes); }
  void LogRemoval(Entity* entity) override { ReplayRecorder::NoteRemoved(entity); }
  void AddObject(ReplayPickup* pickup) override { ReplayRecorder::AddObject(pickup); }
  void RemoveObject(ReplayPickup* pickup) override { ReplayRecorder::RemoveObject(pickup); }
  void SetTrailEffects(ReplayTrailEffects* effects) override { ReplayRecorder::SetTrailEffects(effects); }
  float GetClock() override { return ReplayRecorder::GetClock(); }
};

class RecorderEntityTable : public EntityReplayTable {
 public:
  // The heads lie inside the record table. Deleting a record moves later ones down, so look the
  // pointer up again by channel rather than keeping it.
  void** GetSegmentSlots(int32_t channel) override {
    return channel >= 0 && channel < gState.mEntityCount ? gState.mpEntities[channel].mpSegmentFirst : nullptr;
  }
  int32_t GetCurrentSegment() override { return gState.mCurrent; }
  void Reserve(int32_t bytes) override { ReplayRecorder::Reserve(bytes); }
};

RecorderReplayHooks gReplayHooks;
RecorderEntityTable gEntityTable;

// Plain functions, because the sound and particle hook tables take function pointers. They hold no
// state and read gState or pass the call on.
bool SoundRecording() { return ReplayRecorder::IsRecording(); }
void* SoundAlloc(int32_t bytes) { return ReplayRecorder::Alloc(bytes); }
int32_t SoundSegment() { return gState.mCurrent; }
int32_t SoundOldest() { return gState.mOldest; }
float SoundClock() { return gState.mClock; }
float SoundPlaybackStart() { return gState.mPlaybackStart; }
bool SoundReplayPlaying() { return gState.mMode == kReplayModePlaying; }
void EmitterUpdate(ReplayEmitter* emitter) { ReplayRecorder::UpdateParticleSystem(emitter); }
void EmitterForget(ReplayEmitter* emitter) { ReplayRecorder::ForgetParticleSystem(emitter); }
void** EmitterChainHeads(ReplayEmitter* emitter) {
  // Checked through EmitterChannel and not just by range, so an emitter whose number is stale gets
  // null and not another emitter's chains.
  const int32_t channel = emitter != nullptr ? EmitterChannel(emitter) : -1;
  return channel >= 0 ? gState.mpEmitters[channel].mpSegmentFirst : nullptr;
}
int32_t EmitterSegment() { return gState.mCurrent; }
int32_t EmitterMode() {
  // A paused or disabled recorder reports no mode, so emitters are told neither to record nor to
  // play.
  if (!Working()) return 0;
  return gState.mMode == kReplayModeRecording ? ParticleReplayHooks::kRecording
         : gState.mMode == kReplayModePlaying ? ParticleReplayHooks::kPlaying
                                              : 0;
}
void EngineStep(EngineSoundEmitter* engine) { ReplayRecorder::UpdateSoundObject(engine); }
void EngineForget(EngineSoundEmitter* engine) { ReplayRecorder::ForgetSoundObject(engine); }

// Comes last in Initialise: once the hooks are in, a call can arrive that reads the tables, the
// lists and the cursor.
void InstallSeams() {
  SetReplayHooks(&gReplayHooks);
  SetEntityReplayTable(&gEntityTable);
  SoundReplayHooks sound;
  sound.recording = SoundRecording;
  sound.playing = SoundReplayPlaying;
  sound.reserve = ReplayRecorder::Reserve;
  sound.alloc = SoundAlloc;
  sound.segment = SoundSegment;
  sound.oldestSegment = SoundOldest;
  sound.clock = SoundClock;
  sound.playbackStart = SoundPlaybackStart;
  sound.engineStep = EngineStep;
  sound.engineForget = EngineForget;
  SetSoundReplayHooks(&sound);
  ParticleReplayHooks particles;
  particles.update = EmitterUpdate;
  particles.forget = EmitterForget;
  particles.reserve = ReplayRecorder::Reserve;
  particles.alloc = ReplayRecorder::Alloc;
  particles.chainHeads = EmitterChainHeads;
  particles.segment = EmitterSegment;
  particles.mode = EmitterMode;
  // Shared with the sound hooks, as both need the same ring index.
  particles.oldestSegment = SoundOldest;
  SetParticleReplayHooks(&particles);
}

// Takes out only hooks that are still the recorder's own, so others set since then stay in place.
// One function pointer is enough to recognise each sound or particle table.
void RemoveSeams() {
  if (&GetReplayHooks() == &gReplayHooks) SetReplayHooks(nullptr);
  if (GetEntityReplayTable() == &gEntityTable) SetEntityReplayTable(nullptr);
  if (GetSoundReplayHooks().recording == SoundRecording) SetSoundReplayHooks(nullptr);
  if (GetParticleReplayHooks().update == EmitterUpdate) SetParticleReplayHooks(nullptr);
}

// Playback can be asked for only outside a cutscene, with the first rider off the vehicle, and
// once mNoInputDuration has passed on the first player's timer.
void CheckStartPlayback() {
  ReplayInputs& in = *gpInputs;
  if (in.IsCutsceneActive() || !in.IsFirstRiderOffVehicle()) return;
  if (!in.IsFirstPadPressed(ReplayRecorder::kButtonB)) return;
  if (!(in.GetFirstVehicleTimer() >= GetGlobalTweaks().mNoInputDuration)) return;
  // Starts the wait over, so the press that asks for playback is not also read by UpdatePlayback
  // as a wish to restart it.
  gState.mButtonTimer = 0.0f;
  ReplayRecorder::Start(kReplayModePlaying);
}

void UpdatePlayback(float dt) {
  ReplayInputs& in = *gpInputs;
  const GlobalTweaks& tweaks = GetGlobalTweaks();
  // Counted in raw frame time, so slow motion does not stretch the wait for the buttons.
  gState.mButtonTimer += FrameTime(in.GetRealFrameTime());
  const float left = in.GetFirstPadValue(ReplayRecorder::kLeftTrigger);
  const float right = in.GetFirstPadValue(ReplayRecorder::kRightTrigger);

  const bool allowed = gState.mButtonTimer > tweaks.mNoInputDuration && !in.IsFirstResultShown();
  // B is tested before A, so pressing both restarts. Either way only a request is noted here, and
  // the respot carries it out.
  if (allowed && in.IsFirstPadPressed(ReplayRecorder::kButtonB)) {
    gState.mButtonTimer = 0.0f;
    gState.mbRestartRequest = 1;
    in.RequestFirstRespot();
  } else if (allowed && in.IsFirstPadPressed(ReplayRecorder::kButtonA)) {
    gState.mbExitRequest = 1;
    in.RequestFirstRespot();
  }

  // Said as a trigger goes down and as it is let go, with the speed reached.
  const int32_t trigger = left > 0.0f ? 1 : right > 0.0f ? 2 : 0;
  // Acts on changes only. With both triggers held the left one counts, the same order as in the
  // speed target below.
  if (trigger != gState.mSpeedTrigger) {
    if (gState.mSpeedTrigger != 0)
      DebugTrace("ReplayRecorder: the %s trigger let go at speed %.2f\n", gState.mSpeedTrigger == 1 ? "left" : "right",
                 static_cast<double>(gState.mSpeed));
    if (trigger != 0) DebugTrace("ReplayRecorder: the %s trigger held\n", trigger == 1 ? "left" : "right");
    gState.mSpeedTrigger = trigger;
  }

  const float normal = tweaks.mCrashSloMoTimeScaleNormal;
  // Blends by how far the trigger is pressed. With normal 1.0, slow 0.2 and the left trigger at
  // 0.25 the target is 0.75 * 1.0 + 0.25 * 0.2 = 0.8. With neither pressed the second form gives
  // the normal scale.
  const float target = left > 0.0f ? (1.0f - left) * normal + left * tweaks.mCrashSloMoTimeScaleSlow
                                   : (1.0f - right) * normal + right * tweaks.mCrashSloMoTimeScaleFast;
  const float smoothing = tweaks.mPhysicsTimeScaleTimeScale;
  if (smoothing > 0.0f) {
    // A critically damped spring that eases the speed to the target without a jump; k approximates
    // exp(-x). With smoothing 0.2 and dt 0.02, w is 10, x is 0.2 and k about 0.819. From speed 1
    // at rest towards 0.5, c is 0.5 and t is 0.1, so the new speed is 0.5 + 0.6 * 0.819, about
    // 0.99.
    const float w = 2.0f / smoothing;
    const float x = w * dt;
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float c = gState.mSpeed - target;
    const float t = (gState.mSpeedRate + w * c) * dt;
    // The speed below uses the c and t worked out from the old rate, so the rate can be replaced
    // first. It is kept between frames; losing it would restart the easing each time.
    gState.mSpeedRate = (gState.mSpeedRate - w * t) * k;
    gState.mSpeed = target + (c + t) * k;
  } else {
    // Without smoothing the speed jumps, and the rate is cleared so that no old motion carries
    // over if smoothing comes back.
    gState.mSpeed = target;
    gState.mSpeedRate = 0.0f;
  }

  if (GameSoundSystem* sound = Sound()) {
    sound->SetSlowMo(in.GetPhysicsScale() * gState.mSpeed, gState.mSpeed);
    // Update has already moved the clock for this frame, so the events and the trail are played up
    // to the same time.
    sound->ReplayEvents(gState.mClock);
  }
  if (gState.mpTrail != nullptr) gState.mpTrail->ReplayPlayTo(gState.mClock);
}

// Null when the session has no first player; the answers below then fall back to false, 0 or no
// action.
Player* FirstPlayer() { return GetSessionPlayer(0); }

}  // namespace

// ---- The game's answers ----

ReplayInputs::~ReplayInputs() = default;

float ReplayInputs::GetFrameTime() { return ::GetScaledFrameTime(); }

float ReplayInputs::GetRealFrameTime() { return GetSessionRawFrameTime(); }

bool ReplayInputs::IsCutsceneActive() { return IsSessionCutsceneActive(); }

bool ReplayInputs::IsFirstRiderOffVehicle() {
  const Player* player = FirstPlayer();
  // No player or no rider counts as not off the vehicle, which keeps playback from starting.
  const Rider* rider = player != nullptr ? player->GetRider() : nullptr;
  return rider != nullptr && rider->IsSoundOffVehicle();
}

// The time since the crash stands in for the vehicle's no-input timer.
float ReplayInputs::GetFirstVehicleTimer() {
  const Player* player = FirstPlayer();
  return player != nullptr ? player->Crash().mCrashRealTime : 0.0f;
}

bool ReplayInputs::IsFirstPadPressed(uint32_t code) {
  Player* player = FirstPlayer();
  PadManager* pads = GetPadManager();
  const int32_t port = player != nullptr ? player->GetPadPort() : -1;
  return pads != nullptr && port >= 0 && pads->IsPressed(port, code);
}

float ReplayInputs::GetFirstPadValue(uint32_t code) {
  Player* player = FirstPlayer();
  PadManager* pads = GetPadManager();
  const int32_t port = player != nullptr ? player->GetPadPort() : -1;
  // Reads as an untouched trigger, so the replay speed heads for normal when there is no pad.
  if (pads == nullptr || port < 0) return 0.0f;
  PadManager::Request request;
  request.mPort = static_cast<uint32_t>(port);
  request.mCode = code;
  return pads->GetValue(request);
}

bool ReplayInputs::IsFirstResultShown() {
  const Player* player = FirstPlayer();
  return player != nullptr && player->Crash().mbResultShown != 0;
}

void ReplayInputs::RequestFirstRespot() {
  // Without a player the request is dropped, and the recorder's own notes wait until a respot does
  // come.
  if (Player* player = FirstPlayer()) player->Crash().RequestRespot();
}

void ReplayInputs::SelectFollowCameras(int32_t camera) {
  for (int32_t i = 0; i < GetSessionViewportCount(); ++i) {
    Viewport* viewport = GetSessionViewport(i);
    cCameraDirector* director = viewport != nullptr ? viewport->GetCameraDirector() : nullptr;
    if (director == nullptr) continue;
    // A director without a follow group is still reset; a viewport without a director is passed
    // over.
    if (cFollowCameraGroup* group = director->GetGroup()) group->SetActiveCamera(camera);
    director->ResetAll();
  }
}

float ReplayInputs::GetPhysicsScale() { return PhysicsScale; }

// ---- Life ----

bool ReplayRecorder::Initialise() {
  // A second call succeeds and leaves the running recording alone.
  if (gState.mbInitialised != 0) return true;
  RecorderState& s = gState;
  // The allocations report failure as null and are tested together below. On failure Uninitialise
  // deletes those that succeeded, and because mbInitialised is still 0 it skips the reset and the
  // hooks.
  s.mpBuffer = new (std::nothrow) uint8_t[kBufferBytes];
  s.mpObjects = new (std::nothrow) ReplayPickup*[kMaxObjects];
  s.mpEntities = new (std::nothrow) EntityReplayRecord[kMaxEntities];
  s.mpEmitters = new (std::nothrow) StreamReplayRecord[kMaxEmitters];
  s.mpEngines = new (std::nothrow) StreamReplayRecord[kMaxEngines];
  s.mpNodes = new (std::nothrow) MapNode[kMapNodes];
  if (s.mpBuffer == nullptr || s.mpObjects == nullptr || s.mpEntities == nullptr || s.mpEmitters == nullptr ||
      s.mpEngines == nullptr || s.mpNodes == nullptr) {
    DebugPrintf("ReplayRecorder: no memory for the replay; nothing is recorded\n");
    Uninitialise();
    return false;
  }
  Platform::PrefaultPages(s.mpBuffer, kBufferBytes);
  std::memset(s.mpBuffer, 0, kBufferBytes);
  // new[] leaves plain pointers unset, and later code tests these for null.
  for (int32_t i = 0; i < kMaxObjects; ++i) s.mpObjects[i] = nullptr;
  for (int32_t i = 0; i < kMaxEntities; ++i) ClearEntityRecord(s.mpEntities[i]);
  for (int32_t i = 0; i < kMaxEmitters; ++i) ClearStreamRecord(s.mpEmitters[i]);
  for (int32_t i = 0; i < kMaxEngines; ++i) ClearStreamRecord(s.mpEngines[i]);
  // The main list gets the first kMainListNodes nodes. Segment k's slice starts k *
  // kSegmentListNodes after them, so no two lists share a node.
  s.mMain.Build(s.mpNodes, kMainListNodes);
  for (int32_t k = 0; k < kSegments; ++k)
    s.mSegmentLists[k].Build(s.mpNodes + kMainListNodes + k * kSegmentListNodes, kSegmentListNodes);
  s.mObjectCount = s.mEntityCount = s.mEmitterCount = s.mEngineCount = 0;
  for (float& start : s.mSegmentStart) start = 0.0f;
  s.mOldest = s.mCurrent = s.mBytesUsed = 0;
  s.mClock = s.mPlaybackStart = s.mSpeedRate = s.mButtonTimer = 0.0f;
  // The recorder starts disabled, so nothing is recorded until Enable is called.
  s.mbEnabled = s.mbPaused = s.mbRestartRequest = s.mbExitRequest = s.mbSwitchingCameras = s.mbRestarted = 0;
  s.mSpeed = 1.0f;
  s.mpTrail = nullptr;
  s.mpCursor = s.mpBuffer;
  s.mbInitialised = 1;
  SetMode(kReplayModeLive);
  if (GameSoundSystem* sound = Sound()) sound->ClearVehicleSounds();
  InstallSeams();
  return true;
}

void ReplayRecorder::Uninitialise() {
  RecorderState& s = gState;
  if (s.mbInitialised != 0) {
    s.mMain.Clear();
    for (MapList& list : s.mSegmentLists) list.Clear();
    // Must run while the tables still exist, since it goes through them to set the channels back
    // to -1 on the recorded objects.
    Reset();
    RemoveSeams();
  }
  delete[] s.mpBuffer;
  delete[] s.mpObjects;
  delete[] s.mpEntities;
  delete[] s.mpEmitters;
  delete[] s.mpEngines;
  delete[] s.mpNodes;
  // Nulls the deleted pointers along with everything else, so calling this twice deletes nothing
  // twice.
  s = RecorderState();
  SetReplayState(kReplayModeLive);
}

bool ReplayRecorder::IsInitialised() { return gState.mbInitialised != 0; }

// Back to live mode with empty tables and clocks at 0. The memory and the enabled and paused flags
// are kept, but the trail is let go, so it has to be set again through SetTrailEffects.
void ReplayRecorder::Reset() {
  RecorderState& s = gState;
  if (s.mbInitialised == 0) return;
  // Read before SetMode changes it, as the cameras are switched back at the end only if a playback
  // was running.
  const bool wasPlaying = s.mMode == kReplayModePlaying;
  s.mbExitRequest = 0;
  SetMode(kReplayModeLive);

  for (int32_t i = 0; i < s.mObjectCount; ++i) {
    if (s.mpObjects[i] != nullptr) s.mpObjects[i]->OnReplayReset();
  }
  for (int32_t i = 0; i < kMaxObjects; ++i) s.mpObjects[i] = nullptr;
  s.mObjectCount = 0;

  // The objects are told before the table is cleared, because the records hold the only pointers
  // used to reach them here.
  for (int32_t i = 0; i < s.mEntityCount; ++i) {
    if (Entity* entity = s.mpEntities[i].mpObject) entity->SetReplayChannel(-1);
    s.mpEntities[i].mbRemoved = 0;
  }
  for (int32_t i = 0; i < kMaxEntities; ++i) ClearEntityRecord(s.mpEntities[i]);
  s.mEntityCount = 0;
  for (int32_t i = 0; i < s.mEmitterCount; ++i) {
    if (auto* emitter = static_cast<ReplayEmitter*>(s.mpEmitters[i].mpObject)) emitter->SetReplayChannel(-1);
  }
  for (int32_t i = 0; i < kMaxEmitters; ++i) ClearStreamRecord(s.mpEmitters[i]);
  s.mEmitterCount = 0;
  for (int32_t i = 0; i < s.mEngineCount; ++i) {
    if (auto* engine = static_cast<EngineSoundEmitter*>(s.mpEngines[i].mpObject)) engine->SetReplayChannel(-1);
  }
  for (int32_t i = 0; i < kMaxEngines; ++i) ClearStreamRecord(s.mpEngines[i]);
  s.mEngineCount = 0;

  for (float& start : s.mSegmentStart) start = 0.0f;
  s.mClock = s.mPlaybackStart = 0.0f;
  s.mBytesUsed = s.mOldest = s.mCurrent = 0;
  s.mSpeedRate = 0.0f;
  s.mSpeedTrigger = 0;
  s.mpTrail = nullptr;
  s.mSpeed = 1.0f;
  if (GameSoundSystem* sound = Sound()) sound->ClearVehicleSounds();
  s.mMain.Clear();
  for (MapList& list : s.mSegmentLists) list.Clear();
  // The old bytes are not wiped; new records simply overwrite them from the start of the buffer.
  s.mpCursor = s.mpBuffer;
  s.mbRestartRequest = 0;

  if (wasPlaying) gpInputs->SelectFollowCameras(cFollowCameraGroup::kChase);
}

void ReplayRecorder::Restart() {
  RecorderState& s = gState;
  if (s.mbInitialised == 0) return;
  // Rewinds to the oldest time still held, which is later than 0 once segments have been dropped.
  s.mClock = s.mPlaybackStart;
  s.mSpeed = 1.0f;
  s.mSpeedRate = 0.0f;
  s.mbRestartRequest = 0;
  for (int32_t i = 0; i < s.mObjectCount; ++i) {
    if (s.mpObjects[i] != nullptr) s.mpObjects[i]->OnReplayRestart();
  }
  for (int32_t i = 0; i < s.mEntityCount; ++i) {
    EntityReplayRecord& record = s.mpEntities[i];
    // Every record gets the same time, whenever its own recording began. If playback starts at 2.0
    // and an entity was first recorded at 3.5 with rate 30, its clock is at frame 60 while
    // mLastFrame is 105, and PlayEntity holds its start until 3.5. A record begun earlier seeks
    // forward instead.
    record.mClock = s.mPlaybackStart;
    record.mLastFrame = record.mFirstFrame;
    record.mpObject->ReplayBeginPlayback(s.mOldest);
  }
  // A loop of its own, so all entities are rewound before any is posed. The step of 0 moves no
  // clock and just shows the starting frame.
  for (int32_t i = 0; i < s.mEntityCount; ++i) PlayEntity(s.mpEntities[i], 0.0f);
  for (int32_t i = 0; i < s.mEmitterCount; ++i) {
    StreamReplayRecord& record = s.mpEmitters[i];
    record.mClock = s.mPlaybackStart;
    record.mLastFrame = record.mFirstFrame;
    static_cast<ReplayEmitter*>(record.mpObject)->ReplayBeginPlayback(s.mOldest);
  }
  for (int32_t i = 0; i < s.mEngineCount; ++i) {
    StreamReplayRecord& record = s.mpEngines[i];
    record.mClock = s.mPlaybackStart;
    record.mLastFrame = record.mFirstFrame;
    static_cast<EngineSoundEmitter*>(record.mpObject)->RewindRecord(s.mOldest);
  }
  if (GameSoundSystem* sound = Sound()) sound->RewindEvents();
  if (s.mpTrail != nullptr) s.mpTrail->ReplayRestart();
  // The cameras refuse switches during playback unless the recorder says
  // it is the one switching.
  s.mbSwitchingCameras = 1;
  gpInputs->SelectFollowCameras(cFollowCameraGroup::kBail);
  s.mbSwitchingCameras = 0;
  s.mbRestarted = 1;
}

void ReplayRecorder::Start(int32_t mode) {
  // Nothing changes while the recorder is paused or disabled, and the caller is not told.
  if (!Working()) return;
  if (mode < kReplayModeLive || mode > kReplayModePlaying) return;
  SetMode(mode);
  if (mode == kReplayModeLive) return;
  if (GameSoundSystem* sound = Sound()) sound->SetSlowmoHeartLoop(false);
  if (mode != kReplayModePlaying) return;
  // Recording stops at once with the mode, but the rewind waits: RiderReplayStep finds this
  // request at the respot and calls Restart.
  gState.mbRestartRequest = 1;
  gpInputs->RequestFirstRespot();
}

void ReplayRecorder::Update() {
  if (!Working()) return;
  RecorderState& s = gState;
  // Live is only a passing state while the recorder works: the next Update turns it into recording
  // and already checks the start button in the same call.
  if (s.mMode == kReplayModeLive) {
    SetMode(kReplayModeRecording);
    if (GameSoundSystem* sound = Sound()) sound->SetSlowmoHeartLoop(false);
  }
  if (s.mMode == kReplayModeRecording) {
    CheckStartPlayback();
  } else if (s.mMode == kReplayModePlaying) {
    const float dt = FrameTime(gpInputs->GetFrameTime());
    // Moved before UpdatePlayback, which plays the sound events and the trail up to this clock.
    s.mClock += dt;
    UpdatePlayback(dt);
  }
  s.mbRestarted = 0;
}

// Enable, Disable, Pause and Resume each end in Reset, so a recording never survives any of them.
// Reset asks only for mbInitialised and therefore runs even when the flag has just been switched
// off.
void ReplayRecorder::Enable() {
  if (gState.mbInitialised == 0) return;
  gState.mbEnabled = 1;
  Reset();
}

void ReplayRecorder::Disable() {
  if (gState.mbInitialised == 0) return;
  gState.mbEnabled = 0;
  Reset();
}

void ReplayRecorder::Pause() {
  if (gState.mbInitialised == 0) return;
  // The pause does not keep the recording for Resume; it starts from nothing afterwards.
  gState.mbPaused = 1;
  Reset();
}

void ReplayRecorder::Resume() {
  if (gState.mbInitialised == 0) return;
  gState.mbPaused = 0;
  Reset();
}

// ---- State ----

int32_t ReplayRecorder::GetMode() { return gState.mMode; }
bool ReplayRecorder::IsWorking() { return Working(); }
bool ReplayRecorder::IsEnabled() { return gState.mbEnabled != 0; }
bool ReplayRecorder::IsPaused() { return gState.mbPaused != 0; }
// Stricter than comparing GetMode: a paused or disabled recorder is never recording.
bool ReplayRecorder::IsRecording() { return Working() && gState.mMode == kReplayModeRecording; }
float ReplayRecorder::GetReplaySpeed() { return gState.mSpeed; }
float ReplayRecorder::GetClock() { return gState.mClock; }
float ReplayRecorder::GetPlaybackStart() { return gState.mPlaybackStart; }
int32_t ReplayRecorder::GetOldestSegment() { return gState.mOldest; }
int32_t ReplayRecorder::GetCurrentSegment() { return gState.mCurrent; }
int32_t ReplayRecorder::GetBytesUsed() { return gState.mBytesUsed; }
float ReplayRecorder::GetSegmentStartTime(int32_t segment) {
  return segment >= 0 && segment < kSegments ? gState.mSegmentStart[segment] : 0.0f;
}
bool ReplayRecorder::IsRestartRequested() { return gState.mbRestartRequest != 0; }
bool ReplayRecorder::IsExitRequested() { return gState.mbExitRequest != 0; }
bool ReplayRecorder::IsSwitchingCameras() { return gState.mbSwitchingCameras != 0; }
bool ReplayRecorder::HasRestarted() { return gState.mbRestarted != 0; }

// ---- Memory ----

void ReplayRecorder::Reserve(int32_t bytes) {
  // Makes room for a record before Alloc is called for it, so that it lies in one segment. This is
  // where a segment is opened, and opening one can delete records and change channels; channels
  // and table pointers read before the call may no longer hold.
  RecorderState& s = gState;
  if (!Working()) return;
  if (s.mpCursor == nullptr) s.mpCursor = s.mpBuffer;
  // Expiry: the oldest goes while the recording spans more than five
  // seconds, but never the segment right before the current one.
  while (s.mSegmentStart[s.mCurrent] - s.mSegmentStart[s.mOldest] > kExpirySeconds &&
         (s.mOldest + 1) % kSegments != s.mCurrent) {
    DropOldest();
  }
  // Measured as Alloc takes it, in whole pointer words: a record that fitted
  // only unrounded was refused by the Alloc right after.
  constexpr int32_t kAlign = static_cast<int32_t>(alignof(void*));
  // Adding kAlign - 1 and clearing the low bits rounds up: with 8-byte pointers 13 becomes 16, and
  // 16 stays 16. The 64-bit sum can't overflow for a very large request.
  const int64_t taken = (static_cast<int64_t>(bytes) + kAlign - 1) & ~static_cast<int64_t>(kAlign - 1);
  // The same limit as in Alloc, where a total of kSegmentBytes is already refused. What is left of
  // the old segment stays unused.
  if (!(bytes > 0) || s.mBytesUsed + taken <= kSegmentBytes - 1) return;
  s.mCurrent = (s.mCurrent + 1) % kSegments;
  s.mBytesUsed = 0;
  s.mSegmentStart[s.mCurrent] = s.mClock;
  // The ring has come round to the oldest segment, whose memory is about to be overwritten. Its
  // records must go before the loops below, which then run over the shortened table.
  if (s.mCurrent == s.mOldest) DropOldest();
  // The recorded objects are told of the new segment, so that they stop building on data in a
  // segment that can be dropped.
  for (int32_t i = 0; i < s.mEntityCount; ++i) s.mpEntities[i].mpObject->ReplayNewSegment();
  for (int32_t i = 0; i < s.mEmitterCount; ++i) static_cast<ReplayEmitter*>(s.mpEmitters[i].mpObject)->RecordTrim();
  for (int32_t i = 0; i < s.mEngineCount; ++i) static_cast<EngineSoundEmitter*>(s.mpEngines[i].mpObject)->RecordTrim();
  s.mpCursor = s.mpBuffer + static_cast<ptrdiff_t>(s.mCurrent) * kSegmentBytes;
}

// Hands out the next bytes of the current segment and never opens a new one; that is Reserve's
// part. The memory is not cleared and can't be given back singly: it lasts until the ring reuses
// the segment or Reset rewinds. Callers must expect null.
void* ReplayRecorder::Alloc(int32_t bytes) {
  RecorderState& s = gState;
  if (!Working() || !(bytes > 0) || bytes >= kSegmentBytes) {
    // A refused size still counts, so the next request opens a segment.
    if (Working() && bytes >= kSegmentBytes) s.mBytesUsed = kSegmentBytes;
    return nullptr;
  }
  if (s.mpCursor == nullptr) s.mpCursor = s.mpBuffer;
  // Records hold pointers: each starts on a pointer boundary (segments do).
  constexpr int32_t kAlign = static_cast<int32_t>(alignof(void*));
  // bytes is below kSegmentBytes by now. With 8-byte pointers a request of 20 takes 24.
  const int32_t taken = (bytes + kAlign - 1) & ~(kAlign - 1);
  // Counted before the test, so after one refusal the segment stays full for smaller requests too,
  // until Reserve opens the next.
  s.mBytesUsed += taken;
  if (s.mBytesUsed >= kSegmentBytes) return nullptr;
  void* memory = s.mpCursor;
  s.mpCursor += taken;
  return memory;
}

const uint8_t* ReplayRecorder::GetBuffer() { return gState.mpBuffer; }

// ---- Objects ----

void ReplayRecorder::UpdateObject(Entity* entity) {
  if (entity == nullptr || !Working()) return;
  RecorderState& s = gState;
  const float dt = FrameTime(gpInputs->GetFrameTime());
  if (s.mMode == kReplayModeRecording) {
    if (EntityChannel(entity) < 0) AddEntityRecord(entity);
    // Looked up again because AddEntityRecord may have refused for a full table.
    const int32_t channel = EntityChannel(entity);
    if (channel >= 0) RecordEntity(s.mpEntities[channel], dt);
  } else if (s.mMode == kReplayModePlaying) {
    // An entity without a record is left alone during playback, and none is made for it.
    const int32_t channel = EntityChannel(entity);
    if (channel >= 0) PlayEntity(s.mpEntities[channel], dt);
  }
}

void ReplayRecorder::UpdateParticleSystem(ReplayEmitter* emitter) {
  if (emitter == nullptr || !Working()) return;
  RecorderState& s = gState;
  const float dt = FrameTime(gpInputs->GetFrameTime());
  int32_t channel = EmitterChannel(emitter);
  if (s.mMode == kReplayModeRecording) {
    // The first update while recording makes the record, and the same call goes on to step it.
    if (channel < 0) {
      if (s.mEmitterCount >= kMaxEmitters) {
        emitter->SetReplayChannel(-1);
        return;
      }
      channel = s.mEmitterCount++;
      StreamReplayRecord& record = s.mpEmitters[channel];
      ClearStreamRecord(record);
      record.mpObject = emitter;
      record.mClock = s.mClock;
      const float rate = emitter->GetReplayRate();
      record.mRate = std::isfinite(rate) && rate > 0.0f ? rate : 0.0f;
      record.mFirstFrame = record.mLastFrame = static_cast<int32_t>(record.mRate * record.mClock);
      // The number has to be in place before recording begins, since EmitterChainHeads finds the
      // emitter's chains by it.
      emitter->SetReplayChannel(channel);
      emitter->ReplayBeginRecording(record.mFirstFrame);
    }
    RecordStream(emitter, s.mpEmitters[channel], dt,
                 [](ReplayEmitter* e, float fraction, int32_t frame) { e->ReplayRecordFrame(fraction, frame); });
  } else if (s.mMode == kReplayModePlaying && channel >= 0) {
    PlayStream(
        emitter, s.mpEmitters[channel], dt, [](ReplayEmitter* e, int32_t frame) { return e->ReplaySeek(frame); },
        [](ReplayEmitter* e, float fraction) { e->ReplayPlayFrame(fraction); });
  }
}

void ReplayRecorder::UpdateSoundObject(EngineSoundEmitter* engine) {
  if (engine == nullptr || !Working()) return;
  RecorderState& s = gState;
  const float dt = FrameTime(gpInputs->GetFrameTime());
  int32_t channel = EngineChannel(engine);
  if (s.mMode == kReplayModeRecording) {
    if (channel < 0) {
      if (s.mEngineCount >= kMaxEngines) {
        engine->SetReplayChannel(-1);
        return;
      }
      channel = s.mEngineCount++;
      StreamReplayRecord& record = s.mpEngines[channel];
      ClearStreamRecord(record);
      record.mpObject = engine;
      record.mClock = s.mClock;
      // Engines are recorded at one fixed rate, so no check for a bad rate is needed here.
      record.mRate = kEngineRate;
      record.mFirstFrame = record.mLastFrame = static_cast<int32_t>(s.mClock * kEngineRate);
      engine->SetReplayChannel(channel);
      engine->RecordStart(record.mFirstFrame);
    }
    RecordStream(engine, s.mpEngines[channel], dt,
                 [](EngineSoundEmitter* e, float fraction, int32_t frame) { e->RecordAppend(fraction, frame); });
  } else if (s.mMode == kReplayModePlaying && channel >= 0) {
    PlayStream(
        engine, s.mpEngines[channel], dt, [](EngineSoundEmitter* e, int32_t frame) { return e->ReadAdvance(frame); },
        [](EngineSoundEmitter* e, float fraction) { e->ReadInterpolated(fraction); });
  }
}

void ReplayRecorder::ForgetObject(Entity* entity) {
  // No test for Working: the tables hold plain pointers, so an object must be able to leave at any
  // time.
  if (entity == nullptr || gState.mbInitialised == 0) return;
  ForgetEntity(entity);
}

void ReplayRecorder::ForgetParticleSystem(ReplayEmitter* emitter) {
  RecorderState& s = gState;
  if (emitter == nullptr || s.mbInitialised == 0) return;
  const int32_t channel = EmitterChannel(emitter);
  if (channel < 0) return;
  emitter->SetReplayChannel(-1);
  --s.mEmitterCount;
  // Closes the gap and renumbers. An emitter that moved but kept its old number would fail the
  // check in EmitterChannel and be recorded a second time.
  for (int32_t i = channel; i < s.mEmitterCount; ++i) {
    s.mpEmitters[i] = s.mpEmitters[i + 1];
    static_cast<ReplayEmitter*>(s.mpEmitters[i].mpObject)->SetReplayChannel(i);
  }
  ClearStreamRecord(s.mpEmitters[s.mEmitterCount]);
}

void ReplayRecorder::ForgetSoundObject(EngineSoundEmitter* engine) {
  RecorderState& s = gState;
  if (engine == nullptr || s.mbInitialised == 0) return;
  const int32_t channel = EngineChannel(engine);
  if (channel < 0) return;
  engine->SetReplayChannel(-1);
  --s.mEngineCount;
  // Closes the gap as for the emitters; the records stay dense, which lets the other loops run to
  // the count without null checks.
  for (int32_t i = channel; i < s.mEngineCount; ++i) {
    s.mpEngines[i] = s.mpEngines[i + 1];
    static_cast<EngineSoundEmitter*>(s.mpEngines[i].mpObject)->SetReplayChannel(i);
  }
  ClearStreamRecord(s.mpEngines[s.mEngineCount]);
}

// Keeps the record of an entity taken out of the world so that playback can still show it. It is
// listed under the segment current at its removal: when that one is dropped, the earlier segments
// that held the entity are gone already.
void ReplayRecorder::NoteRemoved(Entity* entity) {
  if (entity == nullptr || gState.mbInitialised == 0 || gState.mbEnabled == 0) return;
  if (!entity->ReplayTracksRemoval()) return;
  const int32_t channel = EntityChannel(entity);
  // The flag keeps a second call from listing the entity twice.
  if (channel < 0 || gState.mpEntities[channel].mbRemoved != 0) return;
  // A full segment list leaves the record to be forgotten with its entity.
  if (!gState.mSegmentLists[gState.mCurrent].Add(entity)) return;
  gState.mpEntities[channel].mbRemoved = 1;
}

void ReplayRecorder::AddObject(ReplayPickup* pickup) {
  // With a full table the pickup is left out and gets no reset or restart calls. A pickup added
  // twice would be called twice, as duplicates are not looked for.
  if (pickup == nullptr || !Working() || gState.mObjectCount >= kMaxObjects) return;
  gState.mpObjects[gState.mObjectCount++] = pickup;
}

void ReplayRecorder::RemoveObject(ReplayPickup* pickup) {
  RecorderState& s = gState;
  if (s.mbInitialised == 0) return;
  for (int32_t i = 0; i < s.mObjectCount; ++i) {
    if (s.mpObjects[i] != pickup) continue;
    --s.mObjectCount;
    // Moves the rest down so the order is kept and no gap is left below the count.
    for (int32_t j = i; j < s.mObjectCount; ++j) s.mpObjects[j] = s.mpObjects[j + 1];
    s.mpObjects[s.mObjectCount] = nullptr;
    return;
  }
}

void ReplayRecorder::SetTrailEffects(ReplayTrailEffects* effects) {
  // Not owned. Reset drops this pointer, and null detaches the trail.
  gState.mpTrail = effects;
  if (effects != nullptr) effects->ReplayReset();
}

int32_t ReplayRecorder::GetEntityRecordCount() { return gState.mEntityCount; }
// The pointer goes into the table and describes another entity once an earlier record is deleted,
// so use it at once.
const EntityReplayRecord* ReplayRecorder::GetEntityRecord(int32_t channel) {
  return channel >= 0 && channel < gState.mEntityCount ? &gState.mpEntities[channel] : nullptr;
}
int32_t ReplayRecorder::GetEmitterRecordCount() { return gState.mEmitterCount; }
int32_t ReplayRecorder::GetObjectCount() { return gState.mObjectCount; }
int32_t ReplayRecorder::GetMapCount() { return gState.mMain.mCount; }
int32_t ReplayRecorder::GetSegmentListCount(int32_t segment) {
  return segment >= 0 && segment < kSegments ? gState.mSegmentLists[segment].mCount : 0;
}

// The point where requests are carried out. A respot during recording resets too, so each
// recording begins anew after it.
void ReplayRecorder::RiderReplayStep() {
  if (gState.mbInitialised == 0) return;
  // Handled before the exit: if both are pending the replay is rewound and then reset, and it ends
  // in live mode.
  if (gState.mbRestartRequest != 0) {
    DebugTrace("ReplayRecorder: the respot plays from the oldest record (%.2f s)\n",
               static_cast<double>(gState.mPlaybackStart));
    Restart();
  }
  if (gState.mbExitRequest != 0) DebugTrace("ReplayRecorder: the respot leaves the playback for live play\n");
  if (gState.mbExitRequest != 0 || gState.mMode == kReplayModeRecording) Reset();
}

// The object is not owned and has to outlive its use; pass null to return to the recorder's own
// answers.
void ReplayRecorder::SetInputs(ReplayInputs* inputs) { gpInputs = inputs != nullptr ? inputs : &gOwnInputs; }

bool InitReplayRecorder() { return ReplayRecorder::Initialise(); }

// ---- The player's switches (PlayerQueries.h) ----

void SetReplayRecording(bool on) {
  // Either way the recording so far is lost, even when the switch already stood that way.
  if (on) {
    ReplayRecorder::Enable();
  } else {
    ReplayRecorder::Disable();
  }
}
void StepRiderReplay() { ReplayRecorder::RiderReplayStep(); }
