// MusicPlayer: the music and its songs (see MusicPlayer.h).
#include "audio/MusicPlayer.h"

#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "Platform/SoundMedia.h"
#include "audio/GameSoundSystem.h"
#include "audio/SoundManager.h"
#include "audio/cSoundObjectStreamPlaylist.h"
#include "audio/cSoundObjectStreamSong.h"
#include "audio/cSoundResourceManager.h"

namespace {

// Set by Get and cleared by Destroy; Existing reads it without making a player.
MusicPlayer* gpPlayer = nullptr;

// Copies text, cut to the buffer.
void CopyText(char* out, size_t capacity, const char* text) {
  // A capacity of 0 must leave here, since capacity - 1 below would wrap to a huge size.
  if (out == nullptr || capacity == 0) return;
  const size_t length = std::strlen(text);
  // One byte is kept for the terminator: with a capacity of 8, a text of 7 is copied whole and a
  // text of 8 is cut to 7.
  const size_t n = length < capacity ? length : capacity - 1;
  std::memcpy(out, text, n);
  out[n] = 0;
}

// A UTF-16 name as UTF-8 text, cut to the buffer.
void CopyName(char* out, size_t capacity, const uint16_t* name, size_t chars) {
  // The name may fill its field with no terminator, so it is copied up to its first zero, the
  // given count or one short of this buffer, and then ended.
  uint16_t terminated[Platform::kMaxSoundtrackNameChars * 4 + 1];
  size_t n = 0;
  for (; n < chars && n + 1 < sizeof terminated / sizeof terminated[0] && name[n] != 0; ++n) terminated[n] = name[n];
  terminated[n] = 0;
  // One 16-bit unit takes at most three bytes as UTF-8, and one more byte holds the terminator.
  char text[sizeof terminated / sizeof terminated[0] * 3 + 1];
  Ucs2ToUtf8(text, terminated);
  CopyText(out, capacity, text);
}

cSoundResourceManager* Resources() { return cSoundResourceManager::Create(); }

}  // namespace

// The titles are this project's own.
const MusicPlayer::SongRecord MusicPlayer::kSongs[kSongRecords] = {
    {"d:\\sound\\streams\\list1\\TRACK00", 0, "Gravel Hymn - The Kerb Saints"},
    {"d:\\sound\\streams\\list1\\TRACK01", 0, "Throttle Lullaby - Nine Spoke Choir"},
    {"d:\\sound\\streams\\list1\\TRACK02", 0, "Ramps at Dawn - Velvet Piston"},
    {"d:\\sound\\streams\\list1\\TRACK03", 0, "Broken Collarbone Blues - Dusty Fenders"},
    {"d:\\sound\\streams\\list1\\TRACK04", 0, "Side Car Serenade - The Loose Chains"},
    {"d:\\sound\\streams\\list1\\TRACK05", 0, "Concrete Kite - Hollow Axle"},
    {"d:\\sound\\streams\\list1\\TRACK06", 0, "Airtime Forever - Mudflap Union"},
    {"d:\\sound\\streams\\list1\\TRACK07", 0, "Wheelie to Nowhere - Static Spokes"},
    {"d:\\sound\\streams\\list1\\TRACK08", 0, "Crash Test Lovers - Redline Parade"},
    {"d:\\sound\\streams\\list2\\TRACK00", 0, "Kickstand Waltz - Ollie Marrow"},
    {"d:\\sound\\streams\\list2\\TRACK01", 0, "Skid Marks on the Moon - Gasket Twins"},
    {"d:\\sound\\streams\\list2\\TRACK02", 0, "Handlebar Moustache"},
    {"d:\\sound\\streams\\FE_music\\menmusc1", 0, "Menu Tune One"},
    {"d:\\sound\\streams\\FE_music\\menmusc2", 0, "Menu Tune Two"},
};

// ---- Life -------------------------------------------------------------------------------------

