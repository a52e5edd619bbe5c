// The animation tweaks and sets: the tweak blocks with their optional
// values, the set tables built from trick names and the trick file, slot
// assignment and its clip ids, the clip-pair search order, script requests
// outside their slots, and the clips loaded by name.
#include "anim/AnimSets.h"

#include <cstring>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "AnimFixtures.h"
#include "anim/AnimClipLibrary.h"
#include "anim/AnimHooks.h"
#include "anim/AnimTweak.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"

namespace {

// The text is copied first because the stream is built over a writable buffer, and the copy lives
// until the parse returns. Debug output is captured meanwhile, so the deliberately bad input used
// below does not clutter the test log.
bool ReadTweaks(const std::string& text) {
  std::string bytes = text;
  cFixedMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), static_cast<int32_t>(bytes.size()),
                            kOpenRead);
  DebugCapture quiet;
  return AnimTweak::ReadFromStream(&stream);
}

// The thirteen values all differ, so a reader that stored one attribute in another's field would
// leave a wrong number there rather than an equal one.
const char* const kCommon =
    R"(WaitTimer="0.5" DelayTimer="0.25" AveragePeriodLean="1" AveragePeriodJump="2" AveragePeriodSlope="3" )"
    R"(AveragePeriodPreload="4" AverageSpeedSlope="5" AverageSpeedStoppie="6" AverageSpeedWheelie="7" )"
    R"(AverageSpeedJump="8" AverageSpeedImpact="9" AverageSpeedBoostIn="10" AverageSpeedBoostOut="11")";

// Every block with every element, idle and power-slide values included.
std::string TweakFile(int upRight) {
  std::string blocks;
  // All four blocks get the same elements. Any difference between the blocks after a read
  // therefore comes from the reader's choice per family, not from the input.
  for (const char* name : {"QX_ATV", "QX_Moto", "QX_Dirt", "QX_Kart"}) {
    blocks += std::string("<") + name + " " + kCommon + ">" +
              R"(<Idle IdleIntoSpeed="1.5" IdleLoopSpeed="2.5" IdleOutDelay="3.5" IdleIntoFrame1="4" )"
              R"(IdleIntoFrame2="5" IdleOutSpeed="6.5" IdleLoopFrame1="7" IdleLoopFrame2="8"/>)"
              R"(<Reverse ReverseIntoSpeed="0.75" ReverseOutSpeed="0.5" ReverseLoopSpeed="2"/>)"
              R"(<SlopeAngle SlopeMinAngle="5" SlopeMaxAngle="30" SlopePowerSlideAngle="20"/>)"
              "<UpRight UpRight=\"" +
              std::to_string(upRight) +
              R"(" UpRightRange1="0.1" UpRightRange2="0.9" UpRightSpeedLow="5" UpRightSpeedMid="15" )"
              R"(UpRightSpeedHigh="40"/></)" +
              name + ">";
  }
  return R"(<Root FileVersion="1.0"><Default BailSpeed="0.8" BailSpeedLoop="1.2" AverageSpeed="2" )"
         R"(MaxRiderProcessor="11" MaxRiderProcessorAI="7" MaxVehicleProcessor="3"/>)" +
         blocks + "</Root>";
}

class AnimTweakTest : public ::testing::Test {
 protected:
  // The tweak values are global, reached through GetAnimTweak(), so they are reset on both sides
  // of each test. Without this the checks for defaults and for values left at 0 would depend on
  // the test order.
  void SetUp() override { AnimTweak::Reset(); }
  void TearDown() override { AnimTweak::Reset(); }
};

