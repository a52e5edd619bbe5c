// GameSoundSystem: the one object through which the game makes sound. It sits
// on the sound engine (the sound manager, its collections, voices, streams
// and listeners) and on the cue database, and owns the two one-shot
// collections, the two speech streams and their stream index, the four
// listeners, the vehicle and rider sound-set slots, the cue slots the set-up
// scripts fill, the four looping interface sounds, the reference-counted
// sample banks, the level's banks and speech folder, and the mixing state:
// the three user volume groups, the music's master volume, the speech duck
// level, the stream volume that pause menus mute and the slow-motion pitch
// and volume factors. Its Update, once a frame, moves every fading value
// toward its target, starts a waiting speech line, hands out every volume,
// places the listeners on the viewports' cameras and decides which vehicles
// are heard.
//
// Each concern with state of its own is a part the system owns and forwards
// to: the listeners (SoundListeners), the vehicle and rider sound sets
// (SoundSetSlots), the mixing state (SoundMixer), the counted sample banks
// (SampleBankSets), the interface loops (InterfaceLoops), the speech with its
// streams and stream index (SoundSpeech) and the recorded sound events
// (SoundEventList); the jukebox's calls live in SoundJukebox, which keeps no
// state. The system keeps the frame step, the cue slots and the level's
// sound, and every operation the rest of the game calls.
//
// Rules:
// - Main thread only. A singleton made on first use (GetGameSoundSystem) and
//   kept for the whole run; Destroy exists for tests and shutdown (it also
//   destroys the music player).
// - Fixed sounds play whatever their cue slot holds, nothing while it is -1,
//   and nothing while a priority speech line waits to start.
// - Per-frame work is bounded by fixed tables and allocates nothing.
// - The game's side (level name, viewports, players, replay mode, session
//   events) comes through the hooks of GameSoundHooks.h.
// - On a test-station host the speech operations do nothing and the speech
//   streams stay out of the sound tree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cRandom.h"
#include "Kiln/cVector.h"
#include "audio/CueSlots.h"
#include "audio/InterfaceLoops.h"
#include "audio/SampleBankSets.h"
#include "audio/SoundEventList.h"
#include "audio/SoundListeners.h"
#include "audio/SoundMixer.h"
#include "audio/SoundSetSlots.h"
#include "audio/SoundSets.h"
#include "audio/SoundSpeech.h"
#include "audio/SoundWorldRecord.h"
#include "audio/SpeechNames.h"
#include "audio/cSoundListener.h"
#include "audio/cSoundObjectCollection.h"
#include "audio/cSoundObjectStreamMulti.h"

class WorldSoundEmitter;
class cSoundObjectBase;
class cSoundVoice;
class Player;
struct SoundCue;
class SoundLookupTable;

class GameSoundSystem {
 public:
  static constexpr int32_t kWorldOneShotVoices = 15;
  static constexpr uint32_t kWorldOneShotTag = 240;
  static constexpr int32_t kListenerOneShotVoices = 9;
  static constexpr uint32_t kListenerOneShotTag = 16;
  static constexpr int32_t kListenerCount = SoundListeners::kCount;
  static constexpr int32_t kListenerIndex = SoundListeners::kListenerIndex;
  static constexpr int32_t kSoundSetSlots = SoundSetSlots::kSlots;
  static constexpr int32_t kStreamVolumeStackEntries = SoundMixer::kStreamVolumeStackEntries;
  static constexpr int32_t kRateTimers = 17;
  static constexpr int32_t kVehicleBanks = SampleBankSets::kVehicleBanks;
  static constexpr int32_t kSmashBanks = SampleBankSets::kSmashBanks;
  static constexpr int32_t kPendingNameBytes = SoundSpeech::kPendingNameBytes;
  static constexpr int32_t kGenericBank = 0;
  static constexpr int32_t kGenSmashBank = 22;
  static constexpr float kFadeRate = SoundMixer::kFadeRate;
  static constexpr float kWaitFadeRate = 0.025f;  // per step of FadeOutAndWait
  static constexpr float kLoopFadeRate = InterfaceLoops::kLoopFadeRate;
  static constexpr float kSpeechFadeRate = SoundSpeech::kFadeRate;
  static constexpr float kMinDuckLevel = SoundMixer::kMinDuckLevel;
  static constexpr float kMaxDuckLevel = SoundMixer::kMaxDuckLevel;
  static constexpr float kTimerFloor = -1.0f;  // timers stop here
  static constexpr uint32_t kWaitStepMilliseconds = 16;
  static constexpr uint32_t kLevelSpeechFolderBytes = SoundSpeech::kLevelFolderBytes;
  static constexpr const char* kStreamIndexName = "Sound\\HashStream.bin";
  static constexpr int32_t kPedLineTimer = 6;  // the rate timer of pedestrian lines
  static constexpr float kPedLineWait = SoundSpeech::kPedLineWait;
  static constexpr float kPedLineSpread = SoundSpeech::kPedLineSpread;
  static constexpr float kLevelQuietTime = 5.0f;   // seconds after a level set-up
  static constexpr int32_t kMissionSucceeded = 2;  // the session event of the devil's line
  static constexpr int32_t kInGameMode = 2;        // the active-mode word in game
  static constexpr float kFarListener = SoundSetSlots::kFarListener;
  static constexpr int32_t kAudibleOthers = SoundSetSlots::kAudibleOthers;
  // LoadLevelSounds flags.
  enum : uint32_t { kLevelSetUp = 1, kLevelStopMusicFirst = 2, kLevelStartMusic = 4, kLevelSubscribe = 8 };

