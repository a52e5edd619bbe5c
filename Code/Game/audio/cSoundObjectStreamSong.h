// cSoundObjectStreamSong: the music player's preview stream, one song of the
// game or of a user soundtrack, played once.
//
// Rules: as cSoundObjectStream; Play may find the stream still registered
// (after a Stop) and replaces its decoder under the stream mutex.
#pragma once

#include "audio/cSoundObjectStream.h"

class cSoundObjectStreamSong : public cSoundObjectStream {
 public:
  // soundtrack -1: a song of the game, by the file name.
  cSoundObjectStreamSong(const char* fileName, uint32_t playFlags, int32_t soundtrack, uint32_t song);

  // Stores the song and its file name (empty for a user soundtrack's song).
  void SetSong(int32_t soundtrack, uint32_t song, const char* fileName);
  bool Play() override { return PlaySong(mSoundtrack, mSong); }

  int32_t GetSoundtrack() const { return mSoundtrack; }
  uint32_t GetSong() const { return mSong; }

 private:
  int32_t mSoundtrack;
  uint32_t mSong;
};