TEST_F(AnimTweakTest, BlocksReadOnlyTheValuesOfTheirFamily) {
  EXPECT_EQ(GetAnimTweak().mBailSpeed, 1.0f);
  EXPECT_EQ(GetAnimTweak().mAverageSpeed, 0.0f);
  ASSERT_TRUE(ReadTweaks(TweakFile(1)));
  EXPECT_FLOAT_EQ(GetAnimTweak().mBailSpeed, 0.8f);
  EXPECT_FLOAT_EQ(GetAnimTweak().mAverageSpeed, 2.0f);
  EXPECT_EQ(GetAnimTweak().mMaxRiderProcessor, 11);
  EXPECT_EQ(GetAnimTweak().mMaxRiderProcessorAI, 7);
  EXPECT_EQ(GetAnimTweak().mMaxVehicleProcessor, 3);
  // The three flags say which optional groups a block takes: the idle values, the reverse loop
  // speed and the power-slide angle. A false flag expects the 0 left by the reset, although the
  // file does supply a number.
  struct Case {
    int32_t block;
    bool idle, loop, powerSlide;
  };
  for (const Case& c : {Case{kTweakATV, false, false, false}, Case{kTweakMoto, true, true, true},
                        Case{kTweakDirt, true, true, false}, Case{kTweakKart, false, false, false}}) {
    const AnimTweakBlock& b = GetAnimTweak().mBlocks[c.block];
    EXPECT_FLOAT_EQ(b.mWaitTimer, 0.5f) << c.block;
    EXPECT_FLOAT_EQ(b.mAverageSpeedBoostOut, 11.0f) << c.block;
    EXPECT_FLOAT_EQ(b.mReverseOutSpeed, 0.5f) << c.block;
    EXPECT_FLOAT_EQ(b.mSlopeMaxAngle, 30.0f) << c.block;
    EXPECT_FLOAT_EQ(b.mUpRightSpeedHigh, 40.0f) << c.block;
    EXPECT_EQ(b.mIdleLoopFrame2, c.idle ? 8 : 0) << c.block;
    EXPECT_EQ(b.mIdleOutSpeed, c.idle ? 6.5f : 0.0f) << c.block;
    EXPECT_EQ(b.mReverseLoopSpeed, c.loop ? 2.0f : 0.0f) << c.block;
    EXPECT_EQ(b.mSlopePowerSlideAngle, c.powerSlide ? 20.0f : 0.0f) << c.block;
  }
}

TEST_F(AnimTweakTest, UpRightZeroLeavesTheUprightValuesAndAMissingFileLeavesEverything) {
  ASSERT_TRUE(ReadTweaks(TweakFile(1)));
  // 99 appears nowhere in the file, which gives 0.9 for this field. If the second read touched it,
  // the marker would be gone.
  GetAnimTweak().mBlocks[kTweakMoto].mUpRightRange2 = 99.0f;
  ASSERT_TRUE(ReadTweaks(TweakFile(0)));
  EXPECT_EQ(GetAnimTweak().mBlocks[kTweakMoto].mUpRight, 0);
  EXPECT_EQ(GetAnimTweak().mBlocks[kTweakMoto].mUpRightRange2, 99.0f);
  EXPECT_FLOAT_EQ(GetAnimTweak().mBlocks[kTweakMoto].mUpRightRange1, 0.1f);

  // The whole struct is kept and compared byte by byte after each failed read, so a partial write
  // to any tweak would show, not just one to the fields named in this test.
  const AnimTweakValues before = GetAnimTweak();
  DebugCapture capture;
  EXPECT_FALSE(AnimTweak::Read("Settings\\AnimTweak.xml"));  // no file-system manager: not opened
  EXPECT_TRUE(capture.Contains("Failed to open animation tweak file"));
  EXPECT_EQ(std::memcmp(&before, &GetAnimTweak(), sizeof before), 0);
  EXPECT_FALSE(ReadTweaks("not xml at all"));
  EXPECT_EQ(std::memcmp(&before, &GetAnimTweak(), sizeof before), 0);
}

// ---------------------------------------------------------------------------
// Sets

// The trick names of the tests.
std::map<int32_t, std::string> gNames;
// The returned pointer refers to the string inside gNames, so it is good only while that entry
// stays unchanged. An id without an entry gives null.
const char* NameOf(int32_t id) {
  auto it = gNames.find(id);
  return it != gNames.end() ? it->second.c_str() : nullptr;
}

// An empty rider or vehicle name means the attribute is left out of the file altogether, not
// written as an empty string.
struct TrickSpec {
  int32_t id;
  std::string name;
  int isAnimation;
  std::string rider, vehicle;
};

// The trick's name becomes the element name, and the id is not written at all. Ids reach the
// loader through gNames and NameOf, so a trick needs an entry in both places.
std::string TrickFile(const std::vector<TrickSpec>& tricks) {
  std::string text = R"(<Root FileVersion="1.0"><Tricks>)";
  for (const TrickSpec& t : tricks) {
    text += "<" + t.name + " IsAnimation=\"" + std::to_string(t.isAnimation) + "\"";
    if (!t.rider.empty()) text += " RiderTrick=\"" + t.rider + "\"";
    if (!t.vehicle.empty()) text += " VehicleTrick=\"" + t.vehicle + "\"";
    text += "/>";
  }
  return text + "</Tricks></Root>";
}