  // The interface loops.
  enum Loop : int32_t {
    kLoopSlowmoHeart = InterfaceLoops::kSlowmoHeart,
    kLoopBloodBagGurgleA = InterfaceLoops::kBloodBagGurgleA,
    kLoopBloodBagGurgleB = InterfaceLoops::kBloodBagGurgleB,
    kLoopBloodNumbers = InterfaceLoops::kBloodNumbers,
    kLoopCount = InterfaceLoops::kCount,
  };
  // Weather states.
  enum Weather : int32_t { kWeatherNone = 0, kWeatherRain = 1, kWeatherSnow = 2 };

  // The speech state the HUD, the pages and the speech players share.
  using SpeechState = SoundSpeech::State;

  // The singleton, made on first use; Existing does not make it.
  static GameSoundSystem* Get();
  static GameSoundSystem* Existing();
  // Deletes the singleton (tests, shutdown): the engine itself stays.
  static void Destroy();

  virtual ~GameSoundSystem();
  GameSoundSystem(const GameSoundSystem&) = delete;
  GameSoundSystem& operator=(const GameSoundSystem&) = delete;

  // ---- Frame ----
  // The frame step; dt in seconds (0.1 from the movie player and level
  // set-up). Always true.
  bool Update(float dt);
  // SoundManager::Update, run right after Update.
  static bool SoundManagerUpdate();
  // The loading thread's frames: in a window they keep the mix going while
  // the main thread loads. With the streams on frames (headless) the
  // virtual clock stands still through a load and only the main thread
  // touches the sound, so that no call lands at the loading thread's pace:
  // nothing. Always true.
  static bool LoadingFrameSoundUpdate();
  // frames times: end the frame, tick the frame stopwatch, Update with its
  // frame time, SoundManager::Update.
  void UpdateDuringMovie(int32_t frames);
  // Blocking fade of the music and the effects (60 frames from the game).
  void FadeOutAndWait(int32_t frames);
  void ResetVolumes();
  void ModeChangeHook() {}
  // Stops every sound under the manager's root and commits; resuming does
  // nothing, as the manager keeps no list of what it stopped.
  static void PauseAllSounds();
  static void ResumeAllSounds() {}
  void ResetDebugSoundPeakValues();

