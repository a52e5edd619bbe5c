// The motorbike tests' fixture: a content folder holding a copy of the demo
// bike folders (Content/vehicles/bikes), a software graphics device with the
// texture and model managers, the world's fake hooks with the bike's point
// file read into them, render hooks that write down what the bike asks and
// hand out tokens, a player that answers what a test sets and records its
// calls, and the game services with a fixed frame time.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Video.h"
#include "VehicleDoubles.h"
#include "anim/AnimSets.h"
#include "core/shell/Shell.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/sim/cSimWorld.h"
#include "physics/vehicle/FeatureFlags.h"
#include "render/frame/Frame.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "support/ContentFolder.h"
#include "tests/world/WorldFakes.h"
#include "vehicles/Motorbike.h"
#include "vehicles/TrickTable.h"
#include "vehicles/VehiclePartEntity.h"
#include "vehicles/VehicleRenderHooks.h"
#include "world/ObjectList.h"

namespace motorbike_test {

using vehicles_test::CallLog;
using vehicles_test::Matching;

// The step that SetUp stores as the services' frame time and that tests also pass to updates
// themselves. Changing it shifts the update counts they rely on: 0.4 s is 24 steps.
constexpr float kFrame = 1.0f / 60.0f;

// What the bike asks of world rendering, in order; tokens for the impostor,
// the splash emitter and the effects object.
class RecordingRenderHooks : public VehicleRenderHooks {
 public:
  // Making the object installs it as the global render hooks, and destroying it sets them to null
  // instead of restoring earlier ones, so two of these must not overlap.
  explicit RecordingRenderHooks(CallLog* log) : mpLog(log) { SetVehicleRenderHooks(this); }
  ~RecordingRenderHooks() override { SetVehicleRenderHooks(nullptr); }

  // The token is the address of a plain int under another type, so it may be compared or passed
  // back but never dereferenced. The owner is kept for tests to reach.
  cImposter* CreateImpostor(int32_t slots, ImpostorOwner* owner) override {
    Note("CreateImpostor " + std::to_string(slots));
    mpOwner = owner;
    return reinterpret_cast<cImposter*>(&mImpostor);
  }
  void DeleteImpostor(cImposter*) override { Note("DeleteImpostor"); }
  bool AddImpostorObject(cImposter*, ModelInstance* instance) override {
    mImpostorObjects.push_back(instance);
    return true;
  }
  // Only the log changes here: mImpostorObjects keeps the instances added before the clear.
  void ClearImpostorObjects(cImposter*) override { Note("ClearImpostorObjects"); }
  bool AddToImpostorList(cImposter*) override {
    Note("AddToImpostorList");
    return true;
  }
  void RemoveFromImpostorList(cImposter*) override { Note("RemoveFromImpostorList"); }
  void SetImpostorTransform(cImposter*, const cVector3& position, const cMatrix33&, const cBBox& box) override {
    mImpostorPosition = position;
    mImpostorBox = box;
  }
  // One viewport per entry in mDistances, so a test adds a viewport by adding a distance. Keep it
  // to four, because mModes has four entries and is indexed unchecked.
  int32_t GetImpostorViewports(const cImposter*) override { return static_cast<int32_t>(mDistances.size()); }
  void SetImpostorMode(cImposter*, int32_t viewport, uint32_t mode) override { mModes[viewport] = mode; }
  uint32_t GetImpostorMode(const cImposter*, int32_t viewport) override { return mModes[viewport]; }
  float GetImpostorDistance(const cImposter*, int32_t viewport) override { return mDistances[viewport]; }
  void AddCaster(ModelInstance* instance) override {
    Note("AddCaster");
    mCasters.push_back(instance);
  }
  void RemoveCaster(ModelInstance*) override { Note("RemoveCaster"); }
  void ResetEffectsManager() override { Note("ResetEffectsManager"); }
  WaterSplashEmitter* CreateSplashEmitter(int32_t capacity, int32_t spheres) override {
    Note("CreateSplashEmitter " + std::to_string(capacity) + " " + std::to_string(spheres));
    return reinterpret_cast<WaterSplashEmitter*>(&mEmitter);
  }
  void DeleteSplashEmitter(WaterSplashEmitter*) override { Note("DeleteSplashEmitter"); }
  void AddSplashDrawObject(WaterSplashEmitter*, ModelInstance* instance) override {
    mSplashObjects.push_back(instance);
  }
  void SetSplashEnabled(WaterSplashEmitter*, uint32_t enabled) override { mSplashEnabled = enabled; }
  cVehicleEffects* CreateVehicleEffects(Vehicle*) override {
    Note("CreateVehicleEffects");
    return reinterpret_cast<cVehicleEffects*>(&mEffects);
  }
  void DeleteVehicleEffects(cVehicleEffects*) override { Note("DeleteVehicleEffects"); }
  // Logs whether a point set came along, not what it holds: a null pointer gives
  // "EffectsCreateLights none".
  void EffectsCreateLights(cVehicleEffects*, const PointSet* points) override {
    Note(std::string("EffectsCreateLights ") + (points != nullptr ? "points" : "none"));
  }
  void EffectsReset(cVehicleEffects*) override { Note("EffectsReset"); }
  void EffectsFollowForReplay(cVehicleEffects* effects) override {
    // Only the token handed out by CreateVehicleEffects counts, so a call with another pointer
    // shows up as a missing count.
    if (effects == reinterpret_cast<cVehicleEffects*>(&mEffects)) ++mReplayFollows;
  }
  void DrawScreenOverlay(const RenderCamera*, const OverlayVertex* vertices, int32_t strips,
                         int32_t perStrip) override {
    // Copies the vertices, as the caller's array may be a local one, and replaces the previous
    // overlay. Vertex v of strip s lands at s * perStrip + v; 8 strips of 18 give 144 entries.
    mOverlay.assign(vertices, vertices + strips * perStrip);
  }

