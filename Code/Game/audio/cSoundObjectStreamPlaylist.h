// cSoundObjectStreamPlaylist: the music stream. It plays the songs of one of
// the resource manager's two playlists one after another: when a song ends,
// its Finished (on the stream thread, inside Process) takes the playlist's
// next entry and starts it, wrapping around the playlist.
//
// Rules:
// - Its Stop always waits until the stream has stopped, then releases the
//   decoder.
// - The next song goes on in the packet where the last one ended, behind
//   the packets still queued; only a song of another format waits for them
//   to play out (see cSoundObjectStream::FollowWithSong).
// - A song that cannot be started where the last one ended ends the music
//   (state 7) rather than reading from no decoder.
#pragma once

#include "audio/cSoundObjectStream.h"

class cSoundObjectStreamPlaylist : public cSoundObjectStream {
 public:
  cSoundObjectStreamPlaylist(const char* fileName, uint32_t playFlags, int32_t soundtrack, uint32_t song);

  void SetSong(int32_t soundtrack, uint32_t song, const char* fileName);
  // Makes the next entry of its playlist the stream's song, when there is one.
  bool SelectNext();
  // Which playlist the songs come from (0 front end, 1 in game).
  void SetPlaylist(uint32_t playlist) { mPlaylist = playlist; }

  bool Play() override { return PlaySong(mSoundtrack, mSong); }
  bool Stop() override { return Stop(true); }
  bool Stop(bool wait) override;
  bool Finished() override;

  int32_t GetSoundtrack() const { return mSoundtrack; }
  uint32_t GetSong() const { return mSong; }

 private:
  int32_t mSoundtrack;
  uint32_t mSong;
  uint32_t mbReplay = 0;
  uint32_t mbAdvance = 1;
  uint32_t mPlaylist = 0;
};