  // ---- Volumes and slow motion ----
  void SetEffectsVolume(float volume) { mMixer.mEffectsVolume = volume; }
  void SetMusicVolume(float volume) { mMixer.mMusicVolume = volume; }
  void SetSpeechVolume(float volume) { mMixer.mSpeechVolume = volume; }
  float GetEffectsVolume() const { return mMixer.mEffectsVolume; }
  float GetMusicVolume() const { return mMixer.mMusicVolume; }
  float GetSpeechVolume() const { return mMixer.mSpeechVolume; }
  float GetDuckLevel() const { return mMixer.mDuckLevel; }
  // The effects level of the settings block, kept equal to the effects
  // volume by Update.
  float GetProfileEffectsVolume() const;
  // Saves and mutes the stream volume and asks the speech to stop.
  void PushMuteStreams();
  // Restores the last saved stream volume.
  void PopStreamVolume();
  // The world step's amounts: time scale × script factor for streams, the
  // time scale alone for samples.
  void SetSlowMo(float streamAmount, float sampleAmount);
  // Slow-motion pitch targets: slope × amount + offset.
  void SetSlowMoSampleInfo(float offset, float slope);
  void SetSlowMoStreamInfo(float offset, float slope);
  void SetGroundCrossfade(float rate) { mMixer.mGroundCrossfade = rate; }
  void SetUseMinWeatherVolume(int32_t use) { mbUseMinWeatherVolume = use; }
  // The debug-output switches of the sentence players and the one-shots.
  void SetSentenceDebugInfo(int32_t on) { mbSentenceDebugInfo = on; }
  void SetOneShotDebugInfo(int32_t on) { mbOneShotDebugInfo = on; }
  int32_t GetSentenceDebugInfo() const { return mbSentenceDebugInfo; }
  int32_t GetOneShotDebugInfo() const { return mbOneShotDebugInfo; }

  // ---- World ambience record (SoundWorldRecord.h) ----
  // The ambience of the base name's samples 1 to count, with the enable flag
  // and two values; false (nothing changed) when sample "1" is not found.
  bool SetupSoundWorld(const char* name, bool enable, int32_t count, float first, float second);
  // A one-shot of the sample every period seconds, its first time drawn from
  // the system's own generator; false when the name is not found or the
  // list is full.
  bool AddSoundWorldOneShot(float period, const char* name);
  const SoundWorldRecord& GetSoundWorld() const { return mSoundWorld; }

  // ---- Speech ----
  // Plays the line now (priority 0, the speech stream free), makes a
  // priority line wait for the current one to fade out, or drops it. A name
  // of 256 characters or more is refused. extra has no effect.
  void PlaySpeechStream(const char* name, int32_t priority, int32_t followsSlowMo, int32_t extra);
  // Appends the name of a line of the kind to buffer (capacity bytes, 256 in
  // the game); variant -1 draws one (without repeats where the kind keeps a
  // mask). Nothing for a kind above 15 or a name that would not fit.
  void MakeSpeechStreamName(char* buffer, size_t capacity, int32_t kind, int32_t variant, int32_t rider);
  // The speech bank entry of the name's line, or -1.
  int32_t FindStreamIndex(const char* name) const;
  void StopSpeechStream(bool wait);
  void RequestStopSpeech();
  void CancelPendingSpeech();
  void PlayRiderHitPedLine(int32_t rider);
  void PlayRiderHitCarLine(int32_t rider);
  void PlayRiderCrashLine(int32_t rider);
  // A positional pedestrian line, at most one every 40 to 45 seconds.
  void PlayPedLine(const cVector3& position, int32_t female);
  // The devil's line when a mission succeeds (session event 2).
  void OnSessionEvent(int32_t event, int32_t value);

  // ---- Level ----
  // The level's sounds: flags of kLevelSetUp ... kLevelSubscribe; other bits
  // are ignored (the game passes 29).
  void LoadLevelSounds(uint32_t flags);
  // keepWorldEmitter: nonzero keeps the level's world emitter.
  void UnloadLevelSounds(int32_t keepWorldEmitter);

  // ---- Listeners and sound sets ----
  // Places the listeners (one per viewport in game, one at the origin
  // elsewhere) and decides which vehicles are heard; dt in seconds.
  void UpdateListeners(float dt);
  // The sets of the first free slot of eight; nothing when all are taken.
  void AddVehicleSounds(SoundVehicle* vehicle);
  void RemoveVehicleSounds(SoundVehicle* vehicle);
  void AddRiderSounds(SoundRider* rider);
  void RemoveRiderSounds(SoundRider* rider);
  // Listener i takes its reverb probe from the player's vehicle (null: from
  // the camera again).
  void SetListenerFollowsPlayer(int32_t viewport, Player* player);

