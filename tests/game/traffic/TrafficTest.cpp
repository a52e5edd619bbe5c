// AI traffic: placement over the level's roads, the rules that slow the
// cars for one another and for players, the drivers' speeds, respawns and
// recovery, and the car's scoring and replay track.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "game/profiles/Profiles.h"
#include "game/setup/Setup.h"
#include "game/traffic/TrafficDriver.h"
#include "game/traffic/TrafficManager.h"
#include "game/traffic/TrafficVehicle.h"
#include "game/traffic/TrafficWorld.h"
#include "physics/body/BodyContact.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/LevelCollision.h"
#include "physics/sim/WorldGrid.h"
#include "physics/sim/cSimWorld.h"
#include "physics/vehicle/VehicleContact.h"
#include "tests/support/SceneSkin.h"
#include "tests/support/SphereBody.h"
#include "tests/world/mapentity/MapEntityFakes.h"
#include "world/CollisionModel.h"
#include "world/PathFollower.h"
#include "world/WorldSimClient.h"
#include "worldfx/points/Points.h"

using mapentity_fakes::MapEntityFixture;

namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;
constexpr float kSubstep = 1.0f / 60.0f;

class FakeWorld : public TrafficWorld {
 public:
  bool GetPlayer(int32_t slot, TrafficPlayer& player) override {
    if (slot != 0 || !mbHasPlayer) return false;
    player.mpBody = mpPlayerBody != nullptr ? mpPlayerBody : &mPlayer;
    player.mpVolume = nullptr;
    player.mbCrashed = mbCrashed;
    return true;
  }
  int32_t GetViewportCount() override { return 0; }
  void AddComboScore(int32_t kind, int32_t) override { mCombos.push_back(kind); }
  void CountTrafficHit() override { ++mHits; }
  bool SharesRegion(const cVector3&, const cVector3&) override { return true; }
  bool IsReplayPlaying() override { return false; }

  cPhysicsBody mPlayer;
  cPhysicsBody* mpPlayerBody = nullptr;  // in place of mPlayer
  bool mbHasPlayer = false;
  bool mbCrashed = false;
  std::vector<int32_t> mCombos;
  int32_t mHits = 0;
};

class TrafficTest : public MapEntityFixture {
 protected:
  void SetUp() override {
    MapEntityFixture::SetUp();
    SetTrafficWorld(&mWorld);
    TrafficManager::GetRandom() = cRandom();
    TrafficDriver::GetRandom() = cRandom();
    gTrafficHitFlag = 0;
  }
  void TearDown() override {
    delete mpManager;
    SetTrafficWorld(nullptr);
    MapEntityFixture::TearDown();
  }

  // Open roads along x at z = 0, 100, ... of the given lengths (nodes 10
  // apart); loop makes the first one close on itself.
  void MakeRoads(std::initializer_list<int> lengths, bool loop = false, float x0 = 0.0f) {
    MapEntityWriter writer;
    int road = 0;
    for (int length : lengths) {
      const int nodes = length / 10 + 1;
      for (int i = 0; i < nodes; ++i) {
        const std::string name = "r" + std::to_string(road) + "_" + std::to_string(i);
        const std::string next = i + 1 < nodes ? "r" + std::to_string(road) + "_" + std::to_string(i + 1)
                                               : (loop && road == 0 ? "r0_0" : "");
        writer.Begin(90, name.c_str());
        writer.Vector(0, 0, 0);
        writer.Id(next.c_str());
        writer.Vector(x0 + 10.0f * i, 0, 100.0f * road);
        writer.U32(0);
        writer.F32(1.0f);
        writer.F32(2.0f);
        writer.U32(5);
        writer.U32(0);
        writer.F32(0.0f);
        writer.Id("");
      }
      writer.Begin(80, ("road" + std::to_string(road)).c_str());
      writer.Id(("r" + std::to_string(road) + "_0").c_str());
      ++road;
    }
    ASSERT_TRUE(Load(writer));
    cMapEntity::InitialiseAll();
  }

  TrafficManager& Manager() {
    if (mpManager == nullptr) mpManager = new TrafficManager();
    return *mpManager;
  }
  // n cars (no files: no models) placed by the manager.
  TrafficManager& Cars(int n) {
    Manager().AddCars("NoSuchCar", n);
    Manager().PlaceAll();
    return *mpManager;
  }
  // Runs the manager's frame and n substeps of the body integration.
  void Run(int frames) {
    for (int f = 0; f < frames; ++f) {
      Manager().Update();
      Manager().Step(kSubstep);
      for (int i = 0; i < Manager().GetCount(); ++i) Manager().GetCar(i)->mpVehicle->StepTrafficDriver(kSubstep);
    }
  }

