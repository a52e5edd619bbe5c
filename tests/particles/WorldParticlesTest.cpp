// WorldParticles: the placement file read and written, the refusals of
// counts and fields no file should hold, and the placed emission.
#include "particles/WorldParticles.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kiln/cHandleTable.h"
#include "core/serial/Serial.h"
#include "particles/ParticleTestSupport.h"
#include "support/ContentFolder.h"

namespace {

using namespace particletest;

// Two systems whose initialisers give every particle Position (0, 0, 1) and
// Velocity (0, 2, 0).
const std::string kSystems = File(
    System("Smoke", 8,
           Behaviour("cBehaviourMomentum") + Flat() +
               Initialiser("cInitialiserFixVector3", "ValueName=\"Position\"", "<Value X=\"0\" Y=\"0\" Z=\"1\"/>") +
               Initialiser("cInitialiserFixVector3", "ValueName=\"Velocity\"", "<Value X=\"0\" Y=\"2\" Z=\"0\"/>")) +
    System("Sparks", 8,
           Behaviour("cBehaviourMomentum") + Flat() +
               Initialiser("cInitialiserFixVector3", "ValueName=\"Velocity\"", "<Value X=\"0\" Y=\"2\" Z=\"0\"/>")));

// Value-initialisation zeroes the whole entry, and strncpy copies at most one byte less than the
// array, so the name keeps a closing zero even when it is cut. The index stays 0.
WorldParticles::FileEntry Entry(const char* name, cVector3 position, float speed,
                                const cMatrix33& frame = kMatrix33Identity) {
  WorldParticles::FileEntry e{};
  std::strncpy(e.mName, name, sizeof e.mName - 1);
  e.mFrame = frame;
  e.mPosition = position;
  e.mSpeed = speed;
  return e;
}

// Each test gets its own manager holding the two systems of kSystems, Smoke and Sparks, with eight
// particles each. The tests write a placement file, load it into a WorldParticles and read the
// outcome from the pools through Find and Newest.
class WorldParticlesTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    // The manager has to exist before the description is loaded, because Find later looks the
    // loaded systems up in it.
    mpManager = new ParticleManager(80);
    ASSERT_TRUE(LoadText(mLoader, kSystems));
  }
  void TearDown() override {
    delete mpManager;
    ContentFolderTest::TearDown();
  }

  bool Write(const std::vector<WorldParticles::FileEntry>& entries) {
    // An empty list is written as well: the count is then 0 and the data pointer may be null.
    return WorldParticles::WriteFile("D:\\W.wpd", entries.data(), static_cast<int32_t>(entries.size()));
  }
  // A file written field by field, for shapes the writer never makes.
  template <typename Fields>
  void WriteRaw(Fields fields) {
    cFileSystemManager* files = cFileSystemManager::Instance();
    cStream* stream = files->Open("D:\\W.wpd", kOpenWrite, 0);
    // A failed assertion here leaves only WriteRaw, not the test that called it, which runs on
    // with whatever file is there.
    ASSERT_NE(stream, nullptr);
    cBinSerialiser s(stream, 0, 1.0f);
    ASSERT_TRUE(s.Open());
    fields(s);
    s.Close();
  }
  cParticleSystem* Find(const char* name) const { return mpManager->FindSystem(name).Get(); }
  // The newest live particle's channel.
  cVector3 Newest(const char* system, const char* channel) {
    cParticleSystem* s = Find(system);
    return Channel<cVector3>(s, s->GetFirstLiveParticle(), channel);
  }

  cHandleTable mTable{kHandleTableSlots};
  ParticleSystemLoader mLoader;
  ParticleManager* mpManager = nullptr;
};

TEST_F(WorldParticlesTest, AMissingSystemIsDroppedAndTheOthersKeepTheirOrder) {
  // No system is called Nothing, so the middle entry is dropped on load. The file count still says
  // 3, while placement 1 is the third entry, with x = 7 and speed 0.5.
  ASSERT_TRUE(
      Write({Entry("Smoke", {1, 2, 3}, 1.0f), Entry("Nothing", {4, 5, 6}, 1.0f), Entry("Sparks", {7, 8, 9}, 0.5f)}));
  WorldParticles world;
  EXPECT_EQ(world.Load("D:\\W.wpd"), 2);
  EXPECT_EQ(world.GetFileCount(), 3);
  EXPECT_EQ(world.GetPlacement(0).mPosition.x, 1.0f);
  EXPECT_EQ(world.GetPlacement(1).mPosition.x, 7.0f);
  EXPECT_EQ(world.GetPlacement(1).mSpeed, 0.5f);
}