MusicPlayer* MusicPlayer::Get() {
  // The pointer is set only after the constructor returns, so nothing the constructor runs may
  // call Get: it would find null and start building another player.
  if (gpPlayer == nullptr) gpPlayer = new MusicPlayer();
  return gpPlayer;
}

MusicPlayer* MusicPlayer::Existing() { return gpPlayer; }

void MusicPlayer::Destroy() {
  delete gpPlayer;
  gpPlayer = nullptr;
}

// The preview stream is placed under the sound manager beside the player, while the music stream
// becomes the player's own child in Start. The destructor has to detach each from that same
// parent.
MusicPlayer::MusicPlayer() {
  mOwn.SetVolume(1.0f);
  SoundManager* manager = SoundManager::Instance();
  manager->AddObject(this);
  BuildSoundtrackTable();
  mpPreviewStream = new cSoundObjectStreamSong("", kSongPlayFlags, -1, 0);
  if (mpPreviewStream != nullptr) manager->AddObject(mpPreviewStream);
  cSoundResourceManager* resources = Resources();
  resources->CreatePlaylist(2, kFrontEndPlaylist);
  // In the playlist the menu tunes are songs 1 and 2 of soundtrack -1, while their paths come from
  // records 12 and 13.
  resources->AddToPlaylist(-1, 1, kSongs[kMenuTune1].mpPath, kFrontEndPlaylist);
  resources->AddToPlaylist(-1, 2, kSongs[kMenuTune2].mpPath, kFrontEndPlaylist);
}

// Each stream is detached from its parent before it is deleted, and the player itself leaves the
// tree after its streams.
MusicPlayer::~MusicPlayer() {
  SoundManager* manager = SoundManager::Instance();
  if (mpPreviewStream != nullptr) manager->RemoveObject(mpPreviewStream);
  delete mpPreviewStream;
  if (mpMusicStream != nullptr) RemoveChild(mpMusicStream);
  delete mpMusicStream;
  manager->RemoveObject(this);
  delete[] mpSoundtracks;
}

// Works in two passes over the platform's soundtracks: the first counts those with songs to size
// the array, the second fills it. With none, the pointer stays null and the count 0, which
// FindSoundtrack and the destructor both accept.
void MusicPlayer::BuildSoundtrackTable() {
  Platform::SoundtrackData data;
  int32_t count = 0;
  Platform::SoundtrackFind find = Platform::FindFirstSoundtrack(&data);
  if (find) {
    do {
      if (data.songCount > 0) ++count;
    } while (Platform::FindNextSoundtrack(find, &data));
    Platform::FindCloseSoundtrack(find);
  }
  if (count == 0) return;
  mpSoundtracks = new Soundtrack[count];
  if (mpSoundtracks == nullptr) return;
  find = Platform::FindFirstSoundtrack(&data);
  if (!find) return;
  do {
    // In a do-while loop, continue goes to the condition, so a skipped soundtrack still moves the
    // search on. The test against count keeps the writes inside the array should the second search
    // find more than the first.
    if (data.songCount == 0 || mSoundtrackCount >= count) continue;
    Soundtrack& s = mpSoundtracks[mSoundtrackCount++];
    static_assert(sizeof s.mName == sizeof data.name);
    std::memcpy(s.mName, data.name, sizeof s.mName);
    // Forces an end on a name that uses all 64 units.
    s.mName[63] = 0;
    s.mSongCount = data.songCount;
    s.mId = data.soundtrackId;
  } while (Platform::FindNextSoundtrack(find, &data));
  Platform::FindCloseSoundtrack(find);
}

// Looks up by the platform's soundtrack id, not by position in the table. The result points into
// the table, so it lasts only as long as the player.
const MusicPlayer::Soundtrack* MusicPlayer::FindSoundtrack(int32_t id) const {
  for (int32_t i = 0; i < mSoundtrackCount; ++i)
    if (mpSoundtracks[i].mId == uint32_t(id)) return &mpSoundtracks[i];
  return nullptr;
}

