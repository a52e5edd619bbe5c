// One world substep (cSimWorld::Step through the level world's object-list
// passes, the broadphase, the grid and the skin) with the smash body pool's
// 40 parts loose: fourteen "box01" smashers broken on the synthetic skin and
// left to come to rest, their parts kept awake. The baseline is the same
// world step with 40 plain physical balls in the parts' places; "per_body"
// is the time of one substep divided by the bodies stepped.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/System.h"
#include "Platform/Video.h"
#include "physics/body/BodyContact.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/LevelCollision.h"
#include "physics/sim/SmashBodyPool.h"
#include "physics/sim/WorldGrid.h"
#include "physics/sim/cSimWorld.h"
#include "physics/vehicle/VehicleContact.h"
#include "render/frame/Frame.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "tests/support/SceneSkin.h"
#include "tests/support/SphereBody.h"
#include "tests/world/FixtureFiles.h"
#include "tests/world/WorldFakes.h"
#include "tests/world/WorldModelFiles.h"
#include "world/InstanceCollision.h"
#include "world/ObjectList.h"
#include "world/PhysicalEntity.h"
#include "world/Smasher.h"
#include "world/SmasherPart.h"
#include "world/WorldSimClient.h"

namespace {

// Both benchmarks build a World, fill it with broken smashers or with balls, run 120 untimed
// substeps, and then time one mSim.Step per iteration. World installs shared state (graphics,
// managers, contact pools, skin, grid and hooks) in its constructor and withdraws it in its
// destructor, so each benchmark keeps a single World for its whole run. SmashAll or AddBalls has
// to come after construction and before the first step. CountSunk then checks where the bodies
// ended up, and Report publishes figures only if none fell through the floor.
constexpr float kStep = 1.0f / 60.0f;
// Fourteen smashers of three parts ask for 42 bodies, two more than kBodies, so the pool is used
// up completely.
constexpr int kSmashers = 14;
constexpr int kBodies = 40;

// A plain physical object: a ball stepping its own body from the hooks.
class Ball : public PhysicalEntity {
 public:
  explicit Ball(const cVector3& position) : PhysicalEntity(kEntityKindTrashObject) {
    // World::mBalls owns each ball through a unique_ptr, so the object lists must not delete it as
    // well.
    mbAutoDelete = 0;
    SetUpBall(mBody, mSpheres, position, 0.35f, 0.1f);
    mBody.mpCollisionVolume = &mSpheres;
    // This limit is far beyond any run, so a resting ball goes on being stepped and costs about
    // the same in each timed iteration.
    mBody.mNoMovementDeactivationTime = 9e30f;
    SetBody(&mBody);
    SetCollisionVolume(&mSpheres);
    SetDynamic(true);
    ObjectList::AddToPhysicalList(this);
    Activate();
  }
  // The lists point at this object, and the base class, which outlives mBody during destruction,
  // points at mBody; both links are cut while the body still exists.
  ~Ball() override {
    ObjectList::RemoveFromAllLists(this);
    SetBody(nullptr);
  }
  void PreCollide(float dt) override {
    if (!mBody.IsFrozen()) mBody.ResolveContacts(dt);
  }
  void ApplyForces(float dt) override { mBody.ApplyGravity(dt); }
  void PostForces(float dt) override { mBody.ApplyCollisionImpulses(dt); }
  void PostPhysicsUpdate(float dt) override { mBody.Integrate(dt); }
  // Carries the collision spheres to the body's current pose, so that contacts are looked for
  // where the ball is now.
  void UpdateAttachments(float) override { mSpheres.MoveTo(mBody.mPosition, mBody.mRotation); }

