// The table `Sound` and SetSoundVolume as scripts call them: slots by name,
// numbers truncated toward zero, booleans by Lua's truth, argument order,
// wrong arguments reported without stopping the call, the lookup table, the
// slow-motion lines, a reload, one-shots by cue name, the do-nothing names,
// the debug switches, the world ambience record; and the start-up's sound
// sequence on the demo content.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <lua.hpp>

#include "audio/SoundCueDatabase.h"
#include "core/lua/Lua.h"
#include "script/ScriptBindings.h"
#include "support/GameSoundFixture.h"

namespace {

// Shared by all tests of the fixture because the hook carries no context. SetUp empties it, and a
// test that checks several batches clears it in between so that its counts start from zero.
std::vector<std::string> gWarnings;
void KeepWarning(const char* text) { gWarnings.push_back(text); }

// Three cues cover the cases needed: Accept with one sample, World with a type but no sample
// named, and Wide with a stereo sample. Tests compare slots with Index(name) rather than fixed
// numbers, so the order here can change freely.
const std::string kCues = Cue("Accept", "NumberOfSounds=\"1\" SoundName1=\"tone_b\"") + Cue("World", "Type=\"1\"") +
                          Cue("Wide", "NumberOfSounds=\"1\" SoundName1=\"stereo\" IsStereo=\"1\"");

// Opens script states 0 and 1 over one game sound system, so a test can show that a call from
// either state reaches the same settings.
class LuaSoundTableTest : public GameSoundTest {
 protected:
  void SetUp() override {
    GameSoundTest::SetUp();
    mpDatabase = LoadCues(kCues);
    gWarnings.clear();
    ClearLuaGuardFlags();
    SetLuaRegistrar(&RegisterScriptBindings);
    ASSERT_TRUE(InitLuaState(0));
    ASSERT_TRUE(InitLuaState(1));
    SetLuaWarningHook(&KeepWarning);
  }
  // Undoes SetUp from the script side inward: the hook and registrar go first, then both states,
  // and only then the base fixture's sound system that the script functions work on.
  void TearDown() override {
    SetLuaWarningHook(nullptr);
    SetLuaRegistrar(nullptr);
    CloseLuaState(0);
    CloseLuaState(1);
    GameSoundTest::TearDown();
  }