  FakeWorld mWorld;
  TrafficManager* mpManager = nullptr;
};

TEST_F(TrafficTest, CarsOfOneCallTakeTheColoursInTurnAndStandApart) {
  MakeRoads({300});
  Manager().SetColour(4, 0.5f, 0.5f, 0.5f, 1.0f);
  Cars(6);
  ASSERT_EQ(Manager().GetCount(), 6);
  const int expected[6] = {0, 1, 2, 3, 4, 0};
  for (int i = 0; i < 6; ++i) {
    const TrafficCarSlot& car = *Manager().GetCar(i);
    EXPECT_EQ(car.mbNeedsPlacement, 0u);
    for (int j = 0; j < i; ++j) EXPECT_GE(std::fabs(car.mDistance - Manager().GetCar(j)->mDistance), 30.0f);
    const float* colour = expected[i] == 4 ? Manager().GetColour(4) : TrafficManager::kDefaultColours[expected[i]];
    for (int k = 0; k < 4; ++k) EXPECT_EQ(car.mpVehicle->mPaint[k], colour[k]) << i;
  }
}

TEST_F(TrafficTest, FixedTablesRefuseWhatDoesNotFit) {
  MakeRoads({60});
  // A spent budget keeps the cars placed so far: 60 units hold two.
  Cars(5);
  EXPECT_EQ(Manager().GetCount(), 2);
  EXPECT_EQ(Manager().GetCar(2), nullptr);
  const TrafficRoadList* roads = Manager().GetRoads();
  // Past the 50-car table the rest are refused; the road list is reused.
  Manager().RemoveAll();
  EXPECT_EQ(Manager().AddCars("NoSuchCar", 60), 50);
  EXPECT_EQ(Manager().GetCount(), 50);
  EXPECT_EQ(Manager().GetRoads(), roads);
  Manager().RemoveAll();
  EXPECT_FALSE(Manager().SetColour(5, 1, 1, 1, 1));
  EXPECT_FALSE(Manager().SetColour(-1, 1, 1, 1, 1));
  EXPECT_FALSE(Manager().SetColour(0, NAN, 1, 1, 1));
  EXPECT_TRUE(Manager().SetColour(4, 1, 1, 1, 1));
  EXPECT_EQ(Manager().GetColour(4)[0], 1.0f);
}

TEST_F(TrafficTest, ALevelWithoutRoadsPlacesNoCar) {
  Cars(3);
  EXPECT_EQ(Manager().GetCount(), 0);
  EXPECT_EQ(Manager().GetRoads()->GetCount(), 0);
}

TEST_F(TrafficTest, FollowClosesToOneAndAHalfSizesPlusTwenty) {
  struct Case {
    float gap, target;
  } cases[] = {
      {4.4f, -1.0f},                       // within 1.1 sizes: stop at once
      {26.0f, 13.408334f},                 // 1.5 sizes + 20: full speed
      {40.0f, 13.408334f},                 // beyond: full speed
      {11.0f, 5.0f * 0.05f * 13.408334f},  // linear below
      {10.0f, 0.0f},                       // below 7 mph allowed: stop
  };
  for (const Case& c : cases) {
    TrafficDriver driver(nullptr);
    driver.BeginFrame();
    driver.Follow(4.0f, c.gap);
    driver.CapSpeed(kSubstep);
    EXPECT_NEAR(driver.mTargetSpeed, c.target, 1e-4f) << c.gap;
  }
}

TEST_F(TrafficTest, SpeedRisesAtRateOneFallsAtTenAndStopsAtOnce) {
  TrafficDriver driver(nullptr);
  driver.mSpeed = 0.0f;
  driver.mTargetSpeed = 13.408334f;
  driver.SmoothSpeed(0.1f);
  EXPECT_NEAR(driver.mSpeed, 1.3408334f, 1e-4f);
  driver.mSpeed = 10.0f;
  driver.mTargetSpeed = 0.0f;
  driver.SmoothSpeed(0.05f);
  EXPECT_NEAR(driver.mSpeed, 5.0f, 1e-4f);
  driver.mTargetSpeed = -1.0f;
  driver.SmoothSpeed(kSubstep);
  EXPECT_EQ(driver.mSpeed, 0.0f);
}