const std::vector<TrickSpec> kTricks = {
    {1, "ATV_Superman", 1, "a1.bac", "v1.bac"},
    {2, "ATV_Heelclicker", 1, "a2.bac", "v2.bac"},
    {3, "SuperMoto_Nothing", 1, "m3.bac", ""},
    {4, "PowerDown", 0, "", ""},
    {5, "SuperMotoFlr_Spin", 1, "f5.bac", "g5.bac"},
    {6, "DirtBike_Cliff", 1, "d6.bac", "e6.bac"},
    {7, "Pose_Wave", 1, "p7.bac", ""},
    {8, "MiniCar_Voviv", 1, "x.bac", "y.bac"},  // counted, no set
    {9, "Trike_Rider", 1, "t9.bac", "u9.bac"},
    {10, "Unrelated", 1, "z.bac", ""},
    {11, "SuperMoto_NoAnim", 0, "", ""},
    {13, "SuperMoto_Can", 1, "m13.bac", "n13.bac"},
};

class AnimSetsTest : public ContentFolderTest {
 protected:
  // Hook, loadout and clip files must all be in place before a test calls Build or fills a slot.
  // The loadout starts at -1 throughout, so a slot that was written can be told from an untouched
  // one.
  void SetUp() override {
    ContentFolderTest::SetUp();
    library = AnimClipLibrary::Create();
    gNames.clear();
    for (const TrickSpec& t : kTricks) gNames[t.id] = t.name;
    SetTrickNameHook(&NameOf);
    for (int32_t& w : loadout.mPoseSlots) w = -1;
    for (int32_t& w : loadout.mAirTrickSlots) w = -1;
    for (int32_t& w : loadout.mFloorSlots) w = -1;
    SetTrickLoadout(&loadout);
    // Every clip file the tricks name, each with its own frame count.
    int frames = 2;
    // Counting starts at 2 and skips empty names: a1.bac gets 2 frames, v1.bac 3, a2.bac 4, v2.bac
    // 5, m3.bac 6. The frame count of a loaded clip thus tells which file it came from.
    for (const TrickSpec& t : kTricks)
      for (const std::string& file : {t.rider, t.vehicle})
        if (!file.empty()) PutClip(file, frames++);
  }
  // The sets are cleared while the clip library still exists. Building from an empty trick list
  // then replaces the tables, and the loadout pointer is withdrawn before the fixture member it
  // points to goes away.
  void TearDown() override {
    AnimSets::Clear();
    SetTrickNameHook(nullptr);
    Build({});
    SetTrickLoadout(nullptr);
    AnimClipLibrary::Destroy();
    ContentFolderTest::TearDown();
  }
  // One duration is passed per frame, so the vector's length sets the frame count. The same number
  // is kept in clipFrames as the expected value for FramesOf.
  void PutClip(const std::string& file, int frames) {
    std::vector<float> durations(size_t(frames), 0.1f);
    Put(file, anim_fixtures::RampClip(2, durations).Bytes());
    clipFrames[file] = frames;
  }
  // The XML buffer ends with this call, so the names in the sets that tests read afterwards must
  // not point into it.
  bool Build(const std::vector<TrickSpec>& tricks) {
    std::string bytes = TrickFile(tricks);
    cFixedMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), static_cast<int32_t>(bytes.size()),
                              kOpenRead);
    return AnimSets::LoadRiderAnimSetsFromStream(&stream);
  }
  // An id without a loaded clip gives -1, which no real frame count can equal.
  int32_t FramesOf(int32_t clipId) const {
    const AnimClip* clip = library->GetLoadedClip(clipId);
    return clip != nullptr ? clip->mFrameCount : -1;
  }
  // Both ids start at 0, not -1, so a -1 in the result was written by the lookup and is not simply
  // the starting value.
  std::pair<int32_t, int32_t> Pair(int32_t trick) const {
    int32_t rider = 0, vehicle = 0;
    AnimSets::GetTrickClipPair(trick, &rider, &vehicle);
    return {rider, vehicle};
  }

  AnimClipLibrary* library = nullptr;
  TrickLoadout loadout;
  std::map<std::string, int> clipFrames;
};

