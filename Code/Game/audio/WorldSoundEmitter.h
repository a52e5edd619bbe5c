// WorldSoundEmitter: the level's ambience, one per level, held by the game
// sound system. Up to 60 entries, each a cue placed in the world with a
// position, an audible zone (a sphere, an oriented box or none) and a fade
// state: loops play while a listener is in their zone, random cues fire at
// random intervals (one-shots or enveloped passages), triggered cues fire on
// request, and cues without samples duck the music. It also plays the
// level's weather loop.
//
// Rules:
// - Game thread only. Entries are a fixed array searched in order; an id no
//   entry has finds nothing.
// - Every draw of a random range takes a range of at least 0; a zone whose
//   outer extent is not beyond its inner one is full inside and silent
//   outside, never a division by zero.
// - The loop and envelope voices are children of the emitter; the sentence
//   players hang from the sound manager's root. Removing an entry deletes
//   what it made.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "audio/cSoundObject.h"
#include "audio/cSoundVoice.h"

class CueVoiceEmitter;
class GameSoundSystem;
class SentencePlayer;
struct SoundCue;

struct AmbienceEntry {
  int32_t mId = -1;
  cSoundVoice* mpLoopVoice = nullptr;
  SentencePlayer* mpSentence = nullptr;
  CueVoiceEmitter* mpEnvelope = nullptr;
  int32_t mCue = -1;
  float mVolumeScale = 0.0f;
  float mPitch = 1.0f;
  int32_t mbStartAtOnce = 0;
  int32_t mbBoxZone = 1;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cVector3 mInner{1.0f, 1.0f, 1.0f};
  cVector3 mOuter{10.0f, 10.0f, 10.0f};
  cMatrix33 mOrientation{};
  int32_t mKind = 0;
  int32_t mFadeState = 0;
  float mFadeLevel = 0.0f;
  int32_t mbActive = 0;
  float mRandomTimer = 0.0f;
  float mTimeOutside = 0.0f;
  int32_t mbStoppedByZone = 0;
  float mEnvelopeTime = 0.0f;
  float mEnvelopeLength = 0.0f;
  int32_t mbEnvelopeRunning = 0;
};

class WorldSoundEmitter : public cSoundObject {
 public:
  static constexpr int32_t kEntries = 60;
  static constexpr uint32_t kTag = 16;
  static constexpr uint32_t kEnvelopeTag = 240;
  static constexpr float kVoiceMinDistance = 1000.0f;
  static constexpr float kVoiceMaxDistance = 1005.0f;
  static constexpr float kZoneAudible = 0.005f;
  static constexpr float kZoneStopTime = 1.0f;
  static constexpr float kWeatherRate = 0.5f;
  enum Fade : int32_t { kFadeIn = 0, kFadeOut = 1, kFadeToSecond = 2 };

  explicit WorldSoundEmitter(GameSoundSystem* owner);
  ~WorldSoundEmitter() override;

  // The new entry's id, -1 when the cue is unknown or all 60 are in use.
  int32_t AddEntry(uint32_t cueHash, float volumeScale, float pitch, int32_t startAtOnce, int32_t boxZone,
                   const cVector3& position, const cVector3& inner, const cVector3& outer,
                   const cMatrix33& orientation);
  void RemoveEntry(int32_t id);
  void RemoveAllEntries();
  void StartEntry(int32_t id);
  void StopEntry(int32_t id);
  void TriggerEntry(int32_t id);
  void SetEntryPosition(int32_t id, float x, float y, float z);
  float SphereZoneVolume(const AmbienceEntry& entry) const;
  float BoxZoneVolume(const AmbienceEntry& entry) const;
  bool Update(float dt) override;

  const AmbienceEntry& GetEntry(int32_t index) const { return mEntries[index]; }
  AmbienceEntry& EntryAt(int32_t index) { return mEntries[index]; }
  // The first entry with the id, or null.
  const AmbienceEntry* FindEntry(int32_t id) const;
  int32_t GetIdCounter() const { return mIdCounter; }
  float GetZoneMusicDuck() const { return mZoneMusicDuck; }
  float GetTriggerMusicDuck() const { return mTriggerMusicDuck; }
  void SetWeatherOn(bool on) { mbWeatherOn = on ? 1 : 0; }

 private:
  static bool IsLoop(int32_t kind) { return kind >= 0 && kind < 8; }
  static bool IsRandom(int32_t kind) { return kind >= 8 && kind < 16; }
  static bool HasBox(int32_t variant) { return variant == 0 || variant == 4 || variant == 7; }
  static bool HasSphere(int32_t variant) { return variant == 1 || variant == 3 || variant == 6; }
  float ZoneVolume(const AmbienceEntry& entry) const;
  float DrawRandomTimer(const SoundCue& cue);
  float DrawEnvelopeLength(const SoundCue& cue);
  void FreeEntry(AmbienceEntry& entry, bool stop);
  void UpdateEntry(AmbienceEntry& entry, const SoundCue& cue, float dt, float level);

  GameSoundSystem* mpOwner;
  AmbienceEntry mEntries[kEntries];
  int32_t mIdCounter = 0;
  cSoundVoice mWeatherVoice;
  int32_t mbWeatherOn = 0;
  float mWeatherLevel = 0.0f;
  float mZoneMusicDuck = 1.0f;
  float mTriggerMusicDuck = 1.0f;
  int32_t mbWeatherVoiceAdded = 0;
};
