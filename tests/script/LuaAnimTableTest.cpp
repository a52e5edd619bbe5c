// The Anim table as scripts call it: every default loader's riding clips
// against the kind table, the shared clips and the kind's trick set, the
// profile's choices in the story mode, the trick search outside it, one
// slot's set, and the counted script clips with their refusals.
#include <lua.hpp>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "anim/AnimClipLibrary.h"
#include "anim/AnimFixtures.h"
#include "anim/AnimHooks.h"
#include "anim/AnimSets.h"
#include "core/lua/Lua.h"
#include "frontend/spine/Spine.h"
#include "game/profiles/Profiles.h"
#include "script/LuaAnimTable.h"
#include "script/ScriptBindings.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"
#include "vehicles/TrickTable.h"

namespace {

// The warning hook is a plain function pointer with no user data, so the texts collect in a
// global. SetUp empties it, and tests that check several refusals in a row empty it before each
// one.
std::vector<std::string> gWarnings;
void KeepWarning(const char* text) { gWarnings.push_back(text); }

// Cuts the list at single spaces and appends the pieces to out, which is not cleared first. Two
// spaces in a row would yield an empty name and shift every later id by one, so the tables below
// keep to one space. The return value is just the input again, and the callers here ignore it.
std::string Split(const std::string& names, std::vector<std::string>* out) {
  size_t at = 0;
  while (at < names.size()) {
    const size_t end = names.find(' ', at);
    out->push_back(names.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return names;
}

// The kind table, row by row: folder, first id and the clip names in id
// order.
struct KindRow {
  const char* mFolder;
  int32_t mFirstId;
  // Borrowed text: several rows point into the std::string constants below through c_str(), so
  // those strings must be defined before kRows and never change.
  const char* mNames;
};
// Six names, so a row using this list covers six ids, for example GoKart 88 to 93, with Truck
// starting at 94.
const std::string kSix = "Cube1/BF Cube1/steering Cube1/steering_BF reverse_base reverse_st_left reverse_st_right";
// The eleven names that open both lists below. The Mower list adds three for 14 ids (100 to 113),
// the MiniMoto list adds four for 15 (114 to 128).
const std::string kMowerTop =
    "Cube1/base_dn Cube1/base_up Cube1/BF_top Cube1/BF Cube1/BF_bot Cube1/steering_top Cube1/steering "
    "Cube1/steering_bot Cube1/steering_BF_top Cube1/steering_BF Cube1/steering_BF_bot";
const std::string kMower = kMowerTop + " reverse_base reverse_st_left reverse_st_right";
const std::string kMiniMoto = kMowerTop + " reverse_into reverse_loop reverse_left reverse_right";
// The index of a row is the loader number passed to GetAnimRidingRequests, and a clip's id is the
// row's first id plus the name's position. Order inside a list therefore matters: Moto and Dirt
// share many names but place the nitro clips differently. Adding or dropping a name moves the
// first id of each later row.
const KindRow kRows[kAnimDefaultLoaders] = {
    {"ATV", 10,
     "Cube1/base_dn Cube1/base_up Cube1/steering_top Cube1/steering Cube1/steering_bot Cube1/BF_top Cube1/BF "
     "Cube1/BF_bot Cube1/steering_BF_top Cube1/steering_BF Cube1/steering_BF_bot Cube2/base Cube2/BF "
     "Cube2/steering_left Cube2/steering_right Cube2/steering_BF_left Cube2/steering_BF_right reverse_base "
     "reverse_st_left reverse_st_right"},
    {"Moto", 30,
     "Cube1/base_dn Cube1/base_up Cube1/BF_top Cube1/BF Cube1/BF_bot Cube1/BF_imp Cube1/steering_top Cube1/steering "
     "Cube1/steering_bot Cube1/steering_imp Cube1/steering_BF_top Cube1/steering_BF Cube1/steering_BF_bot "
     "Cube1/steering_BF_imp Cube1/BF_nitro Cube1/steering_BF_nitro Cube2/base Cube2/BF Cube2/steering_left "
     "Cube2/steering_right Cube2/steering_BF_left Cube2/steering_BF_right static static_bike reverse_loop "
     "reverse_loop_bike reverse_into reverse_left reverse_right"},
    {"Dirt", 59,
     "Cube1/base_dn Cube1/base_up Cube1/BF_top Cube1/BF Cube1/BF_bot Cube1/BF_imp Cube1/steering_top Cube1/steering "
     "Cube1/steering_bot Cube1/steering_imp Cube1/BF_nitro Cube1/steering_BF_nitro Cube1/steering_BF_top "
     "Cube1/steering_BF Cube1/steering_BF_bot Cube1/steering_BF_imp Cube2/base Cube2/BF Cube2/steering_left "
     "Cube2/steering_right Cube2/steering_BF_left Cube2/steering_BF_right static static_steer_left "
     "static_steer_right reverse_loop reverse_into reverse_left reverse_right"},
    {"GoKart", 88, kSix.c_str()},
    {"Truck", 94, kSix.c_str()},
    {"Mower", 100, kMower.c_str()},
    {"MiniMoto", 114, kMiniMoto.c_str()},
    {"Trike", 129, kMower.c_str()},
    {"BeachBuggy", 143, kSix.c_str()},
    {"IceCreamVan", 149, kSix.c_str()},
    {"MiniCar", 155, kSix.c_str()},
    {"GolfKart", 161,
     "Cube1/BF Cube1/steering_left Cube1/steering Cube1/steering_BF_left Cube1/steering_BF reverse_base "
     "reverse_st_left reverse_st_right"},
};

TEST(LuaAnimDefaultLoaders, EveryRowRequestsItsKindsClipsInIdOrder) {
  // Starts one below the first id, so that the tiling check also holds for row 0: 9 + 1 = 10.
  int32_t lastId = 9;
  for (int32_t row = 0; row < kAnimDefaultLoaders; ++row) {
    std::vector<std::string> names;
    Split(kRows[row].mNames, &names);
    ClipRequest requests[kAnimMaxRidingClips] = {};
    const int32_t count = GetAnimRidingRequests(row, requests);
    // This must stop the test on a mismatch, because the loop below indexes names by the returned
    // count.
    ASSERT_EQ(count, static_cast<int32_t>(names.size())) << kRows[row].mFolder;
    EXPECT_EQ(kRows[row].mFirstId, lastId + 1) << "the rows tile ids 10 to 168";
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(requests[i].mClipId, static_cast<uint32_t>(kRows[row].mFirstId + i));
      EXPECT_EQ(std::string(requests[i].mFileName),
                std::string("Animations/") + kRows[row].mFolder + "/Generic/" + names[i] + ".bac");
    }
    lastId = kRows[row].mFirstId + count - 1;
  }
  // The last row starts at 161 and has eight names, which gives 161 + 8 - 1 = 168.
  EXPECT_EQ(lastId, 168);
  ClipRequest none[kAnimMaxRidingClips];
  // A row number equal to the row count is the first one out of range, and it yields no requests.
  EXPECT_EQ(GetAnimRidingRequests(kAnimDefaultLoaders, none), 0);
}

// A trick file whose tricks all have clips named after them.
std::string TrickFile(const std::vector<int32_t>& tricks) {
  // Builds the XML in memory with one element per trick. Both the element name and the rider
  // clip's path come from the trick's table name, so tests can speak of tricks by id alone.
  std::string text = "<Root FileVersion=\"1.0\"><Tricks>";
  for (int32_t id : tricks) {
    const std::string name = TrickTable::GetTrickName(id);
    text += "<" + name + " IsAnimation=\"1\" RiderTrick=\"Animations/Tricks/" + name + ".bac\" VehicleTrick=\"\"/>";
  }
  return text + "</Tricks></Root>";
}

// Each test gets a new clip library, trick table, profile manager and Lua state 0 with the script
// bindings, over a content folder that holds just the files the test puts there. Scripts go in
// through Run or Number, and the results are read back from AnimSets, the clip library and the
// profile.
class LuaAnimTableTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    ASSERT_NE(AnimClipLibrary::Create(), nullptr);
    ASSERT_NE(TrickTable::Create(), nullptr);
    mProfiles = GameDataManager::Create();
    ASSERT_NE(mProfiles, nullptr);
    SetTrickNameHook(&TrickTable::GetTrickName);
    SetTrickLoadout(nullptr);
    gWarnings.clear();
    ClearLuaGuardFlags();
    // The registrar has to be in place before InitLuaState, since the tests call the Anim
    // functions without registering anything themselves.
    SetLuaRegistrar(&RegisterScriptBindings);
    ASSERT_TRUE(InitLuaState(0));
    SetLuaWarningHook(&KeepWarning);
    L = GetLuaState(0);
    // One generated clip serves as the content of every file the tests put in place, as they check
    // which ids get loaded and not what the clips contain.
    mClip = anim_fixtures::BacWriter().Bytes();
  }
  void TearDown() override {
    SetLuaWarningHook(nullptr);
    SetLuaRegistrar(nullptr);
    CloseLuaState(0);
    // AnimSets is reached through static calls and is not created anew in SetUp, so sets picked by
    // one test would show up in the next without this. It is emptied while the clip library still
    // exists.
    AnimSets::Clear();
    AnimSets::LoadRiderAnimSetsFromStream(nullptr);
    AnimClipLibrary::Destroy();
    // The hook points into TrickTable, so it is taken out before the table is destroyed.
    SetTrickNameHook(nullptr);
    GameDataManager::Destroy();
    TrickTable::Destroy();
    ResetFrontEndWords();
    ContentFolderTest::TearDown();
  }