// The count bound must never refuse a file the writer made.
TEST_F(WorldParticlesTest, AWrittenEntryTakesTheBytesTheCountBoundAllows) {
  ASSERT_TRUE(Write({Entry("Smoke", {0, 0, 0}, 1.0f)}));
  // Subtracting the size of a one-entry file from that of a two-entry file cancels what is written
  // once per file and leaves the bytes of a single entry.
  const size_t one = Slurp("W.wpd").size();
  ASSERT_TRUE(Write({Entry("Smoke", {0, 0, 0}, 1.0f), Entry("Smoke", {0, 0, 0}, 1.0f)}));
  EXPECT_EQ(Slurp("W.wpd").size() - one, size_t{WorldParticles::kKeyedEntryBytes});
}

TEST_F(WorldParticlesTest, EmptyAndMissingFilesPlaceNothing) {
  WorldParticles world;
  EXPECT_EQ(world.Load("D:\\Missing.wpd"), 0);
  ASSERT_TRUE(Write({}));
  EXPECT_EQ(world.Load("D:\\W.wpd"), 0);
  world.Emit();
  EXPECT_EQ(Find("Smoke")->GetLiveCount(), 0);
}

// Position = place + offset × frame; velocity = (velocity × speed) × frame.
TEST_F(WorldParticlesTest, EachPlacementEmitsOneParticleTurnedByItsFrame) {
  // Vectors multiply from the left, so the offset (0, 0, 1) picks out the third row, (1, 0, 0),
  // and the place (10, 0, 0) becomes (11, 0, 0). The velocity (0, 2, 0) at speed 2 is (0, 4, 0),
  // which the middle row leaves unchanged.
  const cMatrix33 quarterTurn{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
  struct Case {
    const char* what;
    cMatrix33 frame;
    float speed;
    cVector3 position, velocity;
  } cases[] = {
      {"identity: the offset unturned", kMatrix33Identity, 1.0f, {10, 0, 1}, {0, 2, 0}},
      {"speed 0: no velocity whatever the initialiser", kMatrix33Identity, 0.0f, {10, 0, 1}, {0, 0, 0}},
      {"a quarter turn about y: the offset along x", quarterTurn, 2.0f, {11, 0, 0}, {0, 4, 0}},
      {"upside down: velocity reversed", {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, 1.0f, {10, 0, -1}, {0, -2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Write({Entry("Smoke", {10, 0, 0}, c.speed, c.frame)}));
    WorldParticles world;
    ASSERT_EQ(world.Load("D:\\W.wpd"), 1);
    // The pool outlives the WorldParticles of each case, so without this the particle of the case
    // before would still be live and the count of 1 would fail.
    Find("Smoke")->KillAllParticles();
    world.Emit();
    EXPECT_EQ(Find("Smoke")->GetLiveCount(), 1);
    const cVector3 p = Newest("Smoke", "Position");
    const cVector3 v = Newest("Smoke", "Velocity");
    EXPECT_NEAR(p.x, c.position.x, 1e-6f);
    EXPECT_NEAR(p.y, c.position.y, 1e-6f);
    EXPECT_NEAR(p.z, c.position.z, 1e-6f);
    EXPECT_NEAR(v.x, c.velocity.x, 1e-6f);
    EXPECT_NEAR(v.y, c.velocity.y, 1e-6f);
    EXPECT_NEAR(v.z, c.velocity.z, 1e-6f);
  }
}

TEST_F(WorldParticlesTest, AFullPoolSkipsThePlacementForThatFrame) {
  ASSERT_TRUE(Write({Entry("Sparks", {0, 0, 0}, 1.0f)}));
  WorldParticles world;
  ASSERT_EQ(world.Load("D:\\W.wpd"), 1);
  // Nothing updates the system between the calls, so no particle dies: the first eight calls fill
  // the pool of eight and the last four add nothing.
  for (int frame = 0; frame < 12; ++frame) world.Emit();
  EXPECT_EQ(Find("Sparks")->GetLiveCount(), 8);
}

TEST_F(WorldParticlesTest, CountsNoFileCanHoldAreRefused) {
  struct Case {
    const char* what;
    // The count written to the header, chosen apart from the number of entries that really follow
    // it. In the last case the header claims 3 and two entries follow.
    int32_t count;
    int entries;
  } cases[] = {
      {"negative", -1, 1},
      {"far beyond the bytes", 0x7FFFFFFF, 1},
      {"more than the bytes hold", 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteRaw([&](cBinSerialiser& s) {
      // Serialise takes a pointer to a value it may change, so the const case is copied first.
      int32_t count = c.count;
      s.Serialise("mNumParticleSystems", &count, INT32_MIN, INT32_MAX);
      for (int i = 0; i < c.entries; ++i) {
        WorldParticles::FileEntry e = Entry("Smoke", {0, 0, 0}, 1.0f);
        // The fields go out one by one under their own keys, so the entries themselves are well
        // formed and only the count is wrong.
        s.SerialiseRaw("Name", e.mName, 64);
        s.Serialise("Index", &e.mIndex, INT32_MIN, INT32_MAX);
        s.Serialise("Mat", &e.mFrame);
        s.Serialise("Pos", &e.mPosition);
        s.Serialise("Vel", &e.mSpeed, -1e30f, 1e30f);
      }
    });
    DebugCapture log;
    WorldParticles world;
    EXPECT_EQ(world.Load("D:\\W.wpd"), 0);
    // An empty or missing file also loads as 0, so the logged message is what shows that the count
    // was refused.
    EXPECT_NE(log.Text().find("placements"), std::string::npos);
  }
}

TEST_F(WorldParticlesTest, ALongNameEndsAtItsLastByteAndAbsentFieldsReadAsZero) {
  WriteRaw([](cBinSerialiser& s) {
    int32_t count = 2;
    s.Serialise("mNumParticleSystems", &count, INT32_MIN, INT32_MAX);
    char name[64];
    // All 64 bytes are filled and no closing zero is left. The reader has to end the name itself,
    // which costs the last character and gives the length of 63 expected below.
    std::memset(name, 'S', sizeof name);
    s.SerialiseRaw("Name", name, 64);
    // The second entry has its name and a field of another tool, but no
    // frame, place or speed.
    char smoke[64] = "Smoke";
    s.SerialiseRaw("Name", smoke, 64);
    char other[500] = {};
    s.SerialiseRaw("Other", other, sizeof other);
  });
  WorldParticles::FileEntry entries[2];
  cFileSystemManager* files = cFileSystemManager::Instance();
  // ReadEntries is called directly because Load would drop the first entry, whose name matches no
  // system. The last argument is the room in the array.
  ASSERT_EQ(WorldParticles::ReadEntries(files->Open("D:\\W.wpd", kOpenRead, 0), entries, 2), 2);
  EXPECT_EQ(std::strlen(entries[0].mName), 63u);
  EXPECT_STREQ(entries[1].mName, "Smoke");
  // The first entry was written with a name only, so it is held to the same zeros. The middle
  // element of the frame would be 1 in an identity matrix, so 0 shows that a missing frame isn't
  // replaced by one.
  for (const WorldParticles::FileEntry& e : entries) {
    EXPECT_EQ(e.mSpeed, 0.0f);
    EXPECT_EQ(e.mFrame.row[1].y, 0.0f);
    EXPECT_EQ(e.mPosition.x, 0.0f);
  }
}

TEST_F(WorldParticlesTest, TheLevelFileNameIsBuiltFromFolderAndName) {
  char name[40];
  ASSERT_TRUE(WorldParticles::MakeFileName("Levels\\Demo", "Demo", name, sizeof name));
  EXPECT_STREQ(name, "Levels\\Demo\\World\\Demo.wpd");
  // The full name takes 26 characters and a closing zero, which fits the 40 bytes above but not
  // these 10. On failure the buffer holds an empty string, not a path cut short that might name
  // another file.
  char small[10];
  EXPECT_FALSE(WorldParticles::MakeFileName("Levels\\Demo", "Demo", small, sizeof small));
  EXPECT_STREQ(small, "");
}

}  // namespace