  cPhysicsBody mBody;
  CollisionSphereSet mSpheres;
};

// The level world's step over the scene skin, with the box01 files.
class World {
 public:
  // The order matters: the object lists and contact pools exist before any entity is made, and the
  // skin has its data before the grid is sized from its bounds.
  World() {
    Platform::SetDebugEcho(false);
    Platform::SetVideoOverride(Platform::kVideoStandardNtscM, 0);
    GraphicsStartup("bench", 2, 32.0f, 24.0f, 32);
    ObjectList::InitDefaults();
    SetTextureManager(&mTextures);
    SetModelManager(&mModels);
    InstallInstanceCollisionHooks();
    InstallWorldSimClient();
    BodyContact::InitPool(BodyContact::kPoolSize,
                          BodyContact::WorldReserveFor(ObjectList::kDefaultPhysicalDynamicSize));
    VehicleContact::InitPool(VehicleContact::kPoolSize);
    WorldGravity = kDefaultGravity;
    scene_skin::PublishSceneMaterials();
    mSkinBytes = scene_skin::BuildSceneSkin();
    mSkin.SetSkinData(mSkinBytes.data(), mSkinBytes.size());
    mLevel.mpSkin = &mSkin;
    SetLevelCollision(&mLevel);
    mGrid = std::make_unique<WorldGrid>(mSkin.mBounds, WorldGrid::kGameRecordCount, WorldGrid::kGameInitialNodes,
                                        WorldGrid::kGameNodeBlockSize);
    SetWorldGrid(mGrid.get());
    // The level name matches the "Bench" folder in the paths below; the two have to change
    // together.
    mHooks.mSession.mLevel = "Bench";
    using namespace smasher_world;
    const auto put = [this](const std::string& path, const Bytes& bytes) {
      mFiles.Put(path, std::string(bytes.begin(), bytes.end()));
    };
    put("Smashers/Bench/box01_intact.rom", BoxModel({-1, -1, -1}, {1, 1, 1}));
    put("Smashers/Bench/box01_intact.ink", Ink(BoxFaces({-1, -1, -1}, {1, 1, 1})));
    for (int n = 1; n <= 3; ++n)
      put("Smashers/Bench/box01_part" + std::to_string(n) + "part.rom",
          BoxModel({-0.4f, -0.3f, -0.3f}, {0.4f, 0.3f, 0.3f}));
    std::vector<std::pair<std::string, cVector3>> points;
    const std::vector<cVector3> box = Corners({-0.4f, -0.3f, -0.3f}, {0.4f, 0.3f, 0.3f});
    // Each part gets the eight corners of its box, shifted by 0.7 * (part - 2) in y. Parts 1, 2
    // and 3 are centred at -0.7, 0 and 0.7 and cover -1.0 to -0.4, -0.3 to 0.3 and 0.4 to 1.0,
    // which stacks them inside the intact box with gaps of 0.1.
    for (int part = 1; part <= 3; ++part)
      for (int i = 0; i < 8; ++i)
        points.emplace_back("part" + std::to_string(part) + "point" + std::to_string(i + 1),
                            box[static_cast<size_t>(i)] + cVector3(0.0f, 0.7f * static_cast<float>(part - 2), 0.0f));
    points.emplace_back("part1forcebox", cVector3(0, 0, 0));
    mHooks.mPointFiles.Put("Smashers\\Bench\\box01_parts.pts", points);
  }
  // Smashers and balls go first, because a ball's destructor still takes itself off the object
  // lists. The grid and skin are unpublished before they are destroyed, and models are purged once
  // the smashers are gone but while the managers and graphics are still up.
  ~World() {
    for (Smasher* s : mSmashers) delete s;
    mBalls.clear();
    SetWorldGrid(nullptr);
    mGrid.reset();
    SetLevelCollision(nullptr);
    SetSimWorldClient(nullptr);
    ObjectList::Shutdown();
    mModels.PurgeUnreferenced();
    SetTextureManager(nullptr);
    SetModelManager(nullptr);
    SetInstanceCollisionHooks(nullptr);
    GraphicsShutdown();
    Platform::ClearVideoOverride();
  }
  // Lays places out seven to a row, 6 apart in x and 8 apart in z: i = 8 gives x = 6 - 18 = -12
  // and z = 8 - 30 = -22. At y = 1 a box of half-height 1 has its underside at 0.
  static cVector3 Place(int i) {
    return {static_cast<float>(i % 7) * 6.0f - 18.0f, 1.0f, static_cast<float>(i / 7) * 8.0f - 30.0f};
  }