  // ---- Jukebox ----
  // Adds a song to the in-game playlist and, with store and room, its
  // names' hashes to the stored jukebox list.
  void AddJukeboxSelection(int32_t song, int32_t soundtrack, const char* soundtrackName, const char* songName,
                           int32_t store);
  // Empties the in-game playlist and the stored list, then makes the
  // playlist anew with room for capacity songs (none for 0).
  void ClearJukeboxSelection(int32_t capacity);
  bool IsJukeboxSelected(const char* songName, const char* soundtrackName, int32_t soundtrack) const;

  // ---- Sample bank sets: reference-counted banks ----
  void AcquireDirtBikeBank(int32_t unused = 0);
  void ReleaseDirtBikeBank();
  void AcquireSuperMotoBank(int32_t unused = 0);
  void ReleaseSuperMotoBank();
  void AcquireATVBank(int32_t unused = 0);
  void ReleaseATVBank();
  void AcquireIceCreamVanBank(int32_t unused = 0);
  void ReleaseIceCreamVanBank();
  void AcquireMiniCarBank(int32_t unused = 0);
  void ReleaseMiniCarBank();
  void AcquireGolfKartBank(int32_t unused = 0);
  void ReleaseGolfKartBank();
  void AcquireJeepBank(int32_t unused = 0);
  void ReleaseJeepBank();
  void AcquireBuggyBank(int32_t unused = 0);
  void ReleaseBuggyBank();
  void AcquireTrikeBank(int32_t unused = 0);
  void ReleaseTrikeBank();
  void AcquireGoKartBank(int32_t unused = 0);
  void ReleaseGoKartBank();
  void AcquireLawnMowerBank(int32_t unused = 0);
  void ReleaseLawnMowerBank();
  void AcquireMiniMotoBank(int32_t unused = 0);
  void ReleaseMiniMotoBank();
  void AcquireOilSmashBank();
  void ReleaseOilSmashBank();
  void AcquirePlaSmashBank();
  void ReleasePlaSmashBank();
  void AcquireCrdSmashBank();
  void ReleaseCrdSmashBank();
  void AcquireTrafficBank();
  void ReleaseTrafficBank();

  // ---- Cue slot setters: each resolves its names by the cue database ----
  void SetupSoundUIAcceptCue(const char* name);
  void SetupSoundUICancelCue(const char* name);
  void SetupSoundUINavigateCue(const char* name);
  void SetupSoundUINavigateBikeOffCue(const char* name);
  void SetupSoundUINavigateBikeOnCue(const char* name);
  void SetupSoundUINavigateBikeLandCue(const char* name);
  // number 0 to 4; any other changes nothing.
  void SetupSoundUICountDownCue(const char* name, int32_t number);
  void SetupSoundUISlowmoCue(const char* name1, const char* name2);
  void SetupSoundUISlowmoHeartCue(const char* name);
  void SetupSoundUIBloodBagSwingCue(const char* name1, const char* name2);
  void SetupSoundUIBloodBagGurgleCue(const char* nameA, const char* nameB);
  void SetupSoundUIBoneBrakeFlashCue(const char* name);
  void SetupSoundUIBloodNumbersCue(const char* name);
  void SetupSoundUIDeadToneCue(const char* name);
  void SetupSoundUIZorvexPointsCue(const char* name);
  void SetupSoundUIDeportObjPassedCue(const char* name);
  void SetupSoundUIRecordBrokenCue(const char* name);
  void SetupSoundUITargetMetCue(const char* name);
  void SetupSoundUnlockedCue(const char* name);
  void SetupSoundUILandTrickCue(const char* name);
  void SetupSoundChangeVehicle(const char* name);
  void SetupSoundBigAirCue(const char* name);
  void SetupSoundNitroCues(const char* name1, const char* name2);
  void SetupSoundGrindCue(const char* name);
  void SetupSoundVehicleScrapesCue(const char* name);
  void SetupSoundFireCue(const char* name);
  void SetupSoundFireLoopCue(const char* name);
  void SetupSoundCheerCue(const char* name);
  void SetupSoundWeatherCue(const char* name1, const char* name2);
  void SetupSoundVehicleCollCue(const char* name1, const char* name2);
  void SetupSoundWheelCollCue(const char* name1, const char* name2);
  void SetupSoundRiderCollCue(const char* name1, const char* name2);
  void SetupSoundRiderBoneCue(const char* name);
  void SetupSoundSplashCue(const char* name1, const char* name2);
  void SetupSoundMalePedsCue(const char* name1, const char* name2, const char* name3, const char* name4);
  void SetupSoundFemalePedsCue(const char* name1, const char* name2, const char* name3, const char* name4);
  void SetupSoundTrafficVehicleStoppedCue(const char* name);
  void SetupSoundTrafficVehicleStillStoppedCue(const char* name);
  // type 0 to 4; any other changes nothing.
  void SetupTrafficVehicleEngineCue(const char* name, int32_t type);
  // material 0 to 32; any other changes nothing.
  void SetupFloorMaterialCue(const char* nameA, const char* nameB, int32_t material);
  void SetupFloorMaterialTreatAsAir(int32_t material, bool air);
  // The material's treat-as-air flag; 0 outside 0 to 32.
  int32_t IsFloorMaterialAir(int32_t material) const;

