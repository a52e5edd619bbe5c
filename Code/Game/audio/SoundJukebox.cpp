// SoundJukebox: the jukebox selection (see SoundJukebox.h).
#include "audio/SoundJukebox.h"

#include <cstring>

#include "audio/GameSoundHooks.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundCueDatabase.h"
#include "audio/cSoundResourceManager.h"

namespace SoundJukebox {

// Keeps a jukebox selection in two places at once: playlist entries held by the resource manager,
// and pairs of name hashes in the settings record, which are what IsSelected searches. Add always
// extends the playlist but writes hashes only when asked and while there is room. Nothing here
// looks for duplicates, so a selection is rebuilt by calling Clear first and then Add once per
// song.
void Add(int32_t song, int32_t soundtrack, const char* soundtrackName, const char* songName, int32_t store) {
  cSoundResourceManager* resources = cSoundResourceManager::Create();
  if (soundtrack == -1) {
    char key[PlaylistEntry::kPathBytes];
    MusicPlayer::Get()->GetSongKey(-1, song, key, sizeof key);
    resources->AddToPlaylist(-1, uint32_t(song), key, MusicPlayer::kInGamePlaylist);
  } else {
    resources->AddToPlaylist(soundtrack, uint32_t(song), "", MusicPlayer::kInGamePlaylist);
  }
  SoundSettingsLevels& settings = GetSoundSettingsLevels();
  if (store == 0 || settings.mJukeboxCount >= SoundSettingsLevels::kJukeboxEntries) return;
  // Column 0 holds the soundtrack hash and column 1 the song hash; IsSelected relies on this
  // order.
  settings.mJukebox[settings.mJukeboxCount][0] = HashCueName(soundtrackName);
  settings.mJukebox[settings.mJukeboxCount][1] = HashCueName(songName);
  ++settings.mJukeboxCount;
}

void Clear(int32_t capacity) {
  cSoundResourceManager* resources = cSoundResourceManager::Create();
  resources->ClearPlaylist(MusicPlayer::kInGamePlaylist);
  SoundSettingsLevels& settings = GetSoundSettingsLevels();
  std::memset(settings.mJukebox, 0, sizeof settings.mJukebox);
  settings.mJukeboxCount = 0;
  // With capacity 0 the playlist is left cleared and no new one is created.
  if (capacity != 0) resources->CreatePlaylist(capacity, MusicPlayer::kInGamePlaylist);
}

bool IsSelected(const char* songName, const char* soundtrackName, int32_t soundtrack) {
  const SoundSettingsLevels& settings = GetSoundSettingsLevels();
  const uint32_t soundtrackHash = HashCueName(soundtrackName), songHash = HashCueName(songName);
  // Caps the count taken from the settings record so that the loop can't read past the end of
  // mJukebox.
  const uint32_t count = settings.mJukeboxCount < SoundSettingsLevels::kJukeboxEntries
                             ? settings.mJukeboxCount
                             : SoundSettingsLevels::kJukeboxEntries;
  for (uint32_t i = 0; i < count; ++i)
    if (settings.mJukebox[i][0] == soundtrackHash && (soundtrack == -1 || settings.mJukebox[i][1] == songHash))
      return true;
  return false;
}

}  // namespace SoundJukebox