TEST_F(TrafficTest, ViewConeIsTwentyFiveDegreesFromThreeBehind) {
  const cVector3 origin(0, 0, 0);
  struct Case {
    cVector3 target;
    bool inside;
  } cases[] = {
      {{0, 0, 10}, true},
      {{std::tan(24.0f * kDegrees) * 13.0f, 0, 10}, true},
      {{std::tan(26.0f * kDegrees) * 13.0f, 0, 10}, false},
      {{0, 0, -10}, false},
      {{0, 0, -3}, false},  // at the apex: outside, never NaN
  };
  for (const Case& c : cases) EXPECT_EQ(TrafficManager::InViewCone(origin, kMatrix33Identity, c.target), c.inside);
  const cMatrix33 none{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  EXPECT_FALSE(TrafficManager::InViewCone(origin, none, cVector3(0, 0, 10)));
}

TEST_F(TrafficTest, CarsQueueOnTheirRoadAndStopForAPlayerAhead) {
  MakeRoads({300});
  Cars(2);
  Run(30);
  TrafficCarSlot& a = *Manager().GetCar(0);
  TrafficCarSlot& b = *Manager().GetCar(1);
  TrafficCarSlot& rear = a.mDistance < b.mDistance ? a : b;
  TrafficCarSlot& front = &rear == &a ? b : a;
  a.mpVehicle->mModelExtent = b.mpVehicle->mModelExtent = 4.0f;
  // Far apart on the road: both free. Brought within 1.1 sizes: the rear stops.
  rear.mDistance = front.mDistance - 0.5f;
  Manager().Update();
  EXPECT_EQ(rear.mpDriver->mTargetSpeed, -1.0f);
  EXPECT_EQ(front.mpDriver->mTargetSpeed, 99999.0f);

  // A player just ahead of the front car stops it; crashed, it does not
  // while the car moves faster than 3 mph.
  mWorld.mbHasPlayer = true;
  const cVector3 ahead = front.GetPosition() + front.mpVehicle->mBody.mRotation.row[2] * 2.0f;
  mWorld.mPlayer.mPosition = ahead;
  Manager().Update();
  EXPECT_EQ(front.mpDriver->mTargetSpeed, -1.0f);
  mWorld.mbCrashed = true;
  front.mpDriver->mSpeed = 5.0f;
  Manager().Update();
  EXPECT_EQ(front.mpDriver->mTargetSpeed, 99999.0f);
  front.mpDriver->mSpeed = 1.0f;
  Manager().Update();
  EXPECT_EQ(front.mpDriver->mTargetSpeed, -1.0f);
}

TEST_F(TrafficTest, ACarAtTheEndOfItsRoadStartsAgainOrAtTheFirstFreePlace) {
  MakeRoads({100});
  Cars(2);
  ASSERT_EQ(Manager().GetCount(), 2);
  TrafficCarSlot& a = *Manager().GetCar(0);
  TrafficCarSlot& b = *Manager().GetCar(1);
  Run(1);
  b.mDistance = 50.0f;
  EXPECT_TRUE(a.mpDriver->RespawnAtStart());
  EXPECT_EQ(a.mDistance, 0.0f);
  PathFollower start(1.0f);
  start.SetPath(a.mpRoad->GetPath(0));
  cVector3 first;
  start.GetPosition(&first);
  EXPECT_NEAR(a.GetPosition().x, first.x, 1e-3f);
  // Another car near the start: the first free 5.0 step beyond 20 of it.
  b.mDistance = 3.0f;
  EXPECT_TRUE(a.mpDriver->RespawnAtStart());
  EXPECT_EQ(a.mDistance, 25.0f);
  EXPECT_NEAR(a.mpDriver->mSpeed, TrafficDriver::kRespawnSpeed, 1e-5f);
  // Driven to the end, it comes back.
  bool back = false;
  for (int i = 0; i < 3000 && !back; ++i) {
    const float last = a.mDistance;
    Run(1);
    back = a.mDistance < last - 10.0f;
  }
  EXPECT_TRUE(back);
}

TEST_F(TrafficTest, AKnockedCarWaitsUnseenThenRejoinsOrIsAbandoned) {
  MakeRoads({300});
  Cars(1);
  TrafficCarSlot& car = *Manager().GetCar(0);
  Run(20);
  TrafficDriver& driver = *car.mpDriver;
  // At rest beside its road, heading along it.
  driver.mState = TrafficDriver::kKnocked;
  car.mpVehicle->mBody.SetPositionAndOrientation(car.GetPosition() + cVector3(0, 0, 2),
                                                 cMatrix33{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}});
  // Player 0 near: no unseen time.
  mWorld.mbHasPlayer = true;
  mWorld.mPlayer.mPosition = driver.mPreviousPosition;
  for (int i = 0; i < 600; ++i) car.mpVehicle->StepTrafficDriver(0.01f);
  EXPECT_EQ(driver.mState, TrafficDriver::kKnocked);
  EXPECT_EQ(driver.mUnseenTime, 0.0f);
  // Farther than about 14.1: it waits 5.0 s, then drives back.
  mWorld.mPlayer.mPosition = driver.mPreviousPosition + cVector3(0, 0, 15);
  driver.mKnockedTime = 0.0f;
  for (int i = 0; i < 490; ++i) car.mpVehicle->StepTrafficDriver(0.01f);
  EXPECT_EQ(driver.mState, TrafficDriver::kKnocked);
  for (int i = 0; i < 20; ++i) car.mpVehicle->StepTrafficDriver(0.01f);
  EXPECT_EQ(driver.mState, TrafficDriver::kDriving);
  EXPECT_EQ(driver.mbRejoining, 1u);

  // Knocked for more than 15 s: abandoned, respawned after 2 s unseen.
  mWorld.mPlayer.mPosition = driver.mPreviousPosition + cVector3(0, 0, 40);
  driver.mbRejoining = 0;
  driver.mState = TrafficDriver::kKnocked;
  driver.mRejoinCheck = -1;
  driver.mKnockedTime = 16.0f;
  driver.mUnseenTime = 6.0f;
  car.mpVehicle->StepTrafficDriver(0.01f);
  EXPECT_EQ(driver.mState, TrafficDriver::kAbandoned);
  for (int i = 0; i < 210; ++i) car.mpVehicle->StepTrafficDriver(0.01f);
  driver.BeginFrame();
  EXPECT_EQ(driver.mState, TrafficDriver::kDriving);
  EXPECT_EQ(driver.mAbandonedTime, 0.0f);
}