  void Note(const std::string& line) { mpLog->push_back(line); }

  // Not owned: the log must outlive this object.
  CallLog* mpLog;
  // Their values are never read; three separate ints simply give three different token addresses.
  int mImpostor = 0, mEmitter = 0, mEffects = 0;
  int mReplayFollows = 0;
  ImpostorOwner* mpOwner = nullptr;
  std::vector<ModelInstance*> mImpostorObjects;
  std::vector<ModelInstance*> mSplashObjects;
  std::vector<ModelInstance*> mCasters;
  std::vector<float> mDistances{100.0f};
  uint32_t mModes[4] = {2, 2, 2, 2};
  cVector3 mImpostorPosition{0.0f, 0.0f, 0.0f};
  cBBox mImpostorBox;
  uint32_t mSplashEnabled = 0;
  std::vector<OverlayVertex> mOverlay;
};

// The player as the motorbike sees it: the recording player of the vehicle
// tests with the combo, trick and rider answers the ride control reads.
class BikePlayer : public vehicles_test::RecordingPlayer {
 public:
  using RecordingPlayer::RecordingPlayer;

  int32_t BeginTrick(int32_t trickId) override {
    const int32_t accepted = RecordingPlayer::BeginTrick(trickId);
    // The combo state changes only when the base player accepts the trick, so a refused one leaves
    // a running trick as it was.
    if (accepted != 0) {
      mbTrickRunning = true;
      mbComboOpen = true;
      mComboTrick = trickId;
    }
    return accepted;
  }
  // Closes the combo whatever trickId is passed, even if it differs from mComboTrick.
  void EndCombo(int32_t trickId) override {
    RecordingPlayer::EndCombo(trickId);
    mbTrickRunning = false;
    mbComboOpen = false;
    mComboTrick = -1;
  }
  bool IsComboOpen() override { return mbComboOpen; }
  bool IsTrickRunning() override { return mbTrickRunning; }
  int32_t GetCurrentComboTrick() override { return mComboTrick; }
  // Records the request and accepts it without opening a combo, so IsTrickRunning and IsComboOpen
  // answer as before.
  int32_t StartStuntTrick(int32_t trickId) override {
    Note("StartStuntTrick " + std::to_string(trickId));
    return 1;
  }
  int32_t GetStateWord() override { return mStateWord; }
  void ClearStateWord() override {
    Note("ClearStateWord");
    mStateWord = 0;
  }
  void SetBailAllowed(bool allowed) override { Note(std::string("SetBailAllowed ") + (allowed ? "1" : "0")); }
  bool IsDrunk() override { return mbDrunk; }
  bool IsAlwaysNitro() override { return mbAlwaysNitro; }
  bool IsRiderInSpecialAnimState() override { return mbBailing; }
  bool GetRiderBox(cBBox& box) override {
    // The box is filled in even without a rider; the return value alone says whether there is one.
    box = mRiderBox;
    return mbHasRider;
  }
  bool IsRiderPendingComboTrick() override { return mbPendingCombo; }

