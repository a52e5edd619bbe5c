// Streams, one stream-loop pass at a time on the virtual counter: file
// streams playing out and looping, streamed bank entries with their header
// checks, entry reuse, the short loop, the last half packet and its
// discontinuity, stops that no pass can overwrite, and creation failures.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Platform/SoundMedia.h"
#include "audio/SoundFixture.h"
#include "audio/cSoundObjectStream.h"
#include "audio/cSoundObjectStreamMulti.h"
#include "audio/cSoundObjectStreamPlaylist.h"
#include "audio/cSoundObjectStreamSong.h"

namespace {

using Platform::SoundCall;
constexpr uint32_t kPacket = cSoundObjectStreamBase::kPcmPacketBytes;

class StreamTest : public SoundEngineTest {
 protected:
  void TearDown() override {
    Platform::SetMediaCreationHook(nullptr, nullptr);
    Platform::LimitMediaCreations(Platform::MediaFault::Reader, -1);
    SoundEngineTest::TearDown();
  }

  static void Pass(int count = 1) {
    for (int i = 0; i < count; ++i) Resources()->RunStreamPass(false);
  }

  // A mono 16-bit file at the mix rate (one frame in, one frame out) of the
  // given bytes, each sample its own frame number, so any gap or repeat
  // shows.
  static std::string Ramp(uint32_t bytes) {
    std::string samples(bytes, '\0');
    for (uint32_t i = 0; i + 1 < bytes; i += 2) {
      const int16_t v = int16_t((i / 2) % 20000 - 10000);
      samples[i] = char(v & 0xFF);
      samples[i + 1] = char((v >> 8) & 0xFF);
    }
    return samples;
  }
  static double RampAt(uint32_t frame) { return double(int16_t(frame % 20000 - 10000)) / 32768.0; }

  // The sizes of the packets handed to the device, and the index in the log
  // of each discontinuity.
  static std::vector<uint32_t> Submitted(std::vector<uint32_t>* discontinuities = nullptr) {
    std::vector<uint32_t> sizes;
    for (uint32_t i = 0; i < Device()->CallLogSize(); ++i) {
      const Platform::SoundCallRecord& r = Device()->CallLogEntry(i);
      if (r.call == SoundCall::ProcessPacket) sizes.push_back(r.args[0]);
      if (r.call == SoundCall::Discontinuity && discontinuities != nullptr)
        discontinuities->push_back(uint32_t(sizes.size()));
    }
    return sizes;
  }

  std::unique_ptr<cSoundObjectStream> FileStream(const std::string& bytes, uint32_t flags) {
    Put("Sound/file.wav", wavebank::MakeWaveFile(bytes, 1, Platform::kMixRate, 16));
    auto stream = std::make_unique<cSoundObjectStream>("Sound/file", flags);
    stream->OwnParams().SetVolume(1.0f);
    Manager()->AddObject(stream.get());
    return stream;
  }

