// The resource manager: start-up, bank loading and its checks, sample
// attachment, releasing banks under playing voices, stream registration and
// the stream loop, and the frame commit's peak meters.
#include <atomic>
#include <string>

#include "audio/SoundFixture.h"

namespace {

using wavebank::Put32;

// A stream stand-in that counts its services.
class CountingStream : public cSoundObjectBase {
 public:
  bool Process() override {
    ++mCount;
    return true;
  }
  // Atomic because the stream thread may raise it while a test reads it.
  std::atomic<int> mCount{0};
};

// The rate doubles as a mark: a test that gives each sample its own rate can tell from the rate
// which one was attached.
wavebank::EntrySpec Tone(const char* name, uint32_t rate = 24000) {
  wavebank::EntrySpec e;
  e.rate = rate;
  e.name = name;
  return e;
}

using ResourceTest = SoundEngineTest;

TEST_F(ResourceTest, StartUpMakesTheDeviceListenerAndPools) {
  EXPECT_EQ(Device()->EffectsImageBytes(), 13u);
  EXPECT_TRUE(mDebug.Contains("Downloading DSP"));
  // Slots are checked one by one, and the message names the pool and index of an empty one.
  for (int32_t pool : {cSoundObjectManager::kPool2D, cSoundObjectManager::kPool3D, cSoundObjectManager::kPool2DStereo})
    for (int32_t i = 0; i < cSoundObjectManager::PoolSize(pool); ++i)
      EXPECT_NE(Resources()->PoolSlots(pool)[i].mpBuffer, nullptr) << pool << " " << i;
  Frame();  // the deferred settings take effect at the commit
  EXPECT_FLOAT_EQ(Device()->RolloffFactor(), 0.1f);
  const Platform::SoundBuffer* buffer3D = Resources()->PoolSlots(cSoundObjectManager::kPool3D)[0].mpBuffer;
  EXPECT_FLOAT_EQ(buffer3D->MinDistance(), 5.5f);
  EXPECT_FLOAT_EQ(buffer3D->MaxDistance(), 75.0f);
  EXPECT_EQ(buffer3D->CurrentMixBins().count, 7u);
  EXPECT_EQ(Resources()->StreamSlotCount(), 20);
}

TEST_F(ResourceTest, FailedBufferCreationsLeaveEmptySlotsThatBorrowingSkips) {
  // The pools are filled at start-up, so the engine has to be taken down and the limit set before
  // it starts again.
  SoundManager::Shutdown();
  cSoundResourceManager::Shutdown();
  // Three creations succeed and all go to the 2D pool, filling slots 0 to 2. The later 2D buffers
  // and the other two pools get nothing, hence the three messages.
  Platform::LimitSoundCreations(Platform::SoundFault::BufferCreation, 3);
  SoundManager::Instance();
  SoundSystemStartup();
  EXPECT_TRUE(mDebug.Contains("Can't Create 2D Buffer"));
  EXPECT_TRUE(mDebug.Contains("Can't Create 2D  Stereo Buffer"));
  EXPECT_TRUE(mDebug.Contains("Can't Create 3D Buffer"));
  int32_t slot = -1;
  EXPECT_NE(Resources()->GetBuffer2D(nullptr, &slot), nullptr);
  EXPECT_EQ(slot, 0);
  Resources()->GetBuffer2D(nullptr, &slot);
  Resources()->GetBuffer2D(nullptr, &slot);
  // The three real buffers are lent out by now. Borrowing returns null and does not hand out a
  // slot that has no buffer.
  EXPECT_EQ(Resources()->GetBuffer2D(nullptr, &slot), nullptr);
  EXPECT_EQ(Resources()->GetBuffer3D(nullptr, &slot), nullptr);
  // Slot 1 is now the only free one with a buffer, so the next borrow must return it.
  Resources()->ReleaseBuffer2D(1);
  EXPECT_NE(Resources()->GetBuffer2D(nullptr, &slot), nullptr);
  EXPECT_EQ(slot, 1);
}

TEST_F(ResourceTest, ABankLoadsOnceUnderItsIdWithOrWithoutNames) {
  const std::string bytes = wavebank::MakeBank({Tone("first"), Tone("second")});
  ASSERT_EQ(LoadBank(3, "TWO", bytes), 2);
  std::filesystem::remove(mTop / "Sound/TWO.xwb");  // a second load must not read
  // The file is gone, so the count of 2 can only come from the bank already held under id 3.
  EXPECT_EQ(Resources()->LoadSampleBank(3, "Sound\\TWO"), 2);
  EXPECT_TRUE(mDebug.Contains("trying to reload bank 3 - ignoring"));
  EXPECT_EQ(Resources()->BankCount(), 1u);
  EXPECT_STREQ(Resources()->FindSampleBank(3)->GetName(1), "second");

  // A bank built without names still loads and plays by index. GetName then returns null, so its
  // callers must be ready for that.
  ASSERT_EQ(LoadBank(4, "NONAMES", wavebank::MakeBank({Tone("x")}, false)), 1);
  EXPECT_FALSE(Resources()->FindSampleBank(4)->HasNames());
  EXPECT_EQ(Resources()->FindSampleBank(4)->GetName(0), nullptr);

  // Forward slashes name the same file as backslashes.
  Put("Sound/Sub/SLASH.xwb", bytes);
  // The message shows the path with its slashes already turned into backslashes.
  EXPECT_EQ(Resources()->LoadSampleBank(5, "Sound/Sub/SLASH"), 2);
  EXPECT_TRUE(mDebug.Contains("from Sound\\Sub\\SLASH.xwb"));

  // A name that fills its whole field is cut at the field, never past it.
  ASSERT_EQ(LoadBank(6, "LONGNAME", wavebank::MakeBank({Tone(std::string(80, 'n').c_str())})), 1);
  // Eighty characters overfill the field and leave no terminator inside it, so the name has to be
  // ended by the field's length.
  EXPECT_EQ(std::string(Resources()->FindSampleBank(6)->GetName(0)), std::string(wavebank::kNameBytes, 'n'));
  EXPECT_TRUE(Resources()->ReleaseSampleBank(6));
  // The first release removed the id, so a second one finds nothing and says so.
  EXPECT_FALSE(Resources()->ReleaseSampleBank(6));
}

TEST_F(ResourceTest, BadBankFilesAreRefusedWholeWithTheirReason) {
  // Two entries are needed: the second one carries the bad loop, and a count of 2 makes the name
  // size wrap. The offsets are read from the finished bank, so the patches follow its layout.
  const std::string good = wavebank::MakeBank({Tone("a"), Tone("b")});
  const uint32_t bankData = wavebank::Get32(good, wavebank::kBankDataRegion);
  const uint32_t metadata = wavebank::Get32(good, wavebank::kMetadataRegion);
  // Several values pass a check done in 32 bits. 0x0AAAAAAB entries of 24 bytes come to 2^32 + 8,
  // which wraps to 8, and two names of 0x80000000 bytes wrap to 0. Offsets close to 4 GiB wrap in
  // the same way once a length is added. The sums must therefore be made in a wider type or
  // arranged so they cannot overflow.
  struct Case {
    const char* what;
    size_t offset;  // where a word is patched (or the size to cut to, for "cut")
    uint32_t value;
    const char* reason;
  } cases[] = {
      {"version 2", 4, 2, "wrong version"},
      {"magic", 0, 0x444E4258, "magic"},
      {"cut", 39, 0, "shorter than its header"},
      {"region wraps past 4 GiB", wavebank::kWaveRegion, 0xFFFFFFF0u, "outside the file"},
      {"region past the end", wavebank::kNamesRegion + 4, 0x10000, "outside the file"},
      {"bank data too short", wavebank::kBankDataRegion + 4, 4, "bank data too short"},
      {"no entries", bankData + 4, 0, "no entries"},
      {"entry count times 24 wraps", bankData + 4, 0x0AAAAAABu, "entries outside the metadata"},
      {"name size times count wraps", bankData + 28, 0x80000000u, "names outside their region"},
      {"play region wraps", metadata + 8, 0xFFFFFFFCu, "play region"},
      {"loop past its play region", metadata + 24 + 20, 0x7FFFFFFF, "loop region"},
  };
  // Each case starts from a fresh copy of the good bank with one fault in it, and the log is
  // cleared so that the reason found belongs to this case. Bank id 7 can be reused because a
  // refused load registers nothing; a bank left behind would make the next load take the reload
  // path.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = good;
    if (std::string(c.what) == "cut")
      bad.resize(c.offset);
    else
      Put32(bad, c.offset, c.value);
    mDebug.Clear();
    EXPECT_EQ(LoadBank(7, "BAD", bad), 0);
    EXPECT_EQ(Resources()->FindSampleBank(7), nullptr);
    EXPECT_TRUE(mDebug.Contains(c.reason)) << mDebug.Text();
    EXPECT_TRUE(mDebug.Contains("cSoundResourceManager::LoadSampleBank - load failed"));
  }
  mDebug.Clear();
  EXPECT_EQ(Resources()->LoadSampleBank(7, "Sound\\MISSING"), 0);
  EXPECT_TRUE(mDebug.Contains("load failed"));
}