  // ---- Engine tuning (EngineTuning.cpp) ----
  // The type's engine layer (1 to 8; another number is ignored) becomes the
  // named cue, -1 for a name no cue has.
  void SetEngineLayerCue(int32_t type, const char* name, int32_t layer);
  // Each setter below refuses, with a message and nothing written, a type
  // outside 0 to 12 and an index or count outside its array; false then.
  bool SetExhaustPopCue(const char* name, int32_t type, float popChance, float liftOffPopChance, float extra);
  bool SetEngineTuning(int32_t type, EngineTuningField field, float value);
  bool SetEngineUseSin(int32_t type, bool useSin);
  bool SetEngineGearInfoRev(int32_t type, int32_t index, float value);
  bool SetEngineGearLevel(int32_t type, int32_t index, float value);
  bool SetEngineNoOfGears(int32_t type, int32_t count);
  const EngineTuning* GetEngineTuning(int32_t type) const {
    return EngineTuning::IsType(type) ? &mCueSlots.mEngineTuning[type] : nullptr;
  }
  // Copies the type's record into the set's engine (layers appended while
  // it has room, gear tables, pops, tuning) and the surface sounds' wheel
  // factor; the layers are not started.
  void ApplyVehicleEngineSetup(VehicleSoundSet* set, int32_t type);
  // Each existing vehicle set, in slot order, has its vehicle apply its
  // engine type again.
  void ReloadVehicleEngineSetups();
  // Appends a traffic lookup entry; false (with a message) once 30 are held.
  bool SetTrafficEngineTypeLookup(const char* name, int32_t type);
  // The traffic engine type of a vehicle name: the last matching entry's,
  // else 0.
  int32_t FindTrafficEngineType(const char* name) const;
  // The world emitter entry of a traffic vehicle's engine loop, -1 when
  // none was made (no world emitter yet, or no cue for its type).
  int32_t SetupTrafficEngine(const char* name);

  // ---- One-shots of the engine and the sound sets ----
  // Each also counts its calls by selector, so the sets can be followed.
  enum SetOneShot : int32_t {
    kOneShotEngine = 0,
    kOneShotVehicleCollision,
    kOneShotWheelCollision,
    kOneShotSplash,
    kOneShotRiderCollision,
    kOneShotNitro,
    kOneShotCount,
  };
  void PlayEngineOneShot(const cVector3& position, int32_t cue, float pitch, float volume);
  void PlayVehicleCollision(int32_t which, const cVector3& position);
  void PlayWheelCollision(int32_t which, const cVector3& position);
  void PlaySplash(const cVector3& position, int32_t which);
  void PlayRiderCollision(int32_t which, const cVector3& position);
  void PlayNitro(const cVector3& position);
  // Calls of the kind with selector 0 or 1 (other selectors count as 1).
  int32_t GetOneShotCount(int32_t kind, int32_t selector) const {
    return kind >= 0 && kind < kOneShotCount && selector >= 0 && selector < 2 ? mOneShotCounts[kind][selector] : 0;
  }
  void ResetOneShotCounts();
  // Set when a rider's body sounds ask for the crash line.
  void SetCrashLineFlag() { mbCrashLine = 1; }
  int32_t GetCrashLineFlag() const { return mbCrashLine; }

  // ---- Interface players: the cue's first sample, on its collection ----
  void PlayUIAccept();
  void PlayUICancel();
  void PlayUINavigate();
  void PlayUINavigateBikeOff();
  void PlayUINavigateBikeOn();
  void PlayUINavigateBikeLand();
  // number 0 to 4; any other plays nothing.
  void PlayUICountDown(int32_t number);