TEST_F(AnimSetsTest, TablesAreSizedByPrefixAndFilledByKind) {
  ASSERT_TRUE(Build(kTricks));
  AnimSetTable& tricks = AnimSets::TrickSets();
  // ATV 2, SuperMoto 3, DirtBike 1, MiniCar_Voviv 1, Trike 1.
  EXPECT_EQ(tricks.mCapacity, 8);
  // Two of the eight places stay empty: tricks 8 and 11 count towards the capacity by their prefix
  // but get no set.
  EXPECT_EQ(tricks.mCount, 6);
  // SuperMotoFlr_Spin takes one place and PowerDown two, one for each floor kind, so this table is
  // exactly full.
  EXPECT_EQ(AnimSets::FloorSets().mCapacity, 3);
  EXPECT_EQ(AnimSets::FloorSets().mCount, 3);
  EXPECT_EQ(AnimSets::PoseSets().mCount, 1);
  const AnimSet* trike = tricks.FindTrick(9);
  ASSERT_NE(trike, nullptr);
  EXPECT_EQ(trike->mKind, 8);
  EXPECT_STREQ(trike->mVehicleClip, "u9.bac");
  EXPECT_EQ(tricks.FindTrick(8), nullptr);
  EXPECT_EQ(tricks.FindTrick(11), nullptr);
  EXPECT_EQ(AnimSets::PoseSets().FindTrick(7)->mKind, AnimSets::kPoseKind);
  // The power-down trick: floor sets of kinds 1 and 2 without clips.
  for (int32_t kind : {1, 2}) {
    const AnimSet* set = AnimSets::FloorSets().FindTrick(4, kind);
    ASSERT_NE(set, nullptr) << kind;
    EXPECT_STREQ(set->mRiderClip, "");
  }
  // Assigning a set without clips still succeeds: the slot records the trick while its clip id
  // stays unloaded.
  EXPECT_TRUE(AnimSets::LoadBikeTrickAnims(0, 4, 2));
  EXPECT_EQ(FramesOf(196), -1);  // no clips loaded
  EXPECT_EQ(AnimSets::GetFloorSlotTrick(2, 0), 4);
}

TEST_F(AnimSetsTest, ASetBeyondATablesCapacityIsRefused) {
  std::vector<TrickSpec> tricks = kTricks;
  // The floor table is already full with three sets, so this trick has nowhere to go. The load as
  // a whole still returns true and only the extra set is dropped, with a message.
  tricks.push_back({12, "PowerDownAgain", 0, "", ""});
  gNames[12] = "PowerDownAgain";
  DebugCapture capture;
  ASSERT_TRUE(Build(tricks));
  EXPECT_EQ(AnimSets::FloorSets().mCount, 3);
  EXPECT_TRUE(capture.Contains("no room for the floor set of trick 12 'PowerDownAgain'"));
}

TEST_F(AnimSetsTest, AssignedSlotsResolveToTheirKindsClipIds) {
  ASSERT_TRUE(Build(kTricks));
  // Being in a table is not enough: a trick has clip ids only once its set sits in a slot.
  EXPECT_EQ(Pair(1), std::make_pair(-1, -1));
  EXPECT_EQ(AnimSets::GetTrickClipPair(1, nullptr, nullptr), -1);

  // Two ATV tricks in slots 0 and 1 share one pair: the clips are the last's.
  ASSERT_TRUE(AnimSets::LoadTrickAnims(0, 1));
  ASSERT_TRUE(AnimSets::LoadTrickAnims(1, 2));
  EXPECT_EQ(Pair(1), std::make_pair(169, 204));
  EXPECT_EQ(Pair(2), std::make_pair(169, 204));
  EXPECT_EQ(FramesOf(169), clipFrames["a2.bac"]);
  EXPECT_EQ(FramesOf(204), clipFrames["v2.bac"]);
  EXPECT_EQ(AnimSets::GetSlotTrick(0, 0), 1);
  EXPECT_EQ(AnimSets::GetSlotTrick(0, 1), 2);
  EXPECT_EQ(loadout.mAirTrickSlots[1], 2);

  // Supermoto slot 5: its own pair; without a vehicle clip only the rider.
  ASSERT_TRUE(AnimSets::LoadTrickAnims(5, 13));
  EXPECT_EQ(Pair(13), std::make_pair(175, 210));
  EXPECT_EQ(FramesOf(210), clipFrames["n13.bac"]);
  ASSERT_TRUE(AnimSets::LoadTrickAnims(5, 3));
  EXPECT_EQ(Pair(3), std::make_pair(175, -1));
  EXPECT_EQ(FramesOf(175), clipFrames["m3.bac"]);
  EXPECT_EQ(library->GetSlot(210), nullptr);  // the slot's clips are replaced
  // This looks the set up by name instead of id. Slot 5 is also in use by the supermoto, but each
  // kind has its own ids, so the two do not collide.
  ASSERT_TRUE(AnimSets::LoadDefaultAnims(5, "DirtBike_Cliff"));
  EXPECT_EQ(Pair(6), std::make_pair(192, 219));
  EXPECT_TRUE(AnimSets::LoadDefaultAnims(2, "Trike_Rider"));
  EXPECT_EQ(Pair(9), std::make_pair(233, 234));

  // The arguments are slot, trick and floor kind, in that order.
  ASSERT_TRUE(AnimSets::LoadBikeTrickAnims(2, 5, 1));
  EXPECT_EQ(Pair(5), std::make_pair(181, 185));
  EXPECT_EQ(FramesOf(181), clipFrames["f5.bac"]);
  EXPECT_EQ(loadout.mFloorSlots[2], 5);
  // Pose ids run from 4, so slot 3 gives 4 + 3 = 7. That the trick's id is also 7 is chance.
  ASSERT_TRUE(AnimSets::SelectPoseSet(3, 7));
  EXPECT_EQ(Pair(7), std::make_pair(7, -1));
  EXPECT_EQ(FramesOf(7), clipFrames["p7.bac"]);
  EXPECT_EQ(AnimSets::GetPoseSlotTrick(3), 7);
  EXPECT_EQ(loadout.mPoseSlots[3], 7);
}

