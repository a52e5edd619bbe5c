// The music player: the menu tunes' order, empty playlists, titles, counts
// and names of songs and soundtracks, the preview of a song of the game or
// of a user soundtrack, the jukebox selection and the music volume.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/cSoundObjectStreamPlaylist.h"
#include "audio/cSoundObjectStreamSong.h"
#include "support/GameSoundFixture.h"

namespace {

class MusicPlayerTest : public GameSoundTest {
 protected:
  void PutContent() override {
    for (const MusicPlayer::SongRecord& song : MusicPlayer::kSongs) {
      std::string path = std::string(song.mpPath).substr(3) + ".wma";  // below "d:\"
      for (char& c : path)
        if (c == '\\') c = '/';
      Put(path, Song());
    }
    Put("User/first.wma", Song());
  }
  // A song shorter than one packet, so that a pass reaches its end.
  static std::string Song() {
    wavebank::EntrySpec e;
    e.frames = 1000;
    return wavebank::MakeWaveFile(e);
  }
  void UseSoundtracks() {
    static const Platform::SoundtrackSongSpec kSongs[] = {{u"F\u00fcrst", "User/first.wma"}, {u"Second", "none"}};
    static const Platform::SoundtrackSpec kList[] = {{7, u"Road Mix", kSongs, 2}, {9, u"Empty", nullptr, 0}};
    ASSERT_TRUE(Platform::SetSoundtracks(kList, 2));
  }
  static void Pass(int count = 1) {
    for (int i = 0; i < count; ++i) Resources()->RunStreamPass(false);
  }
  static std::string Title(int32_t soundtrack, int32_t song) {
    char text[MusicPlayer::kTextBytes];
    MusicPlayer::GetSongTitle(soundtrack, song, text, sizeof text);
    return text;
  }
};

TEST_F(MusicPlayerTest, TheFirstStartPlaysTheSecondMenuTuneThenTheFirst) {
  MusicPlayer::StartMusic();
  cSoundObjectStreamPlaylist* music = MusicPlayer::Existing()->GetMusicStream();
  ASSERT_NE(music, nullptr);
  EXPECT_STREQ(music->GetFileName(), "d:\\sound\\streams\\FE_music\\menmusc2.wma");
  EXPECT_EQ(music->GetSong(), 2u);
  Pass();
  EXPECT_EQ(music->GetState(), uint32_t(kSoundStatePlaying));
  // A packet holds 40 of the songs of 1000 frames and some: each follows
  // the last in the same packet, the two tunes in turn; nothing queued is
  // flushed and the stream is not opened again.
  for (int i = 0; i < 3; ++i) {
    Pass();
    EXPECT_EQ(music->GetState(), uint32_t(kSoundStatePlaying));
  }
  EXPECT_EQ(Device()->CountCalls(Platform::SoundCall::ProcessPacket), 3u);
  EXPECT_EQ(Device()->CountCalls(Platform::SoundCall::Flush), 0u);
  EXPECT_EQ(Device()->CountCalls(Platform::SoundCall::FlushEx), 0u);
  // Stop and start again reuse the stream; a start moves on by two entries.
  MusicPlayer::StopMusic();
  EXPECT_NE(music->GetState(), uint32_t(kSoundStateStopRequested));
  EXPECT_EQ(music->OwnParams().mVolume, 0.0f);
  MusicPlayer::StartMusic();
  EXPECT_EQ(MusicPlayer::Existing()->GetMusicStream(), music);
  EXPECT_STREQ(music->GetFileName(), "d:\\sound\\streams\\FE_music\\menmusc2.wma");
}

TEST_F(MusicPlayerTest, AStartWithAnEmptyPlaylistDoesNothing) {
  MusicPlayer::Get()->SetMode(1);
  MusicPlayer::StartMusic();
  EXPECT_EQ(MusicPlayer::Existing()->GetMusicStream(), nullptr);
  EXPECT_EQ(MusicPlayer::GetSoundtrackCount(), 0);  // no user soundtracks on this console
}

TEST_F(MusicPlayerTest, TitlesCountsAndNamesOfSongsAndSoundtracks) {
  UseSoundtracks();
  EXPECT_EQ(Title(-1, 12), " doop di doop di do");
  EXPECT_EQ(Title(-1, -1), " doop di doop di do");
  EXPECT_NE(Title(-1, 0).find(" - "), std::string::npos);
  EXPECT_EQ(Title(-1, 11).find(" - "), std::string::npos);
  EXPECT_EQ(Title(7, 0), "F\xC3\xBCrst");
  EXPECT_EQ(Title(7, 5), "  doop di doop di do");
  EXPECT_EQ(Title(8, 0), "  doop di doop di do");
  char small[4];
  MusicPlayer::GetSongTitle(-1, 12, small, sizeof small);
  EXPECT_STREQ(small, " do");  // cut to the buffer
  char key[MusicPlayer::kTextBytes];
  MusicPlayer::Get()->GetSongKey(-1, 3, key, sizeof key);
  EXPECT_STREQ(key, "d:\\sound\\streams\\list1\\TRACK03");
  char name[MusicPlayer::kTextBytes];
  MusicPlayer::GetSoundtrackName(-1, name, sizeof name);
  EXPECT_STREQ(name, " ");
  MusicPlayer::GetSoundtrackName(7, name, sizeof name);
  EXPECT_STREQ(name, "Road Mix");
  EXPECT_EQ(MusicPlayer::GetSongCount(-1), 12);
  EXPECT_EQ(MusicPlayer::GetSongCount(7), 2);
  EXPECT_EQ(MusicPlayer::GetSongCount(9), 0);
  EXPECT_EQ(MusicPlayer::GetSoundtrackCount(), 1);  // only those with songs
}

TEST_F(MusicPlayerTest, ASongOfTheGamePlaysOnThePreviewStream) {
  MusicPlayer::PlaySong(3, -1);
  cSoundObjectStreamSong* preview = MusicPlayer::Existing()->GetPreviewStream();
  EXPECT_STREQ(preview->GetFileName(), "d:\\sound\\streams\\list1\\TRACK03.wma");
  EXPECT_TRUE(preview->IsRegistered());
  Pass();
  EXPECT_EQ(preview->GetState(), uint32_t(kSoundStatePlaying));
  MusicPlayer::StopPreview();
  EXPECT_NE(preview->GetState(), uint32_t(kSoundStatePlaying));
  MusicPlayer::PlaySong(14, -1);
  EXPECT_TRUE(mDebug.Contains("song 14 of the game does not exist"));
}

TEST_F(MusicPlayerTest, ASongOfAUserSoundtrackPlays) {
  UseSoundtracks();
  MusicPlayer::PlaySong(0, 7);
  cSoundObjectStreamSong* preview = MusicPlayer::Existing()->GetPreviewStream();
  EXPECT_EQ(preview->GetSoundtrack(), 7);
  Pass(2);
  EXPECT_NE(preview->GetState(), uint32_t(kSoundStateReady));
  Device()->DiscardOutput();
  mpSound->Update(1.0f);
  GameSoundSystem::SoundManagerUpdate();
  Platform::AdvanceVirtualCounter(Platform::kCounterFrequency / 10);
  GameSoundSystem::SoundManagerUpdate();
  std::vector<int32_t> frames(Device()->OutputAvailable() * Platform::kSpeakerCount);
  Device()->ReadOutput(frames.data(), Device()->OutputAvailable());
  int32_t loudest = 0;
  for (int32_t v : frames) loudest = std::max(loudest, std::abs(v));
  EXPECT_GT(loudest, 1000);
  // A song that does not exist does not play.
  MusicPlayer::PlaySong(1, 7);
  EXPECT_FALSE(preview->IsRegistered());
}

TEST_F(MusicPlayerTest, TheJukeboxSelectionFillsTheInGamePlaylistAndTheStoredList) {
  UseSoundtracks();
  MusicPlayer::InitPlaylist(true, *GetGameSoundSystem());
  const SoundSettingsLevels& settings = GetSoundSettingsLevels();
  EXPECT_EQ(Resources()->GetPlaylistCount(MusicPlayer::kInGamePlaylist), 12);
  EXPECT_EQ(settings.mJukeboxCount, 12u);
  EXPECT_EQ(settings.mJukebox[0][0], HashCueName(" "));
  EXPECT_EQ(settings.mJukebox[0][1], HashCueName(Title(-1, 0).c_str()));
  // A song of the game matches on its soundtrack name alone.
  EXPECT_TRUE(mpSound->IsJukeboxSelected("any title", " ", -1));
  EXPECT_FALSE(mpSound->IsJukeboxSelected("F\xC3\xBCrst", "Road Mix", 7));
  mpSound->AddJukeboxSelection(0, 7, "Road Mix", "F\xC3\xBCrst", 1);
  EXPECT_TRUE(mpSound->IsJukeboxSelected("F\xC3\xBCrst", "Road Mix", 7));
  EXPECT_FALSE(mpSound->IsJukeboxSelected("Second", "Road Mix", 7));
  // The in-game music plays from the selection.
  MusicPlayer::Get()->SetMode(1);
  MusicPlayer::StartMusic();
  EXPECT_STREQ(MusicPlayer::Existing()->GetMusicStream()->GetFileName(), "d:\\sound\\streams\\list1\\TRACK01.wma");
  // At most 32 are stored; the playlist keeps its capacity.
  mpSound->ClearJukeboxSelection(40);
  for (int32_t i = 0; i < 40; ++i) mpSound->AddJukeboxSelection(i % 12, -1, " ", "t", 1);
  EXPECT_EQ(settings.mJukeboxCount, 32u);
  EXPECT_EQ(Resources()->GetPlaylistCount(MusicPlayer::kInGamePlaylist), 40);
  mpSound->ClearJukeboxSelection(0);
  EXPECT_EQ(settings.mJukeboxCount, 0u);
  EXPECT_EQ(settings.mJukebox[5][0], 0u);
  EXPECT_FALSE(mpSound->IsJukeboxSelected("t", " ", -1));
  mpSound->AddJukeboxSelection(0, -1, " ", "t", 0);
  EXPECT_EQ(Resources()->GetPlaylistCount(MusicPlayer::kInGamePlaylist), 0);  // not made again
}

TEST_F(MusicPlayerTest, TheMusicVolumeIsTheMusicLevelUnderTheDuckAndTheMasterVolume) {
  MusicPlayer::StartMusic();
  mpSound->SetMusicVolume(0.5f);
  mpSound->Update(1.0f);  // the duck level climbs to 1
  cSoundObjectStreamPlaylist* music = MusicPlayer::Existing()->GetMusicStream();
  EXPECT_FLOAT_EQ(music->OwnParams().mVolume, 0.5f);
  MusicPlayer::MuteMusic();
  EXPECT_EQ(music->OwnParams().mVolume, 0.0f);
  mpSound->Update(0.1f);
  EXPECT_FLOAT_EQ(music->OwnParams().mVolume, 0.5f);
}

}  // namespace