  // A streaming bank of the entries at an alignment of 512.
  void PutStreamBank(const std::vector<wavebank::EntrySpec>& entries) {
    Put("Sound/speech.xwb", wavebank::MakeBank(entries, false, 1, 512));
  }
};

TEST_F(StreamTest, APcmFileEndsWithAPaddedPacketThroughStatesFourSevenFive) {
  const uint32_t bytes = kPacket * 5 / 2;  // two and a half packets
  auto stream = FileStream(Ramp(bytes), 0);
  EXPECT_EQ(stream->GetFileName(), std::string("Sound\\file.wav"));
  EXPECT_EQ(stream->GetState(), uint32_t(kSoundStateReady));
  EXPECT_EQ(stream->HasEnded(), 1u);
  ASSERT_TRUE(stream->Play());
  EXPECT_EQ(stream->HasEnded(), 0u);
  EXPECT_EQ(stream->GetState(), uint32_t(kSoundStateReady));  // opened by the first pass
  Pass();
  EXPECT_EQ(stream->GetState(), uint32_t(kSoundStatePlaying));
  EXPECT_EQ(stream->GetByteCount(), bytes);
  Pass(2);
  EXPECT_EQ(stream->GetState(), uint32_t(kSoundStatePlaying));
  Pass();  // the third packet meets the end
  EXPECT_EQ(stream->GetState(), uint32_t(kSoundStateDataEnded));
  EXPECT_EQ(stream->HasEnded(), 1u);
  EXPECT_EQ(Submitted(), (std::vector<uint32_t>{kPacket, kPacket, kPacket}));
  Pass();  // packets still play
  EXPECT_EQ(stream->GetState(), uint32_t(kSoundStateDataEnded));

  Device()->DiscardOutput();
  for (int i = 0; i < 40; ++i) Frame();  // 0.67 s, more than the three packets
  Pass();
  EXPECT_EQ(stream->GetState(), uint32_t(kSoundStateEnded));
  Pass();
  EXPECT_EQ(stream->GetState(), uint32_t(kSoundStateEnded));

  const std::vector<double> out = ReadSpeaker(Platform::kSpeakerFrontLeft);
  ASSERT_GE(out.size(), size_t(3 * kPacket / 2));
  const uint32_t frames = bytes / 2;
  for (uint32_t i = 0; i < frames; i += 97) ASSERT_NEAR(out[i], RampAt(i), 1e-4) << i;
  for (uint32_t i = frames; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0) << i;  // the padding, then nothing
}

TEST_F(StreamTest, ALoopingFileGoesOnFromItsStartInTheSamePacketWithoutAGap) {
  const uint32_t bytes = kPacket * 3 / 2;
  auto stream = FileStream(Ramp(bytes), kSoundPlayLooping);
  ASSERT_TRUE(stream->Play());
  Pass(4);  // open, then three packets: the second holds the end and the start again
  EXPECT_EQ(stream->GetState(), uint32_t(kSoundStatePlaying));
  EXPECT_EQ(stream->HasEnded(), 0u);
  Device()->DiscardOutput();
  for (int i = 0; i < 60; ++i) {  // a second: the file three times over
    Frame();
    Pass();
  }
  const std::vector<double> out = ReadSpeaker(Platform::kSpeakerFrontLeft);
  const uint32_t frames = bytes / 2;
  ASSERT_GE(out.size(), size_t(2 * frames));
  for (uint32_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], RampAt(i % frames), 1e-4) << i;
}

// Pause keeps the packets queued and fills none; Resume goes on from there.
TEST_F(StreamTest, APausedFileStreamFillsNothingAndResumesWhereItStopped) {
  auto stream = FileStream(Ramp(kPacket * 4), kSoundPlayLooping);
  ASSERT_TRUE(stream->Play());
  EXPECT_FALSE(stream->Pause());  // not playing yet
  Pass(3);
  ASSERT_TRUE(stream->Pause());
  EXPECT_EQ(stream->GetState(), uint32_t(kSoundStatePaused));
  Device()->ClearCallLog();
  for (int i = 0; i < 30; ++i) {
    Frame();
    Pass();
  }
  EXPECT_EQ(Submitted().size(), 0u);
  Device()->DiscardOutput();
  ASSERT_TRUE(stream->Resume());
  EXPECT_FALSE(stream->Resume());
  Frame();
  const std::vector<double> out = ReadSpeaker(Platform::kSpeakerFrontLeft);
  ASSERT_FALSE(out.empty());
  EXPECT_NEAR(out[0], RampAt(0), 1e-4);  // the first packet had not played
}