TEST_F(ResourceTest, ABankPathThatDoesNotFitIsRefusedNeverCut) {
  // A long path that fits loads (names of at most 42 bytes, as drives take them).
  std::string folder = "Sound";
  // The folder is 5 + 4 * 42 = 173 characters. With a slash and 30 more the path has 204, or 208
  // with its extension, well within 256.
  for (int i = 0; i < 4; ++i) folder += "/" + std::string(41, 'd');
  const std::string fits = folder + "/" + std::string(30, 'f');
  Put(fits + ".xwb", wavebank::MakeBank({Tone("a")}));
  EXPECT_EQ(Resources()->LoadSampleBank(1, fits.c_str()), 1);
  // 252 characters leave no room for ".xwb" and the terminator in 256: the
  // load is refused, and no shorter name that happens to exist is read.
  const std::string tooLong = fits + std::string(252 - fits.size(), 'x');
  // This decoy is the path cut by one character: 251 + 4 + 1 for the terminator fills 256 exactly.
  // If the loader shortened the name, it would find this file and return 1.
  Put(tooLong.substr(0, 251) + ".xwb", wavebank::MakeBank({Tone("b")}));
  mDebug.Clear();
  EXPECT_EQ(Resources()->LoadSampleBank(2, tooLong.c_str()), 0);
  EXPECT_TRUE(mDebug.Contains("the path is too long"));
  EXPECT_EQ(Resources()->FindSampleBank(2), nullptr);
}