  bool mbComboOpen = false;
  bool mbTrickRunning = false;
  // -1 stands for no trick, since EndCombo puts it back to that.
  int32_t mComboTrick = -1;
  int32_t mStateWord = 0;
  bool mbDrunk = false;
  bool mbAlwaysNitro = false;
  bool mbBailing = false;
  bool mbPendingCombo = false;
  cBBox mRiderBox{{-0.3f, 0.0f, -0.4f}, {0.3f, 1.2f, 0.4f}};
};

class BikeServices : public vehicles_test::FakeServices {
 public:
  using FakeServices::FakeServices;
  int32_t GetGameModeWord() override { return mGameMode; }
  int32_t GetInGameSubState() override { return 4; }
  // Packs both arguments into the answer so a test can tell which were asked for: loadout 2, slot
  // 3 gives 203. Answers stay distinct for slots 0 to 99.
  int32_t GetProfileAirTrick(int32_t loadout, int32_t slot) override { return loadout * 100 + slot; }
  int32_t mGameMode = 0;
};

// The points of a ".pts" file (magic, count, 80-byte records), as the
// world's fake point-file hooks hold them.
inline std::vector<std::pair<std::string, cVector3>> ReadPoints(const std::string& bytes) {
  std::vector<std::pair<std::string, cVector3>> points;
  // The header takes 20 bytes with the count at offset 16, so anything shorter, an empty file
  // included, yields no points.
  if (bytes.size() < 20) return points;
  uint32_t count = 0;
  std::memcpy(&count, bytes.data() + 16, 4);
  // The second test checks that record i ends inside the data, so a count larger than the file
  // stops early. With 180 bytes, record 1 ends at exactly 180 and is read; record 2 would need
  // 260.
  for (uint32_t i = 0; i < count && 20 + (i + 1) * 80 <= bytes.size(); ++i) {
    const char* record = bytes.data() + 20 + i * 80;
    // The name field is 32 bytes and may be filled without a terminator, hence the bounded length.
    std::string name(record, strnlen(record, 32));
    float p[3];
    // Three floats follow the name at offset 32. They are copied out because the record may not be
    // aligned for float; the remaining 36 bytes are ignored.
    std::memcpy(p, record + 32, 12);
    points.emplace_back(name, cVector3(p[0], p[1], p[2]));
  }
  return points;
}

class MotorbikeTest : public ContentFolderTest {
 protected:
  static constexpr const char* kBike = "TestDirtBike";
  static constexpr const char* kPointsPath = "vehicles\\bikes\\TestDirtBike\\bike.pts";

