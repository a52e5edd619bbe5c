// The trick table: defaults, "Settings/Tricks.xml" and the name lookups.
#include "vehicles/TrickTable.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "core/shell/Shell.h"

namespace {

struct TrickName {
  int32_t mId;
  const char* mpElement;
  const char* mpDisplay;
};

// Trick ids with their element names and display string names, in id order.
// Ids 84 to 86 share one display name.
constexpr TrickName kTrickNames[TrickTable::kTrickCount] = {
    {0, "None", "TRICK_NONE"},
    {1, "Wheelie", "TRICK_WHEELIE"},
    {2, "Stoppie", "TRICK_STOPPIE"},
    {3, "Bicycle", "TRICK_BICYCLE"},
    {4, "PowerDown", "TRICK_POWERDOWN"},
    {5, "Nitro", "TRICK_NITRO"},
    {6, "WallRide", "TRICK_WALLRIDE"},
    {7, "DirtBike_SpecialAir_1", "TRICK_DIRT_BIKE_SPECIAL_1"},
    {8, "Pose_SpecialPose_1", "TRICK_POSE_SPECIAL_1"},
    {9, "DirtBikeFlr_SpecialGround_1", "TRICK_DIRT_BIKE_FLR_SPECIAL_1"},
    {10, "DirtBike_SpecialAir_2", "TRICK_DIRT_BIKE_SPECIAL_2"},
    {11, "Pose_SpecialPose_2", "TRICK_POSE_SPECIAL_2"},
    {12, "DirtBikeFlr_SpecialGround_2", "TRICK_DIRT_BIKE_FLR_SPECIAL_2"},
    {13, "DirtBike_SpecialAir_3", "TRICK_DIRT_BIKE_SPECIAL_3"},
    {14, "Pose_SpecialPose_3", "TRICK_POSE_SPECIAL_3"},
    {15, "DirtBikeFlr_SpecialGround_3", "TRICK_DIRT_BIKE_FLR_SPECIAL_3"},
    {16, "DirtBike_SpecialAir_4", "TRICK_DIRT_BIKE_SPECIAL_4"},
    {17, "Pose_SpecialPose_4", "TRICK_POSE_SPECIAL_4"},
    {18, "DirtBikeFlr_SpecialGround_4", "TRICK_DIRT_BIKE_FLR_SPECIAL_4"},
    {19, "DirtBike_SpecialAir_5", "TRICK_DIRT_BIKE_SPECIAL_5"},
    {20, "Pose_SpecialPose_5", "TRICK_POSE_SPECIAL_5"},
    {21, "DirtBikeFlr_SpecialGround_5", "TRICK_DIRT_BIKE_FLR_SPECIAL_5"},
    {22, "DirtBike_SpecialAir_6", "TRICK_DIRT_BIKE_SPECIAL_6"},
    {23, "Pose_SpecialPose_6", "TRICK_POSE_SPECIAL_6"},
    {24, "DirtBikeFlr_SpecialGround_6", "TRICK_DIRT_BIKE_FLR_SPECIAL_6"},
    {25, "DirtBike_SpecialAir_7", "TRICK_DIRT_BIKE_SPECIAL_7"},
    {26, "Pose_SpecialPose_7", "TRICK_POSE_SPECIAL_7"},
    {27, "DirtBikeFlr_SpecialGround_7", "TRICK_DIRT_BIKE_FLR_SPECIAL_7"},
    {28, "DirtBike_SpecialAir_8", "TRICK_DIRT_BIKE_SPECIAL_8"},
    {29, "Pose_SpecialPose_8", "TRICK_POSE_SPECIAL_8"},
    {30, "DirtBikeFlr_SpecialGround_8", "TRICK_DIRT_BIKE_FLR_SPECIAL_8"},
    {31, "DirtBike_SpecialAir_9", "TRICK_DIRT_BIKE_SPECIAL_9"},
    {32, "Pose_SpecialPose_9", "TRICK_POSE_SPECIAL_9"},
    {33, "DirtBikeFlr_SpecialGround_9", "TRICK_DIRT_BIKE_FLR_SPECIAL_9"},
    {34, "DirtBike_SpecialAir_10", "TRICK_DIRT_BIKE_SPECIAL_10"},
    {35, "Pose_SpecialPose_10", "TRICK_POSE_SPECIAL_10"},
    {36, "DirtBikeFlr_SpecialGround_10", "TRICK_DIRT_BIKE_FLR_SPECIAL_10"},
    {37, "DirtBike_SpecialAir_11", "TRICK_DIRT_BIKE_SPECIAL_11"},
    {38, "Pose_SpecialPose_11", "TRICK_POSE_SPECIAL_11"},
    {39, "DirtBikeFlr_SpecialGround_11", "TRICK_DIRT_BIKE_FLR_SPECIAL_11"},
    {40, "DirtBike_SpecialAir_12", "TRICK_DIRT_BIKE_SPECIAL_12"},
    {41, "Pose_SpecialPose_12", "TRICK_POSE_SPECIAL_12"},
    {42, "DirtBikeFlr_SpecialGround_12", "TRICK_DIRT_BIKE_FLR_SPECIAL_12"},
    {43, "DirtBike_SpecialAir_13", "TRICK_DIRT_BIKE_SPECIAL_13"},
    {44, "Pose_SpecialPose_13", "TRICK_POSE_SPECIAL_13"},
    {45, "DirtBikeFlr_SpecialGround_13", "TRICK_DIRT_BIKE_FLR_SPECIAL_13"},
    {46, "DirtBike_SpecialAir_14", "TRICK_DIRT_BIKE_SPECIAL_14"},
    {47, "Pose_SpecialPose_14", "TRICK_POSE_SPECIAL_14"},
    {48, "DirtBikeFlr_SpecialGround_14", "TRICK_DIRT_BIKE_FLR_SPECIAL_14"},
    {49, "DirtBike_SpecialAir_15", "TRICK_DIRT_BIKE_SPECIAL_15"},
    {50, "Pose_SpecialPose_15", "TRICK_POSE_SPECIAL_15"},
    {51, "DirtBikeFlr_SpecialGround_15", "TRICK_DIRT_BIKE_FLR_SPECIAL_15"},
    {52, "DirtBike_SpecialAir_16", "TRICK_DIRT_BIKE_SPECIAL_16"},
    {53, "Pose_SpecialPose_16", "TRICK_POSE_SPECIAL_16"},
    {54, "DirtBikeFlr_SpecialGround_16", "TRICK_DIRT_BIKE_FLR_SPECIAL_16"},
    {55, "ATV_WhippedSuperman", "TRICK_ATV_WHIPPED_SUPERMAN"},
    {56, "SuperMoto_Shaolin", "TRICK_SUPERMOTO_SHAOLIN"},
    {57, "SuperMoto_Cliffhanger", "TRICK_SUPERMOTO_CLIFFHANGER"},
    {58, "SuperMoto_DoubleGrabHelicopter", "TRICK_SUPERMOTO_DOUBLE_GRAB_HELICOPTER"},
    {59, "SuperMoto_NacNac", "TRICK_SUPERMOTO_NAC_NAC"},
    {60, "SuperMoto_SwitchHandDoubleCan", "TRICK_SUPERMOTO_SWITCH_HAND_DOUBLE_CAN"},
    {61, "SuperMoto_Tsunami", "TRICK_SUPERMOTO_TSUNAMI"},
    {62, "SuperMoto_TweakAir", "TRICK_SUPERMOTO_TWEAK_AIR"},
    {63, "SuperMoto_Surfer", "TRICK_SUPERMOTO_SURFER"},
    {64, "SuperMoto_Deadbody", "TRICK_SUPER_MOTO_DEADBODY"},
    {65, "SuperMoto_Coffin", "TRICK_SUPER_MOTO_COFFIN"},
    {66, "SuperMoto_One_Hand_Korv_Attack", "TRICK_SUPER_MOTO_ONE_HAND_HEART_ATTACK"},
    {67, "SuperMoto_Roundhouse", "TRICK_SUPER_MOTO_ROUND_HOUSE"},
    {68, "SuperMoto_Tabletop", "TRICK_SUPER_MOTO_TABLE_TOP"},
    {69, "DirtBike_BarHop", "TRICK_DIRT_BIKE_BAR_HOP"},
    {70, "DirtBike_Switch_Hand_Double_Can", "TRICK_DIRT_SWITCH_HAND_DOUBLE_CAN"},
    {71, "DirtBike_Flatiner", "TRICK_DIRT_BIKE_FLATLINER"},
    {72, "DirtBike_KissOfDeathRuler", "TRICK_DIRT_BIKE_KISS_OF_DEATH_RULER"},
    {73, "DirtBike_LazyBoy", "TRICK_DIRT_BIKE_LAZY_BOY"},
    {74, "DirtBike_Oxecutioner", "TRICK_DIRT_BIKE_OXECUTIONER"},
    {75, "DirtBike_Stripper", "TRICK_DIRT_BIKE_STRIPPER"},
    {76, "DirtBike_SuperCanIndianAir", "TRICK_DIRT_CAN_INDIAN_AIR"},
    {77, "DirtBike_Rocket_Air", "TRICK_DIRT_ROCKET_AIR"},
    {78, "DirtBike_Fender_Grab", "TRICK_DIRT_BIKE_FENDER_GRAB"},
    {79, "DirtBike_Double_Grab_Indian", "TRICK_DIRT_BIKE_DOUBLE_GRAB_INDIAN"},
    {80, "DirtBike_Vobrig", "TRICK_DIRT_BIKE_VOBRIG"},
    {81, "DirtBike_Tabletop", "TRICK_DIRT_BIKE_TABLE_TOP"},
    {82, "DirtBike_FredFlintstone", "TRICK_DIRT_BIKE_FREDFLINTSTONE"},
    {83, "Grind", "TRICK_GRIND"},
    {84, "ATV_NoHander", "TRICK_NOHANDER"},
    {85, "SuperMoto_NoHander", "TRICK_NOHANDER"},
    {86, "DirtBike_NoHander", "TRICK_NOHANDER"},
    {87, "SuperMoto_Whip", "TRICK_SUPER_MOTO_WHIP"},
    {88, "SuperMoto_Windmill", "TRICK_SUPER_MOTO_WINDMILL"},
    {89, "SuperMoto_Disco_Can", "TRICK_SUPER_MOTO_DISCO_CAN"},
    {90, "SuperMoto_Double_Grab_Korv_Attack", "TRICK_SUPER_MOTO_DOUBLE_GRAB_KORV_ATTACK"},
    {91, "SuperMoto_Mac_Nac", "TRICK_SUPER_MOTO_MAC_NAC"},
    {92, "SuperMoto_Alvarin", "TRICK_SUPER_MOTO_ALVARIN"},
    {93, "SuperMoto_Indian_Air", "TRICK_SUPER_MOTO_INDIAN_AIR"},
    {94, "SuperMoto_One_Hander", "TRICK_SUPER_MOTO_ONE_HANDER"},
    {95, "SuperMoto_No_Footer", "TRICK_SUPER_MOTO_NO_FOOTER"},
    {96, "DirtBike_Scorpion", "TRICK_DIRT_BIKE_SCORPION"},
    {97, "DirtBike_SidewaysSeatGrab", "TRICK_DIRT_BIKE_SEAT_GRAB"},
    {98, "DirtBike_Heelclicker", "TRICK_DIRT_BIKE_HEEL_CLICKER"},
    {99, "DirtBike_Double_Grab_Look_Back", "TRICK_DIRT_BIKE_DOUBLE_GRAB_LOOK_BACK"},
    {100, "DirtBike_Super_Can", "TRICK_DIRT_BIKE_SUPER_CAN"},
    {101, "DirtBike_One_Hander", "TRICK_DIRT_BIKE_ONE_HANDER"},
    {102, "DirtBike_No_Footer", "TRICK_DIRT_BIKE_NO_FOOTER"},
    {103, "DirtBikeFlr_Surfer", "TRICK_DIRT_BIKE_FLR_1"},
    {104, "DirtBikeFlr_BarHop", "TRICK_DIRT_BIKE_FLR_2"},
    {105, "DirtBikeFlr_HandStand", "TRICK_DIRT_BIKE_FLR_3"},
    {106, "DirtBikeFlr_Bronco", "TRICK_DIRT_BIKE_FLR_4"},
    {107, "DirtBikeFlr_OneFooter", "TRICK_DIRT_BIKE_FLR_5"},
    {108, "DirtBikeFlr_PegLeg", "TRICK_DIRT_BIKE_FLR_6"},
    {109, "DirtBikeFlr_Sleeper", "TRICK_DIRT_BIKE_FLR_7"},
    {110, "DirtBikeFlr_BallPolisher", "TRICK_DIRT_BIKE_FLR_8"},
    {111, "Pose_Dive", "TRICK_POSE_DIVE"},
    {112, "Pose_Crouch", "TRICK_POSE_CROUCH"},
    {113, "Pose_Star", "TRICK_POSE_STAR"},
    {114, "Pose_Crab", "TRICK_POSE_CRAB"},
    {115, "Pose_BallBuster", "TRICK_POSE_BALLBUSTER"},
    {116, "Pose_BreastStroke", "TRICK_POSE_BREASTSTROKE"},
    {117, "Pose_Tulvie", "TRICK_POSE_TULVIE"},
    {118, "Pose_ET", "TRICK_POSE_ET"},
    {119, "Pose_KungFu", "TRICK_POSE_KUNGFU"},
    {120, "Pose_Sofa", "TRICK_POSE_SOFA"},
    {121, "Pose_Superman", "TRICK_POSE_SUPERMAN"},
    {122, "Pose_Vogue", "TRICK_POSE_VOGUE"},
    {123, "Pose_Zen", "TRICK_POSE_ZEN"},
    {124, "Pose_SunLounger", "TRICK_POSE_SUNLOUNGER"},
    {125, "DirtBike_CatNac", "TRICK_DIRT_BIKE_CAT_NAC"},
    {126, "IceCreamVan_Rider_Stand_and_Shake", "TRICK_ICECREAMVAN_RIDER_STAND_AND_SHAKE"},
    {127, "MiniCar_Rider_One_Hand_Shake", "TRICK_MINICAR_RIDER_ONE_HAND_SHAKE"},
    {128, "SuperMotoFlr_Surfer", "TRICK_SUPER_MOTO_FLR_1"},
    {129, "SuperMotoFlr_BarHop", "TRICK_SUPER_MOTO_FLR_2"},
    {130, "SuperMotoFlr_Backwards", "TRICK_SUPER_MOTO_FLR_3"},
    {131, "SuperMotoFlr_LookBack", "TRICK_SUPER_MOTO_FLR_4"},
    {132, "SuperMotoFlr_HandSpin", "TRICK_SUPER_MOTO_FLR_5"},
    {133, "SuperMotoFlr_Grinder", "TRICK_SUPER_MOTO_FLR_6"},
    {134, "SuperMotoFlr_Peekaboo", "TRICK_SUPER_MOTO_FLR_7"},
    {135, "SuperMotoFlr_SelfPleaser", "TRICK_SUPER_MOTO_FLR_8"},
    {136, "MiniMoto_Rider_LegKicking", "TRICK_MINI_MOTO_RIDER_LEG_KICKING"},
    {137, "GoKart_Rider_WheelGrab", "TRICK_GOKART_RIDER_WHEEL_GRAB"},
    {138, "Trike_Rider_SideCar", "TRICK_TRIKE_RIDER_SIDE_CAR"},
    {139, "Mower_Rider_GrassCrab", "TRICK_MOWER_RIDER_GRASS_GRAB"},
    {140, "BeachBuggy_Rider_ScissorKick", "TRICK_BEACH_BUGGY_RIDER_SCISSOR_KICK"},
    {141, "GolfKart_Rider_HandStand", "TRICK_GOLF_KART_RIDER_HAND_STAND"},
    {142, "Truck_Rider_NoHander", "TRICK_TRUCK_RIDER_NO_HANDER"},
};

struct BonusName {
  int32_t mId;
  const char* mpName;
};

// The last pair repeats id 6: a lookup by id finds the first and never
// reaches it.
constexpr BonusName kBonusNames[TrickTable::kBonusNamePairs] = {
    {0, "None"},
    {1, "NoHander"},
    {2, "DistanceFlight"},
    {3, "Vandalism"},
    {4, "NearMiss"},
    {5, "CarJump"},
    {6, "CarCrash"},
    {7, "RoadKill"},
    {8, "Powerslide"},
    {9, "Transfer"},
    {10, "Pickup"},
    {11, "Fracture_LeftArm"},
    {12, "Break_LeftArm"},
    {13, "Fracture_RightArm"},
    {14, "Break_RightArm"},
    {15, "Fracture_LeftLeg"},
    {16, "Break_LeftLeg"},
    {17, "Fracture_RightLeg"},
    {18, "Break_RightLeg"},
    {19, "Fracture_Neck"},
    {20, "Break_Neck"},
    {21, "Break_LeftWrist"},
    {22, "Break_RightWrist"},
    {23, "Break_LeftAnkle"},
    {24, "Break_RightAnkle"},
    {25, "BodyBagBonus"},
    {26, "Distance"},
    {27, "BailTarget"},
    {28, "Impact"},
    {29, "Blood_Loss"},
    {30, "Blood_Skid"},
    {31, "BailSalvage"},
    {32, "Generic"},
    {6, "CarCrash"},
};

constexpr const char* kNoTrickDisplayName = "TRICK_NONE";

TrickTable* gpTrickTable = nullptr;

void ReadInt(cSerialiser& s, const char* key, int32_t& value) { s.Serialise(key, &value, INT32_MIN, INT32_MAX); }

void ReadFloat(cSerialiser& s, const char* key, float& value) {
  s.Serialise(key, &value, -cSerialiser::kFloatLimit, cSerialiser::kFloatLimit);
}

void ReadTrick(cSerialiser& s, TrickRecord& r) {
  ReadInt(s, "InitialScore", r.mInitialScore);
  ReadFloat(s, "MinHoldingTime", r.mMinHoldingTime);
  ReadInt(s, "HoldingScore", r.mHoldingScore);
  ReadInt(s, "MultiplierAffected", r.mMultiplierAffected);
  ReadInt(s, "MultiplierIncremented", r.mMultiplierIncremented);
  ReadFloat(s, "IsLandable", r.mIsLandable);
  ReadInt(s, "IsAnimation", r.mIsAnimation);
  ReadInt(s, "IsGroundTrick", r.mIsGroundTrick);
  ReadInt(s, "IsAirTrick", r.mIsAirTrick);
  ReadInt(s, "IsBailPose", r.mIsBailPose);
  ReadInt(s, "UseFullCollision", r.mUseFullCollision);
  if (r.mIsAnimation != 0) {
    ReadInt(s, "LoopStart", r.mLoopStart);
    ReadInt(s, "LoopEnd", r.mLoopEnd);
    ReadFloat(s, "Speed", r.mSpeed);
    ReadFloat(s, "LoopSpeed", r.mLoopSpeed);
  }
  ReadInt(s, "RestrictedToRider", r.mRestrictedToRider);
}

int32_t SaturatedProduct(int32_t a, int32_t b) {
  const int64_t product = static_cast<int64_t>(a) * static_cast<int64_t>(b);
  if (product > INT32_MAX) return INT32_MAX;
  if (product < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(product);
}

// String ids of the display names, found once (the names are compiled in).
int32_t DisplayStringId(const StringTable& table, int32_t trickId) {
  static int32_t sIds[TrickTable::kTrickCount + 1];
  static bool sFound = false;
  if (!sFound) {
    for (int32_t i = 0; i < TrickTable::kTrickCount; ++i) sIds[i] = table.FindIndexByName(kTrickNames[i].mpDisplay);
    sIds[TrickTable::kTrickCount] = table.FindIndexByName(kNoTrickDisplayName);
    sFound = true;
  }
  return trickId >= 1 && trickId < TrickTable::kTrickCount ? sIds[trickId] : sIds[TrickTable::kTrickCount];
}

}  // namespace

TrickTable* TrickTable::Create() {
  if (gpTrickTable == nullptr) gpTrickTable = new (std::nothrow) TrickTable();
  if (gpTrickTable == nullptr) DebugPrintf("TrickTable::Create - no memory for the trick table\n");
  return gpTrickTable;
}

void TrickTable::Destroy() {
  delete gpTrickTable;
  gpTrickTable = nullptr;
}

TrickTable* TrickTable::Get() { return gpTrickTable; }

TrickTable::TrickTable() {
  SetDefaults();
  std::memset(mSelectedPoseSets, 0, sizeof mSelectedPoseSets);
  std::memset(mSelectedTrickSets, 0, sizeof mSelectedTrickSets);
  std::memset(mSelectedBikeTrickSets, 0, sizeof mSelectedBikeTrickSets);
}

void TrickTable::SetDefaults() {
  for (TrickRecord& record : mTricks) record = TrickRecord();
  for (int32_t& score : mBonusScores) score = 0;
  mBigAirTime = 0.5f;
  mBigAirScore = 100;
  mSafeGroundTime = 0.5f;
  mXRotScore = 100;
  mYRotScore = 100;
  // No default was ever given to these; zero is safe (no ground-trick
  // holding rate and no fire-mode factor until the file sets them).
  mZorvexFireMultiplier = 0.0f;
  mMinGTHoldingScore = 0.0f;
  mMaxGTHoldingScore = 0.0f;
  mMinGTSpeed = 0.0f;
  mGTSpeedMultiplier = 0.0f;
  mMaxGTSpeed = 0.0f;
}

bool TrickTable::Load() {
  SetDefaults();
  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* stream = files != nullptr ? files->Open(kTricksFileName, kOpenRead, 0) : nullptr;
  if (stream == nullptr) return false;
  return LoadFromStream(stream);
}

bool TrickTable::LoadFromStream(cStream* stream) {
  SetDefaults();
  cXMLSerialiser s(stream, cSerialiser::TextLog, 1.0f);
  if (!s.Open()) return false;
  Read(s);
  s.Close();
  return true;
}

void TrickTable::Read(cSerialiser& s) {
  ReadFloat(s, "mBigAirTime", mBigAirTime);
  ReadInt(s, "mBigAirScore", mBigAirScore);
  ReadFloat(s, "mSafeGroundTime", mSafeGroundTime);
  ReadInt(s, "mXRotScore", mXRotScore);
  ReadInt(s, "mYRotScore", mYRotScore);
  ReadFloat(s, "mZorvexFireMultiplier", mZorvexFireMultiplier);
  ReadFloat(s, "mMinGTHoldingScore", mMinGTHoldingScore);
  ReadFloat(s, "mMaxGTHoldingScore", mMaxGTHoldingScore);
  ReadFloat(s, "mMinGTSpeed", mMinGTSpeed);
  ReadFloat(s, "mGTSpeedMultiplier", mGTSpeedMultiplier);
  ReadFloat(s, "mMaxGTSpeed", mMaxGTSpeed);
  if (s.BeginObject("Tricks", cSerialiser::kObjectPlain)) {
    // Record 0 (no trick) is never read.
    for (int32_t id = 1; id < kTrickCount; ++id) {
      const char* name = kTrickNames[id].mpElement;
      if (!s.BeginObject(name, cSerialiser::kObjectPlain)) continue;
      ReadTrick(s, mTricks[id]);
      s.EndObject(name);
    }
    s.EndObject("Tricks");
  }
  if (s.BeginObject("Bonuses", cSerialiser::kObjectPlain)) {
    for (int32_t id = 0; id < kBonusCount; ++id) {
      const char* name = kBonusNames[id].mpName;
      if (!s.BeginObject(name, cSerialiser::kObjectPlain)) continue;
      ReadInt(s, "Score", mBonusScores[id]);
      s.EndObject(name);
    }
    s.EndObject("Bonuses");
  }
}

const TrickRecord* TrickTable::GetTrick(int32_t trickId) const {
  return trickId >= 0 && trickId < kTrickCount ? &mTricks[trickId] : nullptr;
}

int32_t TrickTable::GetBonusScore(int32_t bonusId) const {
  return bonusId >= 0 && bonusId < kBonusCount ? mBonusScores[bonusId] : 0;
}

int32_t TrickTable::GetXRotScore(int32_t count) const { return SaturatedProduct(mXRotScore, count); }

int32_t TrickTable::GetYRotScore(int32_t count) const { return SaturatedProduct(mYRotScore, count); }

const char* TrickTable::GetTrickName(int32_t trickId) {
  for (const TrickName& pair : kTrickNames) {
    if (pair.mId == trickId) return pair.mpElement;
  }
  return nullptr;
}

const char* TrickTable::GetTrickDisplayStringName(int32_t trickId) {
  if (trickId < 1 || trickId >= kTrickCount) return kNoTrickDisplayName;
  for (const TrickName& pair : kTrickNames) {
    if (pair.mId == trickId) return pair.mpDisplay;
  }
  return kNoTrickDisplayName;
}

const char* TrickTable::GetTrickDisplayName(int32_t trickId) {
  const StringTable* table = GetStringTable();
  return table != nullptr ? table->GetString(DisplayStringId(*table, trickId)) : StringTable::kMissingText;
}

const char* TrickTable::GetBonusName(int32_t bonusId) {
  for (const BonusName& pair : kBonusNames) {
    if (pair.mId == bonusId) return pair.mpName;
  }
  return nullptr;
}
