// cSoundObjectCollection: a group that owns a pool of voices and plays bank
// samples on them as one-shots, in 2D or at a position. A voice is free when
// it is not playing, paused or stopping; with none free a one-shot is
// refused.
//
// Rules: game thread only. The collection's control list holds only the
// voices it made (other children are refused); deleting the collection
// deletes them.
#pragma once

#include "audio/cSoundObject.h"

class cSoundVoice;

class cSoundObjectCollection : public cSoundObject {
 public:
  cSoundObjectCollection() = default;
  ~cSoundObjectCollection() override;

  bool Play() override { return false; }
  bool Finished() override;
  bool Dropped() override;
  // Only voices join a collection.
  bool AddChild(cSoundObjectBase* child, int32_t mode) override;

  // Makes the collection own at least n voices.
  virtual void Reserve(int32_t n);
  // Stores the tag, then plays at volume 1.0, pitch 1.0, pan 0.0, mono.
  virtual bool Play2D(int32_t bank, int32_t sample, uint32_t tag);
  // volume and pitch are factors, pan -1 left to 1 right.
  virtual bool Play2D(int32_t bank, int32_t sample, float volume, float pitch, float pan, bool stereo);
  // Stores the tag, then plays at volume 1.0, pitch 1.0, min 5.5, max 75.0.
  virtual bool Play3D(int32_t bank, int32_t sample, const cVector3* position, uint32_t tag);
  // Distances in world units.
  virtual bool Play3D(int32_t bank, int32_t sample, const cVector3* position, float volume, float pitch,
                      float minDistance, float maxDistance);
  virtual void SetTag(uint32_t tag) { mTag = tag; }
  // Stops every voice that is playing, paused or stopping.
  virtual void StopAll();

  int32_t GetVoiceCount() const { return mVoiceCount; }

 private:
  // The first voice of the control list that is free, or null.
  cSoundVoice* PickVoice();

  int32_t mVoiceCount = 0;
};