TEST_F(TrafficTest, TheRejoinWalkEndsOnALoopingRoad) {
  MakeRoads({60}, true);
  Cars(1);
  TrafficCarSlot& car = *Manager().GetCar(0);
  Run(10);
  TrafficDriver& driver = *car.mpDriver;
  driver.mState = TrafficDriver::kKnocked;
  driver.mUnseenTime = 10.0f;
  car.mpVehicle->StepTrafficDriver(0.01f);  // returns: the walk stopped
  EXPECT_NE(driver.mRejoinCheck, -1);
}

TEST_F(TrafficTest, OneStoppedSoundPerStopAndStillStoppedNowAndThen) {
  TrafficDriver driver(nullptr);
  int stopped = 0, still = 0;
  for (int frame = 0; frame < 5000; ++frame) {
    driver.mTargetSpeed = frame < 2500 ? -1.0f : 13.0f;
    const uint32_t bits = driver.AnnounceStops(cVector3(0, 0, 0));
    stopped += (bits & 1u) != 0;
    still += (bits & 2u) != 0;
  }
  EXPECT_EQ(stopped, 1);
  EXPECT_GT(still, 20);  // about 2 % of the 2500 slow frames
  EXPECT_LT(still, 90);
}

TEST_F(TrafficTest, PlayerZeroScoresAJumpOverANearMissAndATouch) {
  MakeRoads({300});
  Cars(1);
  TrafficVehicle& car = *Manager().GetCar(0)->mpVehicle;
  Run(1);
  car.mpVolume->mBounds = cBBox({-1, 0, -2}, {1, 1, 2});
  // Clean over from one side to the other: kind 5 once.
  car.CheckJumpOver(cVector3(-0.5f, 3.0f, -1.5f));
  car.CheckJumpOver(cVector3(0.5f, 3.0f, 1.5f));
  car.CheckJumpOver(cVector3(0.5f, 3.0f, 4.0f));
  car.CheckJumpOver(cVector3(-0.5f, 3.0f, -1.5f));
  car.CheckJumpOver(cVector3(0.5f, 3.0f, 4.0f));
  EXPECT_EQ(mWorld.mCombos, std::vector<int32_t>({5}));

  // A near miss: scraped within 0.25, escaping past 3.0 at 25 or more.
  mWorld.mCombos.clear();
  car.mbOver = car.mbJumpScored = car.mbNearMissScored = 0;
  TrafficPlayer player;
  player.mpBody = &mWorld.mPlayer;
  mWorld.mPlayer.mLinearVelocity = car.mBody.mLinearVelocity + cVector3(30, 0, 0);
  mWorld.mPlayer.mPosition = car.mBody.mPosition + cVector3(car.GetRadius() + 0.1f, 0, 0);
  car.CheckNearMiss(player);
  mWorld.mPlayer.mPosition = car.mBody.mPosition + cVector3(car.GetRadius() + 4.0f, 0, 0);
  car.CheckNearMiss(player);
  car.CheckNearMiss(player);
  EXPECT_EQ(mWorld.mCombos, std::vector<int32_t>({4}));
}