  // ---- Interface loops ----
  // Sets the blood-numbers switch (nonzero: on).
  void SetBloodNumbersLoop(int32_t on, int32_t unused);
  // Sets or clears the heartbeat's switch; switching it on is recorded for
  // the replay.
  void SetSlowmoHeartLoop(bool on);
  // The blood bag's two gurgles. On (while gurgle B is off): both switches
  // set and gurgle B's voice started. Off (while gurgle A is on): both
  // cleared, the dead tone when asked, gurgle B's voice stopped. Any other
  // call does nothing, so the dead tone sounds once per bag.
  void SetBloodBagLoops(bool on, bool deadTone, int32_t rider);
  // True the first time a setter of this name is refused: each refusal is
  // said once per sound system, so a script that repeats a bad call for
  // every vehicle or every frame does not flood the log.
  bool NoteRefusal(const char* setter);

  // ---- One-shots of smashed scenery ----
  // The break of a smasher, recorded for the replay; at most one every 0 to
  // 0.4 seconds, never the same sound twice running.
  void PlaySmasherBreak(int32_t cue, const cVector3& position);
  // A loose part's knock, loudness scale 0 to 1; two rate timers let a
  // second knock through while the first runs.
  void PlaySmasherCollision(int32_t cue, const cVector3& position, float scale);

  // ---- One-shots recorded for the replay and the rest of the family ----
  // Each keeps the common steps: nothing while a speech line waits, its own
  // guard and timer, the record (for the recorded kinds), then the cue's
  // sound on the collection its type names.
  void PlayOneShot2D(int32_t cue);
  void PlayOneShot3D(int32_t cue, const cVector3& position);
  void PlayEmitterCue(int32_t cue, float volume, float pitch);
  void PlayEmitterCue3D(int32_t cue, float volume, float pitch, const cVector3& position);
  void PlayVehicleScrape(const cVector3& position);
  void PlayRiderBone(const cVector3& position);
  void PlayTrafficStillStopped(const cVector3& position);
  void PlayTrafficStopped(const cVector3& position);
  void PlayFemalePedSpeech(const cVector3& position, int32_t line);
  void PlayMalePedSpeech(const cVector3& position, int32_t line);
  void PlayFire(const cVector3& position);
  void PlayFireLoop(const cVector3& position);
  void PlayPedOneShot(const cVector3& position, bool female);
  void PlaySlowmo(bool start);
  void PlayUIBloodBagSwing(bool first);
  void PlayUIBoneBrakeFlash();
  void PlayUIDeadTone();
  void PlayUIPoints();
  void PlayUITargetMet();
  void PlayUICueByName(const char* name);
  void PlayUIDeportObjPassed();
  void PlayUIRecordBroken();
  void PlayUIUnlocked();

  // ---- The level's world emitter and its forwarders ----
  // Makes the emitter when there is none (silent, in the sound tree).
  WorldSoundEmitter* CreateWorldEmitter();
  void DeleteWorldEmitter();
  WorldSoundEmitter* GetWorldEmitter() const { return mpWorldEmitter; }
  int32_t AddMapEntityEmitter(uint32_t cueHash, float volumeScale, float pitch, int32_t startAtOnce, int32_t boxZone,
                              const cVector3& position, const cVector3& inner, const cVector3& outer,
                              const cMatrix33& orientation);
  void RemoveMapEntitySound(int32_t id);
  void StartMapEntitySound(int32_t id);
  void StopMapEntitySound(int32_t id);
  void PlayMapEntitySound(int32_t id);
  void PlaceMapEntitySound(int32_t id, float x, float y, float z);

  // ---- Recorded sound events ----
  // A fresh list in the replay memory (empty when the recorder gives none).
  void NewEventList();
  void ClearVehicleSounds();
  // Plays every record before time, in order, and the sets' nitro records.
  void ReplayEvents(float time);
  // Back to the first record; the heartbeat off; the nitro lists rewound.
  void RewindEvents();
  // Drops the records from before the recorder's playback start.
  void TrimRecordedEvents();
  const SoundEventList& GetEventList() const { return mEvents; }