  // Fourteen smashers broken where they stand: the pool's 40 bodies fly.
  int SmashAll() {
    SmasherDef def = kDefaultSmasherDef;
    def.mSmashDuration = 1e6f;
    def.mCentralSphereScale = 1.0f;
    def.mFlags = kSmasherUseCollision;
    for (int i = 0; i < kSmashers; ++i) {
      Smasher* s = Smasher::Create("box01", Place(i), kMatrix33Identity, def);
      // Zero can't equal kBodies, so the caller skips the benchmark; smashers already made are in
      // mSmashers and ~World deletes them.
      if (s == nullptr) return 0;
      mSmashers.push_back(s);
      s->Smash(nullptr, nullptr, {2, 3, 1}, Place(i) - cVector3(0.5f, 0.5f, 0));
    }
    int loose = 0;
    for (Smasher* s : mSmashers)
      for (int32_t p = 0; p < s->GetPartCount(); ++p)
        if (cPhysicsBody* body = s->GetPart(p)->mpHeldBody) {
          body->mNoMovementDeactivationTime = 9e30f;
          ++loose;
        }
    return loose;
  }
  // Puts three balls at each place, at x offsets -0.9, 0 and 0.9; ball 39 is alone at place 13.
  // They start at y = 1 - 0.64 = 0.36, just above the 0.35 given to SetUpBall.
  void AddBalls() {
    for (int i = 0; i < kBodies; ++i)
      mBalls.push_back(
          std::make_unique<Ball>(Place(i / 3) + cVector3(0.9f * static_cast<float>(i % 3 - 1), -0.64f, 0.0f)));
  }
  // Tests body centres: a part counts as sunk below 0, a ball below 0.3. Parts without a body are
  // passed over, and an empty list adds nothing, so one count serves both benchmarks.
  int CountSunk() const {
    int sunk = 0;
    for (const Smasher* s : mSmashers)
      for (int32_t p = 0; p < s->GetPartCount(); ++p)
        if (const cPhysicsBody* body = s->GetPart(p)->mpHeldBody) sunk += body->mPosition.y < 0.0f ? 1 : 0;
    for (const auto& ball : mBalls) sunk += ball->mBody.mPosition.y < 0.3f ? 1 : 0;
    return sunk;
  }

  fixture::Files mFiles;
  world_fakes::HookScope mHooks;
  cTextureManager mTextures;
  ModelManager mModels{64};
  // Declared before mSkin, so the bytes handed to SetSkinData outlive it.
  std::vector<uint8_t> mSkinBytes;
  CollisionTriMesh mSkin;
  LevelCollision mLevel;
  std::unique_ptr<WorldGrid> mGrid;
  cSimWorld mSim;
  std::vector<Smasher*> mSmashers;
  std::vector<std::unique_ptr<Ball>> mBalls;
};

void Report(benchmark::State& state, int bodies, int sunk) {
  if (sunk > 0) {
    state.SkipWithError("bodies sank through the floor");
    return;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * bodies);
  // The flags turn the count into time / (iterations * bodies): a substep of 20 microseconds with
  // 40 bodies shows as 0.5 microseconds.
  state.counters["per_body"] =
      benchmark::Counter(double(bodies), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void SmashedPartsSubstep(benchmark::State& state) {
  World world;
  const int loose = world.SmashAll();
  // With any other count the figure would not compare with the baseline's 40 balls.
  if (loose != kBodies) {
    state.SkipWithError("the pool's 40 parts did not all break loose");
    return;
  }
  for (int i = 0; i < 120; ++i) world.mSim.Step(kStep, 0);  // fall and settle
  for (auto _ : state) world.mSim.Step(kStep, 0);
  Report(state, loose, world.CountSunk());
}
BENCHMARK(SmashedPartsSubstep);

// Baseline: 40 plain physical balls in the same world step.
void BallsSubstep(benchmark::State& state) {
  World world;
  world.AddBalls();
  // The same two simulated seconds (120 / 60) as for the parts, so both timed loops start from an
  // equally long settling run.
  for (int i = 0; i < 120; ++i) world.mSim.Step(kStep, 0);
  for (auto _ : state) world.mSim.Step(kStep, 0);
  Report(state, kBodies, world.CountSunk());
}
BENCHMARK(BallsSubstep);

}  // namespace