// The game's own count of traffic hits (record 17 of the current mission
// block), under the fake players.
class CountingWorld : public FakeWorld {
 public:
  void CountTrafficHit() override { TrafficWorld::CountTrafficHit(); }
};

class HitRecords : public ProfileStatsRecords {
 public:
  bool HasRecords() override { return true; }
  uint32_t GetKind(int32_t) override { return mKind; }
  bool IsSet(int32_t record) override { return record == TrafficWorld::kHitRecord && mbSet; }
  int32_t GetInt(int32_t) override { return mInt; }
  float GetFloat(int32_t) override { return mFloat; }
  void SetInt(int32_t, int32_t value) override { mbSet = true, mInt = value; }
  void SetFloat(int32_t, float value) override { mbSet = true, mFloat = value; }
  void AnnounceBroken(int32_t record) override { mAnnounced.push_back(record); }
  uint32_t mKind = PlayerRecord::kKindInt;
  bool mbSet = false;
  int32_t mInt = 0;
  float mFloat = 0.0f;
  std::vector<int32_t> mAnnounced;
};

TEST_F(TrafficTest, AHardTouchByPlayerZeroSetsTheHitWordAndCountsRecord17) {
  MakeRoads({300});
  Cars(1);
  CountingWorld world;
  world.mbHasPlayer = true;
  SetTrafficWorld(&world);
  HitRecords records;
  SetProfileStatsRecords(&records);
  GetGameSetup().mRecordStats = 1;
  TrafficVehicle& car = *Manager().GetCar(0)->mpVehicle;
  BodyContact contact{};
  contact.mpBody = &car.mBody;
  contact.mpOtherBody = &world.mPlayer;
  contact.mNormal = cVector3(0, 1, 0);
  car.mBody.mpFirstContact = &contact;
  // Touches at (speed, statistics kept): only one above 0.5 counts, and
  // only while the game keeps statistics; the word is set either way. The
  // speed comes from the two bodies, not from what the record held before
  // the solver's pass (a fresh pair record holds none).
  car.mBody.mLinearVelocity = cVector3(0, 0, 0);
  car.mBody.mAngularVelocity = cVector3(0, 0, 0);
  struct Touch {
    float mSpeed;
    uint32_t mStats;
    uint32_t mFlag;
    int32_t mCount;
  };
  for (const Touch& touch : {Touch{0.4f, 1, 0, 0}, Touch{0.6f, 1, 1, 1}, Touch{3.0f, 1, 1, 2}, Touch{3.0f, 0, 1, 2}}) {
    SCOPED_TRACE(touch.mSpeed);
    GetGameSetup().mRecordStats = touch.mStats;
    contact.mRelativeVelocity = cVector3(0, 0, 0);
    world.mPlayer.mLinearVelocity = cVector3(touch.mSpeed, 0, 0);
    car.PreCollide(kSubstep);
    EXPECT_EQ(gTrafficHitFlag, touch.mFlag);
    EXPECT_EQ(records.mInt, touch.mCount);
    // The cars' life-state pass clears the word for the next frame.
    car.UpdateLifeState(kSubstep);
    EXPECT_EQ(gTrafficHitFlag, 0u);
  }
  EXPECT_EQ(records.mAnnounced, std::vector<int32_t>({17, 17}));
  // A float record counts in floats; any other kind is left alone.
  GetGameSetup().mRecordStats = 1;
  records.mKind = PlayerRecord::kKindFloat;
  world.mPlayer.mLinearVelocity = cVector3(3.0f, 0, 0);
  car.PreCollide(kSubstep);
  EXPECT_FLOAT_EQ(records.mFloat, 1.0f);
  records.mKind = PlayerRecord::kKindIntSet;
  car.PreCollide(kSubstep);
  EXPECT_FLOAT_EQ(records.mFloat, 1.0f);
  EXPECT_EQ(records.mInt, 2);
  EXPECT_EQ(records.mAnnounced.size(), 3u);

  car.mBody.mpFirstContact = nullptr;
  GetGameSetup().mRecordStats = 0;
  SetProfileStatsRecords(nullptr);
  SetTrafficWorld(&mWorld);
}