  // ---- Read-back ----
  const CueSlots& GetCueSlots() const { return mCueSlots; }
  SoundLookupTable* GetLookupTable() const { return mpLookupTable; }
  cSoundObjectCollection& GetWorldOneShots() { return mWorldOneShots; }
  cSoundObjectCollection& GetListenerOneShots() { return mListenerOneShots; }
  cSoundListener* GetListener(int32_t index) const { return mListeners.Get(index); }
  int32_t GetListenerCount() const { return mListeners.Count(); }
  SpeechState& Speech() { return mSpeech.GetState(); }
  cSoundObjectStreamMulti& GetSpeechStream() { return mSpeech.GetSpeechStream(); }
  cSoundObjectStreamMulti& GetPedSpeechStream() { return mSpeech.GetPedSpeechStream(); }
  int32_t GetStreamIndexCount() const { return mSpeech.GetStreamIndexCount(); }
  uint32_t GetNoRepeatMask(int32_t mask) const { return mSpeech.GetNoRepeatMask(mask); }
  const char* GetLevelSpeechFolder() const { return mSpeech.GetLevelFolder(); }
  int32_t GetLevelBankId() const { return mLevelBankId; }
  int32_t GetPedBankId(int32_t index) const { return index >= 0 && index < 2 ? mPedBankIds[index] : -1; }
  bool IsSubscribedToSession() const { return mpSessionListener != nullptr; }
  VehicleSoundSet* GetVehicleSet(int32_t slot) const { return mSoundSets.GetVehicleSet(slot); }
  RiderSoundSet* GetRiderSet(int32_t slot) const { return mSoundSets.GetRiderSet(slot); }
  int32_t GetVehicleSetCount() const { return mSoundSets.GetVehicleSetCount(); }
  int32_t GetPlayerVehicleSetCount() const { return mSoundSets.GetPlayerVehicleSetCount(); }
  cRandom& Random() { return mRandom; }
  float GetMasterVolume() const { return mMixer.mMasterVolume; }
  float GetMasterVolumeTarget() const { return mMixer.mMasterVolumeTarget; }
  float GetFadeRate() const { return mMixer.mFadeRate; }
  float GetSamplePitchFactor() const { return mMixer.mSamplePitchFactor; }
  float GetStreamPitchFactor() const { return mMixer.mStreamPitchFactor; }
  float GetSmoothedStreamSlowMo() const { return mMixer.mSmoothedStreamSlowMo; }
  float GetOneShotSlowMoVolume() const { return mMixer.mOneShotSlowMoVolume; }
  float GetStreamVolume() const { return mMixer.mStreamVolume; }
  int32_t GetStreamVolumeDepth() const { return mMixer.mStreamVolumeDepth; }
  float GetGroundCrossfade() const { return mMixer.mGroundCrossfade; }
  int32_t GetUseMinWeatherVolume() const { return mbUseMinWeatherVolume; }
  int32_t GetWeatherState() const { return mWeatherState; }
  cSoundVoice* GetLoopVoice(int32_t loop) const { return mLoops.GetVoice(loop); }
  int32_t GetLoopSwitch(int32_t loop) const { return mLoops.GetSwitch(loop); }
  float GetLoopLevel(int32_t loop) const { return mLoops.GetLevel(loop); }
  int32_t GetVehicleBankUsers(int32_t entry) const { return mBankSets.GetVehicleBankUsers(entry); }
  int32_t GetSmashBankUsers(int32_t entry) const { return mBankSets.GetSmashBankUsers(entry); }
  int32_t GetTrafficBankUsers() const { return mBankSets.GetTrafficBankUsers(); }
  // The timers Update counts down: the quiet time, the rate-limit timers of
  // the one-shot players and pedestrian lines, the record-notice timer.
  float& QuietTime() { return mQuietTime; }
  float& RateTimer(int32_t index) { return mRateTimers[index >= 0 && index < kRateTimers ? index : 0]; }
  float& RecordNoticeTimer() { return mRecordNoticeTimer; }

 private:
  static constexpr int32_t kRefusalNotes = 16;
  const char* mRefusalsSaid[kRefusalNotes] = {};
  GameSoundSystem();