  // Loads a trick file that lists just these tricks. The stream reads from the local text, which
  // outlives the load. A failed assertion here leaves only this helper, and the calling test runs
  // on.
  void Sets(const std::vector<int32_t>& tricks) {
    std::string text = TrickFile(tricks);
    cFixedMemoryStream stream(text.data(), static_cast<uint32_t>(text.size()), static_cast<int32_t>(text.size()),
                              kOpenRead);
    ASSERT_TRUE(AnimSets::LoadRiderAnimSetsFromStream(&stream));
  }
  // Returns an empty string on success, otherwise the Lua error. The message is copied before the
  // pop, because Lua owns the text and may free it once it is off the stack. A refused argument is
  // no Lua error: it returns empty here and shows up in gWarnings.
  std::string Run(const std::string& code) {
    if (luaL_dostring(L, code.c_str()) == 0) return "";
    std::string error = lua_tostring(L, -1);
    lua_pop(L, 1);
    return error;
  }
  // Passes the value through the Lua global "result". If the expression raises an error the
  // failure is recorded, but the global keeps its earlier value and that is what comes back.
  double Number(const std::string& expression) {
    EXPECT_EQ(Run("result = " + expression), "");
    lua_getglobal(L, "result");
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
  }
  bool Loaded(int32_t id) const { return AnimClipLibrary::Instance()->GetLoadedClip(id) != nullptr; }
  bool Warned(const std::string& text) const {
    for (const std::string& w : gWarnings)
      if (w.find(text) != std::string::npos) return true;
    return false;
  }
  // A writable reference into the live table, so a test can set the flags and rider limits that
  // the trick search goes by.
  TrickRecord& Record(int32_t id) { return TrickTable::Get()->mTricks[id]; }