TEST_F(TrafficTest, ARespawnJumpIsRecordedAndPlayedUnblended) {
  MakeRoads({300});
  Cars(1);
  TrafficVehicle& car = *Manager().GetCar(0)->mpVehicle;
  PoseRecord first{1, {0, 0, 0}, {0, 0, 0, 1}, nullptr};
  PoseRecord next{2, {100, 0, 0}, {0, 0, 0, 1}, nullptr};
  first.mpNext = &next;
  car.mpCurrentRecord = &first;
  car.ReplayPlayFrame(0.5f);
  EXPECT_EQ(car.mBody.mPosition.x, 0.0f);
  next.mPosition = cVector3(10, 0, 0);
  car.ReplayPlayFrame(0.5f);
  EXPECT_NEAR(car.mBody.mPosition.x, 5.0f, 1e-4f);
  EXPECT_TRUE(car.ReplaySeek(2));
  EXPECT_EQ(car.mpCurrentRecord, &next);
  EXPECT_FALSE(car.ReplaySeek(3));
  car.mpCurrentRecord = nullptr;
}

TEST_F(TrafficTest, FrontWheelsNeverShowMoreThanFiftyDegrees) {
  MakeRoads({300});
  Cars(1);
  TrafficVehicle& car = *Manager().GetCar(0)->mpVehicle;
  car.mPreviousPosition = car.mBody.mPosition;
  car.mPreviousOrientation = kMatrix33Identity;
  // A turn of 30 degrees steers; one of 60 counts as none.
  for (float degrees : {30.0f, 60.0f}) {
    car.mPreviousPosition =
        car.mBody.mPosition - cVector3(std::sin(degrees * kDegrees), 0, std::cos(degrees * kDegrees));
    car.mPreviousOrientation = kMatrix33Identity;
    car.UpdateWheels();
    EXPECT_NEAR(std::fabs(car.mSteer), degrees < 50.0f ? degrees * kDegrees : 0.0f, 1e-3f) << degrees;
  }
  // Knocked out of driving: it keeps its last angle.
  car.mSteer = 0.3f;
  Manager().GetCar(0)->mpDriver->mState = TrafficDriver::kTumbling;
  car.mPreviousPosition = car.mBody.mPosition - cVector3(1, 0, 0);
  car.UpdateWheels();
  EXPECT_EQ(car.mSteer, 0.3f);
}

// A point file of the named points, each facing +z.
std::vector<uint8_t> PointBytes(std::initializer_list<const char*> names) {
  std::vector<uint8_t> bytes(16, 0);
  std::memcpy(bytes.data(), PointFile::kMagic, std::strlen(PointFile::kMagic));
  const uint32_t count = static_cast<uint32_t>(names.size());
  bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&count), reinterpret_cast<const uint8_t*>(&count) + 4);
  for (const char* name : names) {
    uint8_t record[PointFile::kRecordBytes] = {};
    std::memcpy(record, name, std::strlen(name));
    const float fields[12] = {0, 0.5f, 2, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(record + 32, fields, sizeof fields);
    bytes.insert(bytes.end(), record, record + sizeof record);
  }
  return bytes;
}

TEST_F(TrafficTest, TheLightSetBrakesOnAStopAndFlashesForAJumpOver) {
  MakeRoads({300});
  Cars(1);
  TrafficCarSlot& slot = *Manager().GetCar(0);
  TrafficVehicle& car = *slot.mpVehicle;
  ASSERT_NE(car.GetLightSet(), nullptr);
  delete car.mpPoints;  // the load found no file
  car.mpPoints = new PointFile();
  const std::vector<uint8_t> points = PointBytes({"BrakeLight_01", "BrakeLight_02", "HeadLight_01", "HeadLight_03"});
  ASSERT_EQ(car.mpPoints->Read(points.data(), points.size()), 4);
  car.LoadLights();
  TrafficLightSet* set = car.GetLightSet()->GetSet();
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->GetCount(), 3);  // HeadLight_03 lies past the gap
  VehicleLight& brake = *set->GetLight(0);
  ASSERT_EQ(brake.mKind, kLightBrake);

  // Driving on: the substeps dim the brake lights to their glow.
  for (int i = 0; i < 10; ++i) car.PostPhysicsUpdate(kSubstep);
  EXPECT_FLOAT_EQ(brake.mHalo.mColour.r, 0.3f);
  // The first frame of a stop raises the braking word; the next substep
  // brightens the brake lights by 10 a second, then the word is spent.
  TrafficDriver& driver = *slot.mpDriver;
  driver.mPreviousTarget = 5.0f;
  driver.mTargetSpeed = -1.0f;
  car.Update();
  EXPECT_EQ(set->mbBraking, 1u);
  car.PostPhysicsUpdate(0.05f);
  EXPECT_NEAR(brake.mHalo.mColour.r, 0.8f, 1e-5f);
  EXPECT_EQ(set->mbBraking, 0u);

  // A bike passing over the car flashes its head lights.
  set->mFlashState = 0;
  car.mpVolume->mBounds = cBBox({-1, 0, -2}, {1, 1, 2});
  car.CheckJumpOver(cVector3(0.0f, 3.0f, 0.0f));
  EXPECT_EQ(set->mFlashState, 1);
}