// ---- Playing ------------------------------------------------------------------------------

void MusicPlayer::SetMode(uint32_t mode) {
  mMode = mode;
  if (mpMusicStream != nullptr) mpMusicStream->SetPlaylist(mode == 1 ? kInGamePlaylist : kFrontEndPlaylist);
}

void MusicPlayer::Start() {
  const int32_t playlist = mMode == 1 ? kInGamePlaylist : kFrontEndPlaylist;
  cSoundResourceManager* resources = Resources();
  if (resources->GetPlaylistCount(playlist) == 0) return;
  int32_t soundtrack = -1;
  uint32_t song = 0;
  char path[PlaylistEntry::kPathBytes];
  // Nothing has been touched yet when no entry can be had, so a stream that exists keeps its song
  // and volume.
  if (!resources->NextFromPlaylist(&soundtrack, &song, path, playlist)) return;
  if (mpMusicStream == nullptr) {
    mpMusicStream = new cSoundObjectStreamPlaylist(path, kSongPlayFlags, -1, 0);
    if (mpMusicStream == nullptr) return;
    AddChild(mpMusicStream, kBoth);
  } else {
    mpMusicStream->SetSong(soundtrack, song, path);
  }
  // The playlist is set before SelectNext, so that the step is made in the current mode's list.
  mpMusicStream->SetPlaylist(uint32_t(playlist));
  // Stop and Mute leave the stream at volume 0, so the stored volume has to be put back before
  // playing.
  mpMusicStream->OwnParams().SetVolume(mMusicVolume);
  mpMusicStream->SelectNext();
  mpMusicStream->Play();
}

// Having no stream counts as stopped, so the result is true either way. Only the stream's volume
// is zeroed; mMusicVolume keeps its value for the next Start.
bool MusicPlayer::Stop() {
  if (mpMusicStream == nullptr) return true;
  mpMusicStream->Stop(false);
  mpMusicStream->OwnParams().SetVolume(0.0f);
  return true;
}

// Both report false while no Start has made the stream.
bool MusicPlayer::Pause() { return mpMusicStream != nullptr && mpMusicStream->Pause(); }
bool MusicPlayer::Resume() { return mpMusicStream != nullptr && mpMusicStream->Resume(); }

// The stored volume is untouched, so the silence lasts only until the next SetMusicVolume or
// Start.
void MusicPlayer::Mute() {
  if (mpMusicStream != nullptr) mpMusicStream->OwnParams().SetVolume(0.0f);
}

void MusicPlayer::SetMusicVolume(float volume) {
  // Stored even without a stream, because Start and PlaySong read it later.
  mMusicVolume = volume;
  if (mpMusicStream != nullptr) mpMusicStream->OwnParams().SetVolume(volume);
}

void MusicPlayer::StopPreviewAndWait() {
  if (mpPreviewStream != nullptr) mpPreviewStream->Stop(true);
}

// The name and title helpers go through Get, so this has to run on the player that Get returns,
// not from the constructor.
void MusicPlayer::InitSelection(GameSoundSystem& sound) {
  sound.ClearJukeboxSelection(kBuiltInSongs);
  char soundtrackName[kTextBytes];
  // The twelve songs share one soundtrack name, so it is fetched once before the loop.
  GetSoundtrackName(-1, soundtrackName, sizeof soundtrackName);
  for (int32_t song = 0; song < kBuiltInSongs; ++song) {
    char title[kTextBytes];
    GetSongTitle(-1, song, title, sizeof title);
    sound.AddJukeboxSelection(song, -1, soundtrackName, title, 1);
  }
}

// ---- Songs and soundtracks ------------------------------------------------------------------