  // Borrowed from GetLuaState(0); CloseLuaState in TearDown ends it.
  lua_State* L = nullptr;
  GameDataManager* mProfiles = nullptr;
  std::string mClip;
  DebugCapture mDebug;
};

TEST_F(LuaAnimTableTest, ADefaultLoaderLoadsTheSharedAndRidingClipsAndTheKindsSet) {
  for (const char* shared : {"RagDoll/morcar_ragdoll", "RagDoll/maleped_ragdoll", "RagDoll/morcar_bail",
                             "RagDoll/morcar_mid_point", "Head/head_turn", "Head/head_down"})
    Put(std::string("Animations/") + shared + ".bac", mClip);
  std::vector<std::string> names;
  Split(kSix, &names);
  for (const std::string& name : names) Put("Animations/GoKart/Generic/" + name + ".bac", mClip);
  Put("Animations/Tricks/GoKart_Rider_WheelGrab.bac", mClip);
  // Trick 137 is the only one with a set, which is why each slot of kind 7 is expected to hold it
  // below.
  Sets({137});

  ASSERT_EQ(Run("Anim.LoadDefaultKartAnims()"), "");
  for (int32_t id : {0, 1, 2, 3, 8, 9}) EXPECT_TRUE(Loaded(id)) << id;
  for (int32_t id = 88; id <= 93; ++id) EXPECT_TRUE(Loaded(id)) << id;
  // Id 94 is the first of the Truck row, so the kart's loader must stop at 93.
  EXPECT_FALSE(Loaded(94));
  for (int32_t slot = 0; slot < AnimSets::kTrickSlots; ++slot) EXPECT_EQ(AnimSets::GetSlotTrick(7, slot), 137);
  EXPECT_TRUE(Loaded(227)) << "the kart's rider trick clip";
}

