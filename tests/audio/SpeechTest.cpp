// Speech lines: the names of lines, variants without repeats, the play and
// queue rules with their priorities and fades, the pedestrian lines' timer,
// the devil's line, the stream index and a speech stream that cannot find
// its lines.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Kiln/cRandom.h"
#include "audio/SpeechNames.h"
#include "support/GameSoundFixture.h"

namespace {

// Follows speech lines from their names to the stream that plays them, using a small wave bank and
// name index that the fixture writes itself. Both files share the order of mNames, so a name's
// position there is the bank entry a test expects to see. Time moves only by hand: Pass runs the
// stream loop that starts and feeds streams, and Update moves the fades. Which of the two a test
// calls, and when, decides whether a line is replaceable, busy or still waiting. The closing tests
// take the index away, then feed the index parser directly.
constexpr uint32_t kPacket = cSoundObjectStreamBase::kPcmPacketBytes;
const std::string kLineA = "d:\\Sound\\lineA";
const std::string kLineB = "d:\\Sound\\lineB";
const std::string kLong = "d:\\Sound\\long";
const std::string kPriority = "d:\\Sound\\priority";
const std::string kDevil = "d:\\Sound\\streams\\Devil\\tskcmplt";

// "Sound\HashStream.bin" naming the lines: line i is entry i.
std::string StreamIndexFile(const std::vector<std::string>& names) {
  std::vector<std::pair<uint32_t, uint32_t>> entries;
  for (uint32_t i = 0; i < names.size(); ++i) entries.push_back({HashCueName(names[i].c_str()), i});
  // The pairs hold the hash first, so this puts the table in ascending unsigned hash order. The
  // parser refuses a table in any other order, and each entry keeps its bank number through the
  // sort.
  std::sort(entries.begin(), entries.end());
  std::string file(entries.size() * 8, '\0');
  for (size_t i = 0; i < entries.size(); ++i) {
    // A record is eight bytes, the bank entry at offset 0 and the hash at offset 4, the reverse of
    // the pair's order.
    wavebank::Put32(file, 8 * i, entries[i].second);
    wavebank::Put32(file, 8 * i + 4, entries[i].first);
  }
  return file;
}

class SpeechTest : public GameSoundTest {
 protected:
  void PutContent() override {
    // These five take entries 0 to 4, and the variants added below follow them.
    mNames = {kLineA, kLineB, kLong, kPriority, kDevil};
    auto addLines = [&](int32_t kind, int32_t rider) {
      // Taken before the variants are pushed, so variant v of the kind is entry mFirst[kind] + v -
      // 1. Kinds that are not added keep 0, which is also kLineA's entry, so mFirst means
      // something only for the four kinds listed below.
      mFirst[kind] = int32_t(mNames.size());
      for (int32_t v = 1; v <= SpeechVariantCount(kind); ++v) {
        char name[256] = {};
        BuildSpeechStreamName(name, sizeof name, kind, v, rider, "d:\\Sound\\");
        mNames.push_back(name);
      }
    };
    addLines(kSpeechPedMale, 0);
    addLines(kSpeechCrashSmall, 0);
    addLines(kSpeechCrashMedium, 0);
    addLines(kSpeechCrashBig, 0);
    std::vector<wavebank::EntrySpec> entries;
    for (const std::string& name : mNames) {
      wavebank::EntrySpec e;
      // A frame is two bytes here, so the short lines are 4096 bytes. Only kLong has enough data
      // to be still feeding after a few passes.
      e.frames = name == kLong ? 10 * kPacket : 2048;  // twenty packets, or a short line
      entries.push_back(e);
    }
    Put("Sound/streams/XboxBank.xwb", wavebank::MakeBank(entries, false, 1, 512));
    Put("Sound/HashStream.bin", StreamIndexFile(mNames));
  }