  // Runs the text in a script state; the error text or "".
  static std::string Run(const std::string& source, int32_t state = 0) {
    // A failed load and a failed call both leave one message on the stack. It is copied before the
    // pop, since Lua may free the string once it is off the stack.
    lua_State* L = GetLuaState(state);
    if (luaL_loadstring(L, source.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      std::string error = lua_tostring(L, -1);
      lua_pop(L, 1);
      return error;
    }
    return "";
  }
  int32_t Index(const char* name) const { return mpDatabase->FindCue(name); }
  const CueSlots& Slots() const { return mpSound->GetCueSlots(); }

  SoundCueDatabase* mpDatabase = nullptr;
};

// The fractions show the direction of rounding: 3.99 goes to countdown slot 3, -0.9 to slot 0 and
// 32.5 to material 32. Rounding down instead would turn -0.9 into -1 and miss the slot.
TEST_F(LuaSoundTableTest, SettersFillSlotsByNameWithNumbersTruncatedTowardZero) {
  ASSERT_EQ(Run("Sound.SetupSoundUIAcceptCue('accept')\n"
                "Sound.SetupSoundRiderCollCue('World', 'Wide')\n"
                "Sound.SetupSoundFemalePedsCue('Accept', 'World', 'Wide', 'World')\n"
                "Sound.SetupSoundUICountDownCue('Wide', 3.99)\n"
                "Sound.SetupSoundUICountDownCue('World', -0.9)\n"
                "Sound.SetupTrafficVehicleEngineCue('Accept', 4)\n"
                "Sound.SetupFloorMaterialCue('Accept', 'Wide', 32.5)\n"
                "Sound.SetupFloorMaterialTreatAsAir(7, 1)\n"
                "Sound.SetupFloorMaterialTreatAsAir(8, nil)\n"
                "Sound.SetupSoundUISlowmoHeartCue('Wide')\n"),
            "");
  // The script wrote 'accept' in lower case, so the name is matched without regard to case.
  EXPECT_EQ(Slots().mUIAccept, Index("Accept"));
  EXPECT_EQ(Slots().mRiderColl[0], Index("World"));
  EXPECT_EQ(Slots().mRiderColl[1], Index("Wide"));
  // PedCueSlot numbers the cues from 1 in argument order, so the second and fourth arguments, both
  // 'World', belong to numbers 2 and 4.
  EXPECT_EQ(Slots().mPedCues[CueSlots::PedCueSlot(4, true)], Index("World"));
  EXPECT_EQ(Slots().mPedCues[CueSlots::PedCueSlot(2, true)], Index("World"));
  EXPECT_EQ(Slots().mCountDown[3], Index("Wide"));
  EXPECT_EQ(Slots().mCountDown[0], Index("World"));
  EXPECT_EQ(Slots().mTrafficEngine[4], Index("Accept"));
  // The second cue name goes to the B array. 32 is the highest material taken, as 33 is refused
  // below.
  EXPECT_EQ(Slots().mFloorCueB[32], Index("Wide"));
  EXPECT_EQ(mpSound->IsFloorMaterialAir(7), 1);  // any value but nil and false is true
  EXPECT_EQ(mpSound->IsFloorMaterialAir(8), 0);
  EXPECT_NE(mpSound->GetLoopVoice(GameSoundSystem::kLoopSlowmoHeart), nullptr);
  EXPECT_EQ(gWarnings.size(), 2u);  // the flags 1 and nil are no booleans

  // The whole block is compared with this copy, so a stray write into a neighbouring slot shows up
  // too. Material 33 and countdown 5 lie one past their ends, and 1e300 does not fit an int32_t,
  // so it has to be caught before it is converted.
  const CueSlots before = Slots();
  ASSERT_EQ(Run("Sound.SetupFloorMaterialCue('World', 'World', 33)\n"
                "Sound.SetupFloorMaterialTreatAsAir(33, true)\n"
                "Sound.SetupSoundUICountDownCue('World', 5)\n"
                "Sound.SetupTrafficVehicleEngineCue('World', 1e300)\n"),
            "");
  EXPECT_EQ(std::memcmp(&before, &Slots(), sizeof before), 0);
}

TEST_F(LuaSoundTableTest, WrongArgumentsAreReportedAndTheCallGoesOn) {
  ASSERT_EQ(Run("Sound.SetupSoundUIAcceptCue('Accept')\n"
                "Sound.SetupSoundUIAcceptCue(5)\n"),  // the name "5"
            "");
  // The first call had filled the slot with Accept, so -1 proves that the second call went on
  // after its warning and stored the result of a failed lookup.
  EXPECT_EQ(Slots().mUIAccept, -1);
  ASSERT_EQ(gWarnings.size(), 1u);
  EXPECT_EQ(gWarnings[0], "Incorrect arguments to lua function");
  gWarnings.clear();
  ASSERT_EQ(Run("Sound.SetupSoundRiderCollCue('Accept')\n"
                "Sound.SetupSoundUICountDownCue()\n"
                "Sound.SetupFloorMaterialTreatAsAir('x', {})\n"),
            "");
  // One warning for each bad argument, not for each call: the missing second cue, then the missing
  // name and number, then a string for the number and a table for the boolean.
  EXPECT_EQ(gWarnings.size(), 1u + 2u + 2u);
  EXPECT_EQ(Slots().mRiderColl[0], Index("Accept"));
  EXPECT_EQ(Slots().mRiderColl[1], -1);
  EXPECT_EQ(Slots().mCountDown[0], -1);  // slot 0 of a missing number, no name
}

TEST_F(LuaSoundTableTest, VolumesAndSlowMotionLinesTakeTheirArgumentsInOrder) {
  ASSERT_EQ(Run("SetSoundVolume(0.1, 0.2, 0.3)\n"
                "Sound.SetSlowMoSampleInfo(0.1, 0.9)\n"
                "Sound.SetSlowMoStreamInfo(0.3, 0.5)\n"
                "Sound.SetupGroundCrossfade(5.5)\n"
                "Sound.SetUseMinWeatherVol(false)\n"),
            "");
  EXPECT_FLOAT_EQ(mpSound->GetEffectsVolume(), 0.1f);
  EXPECT_FLOAT_EQ(mpSound->GetMusicVolume(), 0.2f);
  EXPECT_FLOAT_EQ(mpSound->GetSpeechVolume(), 0.3f);
  EXPECT_FLOAT_EQ(mpSound->GetGroundCrossfade(), 5.5f);
  EXPECT_EQ(mpSound->GetUseMinWeatherVolume(), 0);
  // The second argument is the slope and the first the offset, so at half slow motion the sample
  // factor is 0.9 * 0.5 + 0.1 = 0.55. Swapped arguments would give 0.1 * 0.5 + 0.9 = 0.95. The
  // factors are read after an Update has run.
  mpSound->SetSlowMo(0.5f, 0.5f);
  mpSound->Update(1.0f);
  EXPECT_FLOAT_EQ(mpSound->GetSamplePitchFactor(), 0.9f * 0.5f + 0.1f);
  EXPECT_FLOAT_EQ(mpSound->GetStreamPitchFactor(), 0.5f * 0.5f + 0.3f);
  EXPECT_TRUE(gWarnings.empty());
}

// The fixture's table was prepared already, and that stays so: elements of a
// new table are found only once the script prepares it again.
TEST_F(LuaSoundTableTest, TheLookupTableIsFoundOnlyOnceTheScriptPreparesIt) {
  // The table has room for two, so 'three' is dropped and the count stays 2. The sample number 1.7
  // is cut to 1.
  ASSERT_EQ(Run("Sound.ClearSoundLookupTable()\n"
                "Sound.CreateSoundLookupTable(2)\n"
                "Sound.AddSoundLookupElement('one', 22, 1.7)\n"
                "Sound.AddSoundLookupElement('two', 0, 3)\n"
                "Sound.AddSoundLookupElement('three', 0, 2)\n"),
            "");
  // This pointer is used again after the script creates another table, so creation has to refill
  // the same object and not replace it.
  SoundLookupTable* table = mpSound->GetLookupTable();
  EXPECT_EQ(table->GetCount(), 2);
  int32_t bank = -1, sample = -1;
  EXPECT_FALSE(table->FindByName("one", &bank, &sample));
  ASSERT_EQ(Run("Sound.InitSoundLookupData()\n"), "");
  EXPECT_TRUE(table->FindByName("ONE", &bank, &sample));
  EXPECT_EQ(bank, 22);
  EXPECT_EQ(sample, 1);
  EXPECT_FALSE(table->FindByName("three", &bank, &sample));
  // 1e12 is beyond an int32_t. The request leaves a table of capacity 0, and the former room for
  // two is not kept.
  ASSERT_EQ(Run("Sound.CreateSoundLookupTable(1e12)\n"), "");
  EXPECT_EQ(table->GetCapacity(), 0);
}

// A slot holds a cue's number, not its name. After the reload Wide is found at 0 while the slot
// keeps the number it was given before, so slots have to be set again by name if the file's order
// changes.
TEST_F(LuaSoundTableTest, AReloadReadsTheFileAgainAndSlotsKeepTheirNumbers) {
  ASSERT_EQ(Run("Sound.SetupSoundUIAcceptCue('Wide')\n"), "");
  const int32_t slot = Slots().mUIAccept;
  Put(kSoundCueFileName, CueFile(Cue("Wide") + Cue("Other")));
  ASSERT_EQ(Run("Sound.ReloadSoundDataBase()\n"), "");
  EXPECT_EQ(mpDatabase->GetCount(), 2);
  EXPECT_EQ(Slots().mUIAccept, slot);
  EXPECT_EQ(mpDatabase->FindCue("Wide"), 0);
}

// The do-nothing names accept calls with or without arguments: the engine cue call passes none and
// still no warning is raised.
TEST_F(LuaSoundTableTest, KeptNamesDoNothingAndTheDebugSwitchesAreSet) {
  // Drops what SetUp logged, so the check for "not built yet" sees only these calls.
  mDebug.Clear();
  ASSERT_EQ(Run("Sound.PlaySoundUI2D('Accept', 1, 2)\n"
                "Sound.SetupSoundAISuperMotoEngineCue()\n"
                "Sound.PlaySoundEnv3D('Accept', 1, 2, 3)\n"
                "Sound.SetupReverbDepth(4)\n"
                "Sound.ResetDebugSoundPeakValues()\n"
                "Sound.WantOneShotDebugInfo(true)\n"
                "Sound.WantSentanceDebugInfo(true)\n"),
            "");
  EXPECT_TRUE(Sounding(cSoundObjectManager::kPool2D).empty());
  EXPECT_TRUE(Sounding(cSoundObjectManager::kPool3D).empty());
  EXPECT_FALSE(mDebug.Contains("not built yet"));
  EXPECT_TRUE(gWarnings.empty());
  EXPECT_EQ(mpSound->GetOneShotDebugInfo(), 1);
  EXPECT_EQ(mpSound->GetSentenceDebugInfo(), 1);
  // Runs in state 1 and switches off what state 0 switched on, which shows that both states act on
  // one sound system.
  ASSERT_EQ(Run("Sound.WantOneShotDebugInfo(false)\nSetSoundVolume(1, 1, 0.5)\n", 1), "");
  EXPECT_EQ(mpSound->GetOneShotDebugInfo(), 0);
  EXPECT_FLOAT_EQ(mpSound->GetSpeechVolume(), 0.5f);
  // A sound set outside the eight is refused.
  ASSERT_EQ(Run("Sound.InitSoundVehicleEngine(8)\nSound.ClearSoundVehicleEngine(-1)\n"), "");
  ASSERT_EQ(gWarnings.size(), 2u);
  EXPECT_NE(gWarnings[0].find("8 is outside 0 to 7"), std::string::npos) << gWarnings[0];
}

// The world ambience counts the names it finds; the "1" name decides; a
// count past 21 looks for the "0" name for every number past it.
TEST_F(LuaSoundTableTest, TheSoundWorldRecordsWhatTheLookupFinds) {
  // The gap at wind2 is deliberate, as it separates counting the names found from stopping at the
  // first miss. The gust names lie in different banks, so the bank tells which of them was
  // recorded as first.
  ASSERT_EQ(Run("Sound.ClearSoundLookupTable()\n"
                "Sound.CreateSoundLookupTable(8)\n"
                "Sound.AddSoundLookupElement('wind1', 0, 4)\n"
                "Sound.AddSoundLookupElement('wind3', 0, 5)\n"
                "Sound.AddSoundLookupElement('gust0', 0, 6)\n"
                "Sound.AddSoundLookupElement('gust1', 22, 2)\n"
                "Sound.AddSoundLookupElement('bird', 22, 3)\n"
                "Sound.InitSoundLookupData()\n"
                "Sound.SetupSoundWorld('wind', true, 3, 0.5, 2)\n"),
            "");
  // A reference, so every check below reads the record as the latest script call left it.
  const SoundWorldRecord& world = mpSound->GetSoundWorld();
  EXPECT_EQ(world.mFound, 2) << "wind1 and wind3, not wind2";
  EXPECT_EQ(world.mbEnabled, 1);
  EXPECT_EQ(world.mFirstBank, 0);
  EXPECT_EQ(world.mFirstSample, 4);
  EXPECT_EQ(world.mValues[1], 2.0f);

  ASSERT_EQ(Run("Sound.SetupSoundWorld('gust', false, 24, 1, 1)\n"), "");
  EXPECT_EQ(world.mFound, 4) << "gust1, then gust0 for 22, 23 and 24";
  EXPECT_EQ(world.mFirstBank, 22);
  // The first call finds no rain1 and is ignored. The second finds wind1 and wind3 among the
  // numbered names and no wind0 for the rest, which brings the count from 4 down to 2. The last,
  // with a count of 0, leaves that 2 as it is.
  ASSERT_EQ(Run("Sound.SetupSoundWorld('rain', true, 2, 9, 9)\n"
                "Sound.SetupSoundWorld('wind', true, 2000000000, 9, 9)\n"
                "Sound.SetupSoundWorld('wind', true, 0, 9, 9)\n"),
            "");
  EXPECT_EQ(world.mFound, 2) << "no rain1: nothing changes; a huge count costs one lookup";
  EXPECT_EQ(world.mValues[0], 9.0f);

  // 'owl' is not in the lookup table, so only 'bird' is added. Its timer starts somewhere from 0
  // up to, but not including, the 10 given as the first argument.
  ASSERT_EQ(Run("Sound.AddSoundWorldOneShot(10, 'bird')\nSound.AddSoundWorldOneShot(10, 'owl')\n"), "");
  ASSERT_EQ(world.mOneShotCount, 1);
  EXPECT_EQ(world.mOneShots[0].mBank, 22);
  EXPECT_EQ(world.mOneShots[0].mSample, 3);
  EXPECT_GE(world.mOneShots[0].mTimer, 0.0f);
  EXPECT_LT(world.mOneShots[0].mTimer, 10.0f);
  // Starts at 1 because one bird is already held. The loop adds kMaxOneShots + 4 more, so five
  // calls find the world full, yet the message appears once.
  for (int32_t i = 1; i < SoundWorldRecord::kMaxOneShots + 5; ++i)
    ASSERT_EQ(Run("Sound.AddSoundWorldOneShot(1, 'bird')"), "");
  EXPECT_EQ(world.mOneShotCount, SoundWorldRecord::kMaxOneShots);
  EXPECT_EQ(mDebug.Count("the world holds"), 1) << "said once";
}

TEST_F(LuaSoundTableTest, OneShotsByCueNamePlayAndRefuseAPositionThatIsNoNumber) {
  mpSound->Update(0.5f);  // the one-shots' rate timers run out
  ASSERT_EQ(Run("Sound.PlayLua2DSoundOneShot('Accept')\n"), "");
  GameSoundSystem::SoundManagerUpdate();
  EXPECT_EQ(Sounding(cSoundObjectManager::kPool2D).size(), 1u);
  // 0/0 is not a number and is the third coordinate, hence argument 4 after the cue name. The
  // unknown cue plays nothing either but raises no warning, so the count stays at one.
  ASSERT_EQ(Run("Sound.PlayLua3DSoundOneShot('Accept', 1, 2, 0/0)\n"
                "Sound.PlayLua3DSoundOneShot('Nothing', 1, 2, 3)\n"),
            "");
  // The update also runs after the refused calls, so that an empty pool means nothing was started,
  // not that a start was still waiting to be handled.
  GameSoundSystem::SoundManagerUpdate();
  EXPECT_TRUE(Sounding(cSoundObjectManager::kPool3D).empty());
  ASSERT_EQ(gWarnings.size(), 1u);
  EXPECT_NE(gWarnings[0].find("PlayLua3DSoundOneShot: argument 4"), std::string::npos) << gWarnings[0];
  // Lets the rate timers run out again, so the valid call below is not held back by them.
  mpSound->Update(0.5f);
  ASSERT_EQ(Run("Sound.PlayLua3DSoundOneShot('Accept', 1, 2, 3)\n"), "");
  GameSoundSystem::SoundManagerUpdate();
  EXPECT_EQ(Sounding(cSoundObjectManager::kPool3D).size(), 1u);
}

// The go-kart calls name no vehicle, while the general setters take its number, 9. Both have to
// end up in the same tuning record.
TEST_F(LuaSoundTableTest, EngineTuningFromScript) {
  mDebug.Clear();
  ASSERT_EQ(Run("Sound.SetupSoundGoKartEngineCue('Accept', 2)\n"
                "Sound.SetupSoundGoKartEngineCue('Wide', 9)\n"
                "Sound.SetupSoundExhuastPopCue('World', 9, 0.5, 0.25, 3)\n"
                "Sound.VehicleSetRevRate(9, 2.5)\n"
                "Sound.VehicleSetUseSin(9, false)\n"
                "Sound.VehicleSetGearLevels(9, 8, 4.5)\n"
                "Sound.VehicleSetGearInfoRevs(9, 9, 0.7)\n"
                "Sound.VehicleSetNoOfGears(9, 3)\n"
                "Sound.SetupTrafficVehcileEngineTypeLookup('Taxi', 2)\n"
                "Sound.InitSoundVehicleEngine(3)\n"
                "Sound.ClearSoundVehicleEngine(40)\n"
                "Sound.VehInitTestEngine()\n"
                "Sound.VehicleReloadVehicleEngineSetups()\n"),
            "");
  const EngineTuning& kart = *mpSound->GetEngineTuning(9);
  // Layers count from 1 in scripts and from 0 in the array, so layer 2 is element 1. Layer 9 is
  // out of range and must not spill into element 7.
  EXPECT_EQ(kart.mLayerCues[1], Index("Accept"));
  EXPECT_EQ(kart.mLayerCues[7], -1);
  EXPECT_EQ(kart.mExhaustPopCue, Index("World"));
  EXPECT_FLOAT_EQ(kart.mLiftOffPopChance, 0.25f);
  EXPECT_FLOAT_EQ(kart.mRevRate, 2.5f);
  EXPECT_EQ(kart.mUseSin, 0);
  // Gear numbers index their arrays directly, unlike the layers. The levels take 8 but refuse 9,
  // while the revs take 9.
  EXPECT_FLOAT_EQ(kart.mGearLevels[8], 4.5f);
  EXPECT_FLOAT_EQ(kart.mGearInfoRevs[9], 0.7f);
  EXPECT_EQ(kart.mNoOfGears, 3);
  EXPECT_EQ(mpSound->FindTrafficEngineType("Taxi"), 2);
  // Outside their arrays: refused with a message, nothing written.
  ASSERT_EQ(Run("Sound.VehicleSetRevRate(13, 9)\n"
                "Sound.VehicleSetGearLevels(9, 9, 9)\n"
                "Sound.VehicleSetNoOfGears(9, 10)\n"),
            "");
  // The capture was last cleared at the start of the test, so the count also shows that none of
  // the earlier calls logged a refusal with this word.
  EXPECT_EQ(mDebug.Count("refused"), 3);
  EXPECT_EQ(kart.mNoOfGears, 3);
  EXPECT_FALSE(mDebug.Contains("not built yet"));
}

// The start-up's sound sequence over the demo content: the game sound
// system, "scripts/soundlook.lua", the cue database, "scripts/soundsetup.lua".
class StartupSoundTest : public ContentFolderTest {
 protected:
  // The skip leaves SetUp early, but TearDown still runs, so each step there has to cope with a
  // state and sound system that were never started.
  void SetUp() override {
    ContentFolderTest::SetUp();
    const char* source = std::getenv("ZORVEX_SOURCE_DIR");
    if (source == nullptr) GTEST_SKIP() << "ZORVEX_SOURCE_DIR is not set";
    for (const char* file : {"Settings/Sound.xml", "scripts/soundlook.lua", "scripts/soundsetup.lua",
                             "Sound/GENERIC/GENERIC.xwb", "Sound/SMASHERS/GENSMASH.xwb", "Sound/dsstdfx.bin"}) {
      // Opened in binary mode because the wave banks must arrive byte for byte; text mode on
      // Windows would alter line ends.
      std::ifstream in(std::filesystem::path(source) / "Content" / file, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      Put(file, bytes.str());
    }
    // The virtual counter and the disabled stream thread keep the run independent of real time and
    // thread timing. Both are global settings, so TearDown puts them back.
    Platform::UseVirtualCounter(true, 1000);
    cSoundResourceManager::SetStreamThreadEnabled(false);
    ClearLuaGuardFlags();
    SetLuaRegistrar(&RegisterScriptBindings);
    ASSERT_TRUE(InitLuaState(0));
  }
  void TearDown() override {
    SetLuaRegistrar(nullptr);
    CloseLuaState(0);
    GameSoundSystem::Destroy();
    SoundCueDatabase::Destroy();
    SoundManager::Shutdown();
    cSoundResourceManager::Shutdown();
    ReverbZoneManager::Shutdown();
    cSoundResourceManager::SetStreamThreadEnabled(true);
    Platform::UseVirtualCounter(false);
    ContentFolderTest::TearDown();
  }
  DebugCapture mDebug;
};

TEST_F(StartupSoundTest, TheDemoScriptsFillTheSlotsWithTheDemoCues) {
  // The order matters: the cue database is loaded against the lookup table that soundlook fills,
  // and soundsetup then finds its cues by name in that database.
  GameSoundSystem* sound = GetGameSoundSystem();
  ASSERT_EQ(DoScript("scripts/soundlook.lua", 0), nullptr);
  SoundCueDatabase* database = SoundCueDatabase::Create();
  database->Load(sound->GetLookupTable());
  ASSERT_EQ(DoScript("scripts/soundsetup.lua", 0), nullptr);

  const std::string& log = mDebug.Text();
  const size_t banks = log.find("banks 0 and 22 loaded, one-shot voices 15 (world) and 9 (listener)");
  const size_t look = log.find("soundlook: 27 samples named");
  const size_t cues = log.find("Finished loading from '/Settings/Sound.xml'");
  const size_t setup = log.find("soundsetup: cue slots filled");
  // Only the last position needs its own check. npos is the largest size_t, so if one of the
  // earlier lines is missing, its "less than" comparison below fails by itself.
  ASSERT_NE(setup, std::string::npos) << log;
  EXPECT_LT(banks, look);
  EXPECT_LT(look, cues);
  EXPECT_LT(cues, setup);
  EXPECT_FALSE(mDebug.Contains("Couldn't find attribute")) << "the demo cues give every key";

  const CueSlots& slots = sound->GetCueSlots();
  EXPECT_EQ(slots.mUIAccept, database->FindCue("UI_Accept"));
  EXPECT_EQ(slots.mCountDown[4], database->FindCue("Countdown_Go"));
  EXPECT_EQ(slots.mWeather[1], database->FindCue("Snow_Loop"));
  EXPECT_EQ(slots.mFloorCueA[1], database->FindCue("Smash_Crate"));
  EXPECT_EQ(sound->IsFloorMaterialAir(31), 1);
  EXPECT_EQ(sound->IsFloorMaterialAir(0), 0);  // the demo ground
  EXPECT_FLOAT_EQ(sound->GetGroundCrossfade(), 8.0f);
  EXPECT_NE(sound->GetLoopVoice(GameSoundSystem::kLoopSlowmoHeart), nullptr);
  // The comparisons by name would also hold if both sides were -1, so this makes sure that the
  // interface slots were really filled.
  for (int32_t slot : {slots.mUIAccept, slots.mUICancel, slots.mUINavigate, slots.mUINavigateBikeOn}) {
    EXPECT_NE(slot, -1);
  }
  // The accept sound: the generic bank's second sample, "sine_880_8bit".
  const SoundCue* accept = database->GetCue(slots.mUIAccept);
  EXPECT_EQ(accept->mpBankIds[0], 0);
  EXPECT_EQ(accept->mpSampleIndices[0], 1);
  // The smasher cue resolves into the smasher bank.
  EXPECT_EQ(database->GetCue(database->FindCue("Smash_Crate"))->mpBankIds[2], 22);
  // Played on the listener's collection (the silent loops hold the world's tag).
  sound->PlayUIAccept();
  const SoundBufferSlot* pool = cSoundResourceManager::Create()->PoolSlots(cSoundObjectManager::kPool2D);
  const cSoundVoice* played = nullptr;
  // The owner is read only for slots in use. The tag picks the listener's one-shot out of the
  // other voices in the pool; should several match, the last one is kept.
  for (int32_t i = 0; i < cSoundObjectManager::kPool2DSize; ++i)
    if (pool[i].mbInUse && pool[i].mpOwner->GetTag() == GameSoundSystem::kListenerOneShotTag) played = pool[i].mpOwner;
  ASSERT_NE(played, nullptr);
  EXPECT_EQ(played->GetBank(), 0);
  EXPECT_EQ(played->GetSample(), 1);
}

}  // namespace
