// cSoundObjectBase: the base of every sound object (voices, streams, groups).
// Objects form a tree under the sound manager's root: a parent keeps its
// children in two lists, the control list (play, stop, pause, resume, poll
// and parameters travel down it) and the update list (the per-frame time
// step travels down it). Each object carries its own parameters and the
// effective ones, its own combined with its parent's.
//
// Rules:
// - Game thread only, except `Process`, which the stream thread calls on
//   registered streams under the stream mutex.
// - An object is in at most one parent's lists. Its destructor unlinks it
//   from them, so a child deleted before its parent leaves no dangling node.
// - Children are visited front to back; a new child goes to the front, so
//   the newest is visited first.
#pragma once

#include <cstdint>

#include "Kiln/cIntrusiveList.h"
#include "audio/cSoundParams.h"

class cSoundListener;
class cSoundObjectBase;
class cSoundVoice;

// The states of the state word; see the voice and stream classes for which
// they use. The three reserved values are never entered; the voices' and
// collections' tables still place them (1 and 11 as busy, 3 as startable and
// in use) so that a word set from outside behaves predictably.
enum : uint32_t {
  kSoundStateNone = 0,
  kSoundStateReserved1 = 1,
  kSoundStateReady = 2,  // set up (voice) or to be opened (stream)
  kSoundStateReserved3 = 3,
  kSoundStatePlaying = 4,
  kSoundStateEnded = 5,
  kSoundStateStopRequested = 6,
  kSoundStateDataEnded = 7,
  kSoundStatePaused = 8,
  kSoundStateStopped = 9,
  kSoundStateNoBuffer = 10,
  kSoundStateReserved11 = 11,
  kSoundStateStopping = 12,
};

// Play flags.
enum : uint32_t {
  kSoundPlay2D = 1,
  kSoundPlay3D = 2,
  kSoundPlayDoppler = 4,
  kSoundPlayLooping = 8,
  kSoundPlayStereo = 16,
};

// One membership of an object in a parent's list.
struct cSoundObjectLink : cIntrusiveNode {
  cSoundObjectBase* mpOwner = nullptr;  // the object this link belongs to
  cIntrusiveList* mpList = nullptr;     // the list it is in, or null
};

class cSoundObjectBase {
 public:
  cSoundObjectBase();
  virtual ~cSoundObjectBase();
  cSoundObjectBase(const cSoundObjectBase&) = delete;
  cSoundObjectBase& operator=(const cSoundObjectBase&) = delete;

  virtual bool Play() { return false; }
  virtual bool Stop() { return false; }
  virtual bool Pause() { return false; }
  virtual bool Resume() { return false; }
  // The leaf's data has played out.
  virtual bool Finished() { return true; }
  // Never called in this system.
  virtual bool Dropped() { return true; }
  // Checks whether a playing leaf has ended.
  virtual bool Poll() { return true; }
  // Per-frame time step; dt in seconds.
  virtual bool Update(float dt) { return true; }
  // Stream servicing, on the stream thread.
  virtual bool Process() { return true; }
  // Combines the parameters with the parent's record (null: none) and
  // applies them.
  virtual bool ApplyParams(const cSoundParams* parent) { return true; }
  virtual uint32_t SetState(uint32_t state) { return mState = state; }
  // The object as a voice, or null.
  virtual cSoundVoice* AsVoice() { return nullptr; }

  // The first step of every ApplyParams: the effective record from the own
  // record and the parent's.
  void CombineParams(const cSoundParams* parent);

  cSoundParams& OwnParams() { return mOwn; }
  cSoundParams& EffectiveParams() { return mEffective; }
  const cSoundParams& OwnParams() const { return mOwn; }
  const cSoundParams& EffectiveParams() const { return mEffective; }
  uint32_t GetInheritFlags() const { return mInheritFlags; }
  uint32_t GetPlayFlags() const { return mPlayFlags; }
  uint32_t GetTag() const { return mTag; }
  // Streams change their state on the stream thread: read it whole.
  uint32_t GetState() const { return __atomic_load_n(&mState, __ATOMIC_ACQUIRE); }
  cSoundListener* GetNearestListener() const { return mpNearestListener; }
  bool Is3D() const { return (mPlayFlags & kSoundPlay3D) != 0; }

  static cSoundObjectBase* FromLink(cIntrusiveNode* node) { return static_cast<cSoundObjectLink*>(node)->mpOwner; }

 protected:
  friend class cSoundObject;

  // Finds the nearest listener of the sound manager for the effective record.
  void FindNearestListener();

  cSoundParams mOwn;
  cSoundParams mEffective;
  uint32_t mInheritFlags = cSoundParams::kVolume | cSoundParams::kPosition;
  uint32_t mPlayFlags = kSoundPlay2D;
  uint32_t mTag = 128;
  uint32_t mState = kSoundStateNone;
  cSoundListener* mpNearestListener = nullptr;
  cIntrusiveList mUpdateList;
  cIntrusiveList mControlList;
  cSoundObjectLink mUpdateLink;
  cSoundObjectLink mControlLink;
};