TEST_F(StreamTest, AStopDuringAPassIsNotOverwrittenByIt) {
  auto stream = FileStream(Ramp(kPacket * 2), 0);
  ASSERT_TRUE(stream->Play());
  // The reader is made inside the pass, which would then mark the stream
  // playing; the stop asked for meanwhile stays.
  Platform::SetMediaCreationHook([](void* user) { static_cast<cSoundObjectStream*>(user)->Stop(); }, stream.get());
  Pass();
  Platform::SetMediaCreationHook(nullptr, nullptr);
  EXPECT_EQ(stream->GetState(), uint32_t(kSoundStateStopRequested));
  Pass();
  EXPECT_EQ(stream->GetState(), uint32_t(kSoundStateStopped));
  Pass();
  EXPECT_EQ(stream->GetState(), uint32_t(kSoundStateEnded));
}

TEST_F(StreamTest, StopWithWaitReturnsAtOnceUnregisteredAndAfterTheStopOtherwise) {
  auto stream = FileStream(Ramp(kPacket * 2), 0);
  EXPECT_TRUE(stream->Stop(true));
  EXPECT_EQ(stream->GetState(), uint32_t(kSoundStateReady));
  ASSERT_TRUE(stream->Play());
  Pass(3);
  // Without a stream thread the wait runs the passes itself.
  EXPECT_TRUE(stream->Stop(true));
  EXPECT_NE(stream->GetState(), uint32_t(kSoundStateStopRequested));
  uint32_t status = 0;
  stream->GetDeviceStream()->GetStatus(&status);
  EXPECT_EQ(status & Platform::kStreamStatusActive, 0u);
}

TEST_F(StreamTest, ACreationFailureRetriedEveryPassIsReportedOnce) {
  auto stream = std::make_unique<cSoundObjectStream>("Sound/missing", 0);
  ASSERT_TRUE(stream->Play());
  Pass(5);
  EXPECT_EQ(stream->GetState(), uint32_t(kSoundStateReady));
  EXPECT_EQ(mDebug.Count("Failed to create PCM stream Sound\\missing.wav"), 1);
  // Given a file that exists, it opens on the next pass.
  Put("Sound/missing.wav", wavebank::MakeWaveFile(Ramp(kPacket), 1, 48000, 16));
  Pass();
  EXPECT_EQ(stream->GetState(), uint32_t(kSoundStatePlaying));
}

TEST_F(StreamTest, ANameThatDoesNotFitIsRefusedWhole) {
  const std::string name(252, 'a');
  cSoundObjectStream stream(name.c_str(), 0);
  EXPECT_STREQ(stream.GetFileName(), "");
  EXPECT_FALSE(stream.Play());
  EXPECT_TRUE(mDebug.Contains("a file name of 252 characters is refused"));
}

// ---- Songs ----

// Songs through the mixer with the streams fed by the frames, as a headless
// run feeds them: nothing but Frame() runs, and every sample that comes out
// is checked against the songs' own, so a gap, a cut or a restart shows.
class SongStreamTest : public StreamTest {
 protected:
  static constexpr uint32_t kSongPacketFrames = cSoundObjectStreamBase::kWmaPacketBytes / 2;
  static constexpr uint32_t kWma = cSoundObjectStreamBase::kFormatWma;

  void SetUp() override {
    StreamTest::SetUp();
    cSoundResourceManager::SetStreamsOnFrames(true);
  }
  void TearDown() override {
    cSoundResourceManager::SetStreamsOnFrames(false);
    StreamTest::TearDown();
  }

  // A mono 16-bit song at the mix rate whose sample n is Sample(offset, n).
  void PutSong(const std::string& name, uint32_t frames, int32_t offset, uint32_t rate = Platform::kMixRate) {
    std::string samples(size_t(frames) * 2, '\0');
    for (uint32_t n = 0; n < frames; ++n) {
      const int16_t v = Sample(offset, n);
      samples[2 * n] = char(v & 0xFF);
      samples[2 * n + 1] = char((v >> 8) & 0xFF);
    }
    Put("Sound/" + name + ".wma", wavebank::MakeWaveFile(samples, 1, rate, 16));
  }
  static int16_t Sample(int32_t offset, uint32_t n) { return int16_t(int32_t(n % 9000) - 4500 + offset); }

