// ParticleManager and ParticleHandle: lookups by exact name, name order of
// the passes, replacement under a name, the distance test by the newest
// particle, refusals, handles after the manager is gone and after their cell
// is reused, and the singleton.
#include "particles/ParticleManager.h"

#include "ParticleTestSupport.h"

namespace particletest {
namespace {

// A system with a counting renderer, a "Position" channel (unless without)
// and a behaviour that logs its update under tag.
struct TestSystem {
  cParticleSystem* system;
  CountingRenderer* renderer;
};
TestSystem MakeSystem(std::vector<std::string>* log, const char* tag, bool withPosition = true) {
  auto* system = new cParticleSystem;
  if (withPosition) system->FindParameter("Position");
  system->AddBehaviour(new LogBehaviour(log, tag));
  auto* renderer = new CountingRenderer;
  system->SetRenderer(renderer);
  system->Init(8);
  return {system, renderer};
}

// Counts the deletions of its systems.
class CountedSystem : public cParticleSystem {
 public:
  explicit CountedSystem(int* deleted) : mpDeleted(deleted) { Init(1); }
  ~CountedSystem() override { ++*mpDeleted; }

 private:
  int* mpDeleted;
};

class ParticleManagerTest : public ParticleFixture {
 protected:
  std::vector<std::string> log;
};

TEST_F(ParticleManagerTest, FindsByExactNameAndKeepsNameOrder) {
  TestSystem b = MakeSystem(&log, "B"), a = MakeSystem(&log, "A"), c = MakeSystem(&log, "C"),
             lower = MakeSystem(&log, "a");
  for (auto [name, s] : {std::pair{"B", b}, {"A", a}, {"C", c}, {"a", lower}}) {
    ASSERT_TRUE(mpManager->AddSystem(name, s.system));
    Emit(s.system);
  }
  ASSERT_EQ(mpManager->GetCount(), 4u);
  const char* order[] = {"A", "B", "C", "a"};  // byte order: capitals first
  for (uint32_t i = 0; i < 4; ++i) EXPECT_STREQ(mpManager->GetName(i), order[i]);
  struct Case {
    const char* name;
    cParticleSystem* expected;
  };
  const Case cases[] = {{"A", a.system}, {"a", lower.system}, {"C", c.system},
                        {"c", nullptr},  {"", nullptr},       {"AB", nullptr}};
  for (const Case& k : cases) {
    const ParticleHandle handle = mpManager->FindSystem(k.name);
    EXPECT_EQ(handle.Get(), k.expected) << k.name;
    EXPECT_NE(handle.mpCell, nullptr) << k.name;  // never a null handle
    if (k.expected == nullptr) {
      EXPECT_EQ(handle.mpCell, mTable.NullHandle());
    }
  }
  mpManager->Update(0.1f);
  // Emitted in the order added, updated in name order.
  EXPECT_EQ(log, (std::vector<std::string>{"B.Start", "A.Start", "C.Start", "a.Start", "A.Update", "B.Update",
                                           "C.Update", "a.Update"}));
  EXPECT_EQ(mpManager->CountLiveParticles(), 4u);
}

TEST_F(ParticleManagerTest, ALaterSystemReplacesTheEarlierUnderItsName) {
  int deleted = 0;
  auto* first = new CountedSystem(&deleted);
  auto* second = new CountedSystem(&deleted);
  ASSERT_TRUE(mpManager->AddSystem("Smoke", first));
  const ParticleHandle old = mpManager->FindSystem("Smoke");
  ASSERT_TRUE(mpManager->AddSystem("Smoke", second));
  EXPECT_EQ(mpManager->FindSystem("Smoke").Get(), second);
  EXPECT_EQ(mpManager->GetCount(), 1u);
  // The earlier one is unreachable: deleted, its cell cleared.
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(old.Get(), nullptr);
  EXPECT_EQ(*old.mpCell, nullptr);
  // The same system under a second name would be deleted twice: refused.
  DebugCapture quiet;
  EXPECT_FALSE(mpManager->AddSystem("Smoke2", second));
  EXPECT_EQ(deleted, 1);
}

TEST_F(ParticleManagerTest, RefusesWhatItCannotHoldAndDeletesIt) {
  delete mpManager;
  mpManager = new ParticleManager(2);
  int deleted = 0;
  DebugCapture capture;
  EXPECT_TRUE(mpManager->AddSystem("A", new CountedSystem(&deleted)));
  EXPECT_TRUE(mpManager->AddSystem(std::string(63, 'n').c_str(), new CountedSystem(&deleted)));
  struct Case {
    std::string name;
    const char* message;
  };
  const Case cases[] = {{"C", "does not fit the manager"}, {std::string(64, 'n'), "over 63 bytes"}};
  for (const Case& c : cases) {
    capture.Clear();
    EXPECT_FALSE(mpManager->AddSystem(c.name.c_str(), new CountedSystem(&deleted)));
    EXPECT_TRUE(capture.Contains(c.message)) << capture.Text();
  }
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(mpManager->GetCount(), 2u);
  // A full manager still replaces under a name it has.
  EXPECT_TRUE(mpManager->AddSystem("A", new CountedSystem(&deleted)));
  EXPECT_EQ(deleted, 3);
  // A name over 63 bytes finds nothing, not the entry its first 63 bytes name.
  EXPECT_EQ(mpManager->FindSystem(std::string(64, 'n').c_str()).Get(), nullptr);
  EXPECT_NE(mpManager->FindSystem(std::string(63, 'n').c_str()).Get(), nullptr);
}

TEST_F(ParticleManagerTest, DrawsSystemsWhoseNewestParticleIsWithinTheRadius) {
  struct Case {
    const char* name;
    bool withPosition;
    float newestX, olderX;
    bool drawn;
  };
  const Case cases[] = {
      {"at the radius", true, 130.0f, 0.0f, true},
      {"just beyond, older ones near", true, 130.01f, 1.0f, false},
      {"well inside", true, 3.0f, 500.0f, true},
      {"no Position channel", false, 0.0f, 0.0f, true},
  };
  const cVector3 eye(10.0f, 0.0f, 0.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delete mpManager;
    mpManager = new ParticleManager(4);
    TestSystem s = MakeSystem(&log, "s", c.withPosition);
    ASSERT_TRUE(mpManager->AddSystem("S", s.system));
    TestSystem idle = MakeSystem(&log, "idle");
    ASSERT_TRUE(mpManager->AddSystem("Idle", idle.system));  // no live particles: never drawn
    for (float x : {c.olderX, c.newestX})
      Emit(s.system, [&](char* record) {
        if (c.withPosition) Channel<cVector3>(s.system, record, "Position") = cVector3(10.0f + x, 0.0f, 0.0f);
      });
    mpManager->Render(eye, ParticleManager::kRenderRadius);
    EXPECT_EQ(s.renderer->mRenders, c.drawn ? 1 : 0);
    EXPECT_EQ(idle.renderer->mRenders, 0);
    mpManager->RenderAll();
    EXPECT_EQ(s.renderer->mRenders, c.drawn ? 2 : 1);
  }
}

TEST_F(ParticleManagerTest, HandlesReadNullOnceTheirSystemIsGone) {
  ASSERT_TRUE(mpManager->AddSystem("Dust", MakeSystem(&log, "d").system));
  const ParticleHandle handle = mpManager->FindSystem("Dust");
  ASSERT_NE(handle.Get(), nullptr);
  delete mpManager;
  mpManager = nullptr;
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_EQ(ParticleManager::GetInstance(), nullptr);

  // The singleton belongs to the newest manager; an older one's destructor
  // leaves it alone.
  auto* older = new ParticleManager(4);
  mpManager = new ParticleManager(4);
  delete older;
  EXPECT_EQ(ParticleManager::GetInstance(), mpManager);
}

TEST(ParticleHandleTest, AReusedCellDoesNotReachTheNewSystem) {
  cHandleTable table(3);  // slots 1 to 3: reused on the first wrap
  std::vector<std::string> log;
  auto* first = new ParticleManager(4);
  ASSERT_TRUE(first->AddSystem("Old", MakeSystem(&log, "o").system));
  const ParticleHandle old = first->FindSystem("Old");
  delete first;
  ParticleManager second(4);
  ParticleHandle reused;
  for (const char* name : {"N1", "N2", "N3"}) {
    ASSERT_TRUE(second.AddSystem(name, MakeSystem(&log, name).system));
    if (second.FindSystem(name).mpCell == old.mpCell) reused = second.FindSystem(name);
  }
  ASSERT_NE(reused.mpCell, nullptr);  // the old cell holds a new system now
  EXPECT_NE(*old.mpCell, nullptr);
  EXPECT_EQ(old.Get(), nullptr);
  EXPECT_NE(reused.Get(), nullptr);
}

TEST(ParticleHandleTest, WithoutAHandleTableNothingIsRegistered) {
  ASSERT_EQ(cHandleTable::Instance(), nullptr);
  DebugCapture capture;
  int deleted = 0;
  ParticleManager manager(4);
  EXPECT_FALSE(manager.AddSystem("A", new CountedSystem(&deleted)));
  EXPECT_EQ(deleted, 1);
  EXPECT_TRUE(capture.Contains("no handle table"));
  EXPECT_EQ(manager.FindSystem("A").Get(), nullptr);
}

}  // namespace
}  // namespace particletest