TEST_F(ResourceTest, AnIndexPastTheBankPlaysSampleZero) {
  std::vector<wavebank::EntrySpec> ten;
  // The rates run from 8000 to 17000 and none repeats, so a returned 8000 can only mean sample 0.
  for (int i = 0; i < 10; ++i) ten.push_back(Tone("t", 8000 + 1000 * i));
  ASSERT_EQ(LoadBank(1, "TEN", wavebank::MakeBank(ten)), 10);
  Platform::SoundBuffer* buffer = Resources()->PoolSlots(cSoundObjectManager::kPool2D)[0].mpBuffer;
  EXPECT_EQ(Resources()->FindSampleBank(1)->AttachSample(buffer, 12), 8000u);
  EXPECT_TRUE(mDebug.Contains("SampleID 12 too big in bank 1 (max: 10), using sample 0 instead"));
  EXPECT_EQ(buffer->Format().samplesPerSec, 8000u);
  // Without a buffer nothing is attached and the rate comes back as 0.
  EXPECT_EQ(Resources()->FindSampleBank(1)->AttachSample(nullptr, 0), 0u);
}

TEST_F(ResourceTest, ReleasingABankFirstStopsTheVoicesThatPlayFromIt) {
  ASSERT_EQ(LoadBank(1, "ONE", wavebank::MakeBank({Tone("a")})), 1);
  ASSERT_EQ(LoadBank(2, "TWO", wavebank::MakeBank({Tone("b")})), 1);
  // Two voices share bank 1, one in 2D and one in 3D, so both kinds must be found. The third plays
  // from bank 2 and shows that the release leaves other banks alone.
  cSoundVoice a(1, 0, kSoundPlay2D, 0), b(1, 0, kSoundPlay3D, 0), c(2, 0, kSoundPlay2D, 0);
  for (cSoundVoice* v : {&a, &b, &c}) {
    v->OwnParams().SetVolume(1.0f);
    Manager()->AddObject(v);
    ASSERT_TRUE(v->Play());
  }
  // Taken while the voice still holds it, so that the buffer itself can be looked at after the
  // release.
  Platform::SoundBuffer* buffer = a.GetBuffer();
  Frame();
  EXPECT_TRUE(Resources()->ReleaseSampleBank(1));
  // The voices are stopped, not destroyed: they go back to ready and stay registered with the
  // manager.
  EXPECT_EQ(a.GetState(), uint32_t(kSoundStateReady));
  EXPECT_EQ(b.GetState(), uint32_t(kSoundStateReady));
  EXPECT_EQ(c.GetState(), uint32_t(kSoundStatePlaying));
  // The buffer must let go of the sample memory before the bank frees it, or the next mix would
  // read freed data.
  EXPECT_EQ(buffer->Data(), nullptr);
  for (int i = 0; i < 3; ++i) Frame();  // mixing reads nothing freed
  // A voice of the released bank does not start again.
  EXPECT_FALSE(a.Play());
  EXPECT_EQ(a.GetBuffer(), nullptr);
  // The voices live on the stack, so the manager must drop its pointers before they go out of
  // scope.
  for (cSoundVoice* v : {&a, &b, &c}) Manager()->RemoveObject(v);
}