// ---- A scene: the world step with a floor, a car on its road and a ball ----

class Ball : public PhysicalEntity {
 public:
  Ball(const cVector3& position, const cVector3& velocity) : PhysicalEntity(kEntityKindTrashObject) {
    SetUpBall(mBody, mSpheres, position, 0.5f, 1.0f);
    mBody.mpCollisionVolume = &mSpheres;
    SetBody(&mBody);
    SetCollisionVolume(&mSpheres);
    SetDynamic(true);
    mbAutoDelete = 0;
    ObjectList::AddToPhysicalList(this);
    Activate();
    mBody.SetVelocity(velocity, cVector3(0, 0, 0));
  }
  ~Ball() override {
    ObjectList::RemoveFromPhysicalList(this);
    SetBody(nullptr);
  }
  void PreCollide(float dt) override {
    if (!mBody.IsFrozen()) mBody.ResolveContacts(dt);
  }
  void ApplyForces(float dt) override { mBody.ApplyGravity(dt); }
  void PostForces(float dt) override { mBody.ApplyCollisionImpulses(dt); }
  void PostPhysicsUpdate(float dt) override { mBody.Integrate(dt); }
  void UpdateAttachments(float) override { mSpheres.MoveTo(mBody.mPosition, mBody.mRotation); }

  cPhysicsBody mBody;
  CollisionSphereSet mSpheres;
};

TrafficManager* gpSceneTraffic = nullptr;
void StepSceneTraffic(float dt) { gpSceneTraffic->Step(dt); }

class TrafficSceneTest : public TrafficTest {
 protected:
  void SetUp() override {
    TrafficTest::SetUp();
    InstallWorldSimClient();
    BodyContact::InitPool(BodyContact::kPoolSize);
    VehicleContact::InitPool(VehicleContact::kPoolSize);
    WorldGravity = kDefaultGravity;
    scene_skin::PublishSceneMaterials();
    mSkinBytes = scene_skin::BuildSceneSkin();
    ASSERT_TRUE(mSkin.SetSkinData(mSkinBytes.data(), mSkinBytes.size()));
    mLevel.mpSkin = &mSkin;
    SetLevelCollision(&mLevel);
    mGrid = std::make_unique<WorldGrid>(mSkin.mBounds, WorldGrid::kGameRecordCount, WorldGrid::kGameInitialNodes,
                                        WorldGrid::kGameNodeBlockSize);
    SetWorldGrid(mGrid.get());
    gpSceneTraffic = &Manager();
    SetWorldTrafficStep(&StepSceneTraffic);
  }
  void TearDown() override {
    SetWorldTrafficStep(nullptr);
    delete mpBall;
    delete mpManager;
    mpManager = nullptr;
    SetWorldGrid(nullptr);
    mGrid.reset();
    SetLevelCollision(nullptr);
    PublishSurfacePhysics(nullptr, nullptr, 0);
    SetSimWorldClient(nullptr);
    TrafficTest::TearDown();
  }
  void Frame() {
    Manager().Update();
    ObjectList::UpdateLifeStates(kSubstep);
    mSim.Step(kSubstep, 0);
    mSim.mCarriedTime = mSim.mRemainder;
    ObjectList::UpdateRenderables();
    ObjectList::PostUpdateAndReap();
  }

  std::vector<uint8_t> mSkinBytes;
  CollisionTriMesh mSkin;
  LevelCollision mLevel;
  std::unique_ptr<WorldGrid> mGrid;
  cSimWorld mSim;
  Ball* mpBall = nullptr;
};