  // Frames until `count` samples have come out of the front left speaker.
  static std::vector<double> Play(uint32_t count) {
    std::vector<double> out;
    while (out.size() < count) {
      Frame();
      const std::vector<double> more = ReadSpeaker(Platform::kSpeakerFrontLeft);
      out.insert(out.end(), more.begin(), more.end());
    }
    return out;
  }
  static uint32_t Flushes() {
    return Device()->CountCalls(SoundCall::Flush) + Device()->CountCalls(SoundCall::FlushEx);
  }
};

TEST_F(SongStreamTest, ASongOfAFewPacketsPlaysWholeOnceFromTheFirstFrame) {
  const uint32_t frames = kSongPacketFrames * 5 / 2;
  PutSong("few", frames, 0);
  cSoundObjectStreamSong song("Sound/few", kWma, -1, 0);
  song.OwnParams().SetVolume(1.0f);
  Manager()->AddObject(&song);
  ASSERT_TRUE(song.Play());
  Device()->DiscardOutput();
  const std::vector<double> out = Play(frames + Platform::kMixRate / 2);
  for (uint32_t n = 0; n < frames; ++n) ASSERT_EQ(out[n], Sample(0, n) / 32768.0) << n;
  for (uint32_t n = frames; n < out.size(); ++n) ASSERT_EQ(out[n], 0.0) << n;
  EXPECT_EQ(song.GetState(), uint32_t(kSoundStateEnded));
  EXPECT_EQ(song.HasEnded(), 1u);
  Manager()->RemoveObject(&song);
}

// A song shorter than a packet and one of a few packets, in a playlist that
// wraps: each follows the other in the packet where it ended, behind the
// packets still queued, which are never flushed.
TEST_F(SongStreamTest, ATwoSongPlaylistPlaysEachSongWholeOneAfterTheOther) {
  const uint32_t shortFrames = kSongPacketFrames / 4, longFrames = kSongPacketFrames * 3 / 2 + 77;
  PutSong("short", shortFrames, 0);
  PutSong("long", longFrames, 3000);
  Resources()->CreatePlaylist(2, 0);
  ASSERT_TRUE(Resources()->AddToPlaylist(-1, 0, "Sound/short", 0));
  ASSERT_TRUE(Resources()->AddToPlaylist(-1, 1, "Sound/long", 0));
  cSoundObjectStreamPlaylist music("", kWma, -1, 0);
  music.SetPlaylist(0);
  ASSERT_TRUE(music.SelectNext());
  music.OwnParams().SetVolume(1.0f);
  Manager()->AddObject(&music);
  ASSERT_TRUE(music.Play());
  Device()->DiscardOutput();
  const uint32_t cycle = shortFrames + longFrames;
  const std::vector<double> out = Play(3 * cycle + 1000);
  for (uint32_t n = 0; n < out.size(); ++n) {
    const uint32_t at = n % cycle;
    const int16_t want = at < shortFrames ? Sample(0, at) : Sample(3000, at - shortFrames);
    ASSERT_EQ(out[n], want / 32768.0) << n << " (" << at << " into the pair)";
  }
  EXPECT_EQ(music.GetState(), uint32_t(kSoundStatePlaying));
  EXPECT_EQ(Flushes(), 0u);
  EXPECT_EQ(Device()->CountCalls(SoundCall::CreateStream), 1u);
  music.Stop(true);
  Manager()->RemoveObject(&music);
}

