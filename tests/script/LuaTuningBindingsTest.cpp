// The tuning script functions: the simulation values with their refusals,
// GlobalSettings reading the last argument and saving what it was given,
// the riding values of player 0's stunt bike (and the refusal of any other
// model), and the rider functions that need a rider number.
#include <lua.hpp>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Pads.h"
#include "core/lua/Lua.h"
#include "core/shell/Shell.h"
#include "game/controls/Controls.h"
#include "game/session/Session.h"
#include "physics/sim/cSimWorld.h"
#include "physics/vehicle/cSCBModel.h"
#include "script/ScriptBindings.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"
#include "vehicles/Rider.h"
#include "vehicles/TrickVehicle.h"
#include "vehicles/VehicleDoubles.h"
#include "vehicles/VehicleServices.h"
#include "world/ObjectList.h"
#include "world/WorldHooks.h"

namespace {

struct BikeModelHolder {
  cSCBModel mBike;
};

// A vehicle on the stunt-bike model, doing nothing else.
class StuntBike : private BikeModelHolder, public TrickVehicle {
 public:
  explicit StuntBike(VehiclePlayer* player) : TrickVehicle(kEntityKindTrickVehicle, &mBike) { SetPlayer(player); }
  cSCBModel& Bike() { return mBike; }
  void PlayerUpdate(float) override {}
  void UpdateRide(const VehicleControls&, float, int32_t, int32_t) override {}
  void PlaceForRespot(const cVector3&, const cMatrix33&) override {}
};

std::vector<Vehicle*> gMade;
bool gStuntModel = true;

Vehicle* MakeBike(Player& player, uint8_t, const char*, const cVector3&, const cMatrix33&) {
  Vehicle* vehicle = gStuntModel ? static_cast<Vehicle*>(new StuntBike(&player))
                                 : static_cast<Vehicle*>(new vehicles_test::ScriptedVehicle(&player, nullptr));
  gMade.push_back(vehicle);
  return vehicle;
}

class LuaTuningBindingsTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    std::filesystem::create_directories(mTop / "Settings");
    ASSERT_TRUE(ObjectList::InitDefaults());
    Platform::ResetPads();
    ASSERT_TRUE(StartPadManager(PadManager::kStartupDeadZone));
    InstallPlayerServices();
    SetPlayerVehicleMaker(Player::kClassMotorbike, &MakeBike);
    GetGameSetup().Reset();
    GetGameSession().StartLoadingScreen();
    ClearLuaGuardFlags();
    SetLuaRegistrar(&RegisterScriptBindings);
    ASSERT_TRUE(InitLuaState(0));
    L = GetLuaState(0);
  }
  void TearDown() override {
    CloseLuaState(0);
    SetLuaRegistrar(nullptr);
    GetGameSession().UnloadLevel();
    gMade.clear();
    gStuntModel = true;
    SetPlayerVehicleMaker(Player::kClassMotorbike, nullptr);
    SetSessionPlayerOps(nullptr);
    SetPlayerHooks(nullptr);
    GetGameSetup().Reset();
    StopPadManager();
    Platform::ResetPads();
    ObjectList::Shutdown();
    PhysicsFrequency = kDefaultPhysicsFrequency;
    PhysicsScale = 1.0f;
    WorldGravity = kDefaultGravity;
    SetEnableCrash(true);
    SetEnableDeactivation(true);
    GetGlobalTweaks() = GlobalTweaks{};
    ResetRiderTuning();
    ContentFolderTest::TearDown();
  }
  void Run(const std::string& code) { ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1); }
  StuntBike& MakeStuntBike() {
    Run("CreateBike('TestDirtBike', 1)");
    return *static_cast<StuntBike*>(gMade.back());
  }

  lua_State* L = nullptr;
  DebugCapture mDebug;
};

TEST_F(LuaTuningBindingsTest, SimulationValuesAndWhatIsRefused) {
  WorldGravity = cVector3(1.0f, 2.0f, 3.0f);
  Run("SetGravity(-9.81) PhysicsFrequency(30.7) PhysicsScale(0.5) EnableCrash(false) EnableDeactivation(false)");
  EXPECT_EQ(WorldGravity, cVector3(0.0f, -9.81f, 0.0f)) << "x and z are always 0";
  EXPECT_EQ(PhysicsFrequency, 30);
  EXPECT_EQ(PhysicsScale, 0.5f);
  EXPECT_EQ(EnableCrash, 0);
  EXPECT_EQ(EnableDeactivation, 0);

  // A rate below one substep a second would divide by zero; nothing
  // non-finite reaches the simulation.
  for (const char* bad : {"PhysicsFrequency(0)", "PhysicsFrequency(-5)", "PhysicsFrequency(0/0)", "PhysicsScale(1/0)",
                          "PhysicsScale(-1)", "SetGravity(0/0)", "SetGravity(-1/0)"}) {
    Run(bad);
    EXPECT_EQ(PhysicsFrequency, 30) << bad;
    EXPECT_EQ(PhysicsScale, 0.5f) << bad;
    EXPECT_EQ(WorldGravity, cVector3(0.0f, -9.81f, 0.0f)) << bad;
  }
  Run("SetIsEuroVersion(true)");
  EXPECT_EQ(GetGlobalTweaks().mbIsEuroVersion, 1);
}