  static void Pass(int count = 1) {
    for (int i = 0; i < count; ++i) Resources()->RunStreamPass(false);
  }
  // A name that is not in the list gives mNames.size(), which is neither a real entry nor the -1
  // of a failed lookup, so a mistyped name cannot match by accident.
  int32_t Entry(const std::string& name) const {
    return int32_t(std::find(mNames.begin(), mNames.end(), name) - mNames.begin());
  }
  cSoundObjectStreamMulti& Stream() { return mpSound->GetSpeechStream(); }
  GameSoundSystem::SpeechState& Speech() { return mpSound->Speech(); }
  // A line playing on the speech stream, busy from then on.
  void PlayLong() {
    // The long line matters: a line of a few packets can have all its reads started by the second
    // pass and would then be in the data-ended state, not playing.
    mpSound->PlaySpeechStream(kLong.c_str(), 0, 1, 0);
    Pass(2);
    ASSERT_EQ(Stream().GetState(), uint32_t(kSoundStatePlaying));
    ASSERT_FALSE(IsStreamFree(&Stream()));
  }

  std::vector<std::string> mNames;
  int32_t mFirst[kSpeechKindCount] = {};  // the entry of the kind's first variant
};

TEST_F(SpeechTest, TheIndexFindsEveryLineByItsNameInAnyCase) {
  EXPECT_EQ(mpSound->GetStreamIndexCount(), int32_t(mNames.size()));
  for (const std::string& name : mNames) EXPECT_EQ(mpSound->FindStreamIndex(name.c_str()), Entry(name)) << name;
  EXPECT_EQ(mpSound->FindStreamIndex("D:\\SOUND\\LINEA"), Entry(kLineA));
  EXPECT_EQ(mpSound->FindStreamIndex("d:\\Sound\\nothing"), -1);
  EXPECT_EQ(mpSound->FindStreamIndex(""), -1);
}

TEST_F(SpeechTest, TheStreamCountsAsFreeUntilTheStreamThreadStartsIt) {
  // The third argument is what mbCurrentFollowsSlowMo reports once the line is taken: 0 here, 1
  // for the line that replaces it.
  mpSound->PlaySpeechStream(kLineA.c_str(), 0, 0, 0);
  EXPECT_EQ(Stream().GetCurrentEntry(), Entry(kLineA));
  EXPECT_TRUE(Stream().IsRegistered());
  EXPECT_EQ(Speech().mbCurrentFollowsSlowMo, 0);
  // Not yet started: the next line replaces it.
  mpSound->PlaySpeechStream(kLineB.c_str(), 0, 1, 0);
  EXPECT_EQ(Stream().GetCurrentEntry(), Entry(kLineB));
  EXPECT_EQ(Speech().mbCurrentFollowsSlowMo, 1);
  Pass(2);
  EXPECT_FALSE(IsStreamFree(&Stream()));  // playing, or its data ended while it plays
  // Started: a line without priority is dropped.
  mpSound->PlaySpeechStream(kLineA.c_str(), 0, 1, 0);
  EXPECT_EQ(Stream().GetCurrentEntry(), Entry(kLineB));
  // The volume: speech level times the stream volume.
  EXPECT_FLOAT_EQ(Stream().OwnParams().mVolume, 1.0f);
}

TEST_F(SpeechTest, APriorityLineWaitsForTheFadeThenPlaysAndDucksEverythingElse) {
  PlayLong();
  // The stream is busy, so the line is stored as pending and the old one goes on until its fade is
  // over.
  mpSound->PlaySpeechStream(kPriority.c_str(), 1, 0, 0);
  EXPECT_EQ(Speech().mPendingPriority, 1);
  EXPECT_STREQ(Speech().mPendingName, kPriority.c_str());
  // While it waits, other lines are dropped, priority or not.
  mpSound->PlaySpeechStream(kLineB.c_str(), 1, 1, 0);
  mpSound->PlaySpeechStream(kLineA.c_str(), 0, 1, 0);
  EXPECT_STREQ(Speech().mPendingName, kPriority.c_str());
  EXPECT_EQ(Stream().GetCurrentEntry(), Entry(kLong));

  mpSound->Update(0.2f);  // the old line fades
  // The fade falls linearly over 0.4 s: 1 - 0.2 / 0.4 = 0.5. The next step brings the total to
  // 0.45 s, which ends it.
  EXPECT_FLOAT_EQ(Speech().mSpeechFade, 0.5f);
  EXPECT_FLOAT_EQ(Stream().OwnParams().mVolume, 0.5f);
  EXPECT_EQ(Stream().GetCurrentEntry(), Entry(kLong));
  mpSound->Update(0.25f);  // past 0.4 s: the waiting line starts
  EXPECT_EQ(Stream().GetCurrentEntry(), Entry(kPriority));
  EXPECT_EQ(Speech().mPendingPriority, 0);
  EXPECT_STREQ(Speech().mPendingName, "");
  EXPECT_EQ(Speech().mCurrentPriority, 1);
  EXPECT_EQ(Speech().mbCurrentFollowsSlowMo, 0);
  EXPECT_FLOAT_EQ(Speech().mSpeechFade, 1.0f);
  // No pass has run since the priority line was opened, so its stream still counts as free, and
  // even a whole second leaves the level at 1.
  mpSound->Update(1.0f);
  EXPECT_FLOAT_EQ(mpSound->GetDuckLevel(), 1.0f);
  Pass(2);
  ASSERT_FALSE(IsStreamFree(&Stream()));
  mpSound->Update(0.1f);
  // The level falls by 0.75 in 0.3 s, or 2.5 per second: 1 - 0.1 * 2.5 = 0.75, then 0.75 - 0.2 *
  // 2.5 = 0.25.
  EXPECT_FLOAT_EQ(mpSound->GetDuckLevel(), 0.75f);
  mpSound->Update(0.2f);  // a quarter within 0.3 s
  EXPECT_FLOAT_EQ(mpSound->GetDuckLevel(), 0.25f);
  // It cannot be interrupted by another line.
  mpSound->PlaySpeechStream(kLineA.c_str(), 1, 1, 0);
  // An empty pending name shows the line was dropped, not queued, although it has priority too.
  EXPECT_STREQ(Speech().mPendingName, "");
}

TEST_F(SpeechTest, AStopRequestFadesAndStopsBothStreamsAndAPendingLineSurvivesIt) {
  PlayLong();
  mpSound->PlaySpeechStream(kPriority.c_str(), 1, 1, 0);
  mpSound->RequestStopSpeech();
  // The first two steps complete the stop. The pending line is not started by them and needs the
  // two further steps below before it takes the stream.
  mpSound->Update(0.25f);
  mpSound->Update(0.25f);
  EXPECT_EQ(Speech().mbStopSpeechRequested, 0);
  EXPECT_EQ(Stream().GetState(), uint32_t(kSoundStateStopRequested));
  EXPECT_STREQ(Speech().mPendingName, kPriority.c_str());
  mpSound->Update(0.25f);
  mpSound->Update(0.25f);
  EXPECT_EQ(Stream().GetCurrentEntry(), Entry(kPriority));
}

TEST_F(SpeechTest, ALineNameOfTwoHundredAndFiftySixCharactersIsRefused) {
  // The prefix is 9 characters, and 9 + 247 = 256, one more than the longest name accepted.
  const std::string name = "d:\\Sound\\" + std::string(247, 'x');
  ASSERT_EQ(name.size(), 256u);
  // Something has to be playing, or an accepted priority line would not be left in mPendingName,
  // where the 255 character case looks for it.
  mpSound->PlaySpeechStream(kLong.c_str(), 0, 1, 0);
  Pass(2);
  mpSound->PlaySpeechStream(name.c_str(), 1, 1, 0);
  EXPECT_EQ(Speech().mPendingPriority, 0);
  EXPECT_STREQ(Speech().mPendingName, "");
  EXPECT_TRUE(mDebug.Contains("a line name of 256 characters is refused"));
  mpSound->PlaySpeechStream(name.substr(0, 255).c_str(), 1, 1, 0);
  EXPECT_EQ(std::string(Speech().mPendingName).size(), 255u);
}

TEST_F(SpeechTest, NamesAreBuiltFromTheKindTheVariantAndTheRider) {
  const SpeechRider& rider = kSpeechRiders[3];
  const std::string riders = "d:\\Sound\\streams\\Rider\\chrctrs\\" + std::string(rider.mpFolder);
  const std::string level = mpSound->GetLevelSpeechFolder();
  EXPECT_EQ(level, "d:\\Sound\\");
  // Rider lines get the rider's folder and code, pedestrian lines the level's folder and a
  // two-digit number, and the devil's lines ignore the variant. The last three rows are out of
  // range, two by kind and one by rider.
  struct Case {
    int32_t kind, variant, rider;
    std::string name;  // empty: nothing
  } kCases[] = {
      {kSpeechHitPed, 3, 3, riders + "\\hit_ped\\" + rider.mpCode + "HitP3"},
      {kSpeechBail, 21, 3, riders + "\\Bail\\" + rider.mpCode + "Bail21"},
      {kSpeechCrashMedium, 22, 3, riders + "\\CrashM\\" + rider.mpCode + "_MCr0"},
      {kSpeechIntro, 2, 3, riders + "\\Intro\\" + rider.mpCode + "_Int2"},
      {kSpeechPedMale, 12, 0, level + "PedsM\\pedsM12"},
      {kSpeechPedMale, 7, 0, level + "PedsM\\pedsM07"},
      {kSpeechPedFemale, 13, 0, level + "PedsF\\pedsF13"},
      {kSpeechBoredomB, 2, 0, "d:\\Sound\\streams\\Rider\\Boring\\boringb2"},
      {kSpeechDevilTaskComplete, 5, 0, "d:\\Sound\\streams\\Devil\\tskcmplt"},
      {kSpeechDevilChampion, -1, 0, "d:\\Sound\\streams\\Devil\\chchamp"},
      {16, 1, 0, ""},
      {-1, 1, 0, ""},
      {kSpeechHitCar, 1, 16, ""},
  };
  for (const Case& c : kCases) {
    // Zeroed for each case, so an empty result means that nothing was written.
    char buffer[256] = {};
    mpSound->MakeSpeechStreamName(buffer, sizeof buffer, c.kind, c.variant, c.rider);
    EXPECT_EQ(std::string(buffer), c.name) << c.kind << " " << c.variant;
  }
  // A name that does not fit leaves the buffer as it was.
  char small[20] = "keep";
  // The full name, ending in pedsM01, is 22 characters plus the terminator, too long for 20 bytes.
  // Nothing is cut short to fit.
  mpSound->MakeSpeechStreamName(small, sizeof small, kSpeechPedMale, 1, 0);
  EXPECT_STREQ(small, "keep");
}

TEST_F(SpeechTest, EveryVariantPlaysOnceBeforeAnyRepeats) {
  std::vector<std::string> names;
  for (int i = 0; i < 5; ++i) {
    char buffer[256] = {};
    // Variant -1 asks for a random draw without repeats.
    mpSound->MakeSpeechStreamName(buffer, sizeof buffer, kSpeechHitPed, -1, 0);
    names.push_back(buffer);
  }
  // The draw order is random, but the names differ only in their last digit, so sorting must give
  // 1 to 5 with none missing.
  std::sort(names.begin(), names.end());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(names[i].back(), char('1' + i));
  // One bit for each variant drawn: five draws set bits 0 to 4, which is 0x1F.
  EXPECT_EQ(mpSound->GetNoRepeatMask(6), 0x1Fu);
  char buffer[256] = {};
  mpSound->MakeSpeechStreamName(buffer, sizeof buffer, kSpeechHitPed, -1, 0);  // the sixth empties the mask
  EXPECT_EQ(__builtin_popcount(mpSound->GetNoRepeatMask(6)), 1);
  // Counts outside 1..32 draw nothing.
  cRandom random;
  uint32_t mask = 5;
  // 0 is also a valid draw, so the result alone proves little. The unchanged mask and seed show
  // that nothing was drawn and no random number was used up.
  for (int32_t n : {0, -3, 33}) EXPECT_EQ(NoRepeatRandom(mask, n, random), 0);
  EXPECT_EQ(mask, 5u);
  EXPECT_EQ(random.GetSeed(), cRandom().GetSeed());
  uint32_t full = 0xFFFFFFFFu;
  const int32_t drawn = NoRepeatRandom(full, 32, random);
  // With all 32 bits set the mask is emptied first, leaving only the new bit. Draws count from 0,
  // while the variants in names count from 1.
  EXPECT_EQ(full, 1u << drawn);
}

TEST_F(SpeechTest, APedestrianLineWaitsForItsTimerWhichItSpendsEvenWhenItCannotOpen) {
  cSoundObjectStreamMulti& peds = mpSound->GetPedSpeechStream();
  // A reference, so the assignments below set the system's own timer.
  float& timer = mpSound->RateTimer(GameSoundSystem::kPedLineTimer);
  timer = 0.0f;
  mpSound->PlayPedLine(cVector3{1.0f, 2.0f, 3.0f}, 0);
  // A timer at exactly 0 has not run out yet; it must be below zero.
  EXPECT_EQ(peds.GetState(), uint32_t(kSoundStateNone));
  timer = -0.5f;
  mpSound->PlayPedLine(cVector3{1.0f, 2.0f, 3.0f}, 0);
  // A spent timer is set anew to a random wait from 40 up to, but not including, 45.
  EXPECT_GE(timer, 40.0f);
  EXPECT_LT(timer, 45.0f);
  EXPECT_EQ(peds.GetState(), uint32_t(kSoundStateReady));
  EXPECT_TRUE(peds.IsRegistered());
  EXPECT_TRUE(peds.Is3D());
  EXPECT_GE(peds.GetCurrentEntry(), mFirst[kSpeechPedMale]);
  EXPECT_LT(peds.GetCurrentEntry(), mFirst[kSpeechPedMale] + 13);
  EXPECT_EQ(peds.OwnParams().mPosition.z, 3.0f);
  // No female lines exist: the open fails, the timer is spent all the same.
  timer = -0.5f;
  mpSound->PlayPedLine(cVector3{}, 1);
  EXPECT_GE(timer, 40.0f);
  // Refused while any speech plays.
  PlayLong();
  timer = -0.5f;
  mpSound->PlayPedLine(cVector3{}, 0);
  // The untouched value shows that the check for playing speech comes before the timer is spent,
  // so the pedestrian line stays due.
  EXPECT_EQ(timer, -0.5f);
}

// The hook lambdas below capture nothing, so they record what they see in these globals. The
// globals outlive a test, hence the reset of the count before the level is loaded.
int gSubscribed = 0;
int gInjury = 0;
SoundSessionHandler gHandler = nullptr;
void* gUser = nullptr;

TEST_F(SpeechTest, TheDevilSpeaksWhenAMissionSucceedsAndRiderCrashesFollowTheInjury) {
  SoundSessionHooks hooks;
  hooks.subscribeSessionEvent = [](int32_t event, SoundSessionHandler handler, void* user) {
    ++gSubscribed;
    // Only a subscription to event 2 leaves a handler here; one to another event would clear it
    // again.
    gHandler = event == 2 ? handler : nullptr;
    gUser = user;
    return true;
  };
  hooks.unsubscribeSessionEvent = [](int32_t, SoundSessionHandler, void*) { --gSubscribed; };
  SetSoundSessionHooks(&hooks);
  SoundPlayerHooks players;
  players.firstPlayerInjurySeverity = [] { return gInjury; };
  SetSoundPlayerHooks(&players);
  gSubscribed = 0;
  mpSound->LoadLevelSounds(GameSoundSystem::kLevelSubscribe);
  ASSERT_NE(gHandler, nullptr);
  gHandler(gUser, 3, 0);  // another event: nothing
  EXPECT_STREQ(Speech().mPendingName, "");
  gHandler(gUser, 2, 0);
  // The handler only queues the line. No Update has run, so it is still pending when checked.
  EXPECT_STREQ(Speech().mPendingName, kDevil.c_str());
  EXPECT_EQ(Speech().mPendingPriority, 1);
  mpSound->UnloadLevelSounds(0);
  EXPECT_EQ(gSubscribed, 0);

  // The crash line's kind follows the first player's injury.
  const struct {
    int injury;
    int32_t kind;
  } kCases[] = {{0, kSpeechCrashSmall}, {1, kSpeechCrashMedium}, {2, kSpeechCrashBig}};
  for (const auto& c : kCases) {
    gInjury = c.injury;
    mpSound->PlayRiderCrashLine(0);  // the stream is not started yet: each line replaces the last
    // The variant is drawn at random, so only the kind's range of entries can be checked.
    EXPECT_GE(Stream().GetCurrentEntry(), mFirst[c.kind]) << c.injury;
    EXPECT_LT(Stream().GetCurrentEntry(), mFirst[c.kind] + SpeechVariantCount(c.kind)) << c.injury;
  }
}

TEST_F(SpeechTest, OnATestStationNoLineIsHeardAndTheStreamsStayOutOfTheTree) {
  // The fixture built the system for another console kind, so it is made again after the change,
  // and mpSound must be fetched anew because the old object is gone.
  GameSoundSystem::Destroy();
  ConsoleKind = kConsoleTestStation;
  mpSound = GetGameSoundSystem();
  EXPECT_EQ(SoundManager::Instance()->GetRoot().ControlChildCount(), 3u);
  mpSound->PlaySpeechStream(kLineA.c_str(), 0, 1, 0);
  mpSound->PlaySpeechStream(kPriority.c_str(), 1, 1, 0);
  // The timer has already run out, so it cannot be the reason the pedestrian line stays silent.
  mpSound->RateTimer(GameSoundSystem::kPedLineTimer) = -1.0f;
  mpSound->PlayPedLine(cVector3{}, 0);
  EXPECT_EQ(Stream().GetState(), uint32_t(kSoundStateNone));
  EXPECT_EQ(mpSound->GetPedSpeechStream().GetState(), uint32_t(kSoundStateNone));
  EXPECT_STREQ(Speech().mPendingName, "");
}

// Without "Sound\HashStream.bin" no line is found.
using NoStreamIndexTest = GameSoundTest;

TEST_F(NoStreamIndexTest, APriorityLineWaitsItsFadeAndIsDroppedAndOthersDoNothing) {
  EXPECT_EQ(mpSound->GetStreamIndexCount(), 0);
  GameSoundSystem::SpeechState& speech = mpSound->Speech();
  mpSound->PlaySpeechStream("d:\\Sound\\line", 0, 1, 0);
  EXPECT_EQ(mpSound->GetSpeechStream().GetState(), uint32_t(kSoundStateNone));
  // Nothing can play without an index, so the current priority is set by hand to make the next
  // line wait. The two updates add up to 0.5 s, and only the second passes the 0.4 s fade.
  speech.mCurrentPriority = 1;
  mpSound->PlaySpeechStream("d:\\Sound\\line", 1, 1, 0);
  EXPECT_EQ(speech.mPendingPriority, 1);
  mpSound->Update(0.25f);
  EXPECT_EQ(speech.mPendingPriority, 1);
  mpSound->Update(0.25f);
  EXPECT_EQ(speech.mPendingPriority, 0);
  EXPECT_STREQ(speech.mPendingName, "");
  EXPECT_EQ(speech.mCurrentPriority, 0);
  EXPECT_EQ(speech.mbCurrentFollowsSlowMo, 0);
}

// A table whose hashes are out of order is refused whole.
TEST(StreamIndexTest, TheTableIsReadInOrderAndRefusedOutOfIt) {
  // Twenty bytes are two records of eight and four left over.
  std::string file(20, '\0');
  wavebank::Put32(file, 0, 7);
  wavebank::Put32(file, 4, 10);
  wavebank::Put32(file, 8, 8);
  // As a signed number this would be below 10 and the table would look out of order, so the pair
  // passes only if hashes are compared unsigned.
  wavebank::Put32(file, 12, 0x90000000u);  // above 10 as unsigned
  StreamIndexEntry* table = nullptr;
  int32_t count = 0;
  const char* reason = nullptr;
  ASSERT_TRUE(ParseStreamIndex(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &table, &count, &reason));
  EXPECT_EQ(count, 2);  // the remainder is ignored
  EXPECT_EQ(FindStreamIndexEntry(table, count, 0x90000000u), 8);
  EXPECT_EQ(FindStreamIndexEntry(table, count, 10), 7);
  EXPECT_EQ(FindStreamIndexEntry(table, count, 11), -1);
  // The parsed table belongs to the caller, who frees it with delete[].
  delete[] table;
  wavebank::Put32(file, 12, 10);  // the same hash twice
  EXPECT_FALSE(ParseStreamIndex(reinterpret_cast<const uint8_t*>(file.data()), 16, &table, &count, &reason));
  // The pointer still held the freed table before the call, so a refusal has to reset it to null.
  EXPECT_EQ(table, nullptr);
  EXPECT_STREQ(reason, "the hashes are not in ascending order");
  EXPECT_EQ(FindStreamIndexEntry(nullptr, 0, 10), -1);
}

}  // namespace