// A song the device stream cannot take at the same rate waits until the
// last one has played out, then opens afresh at its own rate.
TEST_F(SongStreamTest, ASongOfAnotherRateFollowsOnceTheQueueHasPlayed) {
  const uint32_t firstFrames = kSongPacketFrames / 2;
  PutSong("first", firstFrames, 0);
  PutSong("slow", kSongPacketFrames, 1000, Platform::kMixRate / 2);
  Resources()->CreatePlaylist(2, 0);
  ASSERT_TRUE(Resources()->AddToPlaylist(-1, 0, "Sound/first", 0));
  ASSERT_TRUE(Resources()->AddToPlaylist(-1, 1, "Sound/slow", 0));
  cSoundObjectStreamPlaylist music("", kWma, -1, 0);
  music.SetPlaylist(0);
  ASSERT_TRUE(music.SelectNext());
  music.OwnParams().SetVolume(1.0f);
  Manager()->AddObject(&music);
  ASSERT_TRUE(music.Play());
  Device()->DiscardOutput();
  const std::vector<double> out = Play(kSongPacketFrames * 2);
  for (uint32_t n = 0; n < firstFrames; ++n) ASSERT_EQ(out[n], Sample(0, n) / 32768.0) << n;
  // The slow song starts at half speed, its first sample exact.
  uint32_t start = firstFrames;
  while (start < out.size() && out[start] == 0.0) ++start;
  ASSERT_LT(start, out.size());
  EXPECT_EQ(out[start], Sample(1000, 0) / 32768.0);
  EXPECT_NEAR(out[start + 2], Sample(1000, 1) / 32768.0, 1e-4);
  EXPECT_EQ(music.HasEnded(), 0u);
  music.Stop(true);
  Manager()->RemoveObject(&music);
}

// ---- Bank entries ----

wavebank::EntrySpec Entry(uint32_t bytes, uint32_t rate = 48000) {
  wavebank::EntrySpec e;
  e.rate = rate;
  e.frames = bytes / 2;
  return e;
}

TEST_F(StreamTest, ABankEntryOfThreeAndAHalfPacketsEndsWithItsHalfPacketAndADiscontinuity) {
  PutStreamBank({Entry(kPacket * 7 / 2)});
  cSoundObjectStreamMulti stream;
  ASSERT_TRUE(stream.Open("Sound/speech", 0, 0));
  EXPECT_EQ(stream.GetState(), uint32_t(kSoundStateReady));
  ASSERT_TRUE(stream.Play());
  Pass();
  EXPECT_EQ(stream.GetState(), uint32_t(kSoundStatePlaying));
  Pass();  // every read is started; the last meets the end
  EXPECT_EQ(stream.GetState(), uint32_t(kSoundStateDataEnded));
  EXPECT_EQ(stream.GetLastPacket(), 3);
  EXPECT_TRUE(Submitted().empty());  // the reads complete at the reader's next work
  Pass();
  std::vector<uint32_t> discontinuities;
  EXPECT_EQ(Submitted(&discontinuities), (std::vector<uint32_t>{kPacket, kPacket, kPacket, kPacket / 2}));
  EXPECT_EQ(discontinuities, std::vector<uint32_t>{4});
  for (int i = 0; i < 60; ++i) Frame();
  Pass();
  EXPECT_EQ(stream.GetState(), uint32_t(kSoundStateEnded));
}

TEST_F(StreamTest, OpenPastTheLastEntryFailsAndLeavesTheMutexFree) {
  PutStreamBank({Entry(4096), Entry(4096), Entry(4096), Entry(4096), Entry(4096)});
  cSoundObjectStreamMulti stream;
  EXPECT_TRUE(stream.Open("Sound/speech", 0, 4));
  EXPECT_FALSE(stream.Open("Sound/speech", 0, 5));
  EXPECT_FALSE(stream.Open("Sound/speech", 0, -1));
  EXPECT_TRUE(mDebug.Contains("Stream bank entry out of range: Sound\\speech.xwb, 5"));
  EXPECT_FALSE(stream.IsRegistered());
  // Another thread takes the mutex at once.
  static int sTaken = 0;
  sTaken = 0;
  Platform::Thread* thread = Platform::CreateThread(
      0,
      [](void*) -> uint32_t {
        cSoundResourceManager::Create()->LockStreams();
        __atomic_store_n(&sTaken, 1, __ATOMIC_RELEASE);
        cSoundResourceManager::Create()->UnlockStreams();
        return 0;
      },
      nullptr, false);
  ASSERT_NE(thread, nullptr);
  for (int i = 0; i < 100000000 && Platform::GetExitCode(thread) == Platform::kStillActive; ++i)
    Platform::YieldThread();
  EXPECT_EQ(__atomic_load_n(&sTaken, __ATOMIC_ACQUIRE), 1);
  Platform::CloseThread(thread);
}