void MusicPlayer::SongTitle(int32_t soundtrack, int32_t song, bool key, char* out, size_t capacity) const {
  if (soundtrack == -1) {
    // The limit is the twelve songs, not the fourteen records: song 11 is known, while 12 and 13,
    // the menu tunes, get kNoTitle.
    const bool known = song >= 0 && song < kBuiltInSongs;
    CopyText(out, capacity, known ? (key ? kSongs[song].mpPath : kSongs[song].mpTitle) : kNoTitle);
    return;
  }
  uint16_t name[kTextBytes];
  uint32_t songId = 0;
  // A negative song is refused before the cast to unsigned, which would turn it into a very large
  // index.
  if (song < 0 ||
      !Platform::GetSoundtrackSongInfo(uint32_t(soundtrack), uint32_t(song), &songId, nullptr, name, kTextBytes)) {
    CopyText(out, capacity, kNoSoundtrackSong);
    return;
  }
  CopyName(out, capacity, name, kTextBytes);
}

void MusicPlayer::GetSongKey(int32_t soundtrack, int32_t song, char* out, size_t capacity) const {
  SongTitle(soundtrack, song, true, out, capacity);
}

void MusicPlayer::GetSongTitle(int32_t soundtrack, int32_t song, char* out, size_t capacity) {
  Get()->SongTitle(soundtrack, song, false, out, capacity);
}

void MusicPlayer::GetSoundtrackName(int32_t soundtrack, char* out, size_t capacity) {
  if (soundtrack == -1) {
    // Called only for its effect of making the player, as the other front functions do.
    Get();
    CopyText(out, capacity, " ");
    return;
  }
  const Soundtrack* s = Get()->FindSoundtrack(soundtrack);
  if (s == nullptr) {
    CopyText(out, capacity, "");
    return;
  }
  CopyName(out, capacity, s->mName, sizeof s->mName / sizeof s->mName[0]);
}

int32_t MusicPlayer::GetSongCount(int32_t soundtrack) {
  MusicPlayer* player = Get();
  if (soundtrack == -1) return player->mBuiltInSongCount;
  const Soundtrack* s = player->FindSoundtrack(soundtrack);
  return s != nullptr ? int32_t(s->mSongCount) : 0;
}

int32_t MusicPlayer::GetSoundtrackCount() { return Get()->mSoundtrackCount; }

// ---- The static front --------------------------------------------------------------------

void MusicPlayer::InitPlaylist(bool init, GameSoundSystem& sound) {
  // The player is made even when init is false; only the selection depends on it.
  MusicPlayer* player = Get();
  if (init) player->InitSelection(sound);
}

void MusicPlayer::StartMusic() { Get()->Start(); }
void MusicPlayer::StopMusic() { Get()->Stop(); }
void MusicPlayer::MuteMusic() { Get()->Mute(); }
void MusicPlayer::PauseMusic() { Get()->Pause(); }
void MusicPlayer::ResumeMusic() { Get()->Resume(); }
void MusicPlayer::StopPreview() { Get()->StopPreviewAndWait(); }

void MusicPlayer::PlaySong(int32_t song, int32_t soundtrack) {
  MusicPlayer* player = Get();
  cSoundObjectStreamSong* preview = player->mpPreviewStream;
  if (preview == nullptr) return;
  // Both -1 and -2 mean the game's own records here, unlike in SongTitle, where only -1 does.
  const bool ofTheGame = soundtrack == -1 || soundtrack == -2;
  // The limit is all fourteen records, so the menu tunes can be previewed too. The check comes
  // before the stream is changed, so a bad number leaves the current preview alone.
  if (ofTheGame && (song < 0 || song >= kSongRecords)) {
    DebugPrintf("MusicPlayer::PlaySong - song %d of the game does not exist\n", int(song));
    return;
  }
  preview->Change("", kSongPlayFlags);
  preview->SetSong(soundtrack, uint32_t(song), ofTheGame ? kSongs[song].mpPath : "");
  // The volume is taken once, at the start: SetMusicVolume reaches only the music stream, so later
  // changes do not affect a preview already playing.
  preview->OwnParams().SetVolume(player->mMusicVolume);
  preview->Play();
}