TEST_F(ResourceTest, StreamsRegisterOnceAndThePassServicesThem) {
  // One stream more than the 20 slots, to reach the refusal.
  CountingStream streams[21];
  EXPECT_TRUE(Resources()->RegisterThread(&streams[0]));
  // Registering again reports success but takes no second slot. If it did, the loop below would
  // run out of room at its last stream.
  EXPECT_TRUE(Resources()->RegisterThread(&streams[0]));  // one slot
  for (int i = 1; i < 20; ++i) EXPECT_TRUE(Resources()->RegisterThread(&streams[i]));
  EXPECT_FALSE(Resources()->RegisterThread(&streams[20]));  // the twenty-first
  // The test runs the pass itself, so each registered stream is served exactly once and the counts
  // can be compared exactly.
  Resources()->RunStreamPass(false);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(streams[i].mCount, 1) << i;
  EXPECT_EQ(streams[20].mCount, 0);
  EXPECT_TRUE(Resources()->UnregisterThread(&streams[3]));
  EXPECT_FALSE(Resources()->UnregisterThread(&streams[3]));
  EXPECT_TRUE(Resources()->RegisterThread(&streams[20]));  // takes the freed slot
  Resources()->RunStreamPass(false);
  // Stream 3 keeps the 1 from the first pass, while stream 20 gets its first service in the
  // second.
  EXPECT_EQ(streams[3].mCount, 1);
  EXPECT_EQ(streams[20].mCount, 1);
  // The streams are local, so no slot may still point at one when the test ends. Those already
  // removed just return false.
  for (CountingStream& s : streams) Resources()->UnregisterThread(&s);
}

TEST_F(ResourceTest, ThePeakMetersFollowTheMixInDecibels) {
  ASSERT_EQ(LoadBank(1, "ONE", wavebank::MakeBank({Tone("a")})), 1);
  // Silence reads as the floor of -64 dB, since the logarithm of zero has no finite value.
  EXPECT_FLOAT_EQ(Resources()->GetHighestPeakLevel(0), -64.0f);
  ASSERT_TRUE(Manager()->GetOneShots().Play2D(1, 0, 0u));
  Frame();
  Frame();
  // A half-scale sine peaks at about -6 dB on front left.
  EXPECT_NEAR(Resources()->GetPeakLevel(0), -6.02f, 0.1f);
  EXPECT_NEAR(Resources()->GetHighestPeakLevel(0), -6.02f, 0.1f);
  Resources()->ResetDebugSoundPeakValues();
  EXPECT_FLOAT_EQ(Resources()->GetPeakLevel(0), -64.0f);
}

// Uses no fixture, because it needs a manager on which Init has not been called and which
// therefore has no slot table.
TEST(ResourceManagerStreamSlots, NoTableNegativeOrEmptyTablesAreHandled) {
  DebugCapture quiet;
  // Set before Create so that no thread runs here. The setting is static and would carry over into
  // later tests, so the last line turns it back on.
  cSoundResourceManager::SetStreamThreadEnabled(false);
  cSoundResourceManager* manager = cSoundResourceManager::Create();
  CountingStream stream;
  EXPECT_FALSE(manager->RegisterThread(&stream));
  EXPECT_FALSE(manager->UnregisterThread(&stream));
  EXPECT_TRUE(quiet.Contains("Naughty - you're trying to register a thread without calling cSoundRenderer::Init()"));
  // A negative count is refused and leaves the manager without a table, while the zero below makes
  // a table with no slots. Registering must fail in both states.
  manager->Init(0, -1);
  EXPECT_TRUE(quiet.Contains("-1 stream slots refused"));
  EXPECT_FALSE(manager->RegisterThread(&stream));
  manager->Init(0, 0);
  EXPECT_FALSE(manager->RegisterThread(&stream));  // a table with no room
  manager->RunStreamPass(true);                    // no slots: nothing to divide or sleep
  cSoundResourceManager::Shutdown();
  cSoundResourceManager::SetStreamThreadEnabled(true);
}

