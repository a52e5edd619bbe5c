// cSoundObjectStreamPlaylist: the music stream (see cSoundObjectStreamPlaylist.h).
#include "audio/cSoundObjectStreamPlaylist.h"

#include "audio/cSoundResourceManager.h"

// Feeds the music stream from a playlist: SelectNext fetches an entry before playing, and Finished
// fetches the following one when a song's data ends and passes it to FollowWithSong. Both store it
// through SetSong, so the numbers and the file name change together.
cSoundObjectStreamPlaylist::cSoundObjectStreamPlaylist(const char* fileName, uint32_t playFlags, int32_t soundtrack,
                                                       uint32_t song)
    : cSoundObjectStream(fileName, playFlags), mSoundtrack(soundtrack), mSong(song) {}

void cSoundObjectStreamPlaylist::SetSong(int32_t soundtrack, uint32_t song, const char* fileName) {
  mSoundtrack = soundtrack;
  mSong = song;
  SetFileName(fileName);
}

bool cSoundObjectStreamPlaylist::SelectNext() {
  int32_t soundtrack = -1;
  uint32_t song = 0;
  char path[PlaylistEntry::kPathBytes];
  if (!cSoundResourceManager::Create()->NextFromPlaylist(&soundtrack, &song, path, int32_t(mPlaylist))) return false;
  SetSong(soundtrack, song, path);
  return true;
}

bool cSoundObjectStreamPlaylist::Stop(bool) {
  // Waits before taking the mutex: the stream thread needs it to leave state 6, so holding it here
  // would stall the stop.
  cSoundObjectStream::Stop(true);
  Lock lock;
  if (mpDecoder != nullptr) mpDecoder->Release();
  mpDecoder = nullptr;
  return true;
}

bool cSoundObjectStreamPlaylist::Finished() {
  if (mbReplay != 0) return FollowWithSong(mSoundtrack, mSong);
  if (mbAdvance == 0) {
    cSoundObjectStream::Finished();
    return false;
  }
  int32_t soundtrack = -1;
  uint32_t song = 0;
  char path[PlaylistEntry::kPathBytes];
  if (!cSoundResourceManager::Create()->NextFromPlaylist(&soundtrack, &song, path, int32_t(mPlaylist))) {
    // With no next entry the base class ends the data as for a single song.
    cSoundObjectStream::Finished();
    return false;
  }
  SetSong(soundtrack, song, path);
  return FollowWithSong(mSoundtrack, mSong);
}
