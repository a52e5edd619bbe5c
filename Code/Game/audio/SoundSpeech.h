// SoundSpeech: the game sound system's speech: the speech stream and the
// pedestrians' stream, the line that waits while the playing one fades out,
// the speech stream index, the no-repeat masks of the line kinds and the
// level's speech folder; the speech step of the frame and the rider, devil
// and pedestrian lines.
//
// A line plays on the speech stream (pedestrians on their own), named by a
// text whose hash the stream index turns into an entry of the speech bank.
// One line may wait (pending) while the playing one fades out: a priority
// line. While it waits the one-shot players keep quiet.
//
// Rules: main thread only. The speech owns its streams; AddStreams puts them
// in the sound manager's tree and RemoveStreams takes them out (whether or
// not they were in it). The mixer and the random numbers are the system's,
// handed to the operations that use them. The test-station check stays with
// the system: these operations always act.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kiln/cRandom.h"
#include "Kiln/cVector.h"
#include "audio/SpeechNames.h"
#include "audio/SpeechStreamIndex.h"
#include "audio/cSoundObjectStreamMulti.h"

class cSoundObjectBase;
class SoundMixer;

class SoundSpeech {
 public:
  static constexpr int32_t kPendingNameBytes = 256;
  static constexpr uint32_t kLevelFolderBytes = 256;
  static constexpr float kFadeRate = 2.5f;      // per second
  static constexpr float kPedLineWait = 40.0f;  // seconds, plus up to kPedLineSpread
  static constexpr float kPedLineSpread = 5.0f;

  // The speech state the HUD, the pages and the speech players share.
  struct State {
    int32_t mbStopSpeechRequested = 0;
    int32_t mCurrentPriority = 0;
    // Nonzero while a priority line waits to start; the one-shot and
    // interface players keep quiet meanwhile.
    int32_t mPendingPriority = 0;
    int32_t mbCurrentFollowsSlowMo = 1;
    int32_t mbPendingFollowsSlowMo = 1;
    char mPendingName[kPendingNameBytes] = {};
    int32_t mPendingExtra = 0;
    // Set by the HUD around pages that speak while the game is paused.
    int32_t mbSpeechIgnoresStreamVolume = 0;
    float mSpeechFade = 1.0f;
  };

  SoundSpeech() = default;
  SoundSpeech(const SoundSpeech&) = delete;
  SoundSpeech& operator=(const SoundSpeech&) = delete;

  void AddStreams();
  void RemoveStreams();
  void LoadStreamIndex(const char* name) { mStreamIndex.Load(name); }

  // Plays the line now (priority 0, the speech stream free), makes a
  // priority line wait for the current one to fade out, or drops it. A name
  // of kPendingNameBytes characters or more is refused. extra has no effect.
  // streamVolume is the mixer's.
  void Play(const char* name, int32_t priority, int32_t followsSlowMo, int32_t extra, float streamVolume);
  // The speech step: the fade of a stop or of the line before a waiting one,
  // the start of the waiting line and the duck level the mixer keeps.
  void Update(float dt, SoundMixer& mixer);
  // The speech stream's pitch follows slow motion when its line does.
  void SetPitch(float pitch);
  void SetVolume(float volume);
  void StopStreams();
  void StopSpeechStream(bool wait) { mSpeechStream.Stop(wait); }
  void ClearPending();

  // Appends the name of a line of the kind to buffer; variant -1 draws one
  // (without repeats where the kind keeps a mask). Nothing for a kind above
  // 15 or a name that would not fit.
  void MakeName(char* buffer, size_t capacity, int32_t kind, int32_t variant, int32_t rider, cRandom& random);
  // The speech bank entry of the name's line, or -1.
  int32_t FindStreamIndex(const char* name) const;

  // The rider's lines: hitting a pedestrian or a car plays by chance; a
  // crash's line by the first player's injury severity.
  void PlayRiderHitPedLine(int32_t rider, cRandom& random, float streamVolume);
  void PlayRiderHitCarLine(int32_t rider, cRandom& random, float streamVolume);
  void PlayRiderCrashLine(int32_t rider, cRandom& random, float streamVolume);
  // The devil's line when a mission succeeds.
  void PlayDevilTaskCompleteLine(cRandom& random, float streamVolume);
  // A positional pedestrian line when no speech plays or waits and the timer
  // has run out; the timer is spent whether or not the line opens.
  void PlayPedLine(const cVector3& position, int32_t female, float& timer, cRandom& random, float streamVolume);

  State& GetState() { return mState; }
  const State& GetState() const { return mState; }
  cSoundObjectStreamMulti& GetSpeechStream() { return mSpeechStream; }
  cSoundObjectStreamMulti& GetPedSpeechStream() { return mPedSpeechStream; }
  int32_t GetStreamIndexCount() const { return mStreamIndex.Count(); }
  uint32_t GetNoRepeatMask(int32_t mask) const { return mask >= 0 && mask < kNoRepeatMasks ? mNoRepeatMasks[mask] : 0; }
  const char* GetLevelFolder() const { return mLevelFolder; }
  // The level's speech folder: root followed by folder.
  void SetLevelFolder(const char* root, const char* folder);

 private:
  // Opens the stream on the line; false when the line cannot be opened.
  bool OpenLine(cSoundObjectStreamMulti& stream, const char* name, uint32_t playFlags);
  // The speech settings level, times the stream volume unless the HUD asked
  // the speech to ignore it.
  float LineVolume(float streamVolume) const;
  void PlayRiderLine(int32_t kind, int32_t rider, cRandom& random, float streamVolume);

  cSoundObjectStreamMulti mSpeechStream;
  cSoundObjectStreamMulti mPedSpeechStream;
  State mState;
  uint32_t mNoRepeatMasks[kNoRepeatMasks] = {};
  char mLevelFolder[kLevelFolderBytes] = "d:\\Sound\\";
  SpeechStreamIndex mStreamIndex;
};

// True unless the stream is playing (state 4) or its data has ended while it
// still plays (7); a null stream counts as free.
bool IsStreamFree(const cSoundObjectBase* stream);