TEST_F(AnimSetsTest, TheClipPairSearchesTrickThenFloorThenPoseSets) {
  // An empty build clears the tables, so that the sets below can be reserved, added and put in
  // slots by hand. Slot takes the kind first and the slot second.
  ASSERT_TRUE(Build({}));
  ASSERT_TRUE(AnimSets::TrickSets().Reserve(1, "trick"));
  ASSERT_TRUE(AnimSets::FloorSets().Reserve(2, "floor"));
  ASSERT_TRUE(AnimSets::PoseSets().Reserve(1, "pose"));
  AnimSets::TrickSets().Slot(0, 3) = AnimSets::TrickSets().Add(50, "ATV_Both", "", "v.bac", 0);
  AnimSets::FloorSets().Slot(1, 1) = AnimSets::FloorSets().Add(50, "SuperMotoFlr_Both", "", "", 1);
  AnimSets::FloorSets().Slot(2, 2) = AnimSets::FloorSets().Add(60, "DirtBikeFlr_Both", "", "", 2);
  AnimSets::PoseSets().Slot(12, 2) = AnimSets::PoseSets().Add(60, "Pose_Both", "", "", 12);
  EXPECT_EQ(Pair(50), std::make_pair(169, 204));
  // Floor slot 2 of kind 2 gives 196 + 2 = 198 for the rider. Both ids come back although both
  // clip names are empty, whereas a supermoto trick without a vehicle clip reports -1 for the
  // vehicle.
  EXPECT_EQ(Pair(60), std::make_pair(198, 202));
  // The set stays in the floor table but no longer sits in a slot, so the search moves on to the
  // pose sets: slot 2 gives 4 + 2 = 6, with no vehicle id.
  AnimSets::FloorSets().Slot(2, 2) = nullptr;
  EXPECT_EQ(Pair(60), std::make_pair(6, -1));
}

