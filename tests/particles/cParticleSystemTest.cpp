// cParticleSystem and cParticleIterator: allocation order, the cursor and
// the freed-slot hint, newest-first walks, the calling order of parts, kills,
// the fixed layout after Init, zeroed records, and records that come out the
// same in two runs.
#include "particles/cParticleSystem.h"

#include <cmath>
#include <cstring>

#include "Kiln/cRandom.h"
#include "ParticleTestSupport.h"
#include "particles/ParticleInitialisers.h"
#include "particles/ParticleLifeBehaviours.h"

namespace particletest {
namespace {

// One step of an allocation scenario.
struct Op {
  char kind;  // 'a' allocate and emit (value: slot, -1 null), 'k' mark a slot
              // to die, 'u' update, 'K' kill all, 'c' check the cursor
  int value;
};

struct Scenario {
  const char* name;
  int capacity;
  std::vector<Op> ops;
};

TEST(cParticleSystemTest, AllocationOrderCursorAndHint) {
  const Scenario scenarios[] = {
      {"fills 0, 1, 2 in order, then is full", 3, {{'a', 0}, {'a', 1}, {'a', 2}, {'a', -1}}},
      {"the scan wraps after the last slot", 3, {{'a', 0}, {'a', 1}, {'a', 2}, {'K', 0}, {'a', 0}, {'a', 1}}},
      // The second update meets free slot 1 between live ones: the hint.
      {"the hint is taken without moving the cursor",
       5,
       {{'a', 0}, {'a', 1}, {'a', 2}, {'a', 3}, {'k', 1}, {'u', 0}, {'u', 0}, {'a', 1}, {'c', 3}, {'a', 4}, {'a', -1}}},
      {"a walk moves the cursor to the newest live particle",
       4,
       {{'a', 0}, {'a', 1}, {'a', 2}, {'k', 2}, {'u', 0}, {'u', 0}, {'c', 1}, {'a', 2}}},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    std::vector<std::string> log;
    cParticleSystem system;
    auto* behaviour = new LogBehaviour(&log, "b");
    ASSERT_TRUE(behaviour->Bind(&system));
    system.AddBehaviour(behaviour);
    ASSERT_TRUE(system.Init(s.capacity));
    cFieldLayout::Handle kill;
    system.GetLayout().GetField(kill, "Kill");
    int live = 0;
    for (const Op& op : s.ops) {
      switch (op.kind) {
        case 'a': {
          char* record = system.AllocParticle();
          if (record != nullptr) {
            system.EmitParticle(record);
            ++live;
          }
          EXPECT_EQ(record != nullptr ? system.SlotOf(record) : -1, op.value);
          break;
        }
        case 'k': cFieldLayout::Field<uint32_t>(system.GetRecord(op.value), kill) = 1; break;
        case 'u': system.Update(0.1f); break;
        case 'K': system.KillAllParticles(); break;
        case 'c': EXPECT_EQ(system.GetCursor(), op.value); break;
      }
      if (op.kind == 'K') live = 0;
      if (op.kind == 'u') live = 0;
      if (op.kind == 'u')
        for (int slot = 0; slot < s.capacity; ++slot) live += system.GetState(slot) == kParticleLive;
      EXPECT_EQ(system.GetLiveCount(), live);
    }
  }
}

TEST(cParticleSystemTest, WalksNewestFirstAndKillsOnTheFirstRejection) {
  std::vector<std::string> log;
  cParticleSystem system;
  auto* first = new LogBehaviour(&log, "first");
  auto* second = new LogBehaviour(&log, "second");
  ASSERT_TRUE(first->Bind(&system));
  ASSERT_TRUE(second->Bind(&system));
  system.AddBehaviour(first);
  system.AddBehaviour(second);
  auto* renderer = new CountingRenderer;
  ASSERT_TRUE(system.SetRenderer(renderer));
  EXPECT_FALSE(system.SetRenderer(renderer));  // one renderer only
  ASSERT_TRUE(system.Init(8));
  for (int i = 0; i < 3; ++i) system.EmitParticle(system.AllocParticle());
  system.Render();
  EXPECT_EQ(renderer->mSlots, (std::vector<int32_t>{2, 1, 0}));

  cFieldLayout::Handle kill;
  system.GetLayout().GetField(kill, "Kill");
  cFieldLayout::Field<uint32_t>(system.GetRecord(1), kill) = 1;
  log.clear();
  system.Update(0.1f);
  // Slot 1 dies at the first behaviour: the second never sees it.
  EXPECT_EQ(log, (std::vector<std::string>{"first.Update", "second.Update", "first.Update", "first.Update",
                                           "second.Update"}));
  EXPECT_EQ(system.GetState(1), kParticleFree);
  EXPECT_EQ(system.GetLiveCount(), 2);

  system.KillAllParticles();
  EXPECT_EQ(system.GetLiveCount(), 0);
  EXPECT_EQ(system.GetFirstLiveParticle(), nullptr);
  system.KillAllParticles();  // nothing live: nothing happens
  EXPECT_EQ(system.GetLiveCount(), 0);
}

// Writes the value of channel "Source" plus one into "Target", logging it.
class LogInitialiser : public cParticleInitialiserBase {
 public:
  LogInitialiser(std::vector<std::string>* log, const char* source, const char* target) : mpLog(log) {
    std::strcpy(mSource, source);
    std::strcpy(mTarget, target);
  }
  const char* GetClassName() const override { return "LogInitialiser"; }
  bool Bind(cParticleSystem* system) {
    return system->BindChannel(mSourceHandle, mSource, kChannelS32) &&
           system->BindChannel(mTargetHandle, mTarget, kChannelS32);
  }
  void Apply(char* record) override {
    const int32_t value = cFieldLayout::Field<int32_t>(record, mSourceHandle) + 1;
    cFieldLayout::Field<int32_t>(record, mTargetHandle) = value;
    mpLog->push_back(std::string("apply ") + mTarget + "=" + std::to_string(value));
  }