  void SetUp() override {
    ContentFolderTest::SetUp();
    ASSERT_TRUE(ObjectList::InitDefaults());
    // Set before the device starts and cleared in TearDown only after it has shut down.
    Platform::SetVideoOverride(Platform::kVideoStandardNtscM, 0);
    // Uses the size members, so a derived fixture that wants a larger picture sets them before
    // calling this SetUp.
    ASSERT_EQ(GraphicsStartup("test", 2, mScreenWidth, mScreenHeight, 32), 1);
    SetTextureManager(&mTextures);
    SetModelManager(&mModels);
    const char* source = std::getenv("ZORVEX_SOURCE_DIR");
    // Checked before use because a path cannot be built from a null pointer; the assertion leaves
    // SetUp at once.
    ASSERT_NE(source, nullptr);
    const std::filesystem::path bikes = std::filesystem::path(source) / "Content" / "vehicles";
    std::filesystem::copy(bikes, mTop / "vehicles", std::filesystem::copy_options::recursive);
    std::filesystem::copy(std::filesystem::path(source) / "Content" / "Env", mTop / "Env",
                          std::filesystem::copy_options::recursive);
    // Has to follow the copy above, since the file is read from the test's own content folder.
    mHooks.mPointFiles.Put(kPointsPath, ReadPoints(Slurp("vehicles/bikes/TestDirtBike/bike.pts")));
    mServices.mFrameTime = kFrame;
    mServices.mParticipants = 1;
    // The jitter and the crash switch are shared by the whole process, so each test starts them
    // from a known state.
    Motorbike::ResetJitter();
    SetEnableCrash(true);
    ASSERT_NE(TrickTable::Create(), nullptr);
  }
  void TearDown() override {
    // Entities go first, while the managers and device they were made with still exist. The models
    // are then purged before the managers are unset and the graphics shut down.
    ObjectList::DeleteAutoDeleteEntities();
    ObjectList::Shutdown();
    TrickTable::Destroy();
    AnimSets::Clear();
    mModels.PurgeUnreferenced();
    SetTextureManager(nullptr);
    SetModelManager(nullptr);
    GraphicsShutdown();
    Platform::ClearVideoOverride();
    // Tests may turn crashes off or install their own feature lookup; undoing that here keeps it
    // from reaching the next test.
    ResetDebugSwitches();
    SetFeatureFlagLookup(nullptr);
    SetEnableCrash(true);
    ContentFolderTest::TearDown();
  }

  Motorbike* MakeBike(const char* name = kBike, const cVector3& at = cVector3(0.0f, 1.0f, 0.0f)) {
    return MakeMotorbike(&mPlayer, 0, name, at, kMatrix33Identity);
  }
  // The points the bike folder's file holds, replaced (a name mapped to
  // nothing is left out).
  void EditPoints(const std::vector<std::pair<std::string, cVector3>>& changes,
                  const std::vector<std::string>& removed = {}) {
    // Starts from the file on each call, so a second call discards the first one's edits instead
    // of adding to them.
    auto points = ReadPoints(Slurp("vehicles/bikes/TestDirtBike/bike.pts"));
    std::vector<std::pair<std::string, cVector3>> out;
    for (auto& point : points) {
      bool drop = false;
      // Removal runs before the changes, so a name given in both lists ends up appended with its
      // new position.
      for (const std::string& name : removed) drop = drop || name == point.first;
      if (!drop) out.push_back(point);
    }
    for (const auto& change : changes) {
      bool replaced = false;
      for (auto& point : out)
        if (point.first == change.first) {
          point.second = change.second;
          replaced = true;
        }
      // A name the file lacks becomes a new point at the end.
      if (!replaced) out.push_back(change);
    }
    mHooks.mPointFiles.Put(kPointsPath, out);
  }
  // Reads the file, not the hooks, so it gives the original position even after EditPoints.
  cVector3 Point(const std::string& name) {
    for (const auto& point : ReadPoints(Slurp("vehicles/bikes/TestDirtBike/bike.pts")))
      if (point.first == name) return point.second;
    // Marks the test failed but lets it run on, which is why a zero vector is still returned.
    ADD_FAILURE() << "no point " << name;
    return cVector3(0.0f, 0.0f, 0.0f);
  }

  float mScreenWidth = 32.0f;
  float mScreenHeight = 24.0f;
  // Declared before the members that take its address: they are built after it and destroyed
  // before it.
  CallLog mLog;
  world_fakes::HookScope mHooks;
  RecordingRenderHooks mRender{&mLog};
  BikeServices mServices{&mLog};
  BikePlayer mPlayer{&mLog};
  cTextureManager mTextures;
  ModelManager mModels{64};
};

}  // namespace motorbike_test