class StreamThreadTest : public SoundEngineTest {
 protected:
  // The flag has to be set before the base SetUp, which starts the engine.
  void SetUp() override {
    mbStreamThread = true;
    SoundEngineTest::SetUp();
  }
};

TEST_F(StreamThreadTest, TheThreadServicesRegisteredStreamsAndEndsAtShutdown) {
  ASSERT_TRUE(Resources()->IsStreamThreadRunning());
  CountingStream stream;
  ASSERT_TRUE(Resources()->RegisterThread(&stream));
  // The thread runs on its own; wait (bounded) for a few passes.
  for (int i = 0; i < 20000000 && stream.mCount < 3; ++i) Platform::YieldThread();
  EXPECT_GE(stream.mCount, 3);
  Resources()->UnregisterThread(&stream);
  // Unregistering takes the stream mutex, so no pass is inside Process now.
  const int seen = stream.mCount;
  // Gives the thread many chances to run another pass. A count that still stands shows the stream
  // is really out of the table.
  for (int i = 0; i < 1000; ++i) Platform::YieldThread();
  EXPECT_EQ(stream.mCount, seen);
  SoundManager::Shutdown();
  // Ending the thread by joining it means it cannot touch the manager after this call returns.
  cSoundResourceManager::Shutdown();  // joins the thread
  EXPECT_FALSE(cSoundResourceManager::Exists());
}

}  // namespace

namespace {

TEST_F(ResourceTest, PlaylistsHoldTheirCapacityAndWrapAround) {
  cSoundResourceManager* r = Resources();
  // Adding to a list that has not been created fails and does not create it.
  EXPECT_FALSE(r->AddToPlaylist(-1, 0, "x", 0));  // not made yet
  r->CreatePlaylist(2, 0);
  // Were the capacity raised to 5 here, the third song below would be accepted.
  r->CreatePlaylist(5, 0);  // already made: unchanged
  EXPECT_TRUE(r->AddToPlaylist(-1, 1, "d:\\sound\\a", 0));
  EXPECT_TRUE(r->AddToPlaylist(4, 2, "", 0));
  EXPECT_FALSE(r->AddToPlaylist(-1, 3, "d:\\sound\\c", 0));  // beyond the capacity
  r->CreatePlaylist(1, 1);
  // The list has room, so only the 300-character path can be the reason. Nothing is stored, which
  // leaves list 1 empty for the check further down.
  EXPECT_FALSE(r->AddToPlaylist(-1, 3, std::string(300, 'p').c_str(), 1));  // never cut
  EXPECT_EQ(r->GetPlaylistCount(0), 2);
  int32_t soundtrack = 0;
  uint32_t song = 0;
  // The call is given no size, so the array must have the full kPathBytes.
  char path[PlaylistEntry::kPathBytes];
  const uint32_t expected[] = {1, 2, 1};
  // With two songs, the third request wraps to the first, and so the path and the soundtrack of -1
  // checked after the loop are those of song 1.
  for (uint32_t want : expected) {
    ASSERT_TRUE(r->NextFromPlaylist(&soundtrack, &song, path, 0));
    EXPECT_EQ(song, want);
  }
  EXPECT_STREQ(path, "d:\\sound\\a");
  EXPECT_EQ(soundtrack, -1);
  EXPECT_FALSE(r->NextFromPlaylist(&soundtrack, &song, path, 1));  // empty
  r->ClearPlaylist(0);
  EXPECT_EQ(r->GetPlaylistCount(0), 0);
  EXPECT_FALSE(r->NextFromPlaylist(&soundtrack, &song, path, 0));
  // No list was created at index 2, and asking for a song there fails just as it does on an empty
  // one.
  EXPECT_FALSE(r->NextFromPlaylist(&soundtrack, &song, path, 2));
}

}  // namespace
