// WorldHooks: what the world objects ask of the subsystems above them (the
// game session with its players and viewports, world rendering with its
// halos, draw list, point files and strip renderer, the replay recorder and
// the particle effects), as small interfaces that those subsystems install
// when they start. The game sound system sits below the world: the world
// objects call it directly.
//
// Rules:
// - Each hook is one interface with a headless default: without the
//   subsystem nothing happens, lookups find nothing and creations give
//   null, so the world objects run (and are tested) on their own.
// - Set...Hooks (object) installs; null puts the default back. An installed
//   object must outlive its installation. Get...Hooks never returns null.
// - The world objects hold what a hook hands out (halos, point sets) only as
//   pointers they hand back to the same hook; they never look inside.
// - Session events and the replay recorder's segment table have their own
//   seams (SessionNotify.h, EntityReplayTable.h).
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cOBBox.h"
#include "Kiln/cVector.h"

class Entity;
class ModelInstance;
class SmasherDefs;
class TrashEffect;
class PointFileEffect;  // the particle effects' point-file effect
class TrashObject;
class cHalo;  // world rendering's halo
class cPhysicsBody;
struct StripPointArray;

// ---- Halos and the halo manager ----

// The halo classes of world rendering.
enum class HaloClass : int32_t {
  kPlain = 0,    // cHalo
  kRotating,     // cRotatingHalo
  kSwitch,       // cSwitchHalo
  kBlink,        // cBlinkHalo
  kFlicker,      // cFlickerHalo
  kRandomBlink,  // cRandomBlinkHalo
};

// Everything a halo is made with: the settings every halo has (with the
// values a new cHalo starts with) and those of its class.
struct HaloDesc {
  static constexpr uint32_t kDefaultFlags = 2;

