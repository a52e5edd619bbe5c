// GameSoundSystem: the jukebox selection, forwarded (see SoundJukebox.h).
#include "audio/GameSoundSystem.h"
#include "audio/SoundJukebox.h"

// Passes the jukebox calls on to SoundJukebox unchanged, with no checks or state of its own.
void GameSoundSystem::AddJukeboxSelection(int32_t song, int32_t soundtrack, const char* soundtrackName,
                                          const char* songName, int32_t store) {
  SoundJukebox::Add(song, soundtrack, soundtrackName, songName, store);
}

void GameSoundSystem::ClearJukeboxSelection(int32_t capacity) { SoundJukebox::Clear(capacity); }

// Takes the song's name first, while AddJukeboxSelection takes the soundtrack's first; swapped
// names would still compile.
bool GameSoundSystem::IsJukeboxSelected(const char* songName, const char* soundtrackName, int32_t soundtrack) const {
  return SoundJukebox::IsSelected(songName, soundtrackName, soundtrack);
}