TEST_F(LuaAnimTableTest, TheMiniCarsSetComesOnlyFromItsTrickLoader) {
  Sets({111, 112, 113, 114, 127});
  // Pins the id to the trick's name, so a renumbered table fails here and not with a puzzling slot
  // value further down.
  ASSERT_STREQ(TrickTable::GetTrickName(127), "MiniCar_Rider_One_Hand_Shake");
  ASSERT_EQ(Run("Anim.LoadDefaultMiniCarAnims()"), "");
  // The default loader leaves kind 3 without a set, unlike the kart's, which fills its slots by
  // itself.
  EXPECT_EQ(AnimSets::GetSlotTrick(3, 0), -1);
  ASSERT_EQ(Run("Anim.LoadTrickMiniCarAnims()"), "");
  for (int32_t slot = 0; slot < AnimSets::kTrickSlots; ++slot) EXPECT_EQ(AnimSets::GetSlotTrick(3, slot), 127);
}

TEST_F(LuaAnimTableTest, StoryModeFillsAFreshProfilesUnsetChoicesWithTheDefaults) {
  CurrentGameMode = 0;
  Sets({55, 111, 112, 113, 114});
  ProfileRecord* profile = mProfiles->GetCurrentProfile();
  ASSERT_NE(profile, nullptr);
  for (int32_t& pose : profile->mBailPoseSlots) pose = -1;
  // The preset equals slot 2's default, 111 + 2 = 113, so the four slots are expected to read 111
  // to 114 in order.
  profile->mBailPoseSlots[2] = 113;

  ASSERT_EQ(Run("Anim.LoadDefaultKartAnims() Anim.LoadTrickATVAnims()"), "");
  for (int32_t slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(profile->mBailPoseSlots[slot], 111 + slot);
    EXPECT_EQ(AnimSets::GetPoseSlotTrick(slot), 111 + slot);
  }
  for (int32_t slot = 0; slot < 8; ++slot) {
    // The choices are written back into the profile as well as selected, so both places are
    // checked.
    EXPECT_EQ(profile->mReservedAirSlots[slot], 55);
    EXPECT_EQ(AnimSets::GetSlotTrick(0, slot), 55);
  }

  // The dirt bike: air defaults 69 + slot stored, ground choices as chosen.
  Sets({69, 70, 71, 72, 73, 74, 75, 76, 103, 104});
  // This choice differs from the slot's default, 69 + 5 = 74, so finding 70 afterwards shows that
  // a set choice is kept while the slots around it are filled.
  profile->mDirtAirSlots[5] = 70;
  ASSERT_EQ(Run("Anim.LoadTrickDirtBikeAnims()"), "");
  const int32_t air[8] = {69, 70, 71, 72, 73, 70, 75, 76};
  for (int32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(profile->mDirtAirSlots[slot], air[slot]);
  EXPECT_EQ(AnimSets::GetFloorSlotTrick(2, 0), 103);
  // Slot 3 reads 4, an id that neither trick list of this test contains; the search test below
  // expects the same for kind 1.
  EXPECT_EQ(AnimSets::GetFloorSlotTrick(2, 3), 4);
}

TEST_F(LuaAnimTableTest, OutsideTheStoryTheSearchTakesAvailableTricksInIdOrder) {
  CurrentGameMode = 2;
  SelectedRider = 2;
  // With rider 2 selected, 111 is open to all, 112 is skipped and 113 is allowed, so the search
  // finds two poses for four slots.
  for (int32_t id : {111, 112, 113}) Record(id).mIsBailPose = 1;
  Record(112).mRestrictedToRider = 3;  // another rider's
  Record(113).mRestrictedToRider = 2;
  for (int32_t id = 130; id <= 135; ++id) Record(id).mIsGroundTrick = 1;
  for (int32_t id = 56; id <= 68; ++id) Record(id).mIsAirTrick = 1;
  Record(57).mRestrictedToRider = 1;
  Record(55).mIsAirTrick = 1;  // an ATV trick: not the motorbike's prefix
  std::vector<int32_t> tricks = {111, 112, 113, 114, 55};
  for (int32_t id = 56; id <= 68; ++id) tricks.push_back(id);
  for (int32_t id = 130; id <= 135; ++id) tricks.push_back(id);
  Sets(tricks);
  // Pose 114 is placed by hand and not flagged as a bail pose, so finding it in slots 2 and 3
  // later means the search left them alone.
  ASSERT_TRUE(AnimSets::SelectPoseSet(2, 114));
  ASSERT_TRUE(AnimSets::SelectPoseSet(3, 114));
  // Copied before the loaders run, to be compared byte for byte at the end.
  ProfileRecord before = *mProfiles->GetCurrentProfile();

  ASSERT_EQ(Run("Anim.LoadDefaultMotoBikeAnims() Anim.LoadTrickMotoBikeAnims()"), "");
  EXPECT_EQ(AnimSets::GetPoseSlotTrick(0), 111);
  EXPECT_EQ(AnimSets::GetPoseSlotTrick(1), 113);
  EXPECT_EQ(AnimSets::GetPoseSlotTrick(2), 114) << "a slot the search fills nothing for stays";
  EXPECT_EQ(AnimSets::GetPoseSlotTrick(3), 114);
  // Six ground tricks are flagged, yet only the first three are taken, and slot 3 reads 4.
  const int32_t ground[4] = {130, 131, 132, 4};
  for (int32_t slot = 0; slot < 4; ++slot) EXPECT_EQ(AnimSets::GetFloorSlotTrick(1, slot), ground[slot]) << slot;
  // Of 56 to 68, trick 57 belongs to rider 1 and drops out; the next eight in id order fill the
  // slots, ending at 64.
  const int32_t air[8] = {56, 58, 59, 60, 61, 62, 63, 64};
  for (int32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(AnimSets::GetSlotTrick(1, slot), air[slot]) << slot;
  EXPECT_EQ(std::memcmp(&before, mProfiles->GetCurrentProfile(), sizeof before), 0) << "the profile is not written";
}

TEST_F(LuaAnimTableTest, LoadTrickAnimsGivesOneSlotItsSetAndRefusesOtherSlots) {
  Sets({136});
  // A fractional slot is cut towards zero, so 2.9 means slot 2.
  ASSERT_EQ(Run("Anim.LoadTrickAnims(2.9, 'MiniMoto_Rider_LegKicking')"), "");
  EXPECT_EQ(AnimSets::GetSlotTrick(5, 2), 136);
  for (const char* bad : {"Anim.LoadTrickAnims(8, 'MiniMoto_Rider_LegKicking')",
                          "Anim.LoadTrickAnims(-1, 'MiniMoto_Rider_LegKicking')"}) {
    gWarnings.clear();
    ASSERT_EQ(Run(bad), "");
    EXPECT_TRUE(Warned("Anim.LoadTrickAnims: argument 1")) << bad;
  }
  // Checked after the refused calls, so it also shows that slots 8 and -1 disturbed nothing: slot
  // 2 keeps 136 and the others stay at -1.
  for (int32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(AnimSets::GetSlotTrick(5, slot), slot == 2 ? 136 : -1);
}

TEST_F(LuaAnimTableTest, ScriptClipsAreCountedByNameWithoutRegardToCase) {
  Put("Animations/Script/wave.bac", mClip);
  EXPECT_EQ(Number("Anim.LoadAnimation('Animations/Script/wave.bac')"), 241);
  // The second spelling finds the entry of the first and adds a reference to it, so two removals
  // are needed before the clip goes.
  EXPECT_EQ(Number("Anim.LoadAnimation('ANIMATIONS/script/WAVE.bac')"), 241);
  EXPECT_TRUE(Loaded(241));
  ASSERT_EQ(Run("Anim.RemoveAnimation(241)"), "");
  EXPECT_TRUE(Loaded(241)) << "one reference is left";
  ASSERT_EQ(Run("Anim.RemoveAnimation(241)"), "");
  EXPECT_FALSE(Loaded(241));
  EXPECT_EQ(AnimSets::NamedClips().mCount, 0);

  // Nineteen slots, then -1.
  for (int32_t i = 0; i < 19; ++i)
    EXPECT_EQ(Number("Anim.LoadAnimation('Animations/Script/c" + std::to_string(i) + ".bac')"), 241 + i);
  // Ids 241 to 259 are now taken. The files c0 to c18 were never put in the folder, so a name
  // takes up a slot even when there is no clip to load.
  EXPECT_EQ(Number("Anim.LoadAnimation('Animations/Script/twentieth.bac')"), -1);

  // Unloading the library empties the table: the select page reuses the ids.
  AnimClipLibrary::Instance()->UnloadAll();
  EXPECT_EQ(AnimSets::NamedClips().mCount, 0);
  EXPECT_EQ(Number("Anim.LoadAnimation('Animations/Script/wave.bac')"), 241);
}

TEST_F(LuaAnimTableTest, ScriptClipRefusalsSayWhoAndChangeNothing) {
  Put("Animations/Script/wave.bac", mClip);
  // 11 characters of folder, 113 of name and 4 of extension make 128, a length that is refused.
  const std::string longName = "Animations/" + std::string(113, 'a') + ".bac";  // 128 bytes
  ASSERT_EQ(longName.size(), 128u);
  EXPECT_EQ(Number("Anim.LoadAnimation('" + longName + "')"), -1);
  EXPECT_TRUE(Warned("Anim.LoadAnimation: argument 1"));
  EXPECT_EQ(AnimSets::NamedClips().mCount, 0);

  EXPECT_EQ(Number("Anim.LoadAnimation('Animations/Script/wave.bac')"), 241);
  // The next free script id, the id just below the script range, a riding clip's id and the id
  // just past the last slot (259).
  for (const char* id : {"242", "240", "10", "260"}) {
    gWarnings.clear();
    ASSERT_EQ(Run(std::string("Anim.RemoveAnimation(") + id + ")"), "");
    EXPECT_TRUE(Warned("Anim.RemoveAnimation: argument 1")) << id;
  }
  EXPECT_TRUE(Loaded(241));
  // Entry 0 belongs to id 241; its single reference shows that no refused call was counted against
  // it.
  EXPECT_EQ(AnimSets::NamedClips().mReferences[0], 1);
}

}  // namespace