  bool IsTestStation() const;
  // A cue of the database by index; null for -1, no database or a stale index.
  static const SoundCue* CueAt(int32_t index);
  static int32_t Resolve(const char* name);
  void PlayInterfaceCue(int32_t slot);
  // The slot of a loop's cue.
  int32_t& LoopSlot(int32_t loop);
  void SetupLoop(int32_t loop, const char* name);
  void ArmRateTimers();
  void UpdateWeather();
  void UpdateLoops(float dt);
  // The cue's sound index: any (random) or not the one last played
  // (lastVariant given, and updated).
  int32_t PickVariant(const SoundCue& cue, int32_t* lastVariant);
  // Plays the cue's sound v once in 3D on the collection its type names.
  void PlayOneShot3DSound(const SoundCue& cue, int32_t variant, const cVector3& position, float volume, float pitch);
  // Steps 4 to 8 of a one-shot: the cue (nothing for -1), its sound (random,
  // or no repeat with a memory), volume = factor x the cue's volume
  // (clamped when asked), pitch = S x pitchScale; 3D at a position (the
  // emitter distances when asked), else 2D.
  struct OneShot {
    int32_t mCue = -1;
    int32_t* mpMemory = nullptr;
    const cVector3* mpPosition = nullptr;
    float mFactor = 1.0f;
    bool mbClamp = true;
    float mPitch = 1.0f;
    bool mbEmitterDistances = false;
  };
  void PlayCue(const OneShot& shot);
  // A rate timer below 0 lets the play through and restarts.
  bool TakeTimer(int32_t timer, float restart);
  bool IsQuiet() const { return mQuietTime > 0.0f; }
  bool SpeechWaits() const;
  void PlayPedSpeech(const cVector3& position, int32_t line, bool female);
  void PlayRecord(const SoundEventRecord& record);

  void SetMusicPlayerVolume(float volume);
  static void SessionEventThunk(void* user, int32_t event, int32_t value);

  // Owned objects.
  struct SessionListener {
    GameSoundSystem* mpOwner;
  };
  SessionListener* mpSessionListener = nullptr;
  SoundLookupTable* mpLookupTable = nullptr;
  WorldSoundEmitter* mpWorldEmitter = nullptr;
  cSoundObjectCollection mWorldOneShots;
  cSoundObjectCollection mListenerOneShots;
  SoundSpeech mSpeech;
  SoundSetSlots mSoundSets;
  CueSlots mCueSlots;
  SoundListeners mListeners;

  SoundMixer mMixer;

  // Bank users, timers.
  SampleBankSets mBankSets;
  int32_t mLevelBankId = -1;
  int32_t mPedBankIds[2] = {-1, -1};
  float mQuietTime = 0.0f;
  float mRateTimers[kRateTimers] = {};
  int32_t mWeatherState = kWeatherNone;
  int32_t mbUseMinWeatherVolume = 1;
  int32_t mbSentenceDebugInfo = 0;
  int32_t mbOneShotDebugInfo = 0;
  SoundWorldRecord mSoundWorld;

  InterfaceLoops mLoops;
  float mRecordNoticeTimer = 0.0f;

  SoundEventList mEvents;
  // The one-shot players' last sounds, so that none plays twice running.
  int32_t mSmasherBreakVariant = -1;
  int32_t mSmasherCollisionVariant = -1;
  int32_t mVehicleCollVariant = -1;
  int32_t mWheelCollVariant = -1;
  int32_t mScrapeVariant = -1;
  int32_t mBoneSplashVariant = -1;  // shared by the rider's bones and splashes
  int32_t mRiderCollVariant = -1;
  int32_t mNitroVariant = -1;
  int32_t mPedSpeechVariant[2] = {-1, -1};  // male, female
  int32_t mFireVariant = -1;
  int32_t mFireLoopVariant = -1;
  int32_t mPedOneShotVariant = -1;

  // The audio layer's own random numbers: speech variants, chances and the
  // level's timers.
  cRandom mRandom;
  int32_t mOneShotCounts[kOneShotCount][2] = {};
  int32_t mbCrashLine = 0;
};

// The singleton, made on first use.
inline GameSoundSystem* GetGameSoundSystem() { return GameSoundSystem::Get(); }

// The sound around a full-screen movie: before it, one movie frame, the
// music stopped, every sound stopped and a 0.1 s update; after it, a movie
// frame, the music started again and another movie frame.
void PauseSoundForMovie();
void ResumeSoundAfterMovie();