TEST_F(AnimSetsTest, ScriptRequestsOutsideTheirSlotsChangeNothing) {
  ASSERT_TRUE(Build(kTricks));
  DebugCapture capture;
  EXPECT_FALSE(AnimSets::LoadTrickAnims(8, 1));
  EXPECT_FALSE(AnimSets::LoadTrickAnims(-1, 1));
  EXPECT_FALSE(AnimSets::LoadDefaultAnims(8, "ATV_Superman"));
  EXPECT_FALSE(AnimSets::LoadBikeTrickAnims(4, 5, 1));
  EXPECT_FALSE(AnimSets::LoadBikeTrickAnims(0, 5, 3));
  EXPECT_FALSE(AnimSets::SelectPoseSet(4, 7));
  EXPECT_FALSE(AnimSets::SelectPoseSet(-1, 7));
  EXPECT_TRUE(capture.Contains("trick slot 8 is outside 0 to 7"));
  EXPECT_TRUE(capture.Contains("floor slot 4 is outside 0 to 3"));
  EXPECT_TRUE(capture.Contains("floor kind 3 is neither 1 nor 2"));
  EXPECT_TRUE(capture.Contains("pose slot 4 is outside 0 to 3"));
  // A trick without a set leaves the slot as it was.
  EXPECT_FALSE(AnimSets::LoadTrickAnims(0, 10));
  EXPECT_FALSE(AnimSets::LoadDefaultAnims(0, "ATV_Nothing"));
  for (int32_t id = 0; id < AnimClipLibrary::kSlotCount; ++id) EXPECT_EQ(library->GetSlot(id), nullptr) << id;
  EXPECT_EQ(AnimSets::GetSlotTrick(0, 0), -1);
  // Kind 13 and pose slot 9 lie outside the tables, and the getters answer -1 as they do for an
  // empty slot.
  EXPECT_EQ(AnimSets::GetSlotTrick(13, 0), -1);
  EXPECT_EQ(AnimSets::GetPoseSlotTrick(9), -1);
  for (int32_t w : loadout.mPoseSlots) EXPECT_EQ(w, -1);
}

TEST_F(AnimSetsTest, NamesAreCutToTheirFields) {
  const std::string longClip(300, 'c');
  DebugCapture quiet;
  ASSERT_TRUE(Build({{1, "ATV_Superman", 1, longClip, longClip}}));
  const AnimSet* set = AnimSets::TrickSets().FindTrick(1);
  ASSERT_NE(set, nullptr);
  // The last byte of the field is kept for the terminator, so a 300-character name ends one short
  // of the field size.
  EXPECT_EQ(std::strlen(set->mRiderClip), size_t(kAnimSetNameBytes - 1));
  EXPECT_EQ(std::strlen(set->mVehicleClip), size_t(kAnimSetNameBytes - 1));
  // A name too long for a named clip is refused, not cut, and takes up no entry.
  EXPECT_EQ(AnimSets::LoadAnimation(longClip.c_str()), -1);
  EXPECT_EQ(AnimSets::NamedClips().mCount, 0);
}

TEST_F(AnimSetsTest, NamedClipsAreCountedAndTheTableHoldsNineteen) {
  PutClip("Anims/Wave.bac", 4);
  const int32_t id = AnimSets::LoadAnimation("Anims/Wave.bac");
  EXPECT_EQ(id, 241);
  EXPECT_EQ(AnimSets::LoadAnimation("anims/WAVE.bac"), id);  // one entry regardless of case
  // Each load adds a reference, so the clip stays loaded after the first remove below and goes
  // with the second.
  EXPECT_EQ(AnimSets::NamedClips().mReferences[0], 2);
  EXPECT_EQ(FramesOf(id), 4);
  AnimSets::RemoveAnimation(id);
  EXPECT_EQ(FramesOf(id), 4);
  AnimSets::RemoveAnimation(id);
  EXPECT_EQ(library->GetSlot(id), nullptr);
  EXPECT_EQ(AnimSets::NamedClips().mCount, 0);

  // A double remove and ids outside the table are ignored: the count never
  // goes below 0 and nothing outside the table is touched.
  DebugCapture capture;
  // The ids probe both edges: entries run from 241 to 241 + 19 - 1 = 259, so 240 and 260 lie just
  // outside. The first one, id, was valid but has already been released.
  for (int32_t bad : {id, 240, 260, -5, 1000000}) AnimSets::RemoveAnimation(bad);
  EXPECT_EQ(AnimSets::NamedClips().mCount, 0);
  EXPECT_TRUE(capture.Contains("clip 240 is not a loaded named clip"));

  // The tests put no files with these names in the content folder, yet each request takes an entry
  // and gets the next id, so the table can be filled without clips.
  for (int32_t i = 0; i < NamedClipTable::kEntries; ++i)
    EXPECT_EQ(AnimSets::LoadAnimation(("n" + std::to_string(i) + ".bac").c_str()), 241 + i);
  EXPECT_EQ(AnimSets::LoadAnimation("twentieth.bac"), -1);
  EXPECT_TRUE(capture.Contains("all 19 named clips are in use"));
  // Unloading every clip frees the named entries too.
  AnimClipLibrary::Instance()->UnloadAll();
  EXPECT_EQ(AnimSets::NamedClips().mCount, 0);
  // With the table empty again, numbering restarts at the first entry.
  EXPECT_EQ(AnimSets::LoadAnimation("again.bac"), 241);
}

}  // namespace