// The demo car on a long road: a box hull and three spheres along its
// floor, as a collision file gives them, heavier than the ball, with drag.
void MakeSceneCar(TrafficCarSlot& car) {
  std::vector<float> file;
  auto word = [&file](int32_t value) {
    float f;
    std::memcpy(&f, &value, 4);
    file.push_back(f);
  };
  word(1);
  word(6);
  const float planes[6][4] = {{1, 0, 0, -0.6f},  {-1, 0, 0, -0.6f}, {0, 1, 0, -0.5f},
                              {0, -1, 0, -0.5f}, {0, 0, 1, -1.5f},  {0, 0, -1, -1.5f}};
  for (const auto& plane : planes) file.insert(file.end(), plane, plane + 4);
  word(3);
  for (float z : {-1.0f, 0.0f, 1.0f}) file.insert(file.end(), {0.0f, 0.0f, z, 0.5f});
  TrafficCollisionVolume& volume = *car.mpVehicle->mpVolume;
  CollisionModel shape(&volume.mCompound.mHull, &volume.mCompound.mSpheres);
  ASSERT_TRUE(shape.LoadFromMemory(file.data(), file.size() * sizeof(float), cVector3(0, 0, 0)));
  car.mpVehicle->mRideOffset = cVector3(0, 0.5f, 0);
  PhysicsBodyDesc desc;
  desc.mMass = 4.0f;
  desc.mResistance = cVector3(1.0f, 1.0f, 1.0f);
  desc.mAngResistance = cVector3(2.0f, 2.0f, 2.0f);
  car.mpVehicle->mBody.SetBodyDesc(desc);
}

TEST_F(TrafficSceneTest, ABallKnocksADrivingCarWhichComesToRestAndDrivesOnAgain) {
  // Each hit: where the ball starts beside the driving car, its velocity,
  // and whether the car comes to rest near enough its road and heading to
  // drive back onto it (else it is abandoned and respawned unseen). The
  // ball stands for player 0: the square hit counts as its touch.
  struct Hit {
    const char* mName;
    cVector3 mFrom;
    cVector3 mVelocity;
    bool mbRejoins;
  };
  const Hit hits[] = {
      {"glancing, turned beyond 35 degrees", {2.5f, 0.0f, -2.0f}, {0, 0, 6}, false},
      {"square from behind and aside", {-5.0f, 0.0f, -0.8f}, {24, 0, 2}, true},
  };
  MakeRoads({200}, false, -95.0f);
  for (const Hit& hit : hits) {
    SCOPED_TRACE(hit.mName);
    delete mpBall;
    mpBall = nullptr;
    delete mpManager;
    mpManager = nullptr;
    gpSceneTraffic = &Manager();
    Cars(1);
    TrafficCarSlot& car = *Manager().GetCar(0);
    MakeSceneCar(car);
    for (int i = 0; i < 20; ++i) Frame();
    ASSERT_EQ(car.mpDriver->GetState(), TrafficDriver::kDriving);
    const cVector3 at = car.GetPosition();
    mpBall = new Ball(at + hit.mFrom, hit.mVelocity);
    // The ball stands for player 0: its touch sets the hit flag and counts.
    mWorld.mbHasPlayer = true;
    mWorld.mpPlayerBody = &mpBall->mBody;
    const int32_t hitsBefore = mWorld.mHits;

    bool tumbled = false, rested = false, drivesOn = false, rejoined = false;
    for (int frame = 0; frame < 60 * 40 && !drivesOn; ++frame) {
      Frame();
      const int32_t state = car.mpDriver->GetState();
      tumbled = tumbled || state == TrafficDriver::kTumbling;
      // At rest it is knocked, and may give up in the same substep.
      rested = rested || (tumbled && state >= TrafficDriver::kKnocked);
      rejoined = rejoined || (rested && car.mpDriver->mbRejoining != 0);
      drivesOn = rested && state == TrafficDriver::kDriving;
      // Once away from the ball, player 0 is far off.
      if (rested) mWorld.mbHasPlayer = false;
    }
    EXPECT_TRUE(tumbled);
    EXPECT_TRUE(rested);
    EXPECT_TRUE(drivesOn);
    EXPECT_EQ(rejoined, hit.mbRejoins);
    if (hit.mbRejoins) {
      EXPECT_GE(mWorld.mHits, hitsBefore + 1);
    }
  }
  // The square hit at least was a touch of player 0 the car felt.
  EXPECT_GE(mWorld.mHits, 1);
  mWorld.mpPlayerBody = nullptr;
}

}  // namespace