 private:
  std::vector<std::string>* mpLog;
  char mSource[32], mTarget[32];
  cFieldLayout::Handle mSourceHandle, mTargetHandle;
};

TEST(cParticleSystemTest, InitialisersAtAllocationStartsAtEmission) {
  std::vector<std::string> log;
  cParticleSystem system;
  auto* one = new LogInitialiser(&log, "Emitted", "A");
  auto* two = new LogInitialiser(&log, "A", "B");  // sees what the first wrote
  ASSERT_TRUE(one->Bind(&system));
  ASSERT_TRUE(two->Bind(&system));
  system.AddInitialiser(one);
  system.AddInitialiser(two);
  system.AddBehaviour(new LogBehaviour(&log, "behaviour"));
  auto* renderer = new CountingRenderer;
  system.SetRenderer(renderer);
  ASSERT_TRUE(system.Init(2));
  char* record = system.AllocParticle();
  ASSERT_NE(record, nullptr);
  log.push_back("emitter writes");
  Channel<int32_t>(&system, record, "Emitted") = 41;
  system.EmitParticle(record);
  EXPECT_EQ(log, (std::vector<std::string>{"apply A=1", "apply B=2", "emitter writes", "behaviour.Start"}));
  EXPECT_EQ(renderer->mStarts, 1);
  // Emitting again, or a record of no pool, changes nothing.
  system.EmitParticle(record);
  char foreign[64] = {};
  system.EmitParticle(foreign);
  EXPECT_EQ(system.GetLiveCount(), 1);
  EXPECT_EQ(renderer->mStarts, 1);
}

TEST(cParticleSystemTest, LayoutIsFixedAfterInitAndRecordsStartZeroed) {
  DebugCapture quiet;
  cParticleSystem system;
  // Before Init a lookup adds the channel with its size.
  const cFieldLayout::Handle position = system.FindParameter("Position");
  const cFieldLayout::Handle life = system.FindParameterF32("Life");
  const cFieldLayout::Handle matrix = system.FindParameterMatrix33("MatrixGlobal");
  EXPECT_EQ(position.mOffset, 4);  // after the state
  EXPECT_EQ(life.mOffset, 16);
  EXPECT_EQ(matrix.mOffset, 20);
  // A channel bound smaller than its kind: refused with a message.
  cFieldLayout::Handle tooSmall;
  EXPECT_FALSE(system.BindChannel(tooSmall, "Life", kChannelVector3));
  EXPECT_EQ(tooSmall.mOffset, -1);
  EXPECT_TRUE(quiet.Contains("'Life' has 4 bytes, 12 wanted"));
  EXPECT_EQ(system.FindParameterF32("Position").mOffset, 4);  // larger is fine

  ASSERT_TRUE(system.Init(3));
  EXPECT_EQ(system.GetStride(), 56u);
  struct Case {
    const char* name;
    cFieldLayout::Handle (cParticleSystem::*find)(const char*);
    int32_t offset;
  };
  const Case cases[] = {
      {"Position", &cParticleSystem::FindParameter, 4},
      {"Life", &cParticleSystem::FindParameterF32, 16},
      {"Missing", &cParticleSystem::FindParameter, -1},
      {"Missing", &cParticleSystem::FindParameterF32, -1},
      {"Life", &cParticleSystem::FindParameter, -1},
      {"Position", &cParticleSystem::FindParameterMatrix33, -1},
      {"MatrixGlobal", &cParticleSystem::FindParameterMatrix33, 20},
  };
  for (const Case& c : cases) EXPECT_EQ((system.*c.find)(c.name).mOffset, c.offset) << c.name;
  EXPECT_EQ(system.GetLayout().Size(), 56u);  // nothing was added

  for (int slot = 0; slot < 3; ++slot)
    for (uint32_t b = 0; b < system.GetStride(); ++b) ASSERT_EQ(system.GetRecord(slot)[b], 0);
  // A system that was never initialised hands out nothing.
  cParticleSystem empty;
  EXPECT_EQ(empty.AllocParticle(), nullptr);
  EXPECT_FALSE(empty.Init(0));
}

TEST(cParticleSystemTest, PoolsPastTheLimitAreRefused) {
  DebugCapture quiet;
  cParticleSystem system;
  system.FindParameter("Position");  // 16-byte records
  EXPECT_FALSE(system.Init(int32_t(cParticleSystem::kMaxPoolBytes / 16 + 1)));
  EXPECT_TRUE(quiet.Contains("refused"));
  EXPECT_FALSE(system.IsInitialised());
  EXPECT_TRUE(system.Init(int32_t(cParticleSystem::kMaxPoolBytes / 16)));
}

// FNV-1a over every record of every system.
uint64_t HashRecords(const ParticleManager& manager) {
  uint64_t hash = 1469598103934665603ull;
  for (uint32_t i = 0; i < manager.GetCount(); ++i) {
    const cParticleSystem* system = manager.GetSystem(i);
    const uint32_t bytes = system->GetStride() * uint32_t(system->GetCapacity());
    for (uint32_t b = 0; b < bytes; ++b) hash = (hash ^ uint8_t(system->GetRecord(0)[b])) * 1099511628211ull;
  }
  return hash;
}

class ParticleRunTest : public ParticleFixture {};

TEST_F(ParticleRunTest, TwoRunsAllocatingTheSameParticlesGiveTheSameRecords) {
  const std::string text = File(System(
      "Sparks", 40,
      Behaviour("cBehaviourMomentumBounce") + Behaviour("cBehaviourGravity") + Behaviour("cBehaviourLifetime") +
          Behaviour("cBehaviourEmissionRateRand", "EmissionRateMin=\"20\" EmissionRateMax=\"90\"") + Flat() +
          Initialiser("cInitialiserSquareRandVector3", "ValueName=\"Velocity\"",
                      "<MinValue X=\"-2\" Y=\"-5\" Z=\"-2\"/><MaxValue X=\"2\" Y=\"1\" Z=\"2\"/>") +
          Initialiser("cInitialiserSquareRandF32", "ValueName=\"Life\" MinValue=\"0.5\" MaxValue=\"2\"") +
          Initialiser("cInitialiserSquareRandS32", "ValueName=\"Index\" MinValue=\"-7\" MaxValue=\"9\"") +
          Initialiser("cInitialiserSquareRandARGB", "ValueName=\"Colour\"",
                      "<MinValue R=\"0\" G=\"0.2\" B=\"0.4\" A=\"0.5\"/><MaxValue R=\"1\" G=\"1\" B=\"1\" A=\"1\"/>") +
          Initialiser("cInitialiserFixF32", "ValueName=\"AngularVelocity\" Value=\"3\"")));
  // The shared generators as a fresh program has them.
  const cRandom initial[3] = {InitialiserRandom(), EmissionRateRandom(), PlusMinusRandom()};
  auto run = [&](bool restart) {
    if (restart) {
      InitialiserRandom() = initial[0];
      EmissionRateRandom() = initial[1];
      PlusMinusRandom() = initial[2];
    }
    delete mpManager;
    mpManager = new ParticleManager(80);
    EXPECT_TRUE(Load(text));
    cParticleSystem* system = Find("Sparks");
    EXPECT_NE(system, nullptr);
    if (system == nullptr) return uint64_t(0);
    for (int frame = 0; frame < 30; ++frame) {
      for (int i = 0; i < 3; ++i) Emit(system);
      mpManager->Update(1.0f / 30.0f);
    }
    return HashRecords(*mpManager);
  };
  const uint64_t first = run(true);
  EXPECT_EQ(run(true), first);
  EXPECT_NE(run(false), first);  // the generators moved on: the hash sees it
}

// Systems whose behaviours all update in batches run each behaviour over
// every record in turn; a system with one that does not (spin here, which
// touches only its own channels) goes particle by particle. Both give the
// same records, deaths and freed slots, bit for bit: with lives that end at
// once, in a few frames and never, ages that are NaN, infinite or far past
// a tiny life (the colour fade's finite and range guard), fades of no time
// and emissions every frame.
enum class LifetimePlace { kLast, kMiddle, kNone };
class BatchedBehaviourTest : public ParticleRunTest, public ::testing::WithParamInterface<LifetimePlace> {};

// Lifetime last; in the middle, so that the behaviours after it leave out
// the particles it kills; or not at all, so that the fades of NaN and
// infinite ages stay to be seen.
TEST_P(BatchedBehaviourTest, BatchedBehavioursUpdateAsParticleByParticle) {
  const std::string lifetime = Behaviour("cBehaviourLifetime");
  const LifetimePlace place = GetParam();
  const std::string behaviours = Behaviour("cBehaviourMomentum") + Behaviour("cBehaviourGravity") +
                                 (place == LifetimePlace::kMiddle ? lifetime : "") + Behaviour("cBehaviourColourFade") +
                                 Behaviour("cBehaviourFadeInOut") + (place == LifetimePlace::kLast ? lifetime : "");
  ASSERT_TRUE(Load(File(System("Batched", 512, behaviours + Flat()) +
                        System("ByParticle", 512, Behaviour("cBehaviourAngularMomentum") + behaviours + Flat()))));
  cParticleSystem* systems[2] = {Find("Batched"), Find("ByParticle")};
  ASSERT_NE(systems[0], nullptr);
  ASSERT_NE(systems[1], nullptr);
  const char* floats[] = {"Life", "Age", "Fade", "FadeInTime", "FadeOutTime"};
  const char* colours[] = {"Colour", "FinalColour"};
  // Every slot's state and, for live ones, their channels' bits.
  auto snapshot = [&](cParticleSystem* system) {
    std::vector<uint32_t> words;
    for (int32_t slot = 0; slot < system->GetCapacity(); ++slot) {
      words.push_back(system->GetState(slot));
      if (system->GetState(slot) != kParticleLive) continue;
      char* record = system->GetRecord(slot);
      uint32_t bits[3];
      std::memcpy(bits, &Channel<cVector3>(system, record, "Position"), sizeof bits);
      words.insert(words.end(), bits, bits + 3);
      std::memcpy(bits, &Channel<cVector3>(system, record, "Velocity"), sizeof bits);
      words.insert(words.end(), bits, bits + 3);
      for (const char* name : floats) {
        std::memcpy(bits, &Channel<float>(system, record, name), 4);
        words.push_back(bits[0]);
      }
      for (const char* name : colours) words.push_back(Channel<uint32_t>(system, record, name));
    }
    return words;
  };
  const float lives[] = {0.0f, 1e-6f, 0.05f, 0.4f, 1.0f, 3.0f, 1e30f};
  const float ages[] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, std::nanf(""), 1e4f, INFINITY};
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    for (cParticleSystem* system : systems) system->KillAllParticles();
    uint32_t state[2] = {seed, seed};
    for (int frame = 0; frame < 40; ++frame) {
      for (int which = 0; which < 2; ++which) {
        cParticleSystem* system = systems[which];
        uint32_t& r = state[which];
        auto next = [&r] { return r = r * 1664525u + 1013904223u; };
        auto unit = [&] { return float(next() >> 8) / float(1u << 24); };
        for (int i = 0; i < 16; ++i)
          Emit(system, [&](char* record) {
            Channel<cVector3>(system, record, "Position") = cVector3(unit() * 10, unit() * 10, unit() * 10);
            Channel<cVector3>(system, record, "Velocity") = cVector3(unit() - 0.5f, unit() * 3, unit() - 0.5f);
            Channel<float>(system, record, "Life") = lives[next() % 7];
            Channel<float>(system, record, "Age") = ages[next() % 8];
            Channel<float>(system, record, "FadeInTime") = next() % 3 == 0 ? 0.0f : unit();
            Channel<float>(system, record, "FadeOutTime") = next() % 3 == 0 ? 0.0f : unit();
            Channel<uint32_t>(system, record, "Colour") = next();
            Channel<uint32_t>(system, record, "FinalColour") = next();
          });
        system->Update(1.0f / 30.0f);
      }
      ASSERT_EQ(snapshot(systems[0]), snapshot(systems[1])) << "frame " << frame;
      ASSERT_EQ(systems[0]->GetFreedSlotHint(), systems[1]->GetFreedSlotHint());
    }
    // More than one share of a batch update.
    EXPECT_GT(systems[0]->GetLiveCount(), 128);
  }
}
INSTANTIATE_TEST_SUITE_P(Lifetime, BatchedBehaviourTest,
                         ::testing::Values(LifetimePlace::kLast, LifetimePlace::kMiddle, LifetimePlace::kNone));

}  // namespace
}  // namespace particletest
