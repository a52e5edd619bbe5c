// ReplayRecorder: keeps the last seconds of play so that after a crash the
// player can watch them again at a chosen speed. While the game runs it
// records continuously into one fixed buffer of ten segments; segments older
// than about five seconds are recycled. Playback winds every object back to
// the start of the oldest segment and steps them forward frame by frame,
// while the world's time scale follows the replay speed.
//
// The recorder owns the memory and the clocks; what a record holds is the
// business of each object kind (entities, effect emitters, engine sounds,
// the sound events, one vehicle's trail).
//
// Rules:
// - One global service of plain functions. It works only when initialised,
//   enabled and not paused; calls made otherwise do nothing.
// - No allocation after Initialise: one buffer carved by a moving cursor,
//   fixed record tables, pooled nodes for the object map.
// - Every table refuses silently when full (250 pickups, 550 entities, 20
//   emitters, 6 engines); an allocation past a segment's end gives null.
// - What it asks of the game (pads, the first player, the frame times, the
//   viewports' cameras) goes through ReplayInputs; tests install a fake.
// - Installs the seams the libraries below call: the world's ReplayHooks and
//   EntityReplayTable, animation's replay state, the sound's replay hooks
//   and the emitters' hooks. Main thread only.
#pragma once

#include <cstdint>

class Entity;
class EngineSoundEmitter;
class ReplayEmitter;
class ReplayPickup;
class ReplayTrailEffects;

// What the recorder asks of the game. The base answers from the session,
// the pads and the in-game state.
class ReplayInputs {
 public:
  virtual ~ReplayInputs();
  // The session's (scaled) frame time and the real frame time, seconds.
  virtual float GetFrameTime();
  virtual float GetRealFrameTime();
  virtual bool IsCutsceneActive();
  // The first player's rider has left its vehicle in a bail.
  virtual bool IsFirstRiderOffVehicle();
  // The first player's vehicle timer against mNoInputDuration, seconds.
  virtual float GetFirstVehicleTimer();
  // B and A went down this frame on the first player's pad port; the
  // triggers' analog values 0..1.
  virtual bool IsFirstPadPressed(uint32_t code);
  virtual float GetFirstPadValue(uint32_t code);
  // The first player's mbResultShown, and its RequestRespot.
  virtual bool IsFirstResultShown();
  virtual void RequestFirstRespot();
  // Every viewport's follow-camera group selects the camera, then its
  // director resets all cameras.
  virtual void SelectFollowCameras(int32_t camera);
  // The script's PhysicsScale.
  virtual float GetPhysicsScale();
};

enum ReplayRecorderMode : int32_t {
  kReplayModeLive = 0,
  kReplayModeRecording = 1,
  kReplayModePlaying = 2,
};

// The one record of an entity (pointer-sized fields on this host).
struct EntityReplayRecord {
  Entity* mpObject;
  float mClock;  // seconds
  float mRate;   // frames per second
  int32_t mFirstFrame;
  int32_t mLastFrame;
  uint32_t mbRemoved;  // listed in a segment's list
  void* mpSegmentFirst[10];
};

// The record of an effect emitter or an engine sound.
struct StreamReplayRecord {
  void* mpObject;
  float mClock;
  float mRate;
  int32_t mFirstFrame;
  int32_t mLastFrame;
  void* mpSegmentFirst[10];
};

class ReplayRecorder {
 public:
  static constexpr int32_t kSegments = 10;
  static constexpr int32_t kSegmentBytes = 30720;
  static constexpr int32_t kBufferBytes = kSegments * kSegmentBytes;
  static constexpr int32_t kMaxObjects = 250;
  static constexpr int32_t kMaxEntities = 550;
  static constexpr int32_t kMaxEmitters = 20;
  static constexpr int32_t kMaxEngines = 6;
  static constexpr int32_t kMainListNodes = 700;
  static constexpr int32_t kSegmentListNodes = 50;
  static constexpr float kExpirySeconds = 5.0f;
  static constexpr float kEngineRate = 10.0f;
  static constexpr uint32_t kButtonA = 0x80000010u;
  static constexpr uint32_t kButtonB = 0x80000020u;
  static constexpr uint32_t kLeftTrigger = 0x80000400u;
  static constexpr uint32_t kRightTrigger = 0x80000800u;

  // ---- Life ----
  // Once: the buffer, tables and map; false (with a message) without memory.
  static bool Initialise();
  static void Uninitialise();
  static bool IsInitialised();
  // Back to live; everything recorded is discarded.
  static void Reset();
  static void Restart();
  static void Start(int32_t mode);
  static void Update();
  static void Enable();
  static void Disable();
  static void Pause();
  static void Resume();

  // ---- State ----
  static int32_t GetMode();
  static bool IsWorking();
  static bool IsEnabled();
  static bool IsPaused();
  static bool IsRecording();
  static bool IsPlaying() { return GetMode() == kReplayModePlaying; }
  static float GetReplaySpeed();
  static float GetClock();
  static float GetPlaybackStart();
  static int32_t GetOldestSegment();
  static int32_t GetCurrentSegment();
  static int32_t GetBytesUsed();
  static float GetSegmentStartTime(int32_t segment);
  static bool IsRestartRequested();
  static bool IsExitRequested();
  // Set while Restart selects the playback cameras.
  static bool IsSwitchingCameras();
  // True for the frame after Restart (the cameras ask).
  static bool HasRestarted();

  // ---- Memory ----
  static void Reserve(int32_t bytes);
  static void* Alloc(int32_t bytes);
  static const uint8_t* GetBuffer();

  // ---- Objects ----
  static void UpdateObject(Entity* entity);
  static void UpdateParticleSystem(ReplayEmitter* emitter);
  static void UpdateSoundObject(EngineSoundEmitter* engine);
  static void ForgetObject(Entity* entity);
  static void ForgetParticleSystem(ReplayEmitter* emitter);
  static void ForgetSoundObject(EngineSoundEmitter* engine);
  static void NoteRemoved(Entity* entity);
  static void AddObject(ReplayPickup* pickup);
  static void RemoveObject(ReplayPickup* pickup);
  static void SetTrailEffects(ReplayTrailEffects* effects);

  static int32_t GetEntityRecordCount();
  static const EntityReplayRecord* GetEntityRecord(int32_t channel);
  static int32_t GetEmitterRecordCount();
  static int32_t GetObjectCount();
  // Entities listed in the object map's main list and in a segment's list.
  static int32_t GetMapCount();
  static int32_t GetSegmentListCount(int32_t segment);

  // The rider's replay step at a respot: a restart request restarts, an exit
  // request or recording resets.
  static void RiderReplayStep();

  // The inputs (null: the game's own). An installed object must outlive its
  // installation.
  static void SetInputs(ReplayInputs* inputs);
};

// The start-up's call.
bool InitReplayRecorder();
