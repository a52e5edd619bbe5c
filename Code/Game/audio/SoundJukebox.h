// SoundJukebox: the jukebox selection of the game sound system. The chosen
// songs fill the in-game playlist of the music player; the stored list (in
// the settings record, saved with the profiles) keeps the hashes of each
// chosen song's soundtrack name and song name, at most 32.
//
// Rules: main thread only. The selection keeps no state of its own: the
// playlist is the resource manager's and the stored list the settings
// record's.
#pragma once

#include <cstdint>

namespace SoundJukebox {

// Adds a song to the in-game playlist and, with store and room, its names'
// hashes to the stored list.
void Add(int32_t song, int32_t soundtrack, const char* soundtrackName, const char* songName, int32_t store);
// Empties the in-game playlist and the stored list, then makes the playlist
// anew with room for capacity songs (none for 0).
void Clear(int32_t capacity);
// A song of the game (soundtrack -1) matches on its soundtrack name alone.
bool IsSelected(const char* songName, const char* soundtrackName, int32_t soundtrack);

}  // namespace SoundJukebox
