// MusicPlayer: the game's music. It plays the songs of one of the resource
// manager's two playlists one after another on its music stream (playlist 0
// the two menu tunes of the front end, playlist 1 the jukebox selection in
// game), plays single songs on its preview stream for the jukebox page, and
// answers questions about the twelve songs of the game and the user
// soundtracks. The game sound system gives it the music volume every frame.
//
// Rules:
// - Main thread only; a singleton made on first use by any of the static
//   front functions (or Get) and kept for the whole run (Destroy exists for
//   tests and shutdown). It lives under the sound manager's root.
// - The music stream is made by the first Start and kept.
// - Texts are copied into the caller's buffer with its size, cut to fit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/cSoundObject.h"

class GameSoundSystem;
class cSoundObjectStreamPlaylist;
class cSoundObjectStreamSong;

class MusicPlayer : public cSoundObject {
 public:
  static constexpr int32_t kSongRecords = 14;   // twelve songs and two menu tunes
  static constexpr int32_t kBuiltInSongs = 12;  // the songs a player may choose
  static constexpr int32_t kMenuTune1 = 12;
  static constexpr int32_t kMenuTune2 = 13;
  static constexpr uint32_t kSongPlayFlags = 0x80000010u;  // a song, stereo
  static constexpr int32_t kFrontEndPlaylist = 0;
  static constexpr int32_t kInGamePlaylist = 1;
  static constexpr uint32_t kTextBytes = 256;
  static constexpr const char* kNoTitle = " doop di doop di do";
  static constexpr const char* kNoSoundtrackSong = "  doop di doop di do";

  // One song of the game: its file without extension, a word 0 and its title.
  struct SongRecord {
    const char* mpPath;
    uint32_t mWord;
    const char* mpTitle;
  };
  static const SongRecord kSongs[kSongRecords];

  // A user soundtrack with at least one song.
  struct Soundtrack {
    uint16_t mName[64];
    uint32_t mSongCount;
    uint32_t mId;
  };

  static MusicPlayer* Get();
  static MusicPlayer* Existing();
  static void Destroy();

  // ---- The static front: each makes the player when it does not exist ----
  static void Instance() { Get(); }
  // With true, the jukebox selection becomes the twelve songs of the game.
  // The selection is kept by the game sound system it is given.
  static void InitPlaylist(bool init, GameSoundSystem& sound);
  static void StartMusic();
  static void StopMusic();
  static void MuteMusic();
  static void PauseMusic();
  static void ResumeMusic();
  // The preview stream plays the song (soundtrack -1: a song of the game).
  static void PlaySong(int32_t song, int32_t soundtrack);
  static void StopPreview();
  static void GetSongTitle(int32_t soundtrack, int32_t song, char* out, size_t capacity);
  static void GetSoundtrackName(int32_t soundtrack, char* out, size_t capacity);
  // Soundtrack -1: the twelve songs of the game; a soundtrack of none: 0.
  static int32_t GetSongCount(int32_t soundtrack);
  static int32_t GetSoundtrackCount();

  ~MusicPlayer() override;

  // Mode 1 (in game) takes songs from playlist 1, any other from playlist 0.
  void SetMode(uint32_t mode);
  // Plays from the mode's playlist: the second entry taken, then on from
  // there. Nothing when the playlist is empty.
  void Start();
  // Stops the music stream and silences it.
  bool Stop() override;
  bool Pause() override;
  bool Resume() override;
  void Mute();
  void SetMusicVolume(float volume);
  void StopPreviewAndWait();
  // As GetSongTitle, but a song of the game gives its file path: the key the
  // jukebox selection names it by.
  void GetSongKey(int32_t soundtrack, int32_t song, char* out, size_t capacity) const;
  void InitSelection(GameSoundSystem& sound);

  uint32_t GetMode() const { return mMode; }
  float GetMusicVolume() const { return mMusicVolume; }
  cSoundObjectStreamPlaylist* GetMusicStream() const { return mpMusicStream; }
  cSoundObjectStreamSong* GetPreviewStream() const { return mpPreviewStream; }
  const Soundtrack* FindSoundtrack(int32_t id) const;

 private:
  MusicPlayer();
  void BuildSoundtrackTable();
  void SongTitle(int32_t soundtrack, int32_t song, bool key, char* out, size_t capacity) const;

  cSoundObjectStreamPlaylist* mpMusicStream = nullptr;
  cSoundObjectStreamSong* mpPreviewStream = nullptr;
  int32_t mBuiltInSongCount = kBuiltInSongs;
  Soundtrack* mpSoundtracks = nullptr;
  int32_t mSoundtrackCount = 0;
  uint32_t mMode = 0;
  float mMusicVolume = 1.0f;
};
