// cSoundVoice: a leaf of the sound tree that plays one sample of a loaded
// bank. It owns no device buffer: it borrows one from the resource manager's
// pools when it starts (3D, 2D stereo or 2D by its play flags), points it at
// the bank's wave data and gives it back when it stops or plays out. Each
// frame ApplyParams turns the effective parameters into device calls, only
// for the fields whose dirty bits are set; 3D voices are placed relative to
// their nearest listener, 2D voices panned through speaker mix-bin levels.
//
// Rules:
// - Game thread only.
// - A voice holds a buffer exactly while it plays or is paused (apart from a
//   start that found its borrowed buffer still busy).
// - No free buffer: the voice waits in state 10 and retries at every
//   ApplyParams. A bank that is not loaded drops the start.
// - Deleting a voice stops its buffer at once and returns it.
#pragma once

#include "Platform/Sound.h"
#include "audio/cSoundObjectBase.h"

class cSoundVoice : public cSoundObjectBase {
 public:
  static constexpr uint32_t kMaxMixBins = 8;

  cSoundVoice();
  cSoundVoice(int32_t bank, int32_t sample, uint32_t playFlags, uint32_t tag);
  ~cSoundVoice() override;

  bool Setup(int32_t bank, int32_t sample, uint32_t playFlags, uint32_t tag);
  bool Play() override;
  bool Stop() override;
  bool Pause() override;
  bool Resume() override;
  bool Finished() override;
  bool Poll() override;
  bool Update(float dt) override { return true; }
  bool ApplyParams(const cSoundParams* parent) override;
  cSoundVoice* AsVoice() override { return this; }

  int32_t GetBank() const { return mBank; }
  int32_t GetSample() const { return mSample; }
  Platform::SoundBuffer* GetBuffer() const { return mpBuffer; }
  int32_t GetPoolSlot() const { return mPoolSlot; }

  // The speaker levels of a 2D pan (-1 left to 1 right), in the order of the
  // default 2D table: front left, back left, front right, back right,
  // centre, low frequency.
  static void BuildPanTable(float pan, Platform::MixBin* out);

 private:
  void SetDefaultMixBins();
  // Starting: borrow a buffer, attach the sample and play it.
  bool Start();
  // Returns the buffer to its pool and forgets it.
  void ReturnBuffer();
  uint32_t BufferStatus() const;

  Platform::MixBin mMixBinPairs[kMaxMixBins] = {};
  Platform::MixBins mMixBins{0, mMixBinPairs};
  Platform::SoundBuffer* mpBuffer = nullptr;
  int32_t mPoolKind = -1;
  int32_t mPoolSlot = -1;
  int32_t mSample = 0;
  int32_t mBank = 0;
};
