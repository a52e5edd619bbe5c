// cSoundObjectStreamSong: the preview stream (see cSoundObjectStreamSong.h).
#include "audio/cSoundObjectStreamSong.h"

// Keeps a soundtrack and a song number beside the base stream's file name; SetSong replaces all
// three, and Play passes the two numbers to PlaySong.
cSoundObjectStreamSong::cSoundObjectStreamSong(const char* fileName, uint32_t playFlags, int32_t soundtrack,
                                               uint32_t song)
    : cSoundObjectStream(fileName, playFlags), mSoundtrack(soundtrack), mSong(song) {}

void cSoundObjectStreamSong::SetSong(int32_t soundtrack, uint32_t song, const char* fileName) {
  mSoundtrack = soundtrack;
  mSong = song;
  SetFileName(fileName);
}