TEST_F(StreamTest, ASecondEntryOfTheSameFormatKeepsTheDeviceStreamAndAnotherRateMakesANewOne) {
  PutStreamBank({Entry(kPacket, 22050), Entry(kPacket * 2, 22050), Entry(kPacket, 24000)});
  cSoundObjectStreamMulti stream;
  ASSERT_TRUE(stream.Open("Sound/speech", 0, 0));
  ASSERT_TRUE(stream.Play());
  Pass(3);
  ASSERT_NE(stream.GetDeviceStream(), nullptr);
  const uint32_t first = stream.GetDeviceStream()->Id();
  ASSERT_TRUE(stream.Open("Sound/speech", 0, 1));
  ASSERT_NE(stream.GetDeviceStream(), nullptr);
  EXPECT_EQ(stream.GetDeviceStream()->Id(), first);
  EXPECT_EQ(stream.GetDeviceStream()->QueuedPackets(), 0u);  // nothing of the old entry left
  ASSERT_TRUE(stream.Open("Sound/speech", 0, 2));
  EXPECT_EQ(stream.GetDeviceStream(), nullptr);
  ASSERT_TRUE(stream.Play());
  EXPECT_NE(stream.GetDeviceStream()->Id(), first);
  EXPECT_EQ(Device()->CountCalls(SoundCall::CreateStream), 2u);
}

TEST_F(StreamTest, ALoopOfOnePacketOrLessIsRefused) {
  wavebank::EntrySpec shortLoop = Entry(kPacket * 2), longLoop = Entry(kPacket * 2);
  shortLoop.loopFrames = kPacket / 2;
  longLoop.loopFrames = kPacket / 2 + 1;
  PutStreamBank({shortLoop, longLoop});
  cSoundObjectStreamMulti stream;
  ASSERT_TRUE(stream.Open("Sound/speech", kSoundPlayLooping, 0));
  EXPECT_FALSE(stream.Play());
  EXPECT_TRUE(mDebug.Contains("Loop region must be more than 1 full packet"));
  EXPECT_FALSE(stream.IsRegistered());
  ASSERT_TRUE(stream.Open("Sound/speech", kSoundPlayLooping, 1));
  EXPECT_TRUE(stream.Play());
}

// Every field of the header that Open reads is checked first.
TEST_F(StreamTest, OpenRefusesABadHeaderOrEntryWithItsReason) {
  wavebank::EntrySpec looped = Entry(4096);
  looped.loopFrames = 1024;
  const std::string good = wavebank::MakeBank({Entry(4096), looped}, false, 1, 512);
  const uint32_t bankData = wavebank::Get32(good, wavebank::kBankDataRegion);
  const uint32_t metadata = wavebank::Get32(good, wavebank::kMetadataRegion);
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
    int32_t entry;
    const char* reason;
  };
  const Case kCases[] = {
      {"version 2", 4, 2, 0, "wrong version"},
      {"not streaming", bankData, 0, 0, "not a streaming bank"},
      {"compact", bankData, 0x20001, 0, "compact entries"},
      {"no entries", bankData + 4, 0, 0, "no entries"},
      {"alignment 0", bankData + 32, 0, 0, "alignment not a power of two"},
      {"alignment 3", bankData + 32, 3, 0, "alignment not a power of two"},
      {"count past the metadata", bankData + 4, 3, 0, "entries outside the metadata"},
      {"wave data past the file", wavebank::kWaveRegion + 4, 1u << 30, 0, "a region lies outside the file"},
      {"metadata past the file", wavebank::kMetadataRegion, 0xFFFFFFF0u, 0, "a region lies outside the file"},
      {"play region past the data", metadata + 12, 1u << 20, 0, "play region lies outside"},
      {"empty entry", metadata + 12, 0, 0, "holds no data"},
      {"loop past its play region", metadata + 24 + 20, 8192, 1, "loop region lies outside"},
  };
  for (const Case& c : kCases) {
    std::string bank = good;
    wavebank::Put32(bank, c.offset, c.value);
    Put("Sound/bad.xwb", bank);
    mDebug.Clear();
    cSoundObjectStreamMulti stream;
    EXPECT_FALSE(stream.Open("Sound/bad", 0, c.entry)) << c.what;
    EXPECT_TRUE(mDebug.Contains(c.reason)) << c.what << ": " << mDebug.Text();
    EXPECT_FALSE(stream.Play()) << c.what;
  }
  Put("Sound/bad.xwb", good.substr(0, 30));
  cSoundObjectStreamMulti stream;
  EXPECT_FALSE(stream.Open("Sound/bad", 0, 0));
  EXPECT_FALSE(stream.Open("Sound/nothing", 0, 0));
  EXPECT_TRUE(mDebug.Contains("Sound bank Sound\\nothing.xwb not found for streaming!"));
}

}  // namespace