  HaloClass mClass = HaloClass::kPlain;
  cARGB mColour{1.0f, 1.0f, 1.0f, 1.0f};
  float mGlow = 1.0f;
  float mSharpness = 1.0f;
  int32_t mFlareType = 0;
  uint32_t mFlags = kDefaultFlags;
  float mZShrinkMultiplier = 6.0f;
  float mZMaxShrink = 0.8f;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  // SetNormal is called only when set.
  bool mbHasNormal = false;
  cVector3 mNormal{0.0f, 0.0f, 1.0f};
  // Rotating: seconds per turn and the starting angle in radians.
  float mRotationPeriod = 1.0f;
  float mTurnAngle = 0.0f;
  // Switch, flicker and random blink: seconds.
  float mSwitchTime = 0.0f;
  // Switch and flicker (SetOnOffColours).
  cARGB mOnColour{1.0f, 1.0f, 1.0f, 1.0f};
  cARGB mOffColour{0.0f, 0.0f, 0.0f, 0.0f};
  // Flicker: FlickerSetRanges and the four further values.
  float mFlickerRanges[2] = {0.0f, 0.0f};
  float mFlickerValues[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // Blink: seconds on and off.
  float mBlinkOnTime = 0.0f;
  float mBlinkOffTime = 0.0f;
  // Random blink: its four values and its box.
  float mRandomBlinkValues[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  cOBBox mBox{{0.0f, 0.0f, 0.0f}, kMatrix33Identity, {0.0f, 0.0f, 0.0f}};
};

class HaloHooks {
 public:
  virtual ~HaloHooks();
  // A new halo of the class with every setting applied, or null (the
  // default: no halos are drawn headless).
  virtual cHalo* CreateHalo(const HaloDesc& desc);
  virtual void DeleteHalo(cHalo* halo);
  // HaloManager::AddHalo and HaloManager::RemoveHalo.
  virtual void AddHalo(cHalo* halo);
  virtual void RemoveHalo(cHalo* halo);
  // Moves the halo by the offset (its owner moved).
  virtual void MoveHalo(cHalo* halo, const cVector3& offset);
  // cFlickerHalo::FlickerSetRanges: its three ranges (a, b), (c, d), (e, f).
  virtual void FlickerSetRanges(cHalo* halo, float a, float b, float c, float d, float e, float f);
};
void SetHaloHooks(HaloHooks* hooks);
HaloHooks& GetHaloHooks();

// ---- The sorted draw list of model instances ----

class DrawListHooks {
 public:
  virtual ~DrawListHooks();
  virtual void Add(ModelInstance* instance);
  virtual void Remove(ModelInstance* instance);
  // The default holds nothing.
  virtual bool Contains(const ModelInstance* instance);
};
void SetDrawListHooks(DrawListHooks* hooks);
DrawListHooks& GetDrawListHooks();

// ---- Point files ----

// A loaded point file: named points, looked up without regard to case.
class PointSet {
 public:
  virtual ~PointSet();
  // The first point of the name, or null.
  virtual const cVector3* FindPoint(const char* name) const = 0;
  // The point's orientation (rows right, up, forward); false when the set
  // keeps none or has no such point.
  virtual bool FindPointOrientation(const char* name, cMatrix33& orientation) const;
};

class PointFileHooks {
 public:
  virtual ~PointFileHooks();
  // The points of the file, or null when it is missing or empty (the
  // default: no point files).
  virtual PointSet* Load(const char* path);
  virtual void Free(PointSet* points);
};
void SetPointFileHooks(PointFileHooks* hooks);
PointFileHooks& GetPointFileHooks();

// ---- The replay recorder ----

enum ReplayMode : int32_t {
  kReplayLive = 0,
  kReplayRecording = 1,
  kReplayPlaying = 2,
};

// A pickup the recorder tells when the replay resets and when playback
// restarts.
class ReplayPickup {
 public:
  virtual ~ReplayPickup();
  virtual void OnReplayReset() = 0;
  virtual void OnReplayRestart() = 0;
};

// The recorded trail of one vehicle-effects object.
class ReplayTrailEffects {
 public:
  virtual ~ReplayTrailEffects();
  // Clears its replay words.
  virtual void ReplayReset() = 0;
  // The recorder dropped a segment.
  virtual void ReplayTrim() = 0;
  virtual void ReplayRestart() = 0;
  // Plays back up to the recorder's clock (seconds).
  virtual void ReplayPlayTo(float clock) = 0;
};

class ReplayHooks {
 public:
  virtual ~ReplayHooks();
  virtual int32_t GetMode();  // the default: live
  virtual bool IsEnabled();   // the default: off
  // Registers the object on first use, then records or plays it back at its
  // rate; once a frame.
  virtual void UpdateObject(Entity* entity);
  virtual void ForgetObject(Entity* entity);
  // Record memory in the current segment, or null when it is full.
  virtual void* Alloc(int32_t bytes);
  // Logs the object's removal (once per row).
  virtual void LogRemoval(Entity* entity);
  // Registers and unregisters a pickup; remembers the one trail.
  virtual void AddObject(ReplayPickup* pickup);
  virtual void RemoveObject(ReplayPickup* pickup);
  virtual void SetTrailEffects(ReplayTrailEffects* effects);
  // The replay clock in seconds (the default: 0).
  virtual float GetClock();
};
void SetReplayHooks(ReplayHooks* hooks);
ReplayHooks& GetReplayHooks();

// ---- The game session's players ----

// Players by slot, 0 to kMaxPlayers - 1; an empty slot has no player.
class PlayerHooks {
 public:
  static constexpr int32_t kMaxPlayers = 6;
  // Controller types.
  static constexpr int32_t kControllerNone = 0;  // no player in the slot
  static constexpr int32_t kControllerPad = 1;
  static constexpr int32_t kControllerAI = 2;
  static constexpr int32_t kControllerScripted = 3;  // no control source

  virtual ~PlayerHooks();
  // The controller type of the slot's player, kControllerNone for an empty
  // slot (the default for every slot).
  virtual int32_t GetControllerType(int32_t slot);
  // Players of the session that are people at the controls.
  virtual bool IsHuman(int32_t slot);
  // The handling model of the slot's vehicle (the vehicle's body), or null.
  virtual cPhysicsBody* GetVehicleBody(int32_t slot);
  // The vehicle's position (its GetPosition); false without one.
  virtual bool GetVehiclePosition(int32_t slot, cVector3* position);
  // True when the slot's rider is a ragdoll one of whose parts is the body.
  virtual bool OwnsRagdollBody(int32_t slot, const cPhysicsBody* body);
  // The in-the-air flag of Player::OnTakeOff.
  virtual bool IsAirborne(int32_t slot);
  // Sets the vehicle handling model's landed flag and calls
  // Player::OnLanded: the rider came down on something.
  virtual void LandOnDebris(int32_t slot);
  virtual void AddComboScore(int32_t slot, int32_t kind, int32_t text, int32_t points);
  virtual void SetHitReaction(int32_t slot, float value);
  virtual void AddSmashCount(int32_t slot);
  // The vehicle's handling model is crashed (the rider was flung off).
  virtual bool IsVehicleCrashed(int32_t slot);
  // The rider's position; false without a rider.
  virtual bool GetRiderPosition(int32_t slot, cVector3* position);
  virtual void AddZFPoints(int32_t slot, int32_t points);
  virtual void AddBailMultiplier(int32_t slot);
  // Pedestrians: the rider's special animation state and the player's
  // state word (a bail pose into a pedestrian fires event 28), and the first
  // part of the rider's ragdoll while the rider is in ragdoll mode (false
  // otherwise).
  virtual bool IsRiderInSpecialAnimState(int32_t slot);
  virtual int32_t GetStateWord(int32_t slot);
  virtual void FireBailPoseIntoPedestrian(int32_t slot);
  virtual bool GetRiderRagdollPosition(int32_t slot, cVector3* position);
};
void SetPlayerHooks(PlayerHooks* hooks);
PlayerHooks& GetPlayerHooks();

// ---- The viewports' cameras ----

class ViewportHooks {
 public:
  virtual ~ViewportHooks();
  virtual int32_t GetViewportCount();  // the default: none
  // The render camera's eye and forward axis; false for no such viewport.
  virtual bool GetCamera(int32_t viewport, cVector3* eye, cVector3* forward);
};
void SetViewportHooks(ViewportHooks* hooks);
ViewportHooks& GetViewportHooks();

// ---- The rope-strip renderer of the world effects ----

class RopeStripHooks {
 public:
  virtual ~RopeStripHooks();
  // Makes sure the renderer exists (cEffectsManager::AddFireStrip).
  virtual void EnsureRenderer();
  // The renderer draws the strip until it is unregistered; false when it
  // holds no more strips (the default takes every strip and draws none).
  virtual bool Register(StripPointArray* strip);
  virtual void Unregister(StripPointArray* strip);
};
void SetRopeStripHooks(RopeStripHooks* hooks);
RopeStripHooks& GetRopeStripHooks();

// ---- The game session and its level ----

class SessionHooks {
 public:
  virtual ~SessionHooks();
  // The level's smasher definitions, or null (then every smasher takes the
  // default definition).
  virtual const SmasherDefs* GetSmasherDefs();
  // The loaded level's name ("" by default).
  virtual const char* GetLevelName();
  // The current profile's smashed-object record of the level counts one
  // more and is announced, when profile statistics are on.
  virtual void CountSmashedObject();
  // The in-game state: its sub-state (4 running, 1 paused; the default 4),
  // the frame stopwatch's tick count and the in-game frame time in seconds.
  virtual int32_t GetInGameSubState();
  bool IsGamePaused() { return GetInGameSubState() == kInGamePausedState; }
  virtual uint32_t GetFrameCount();
  virtual float GetFrameTime();
  // Offers a pedestrian's throw distance (units) to the current profile's
  // record when the game setup keeps records.
  virtual void SubmitPedestrianThrow(float distance);
  static constexpr int32_t kInGamePausedState = 1;
  static constexpr int32_t kInGameRunningState = 4;
};
void SetSessionHooks(SessionHooks* hooks);
SessionHooks& GetSessionHooks();

// ---- The particle effects of breakable objects and placed points ----

// Particle emitters placed on a model by its point file ("peffect_" points),
// emitting at the owner's pose (the world effects' PEffect).
class PointFileEffect {
 public:
  virtual ~PointFileEffect();
  // Room for capacity points; empties the list.
  virtual void Reserve(int32_t capacity) = 0;
  virtual void DeleteAll() = 0;
  // One particle from every placed point at the owner's position and
  // orientation (the first argument is passed along unread).
  virtual void EmitAll(int32_t ignored, const cVector3& position, const cMatrix33& orientation) = 0;
  // Reads the points of the file once.
  virtual void Load(const char* pointFileName) = 0;
};

class EffectHooks {
 public:
  virtual ~EffectHooks();
  // The pinata's or the trash bike's effect for the owner, or null. The
  // default is the silent TrashEffect base.
  virtual TrashEffect* CreateTrashEffect(bool pinata, TrashObject* owner);
  // A new point-file effect (the caller's), or null (the default).
  virtual PointFileEffect* CreatePointFileEffect();
};
void SetEffectHooks(EffectHooks* hooks);
EffectHooks& GetEffectHooks();