TEST_F(LuaTuningBindingsTest, GlobalSettingsTakeTheLastArgumentAndSaveIt) {
  Run("GlobalSettings.MinCrashRespotTime(1, 4) GlobalSettings.MaxCrashRespotTime(30)"
      " GlobalSettings.RagdollStationaryCrashRespotDelayTime(7, 8, 9) GlobalSettings.BailTime(9, 1.5)");
  EXPECT_EQ(GetGlobalTweaks().mMinCrashRespotTime, 4.0f);
  EXPECT_EQ(GetGlobalTweaks().mMaxCrashRespotTime, 30.0f);
  EXPECT_EQ(GetGlobalTweaks().mRagdollStationaryCrashRespotDelayTime, 9.0f);
  EXPECT_EQ(GetGlobalTweaks().mBailTime, 1.5f);
  Run("GlobalSettings.MinCrashRespotTime(2, 0/0)");
  EXPECT_EQ(GetGlobalTweaks().mMinCrashRespotTime, 4.0f);

  Run("GlobalSettings.Save()");
  EXPECT_NE(Slurp("Settings/Settings.xml").find("mBailTime=\"1.5000000\""), std::string::npos);
  GetGlobalTweaks().mBailTime = 3.0f;
  Run("GlobalSettings.Load()");
  EXPECT_EQ(GetGlobalTweaks().mBailTime, 1.5f);
  EXPECT_EQ(GetGlobalTweaks().mMinCrashRespotTime, 4.0f);
}

TEST_F(LuaTuningBindingsTest, RidingValuesGoToPlayerZerosStuntBike) {
  StuntBike& bike = MakeStuntBike();
  cSCBModel& model = bike.Bike();
  const BrakeParams front = model.mBrakes[0].mParams;
  const float frontRange = model.mBrakes[0].mCurve.GetRange();
  const int frontSamples = model.mBrakes[0].mCurve.GetCount();
  Run("SetRevsMax(12000) SetTorqueMax(0.9) SetWheelieDrift(0.1) SetEndoDrift(0.2) SetGroundTrickDrift(0.3)"
      " SetAirSteer(0.4) SetAirLean(0.5) SetNitroDuration(6) SetNitroMultiplier(2) SetBrakeForce(33)");
  EXPECT_EQ(model.mNormalMaxRevs, 12000.0f);
  EXPECT_EQ(model.mEngine.mTorqueCurve.GetRange(), 12000.0f);
  EXPECT_EQ(model.mNormalMaxTorque, 0.9f);
  EXPECT_EQ(model.mEngine.mTorqueCurve.GetScale(), 0.9f);
  EXPECT_EQ(model.mWheelieDriftRateRate, 0.1f);
  EXPECT_EQ(model.mEndoDriftRateRate, 0.2f);
  EXPECT_EQ(model.mGroundTrickDriftRateRate, 0.3f);
  EXPECT_EQ(model.mInAirSteerVelScale, 0.4f);
  EXPECT_EQ(model.mInAirLeanScale, 0.5f);
  EXPECT_EQ(model.mNitroDuration, 6.0f);
  EXPECT_EQ(model.mNitroAddMultiplier, 2.0f);
  // Only the scale of both curves moves.
  for (const cTwoWheelModel::Brake& brake : model.mBrakes) {
    EXPECT_EQ(brake.mCurve.GetScale(), 33.0f);
    EXPECT_EQ(brake.mParams.mBrakeForceMax, 33.0f);
  }
  EXPECT_EQ(model.mBrakes[0].mCurve.GetRange(), frontRange);
  EXPECT_EQ(model.mBrakes[0].mCurve.GetCount(), frontSamples);
  EXPECT_EQ(model.mBrakes[0].mParams.mBrakeVelMax, front.mBrakeVelMax);
  EXPECT_EQ(model.mBrakes[0].mParams.mBrakeCurve[0], front.mBrakeCurve[0]);
  Run("SetRevsMax(0/0)");
  EXPECT_EQ(model.mNormalMaxRevs, 12000.0f);
}

TEST_F(LuaTuningBindingsTest, RidingAndRiderSettersRefuseWhatTheyCannotReach) {
  Run("SetRevsMax(9000) SetInjuryProb(0.5)");
  EXPECT_TRUE(mDebug.Contains("SetRevsMax: player 0 has no vehicle; nothing done"));
  gStuntModel = false;
  Run("CreateBike('TestDirtBike', 1) SetBrakeForce(5)");
  EXPECT_TRUE(mDebug.Contains("SetBrakeForce: player 0 has no stunt bike; nothing done"));
  EXPECT_TRUE(mDebug.Contains("SetInjuryProb: player 0 has no rider; nothing done"));

  // A player made by a Create function has no rider number: no rider's row
  // is written.
  const float before = RiderTuning[1].mBailControl;
  Run("SetBailControl(9)");
  EXPECT_TRUE(mDebug.Contains("SetBailControl: player 0 has no rider number; nothing done"));
  for (int32_t row = 0; row < kRiderTuningRows; ++row) EXPECT_NE(RiderTuning[row].mBailControl, 9.0f) << row;
  GetGameSession().GetPlayer(0)->SetRiderIndex(3);
  Run("SetBailControl(9)");
  EXPECT_EQ(RiderTuning[3].mBailControl, 9.0f);
  EXPECT_EQ(RiderTuning[1].mBailControl, before);
}

}  // namespace