namespace {

// With the stream thread running, the game thread's calls and the thread's
// passes share the stream mutex: a bank entry and a looping file play, a
// waiting stop returns once the thread has stopped them, and the frames mix
// meanwhile.
class StreamOnThreadTest : public StreamTest {
 protected:
  void SetUp() override {
    mbStreamThread = true;
    StreamTest::SetUp();
  }
};

TEST_F(StreamOnThreadTest, TheThreadPlaysAndStopsStreamsWhileFramesMix) {
  ASSERT_TRUE(Resources()->IsStreamThreadRunning());
  auto file = FileStream(Ramp(kPacket * 3), kSoundPlayLooping);
  PutStreamBank({Entry(kPacket * 6)});
  cSoundObjectStreamMulti bank;
  ASSERT_TRUE(bank.Open("Sound/speech", 0, 0));
  ASSERT_TRUE(file->Play());
  ASSERT_TRUE(bank.Play());
  for (int i = 0; i < 20000000 && (file->GetState() != kSoundStatePlaying || bank.GetState() == kSoundStateReady); ++i)
    Platform::YieldThread();
  EXPECT_EQ(file->GetState(), uint32_t(kSoundStatePlaying));
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_TRUE(file->Stop(true));
  EXPECT_TRUE(bank.Stop(true));
  EXPECT_NE(file->GetState(), uint32_t(kSoundStateStopRequested));
  EXPECT_NE(bank.GetState(), uint32_t(kSoundStateStopRequested));
  bank.Free();
}

// A playing stream with nothing to fill used to keep the thread passing as
// fast as it could yield. Between requests it now passes at most once per
// 16 ms: counted against the real time that went by, which can only be
// longer than asked, so a loaded machine cannot make the bound fail.
TEST_F(StreamOnThreadTest, BetweenRequestsTheThreadWaitsInsteadOfSpinning) {
  auto file = FileStream(Ramp(kPacket * 3), kSoundPlayLooping);
  ASSERT_TRUE(file->Play());
  for (int i = 0; i < 20000000 && file->GetState() != kSoundStatePlaying; ++i) Platform::YieldThread();
  ASSERT_EQ(file->GetState(), uint32_t(kSoundStatePlaying));
  const uint64_t before = Resources()->StreamThreadPasses();
  const auto start = std::chrono::steady_clock::now();
  Platform::Sleep(100);
  const uint64_t passes = Resources()->StreamThreadPasses() - before;
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const uint64_t ms = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  EXPECT_LE(passes, ms / 16 + 2) << ms << " ms";
  // A request is served without waiting out the pause: a stop with wait
  // returns once the thread has taken it.
  EXPECT_TRUE(file->Stop(true));
  EXPECT_NE(file->GetState(), uint32_t(kSoundStateStopRequested));
}

}  // namespace
