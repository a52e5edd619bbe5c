// ParticleSystemLoader and the class registry: the 35 classes registered
// before main, the stop and drop rules of a description file, parts of the
// wrong kind, parts whose Read fails, channel sharing and its limits, and the
// two description files of the demo content.
#include "particles/ParticleSystemLoader.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "ParticleTestSupport.h"
#include "Platform/Files.h"

namespace particletest {
namespace {

// Goes through the table group by group: each name must be known to the registry with its group's
// base, and an object made from it must report the same name. The groups hold 31, 3 and 1 classes,
// which makes the 35 counted at the end.
TEST(ParticleClassesTest, AllThirtyFiveAreRegisteredWithTheirBaseNames) {
  // Registered by the global initialisers: nothing here has made a loader.
  struct Group {
    const char* base;
    std::vector<const char*> classes;
  };
  const Group groups[] = {
      {"cAllParticleBehaviour", {"cInitialiserMultiplyF32",     "cInitialiserDivideF32",
                                 "cInitialiserMultiplyVector3", "cInitialiserSquareRandS32",
                                 "cInitialiserSquareRandF32",   "cInitialiserSquareRandVector3",
                                 "cInitialiserSquareRandARGB",  "cInitialiserFixU8",
                                 "cInitialiserFixS32",          "cInitialiserFixF32",
                                 "cInitialiserFixVector3",      "cInitialiserFixARGB",
                                 "cBehaviourMomentum",          "cBehaviourLocalMomentum",
                                 "cBehaviourMomentumBounce",    "cBehaviourAngularMomentum",
                                 "cBehaviourDampMomentum",      "cBehaviourDampAngularMomentum",
                                 "cBehaviourGravity",           "cBehaviourStreak",
                                 "cBehaviourWidenFromCentre",   "cBehaviourHeightenFromCentre",
                                 "cBehaviourHeightenFromBase",  "cBehaviourExpandFromCentre",
                                 "cBehaviourColourFade",        "cBehaviourFadeInOut",
                                 "cBehaviourDelayedFadeInOut",  "cBehaviourPlayAnimation",
                                 "cBehaviourLifetime",          "cBehaviourEmissionRate",
                                 "cBehaviourEmissionRateRand"}},
      {"cAllParticleRenderer", {"cRendererSparkStreak", "cRendererSimpleFaceme", "cRendererFlatFaceme"}},
      {"cInitialiserSquareRandARGB", {"cInitialiserSquareRandARGBGrey"}},
  };
  DynamicCreateManager* registry = DynamicCreateManager::GetInstance();
  int found = 0;
  for (const Group& g : groups)
    for (const char* name : g.classes) {
      const DynamicClassInfo* info = registry->FindInfo(name);
      ASSERT_NE(info, nullptr) << name;
      EXPECT_STREQ(info->mpBaseClassName, g.base);
      // Create hands over a new object that the caller owns, hence the delete below; the
      // destructor is virtual, so deleting through the base pointer is enough.
      cSerialiseObject* object = registry->Create(name, true);
      ASSERT_NE(object, nullptr) << name;
      EXPECT_STREQ(object->GetClassName(), name);
      delete object;
      ++found;
    }
  EXPECT_EQ(found, 35);
  // The two test classes below are in the registry as well, yet this count stays at 35, so it
  // covers the particle classes alone.
  EXPECT_EQ(GetParticleClassCount(), 35);
  // The group names are only bases.
  EXPECT_FALSE(registry->IsRegistered("cAllParticleBehaviour"));
  EXPECT_FALSE(registry->IsRegistered("cAllParticleRenderer"));
}

// A registered class that is no particle part, and a behaviour whose Read
// fails; both count their deletions.
int gPlainDeleted = 0;
int gFailingDeleted = 0;
// Derives straight from cSerialiseObject, so the registry can create it although it is neither a
// behaviour nor a renderer. The loader has to notice that and delete it.
class cTestPlainObject : public cSerialiseObject {
 public:
  ~cTestPlainObject() override { ++gPlainDeleted; }
  const char* GetClassName() const override { return "cTestPlainObject"; }
};
// A proper behaviour by type, with no Read of its own, so the inherited one decides. It gets past
// the check of kind and is dropped at the later step.
class cTestFailingBehaviour : public cParticleBehaviourBase {
 public:
  ~cTestFailingBehaviour() override { ++gFailingDeleted; }
  const char* GetClassName() const override { return "cTestFailingBehaviour"; }
  bool UpdateParticle(float, char*) override { return true; }
};
// Runs during static initialisation, ahead of the tests. The && makes the flag true only when both
// registrations succeed, and StopAndDropRules asserts it before relying on either class.
const bool gTestClassesRegistered =
    DynamicCreateManager::GetInstance()->RegisterClass(
        "cTestPlainObject", "cSerialiseObject", [] { return static_cast<cSerialiseObject*>(new cTestPlainObject); }) &&
    DynamicCreateManager::GetInstance()->RegisterClass("cTestFailingBehaviour", "cAllParticleBehaviour", [] {
      return static_cast<cSerialiseObject*>(new cTestFailingBehaviour);
    });

class ParticleSystemLoaderTest : public ParticleFixture {
 protected:
  // The names registered, in name order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < mpManager->GetCount(); ++i) names.push_back(mpManager->GetName(i));
    return names;
  }
};

// The least a system needs to be kept: one behaviour and one renderer, no initialiser. The cases
// below add to it or leave a part out.
const std::string kGood = Behaviour("cBehaviourMomentum") + Flat();

// Loads each description into an empty manager and compares the names left in it. Load's own
// result is not checked, as a dropped system need not make the whole file fail.
TEST_F(ParticleSystemLoaderTest, StopAndDropRules) {
  struct Case {
    const char* name;
    std::string systems;
    std::vector<std::string> registered;
    int partsDeleted = 0;  // of the test's own classes
  };
  // Two outcomes are told apart by a good system placed after the bad one. A stop rule loses it:
  // with C at MaxParticles 0, D is never registered. A drop rule keeps it: A goes, B is still
  // there.
  const Case cases[] = {
      {"MaxParticles 0 ends the file",
       System("A", 4, kGood) + System("B", 4, kGood) + System("C", 0, kGood) + System("D", 4, kGood),
       {"A", "B"}},
      {"a negative MaxParticles ends it too",
       System("A", 4, kGood) + System("B", -3, kGood) + System("C", 4, kGood),
       {"A"}},
      {"INVALID ends the file", System("A", 4, kGood) + System("INVALID", 4, kGood) + System("C", 4, kGood), {"A"}},
      {"no Name: the empty name", "<ParticleSystem MaxParticles=\"2\">" + kGood + "</ParticleSystem>", {""}},
      {"no Behaviour: dropped", System("A", 4, Flat()) + System("B", 4, kGood), {"B"}},
      {"no Initialiser: kept", System("A", 4, kGood), {"A"}},
      {"no Renderer: dropped", System("A", 4, Behaviour("cBehaviourMomentum")) + System("B", 4, kGood), {"B"}},
      {"two Renderers: dropped, the next read", System("A", 4, kGood + Flat()) + System("B", 4, kGood), {"B"}},
      {"an unregistered behaviour",
       System("A", 4, Behaviour("cBehaviourWobble") + Flat()) + System("B", 4, kGood),
       {"B"}},
      {"a renderer without frames",
       System("A", 4, Behaviour("cBehaviourMomentum") + "<Renderer Name=\"cRendererSimpleFaceme\"/>"),
       {}},
      {"a fixed initialiser without ValueName",
       System("A", 4, kGood + Initialiser("cInitialiserFixF32", "Value=\"2\"")),
       {}},
      {"a pool too large for the heap", System("A", 2147483647, kGood) + System("B", 4, kGood), {"B"}},
      // Mended: a part of the wrong kind for its element drops the system.
      {"a behaviour named as the renderer",
       System("A", 4, Behaviour("cBehaviourMomentum") + "<Renderer Name=\"cBehaviourGravity\"/>"),
       {}},
      {"a renderer named as a behaviour",
       System("A", 4, Behaviour("cRendererFlatFaceme") + Flat()) + System("B", 4, kGood),
       {"B"}},
      {"a class outside the particles", System("A", 4, Behaviour("cTestPlainObject") + Flat()), {}, 1},
      {"a part whose Read fails", System("A", 4, Behaviour("cTestFailingBehaviour") + Flat()), {}, 1},
      // Read decides the list: an initialiser in a Behaviour element joins the initialisers.
      {"an initialiser in a Behaviour element",
       System("A", 4, Behaviour("cInitialiserFixF32", "ValueName=\"Life\" Value=\"1\"") + kGood),
       {"A"}},
  };
  ASSERT_TRUE(gTestClassesRegistered);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new manager for each case, or names registered by the previous one would show up in
    // Names(). TearDown deletes the last.
    delete mpManager;
    mpManager = new ParticleManager(80);
    DebugCapture quiet;
    gPlainDeleted = gFailingDeleted = 0;
    Load(File(c.systems));
    EXPECT_EQ(Names(), c.registered);
    // Checked while the manager is still alive, so a count of 1 means the loading itself destroyed
    // the rejected part, exactly once.
    EXPECT_EQ(gPlainDeleted + gFailingDeleted, c.partsDeleted);
  }
}

// Loads four systems at once: two that must work, one whose channel is too small for a later part,
// and one with a channel name of 32 characters. The last two must be dropped without harming the
// others.
TEST_F(ParticleSystemLoaderTest, ChannelsAreSharedByNameAndNeverOutgrown) {
  DebugCapture quiet;
  Load(File(
      System("Shared", 4, Behaviour("cBehaviourMomentum") + Behaviour("cBehaviourGravity") + Flat()) +
      System("Renamed", 4, Behaviour("cBehaviourMomentum", "PositionName=\"Where\" VelocityName=\"Speed\"") + Flat()) +
      // A three-float value aimed at the float channel the lifetime made.
      System("TooSmall", 4,
             Behaviour("cBehaviourLifetime") + Flat() +
                 Initialiser("cInitialiserFixVector3", "ValueName=\"Life\"", "<Value X=\"1\" Y=\"2\" Z=\"3\"/>")) +
      System("LongName", 4,
             Behaviour("cBehaviourMomentum", "PositionName=\"AChannelNameOfThirtyTwoBytesOrMo\"") + Flat())));
  // Shared comes first in the file but second here, because the manager lists by name.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Renamed", "Shared"}));
  cParticleSystem* shared = Find("Shared");
  ASSERT_NE(shared, nullptr);
  // State, Position, Velocity, then the renderer's channels: Gravity added none.
  cFieldLayout::Handle velocity;
  shared->GetLayout().GetField(velocity, "Velocity");
  // 4 bytes of State and 12 of Position put Velocity at 16. A second Position or Velocity made for
  // Gravity would not be found by this name, so the motion below checks the sharing too.
  EXPECT_EQ(velocity.mOffset, 16);
  char* record = Emit(shared, [&](char* r) { Channel<cVector3>(shared, r, "Velocity") = cVector3(1, 0, 0); });
  // One step of a second: Position.x goes from 0 to 0 + 1 x 1 = 1 by Momentum, and Velocity.y from
  // 0 to -9.81 by Gravity, both working on the one Velocity channel.
  shared->Update(1.0f);
  EXPECT_FLOAT_EQ(Channel<cVector3>(shared, record, "Position").x, 1.0f);
  EXPECT_FLOAT_EQ(Channel<cVector3>(shared, record, "Velocity").y, -9.81f);

  cParticleSystem* renamed = Find("Renamed");
  ASSERT_NE(renamed, nullptr);
  cFieldLayout::Handle where;
  renamed->GetLayout().GetField(where, "Where");
  // Directly after the 4 bytes of State, where Position would otherwise be: the name given in the
  // description replaces the default one.
  EXPECT_EQ(where.mOffset, 4);
  EXPECT_TRUE(quiet.Contains("'Life' has 4 bytes, 12 wanted"));
}

TEST_F(ParticleSystemLoaderTest, LaterSystemsOfOneNameWinAndMissingFilesLoadNothing) {
  Load(File(System("Twice", 4, kGood) + System("Twice", 9, kGood)));
  ASSERT_NE(Find("Twice"), nullptr);
  // The capacity tells which of the two survived: 9 is the second, and the count of 1 shows that
  // it replaced the first instead of joining it.
  EXPECT_EQ(Find("Twice")->GetCapacity(), 9);
  EXPECT_EQ(mpManager->GetCount(), 1u);

  DebugCapture capture;
  EXPECT_FALSE(mLoader.LoadFile("Settings/NoSuchFile.xml"));
  EXPECT_TRUE(capture.Contains("cannot open"));
  EXPECT_FALSE(LoadText(mLoader, "<NotRoot/>"));
  // Still just Twice: neither failed load added a system or removed the one already there.
  EXPECT_EQ(mpManager->GetCount(), 1u);

  // The singleton belongs to the newest loader.
  auto* other = new ParticleSystemLoader;
  EXPECT_EQ(ParticleSystemLoader::GetInstance(), other);
  delete other;
  // Deleting the newest loader clears the instance; it does not fall back to the fixture's
  // mLoader, which is still alive at this point.
  EXPECT_EQ(ParticleSystemLoader::GetInstance(), nullptr);
}

// The demo content's description files load whole through the file layer,
// and between them use every particle class.
class ParticleContentTest : public ParticleFixture {};

// Counts the system elements in the raw text of each file and expects as many in the manager after
// loading it, while gathering which particle classes the two files name.
TEST_F(ParticleContentTest, BothDescriptionFilesLoadEverySystem) {
  const char* source = std::getenv("ZORVEX_SOURCE_DIR");
  // Must come before the path is built, since a std::filesystem::path cannot be made from a null
  // pointer.
  ASSERT_NE(source, nullptr);
  const std::filesystem::path content = std::filesystem::path(source) / "Content";
  ASSERT_TRUE(Platform::SetContentRoot(content.c_str()));
  // Declared before files, which is given its address, so that it is destroyed after it.
  cHostFileSystem host{{"D:", nullptr}};
  cFileSystemManager files;
  files.RegisterFileSystem(&host, "HOST");
  // Outside the loop, because the 35 classes are reached by both files together; a set counts a
  // class once however often it is named.
  std::set<std::string> used;
  for (const char* file : {"Settings\\Particles.xml", "Settings\\FEParticles.xml"}) {
    SCOPED_TRACE(file);
    delete mpManager;
    mpManager = new ParticleManager(80);
    // "Settings" has 8 characters, so index 8 is the backslash, changed here for the standard
    // library. LoadFile below gets the backslash form and goes through the file layer.
    std::ifstream in(content / std::string(file).replace(8, 1, "/"));
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    size_t systems = 0;
    // The space after the tag name keeps out longer element names, and closing tags start with
    // "</", so each system counts once.
    for (size_t at = xml.find("<ParticleSystem "); at != std::string::npos; at = xml.find("<ParticleSystem ", at + 1))
      ++systems;
    // The closing quote is part of the search, so cInitialiserSquareRandARGBGrey does not count as
    // a use of cInitialiserSquareRandARGB.
    for (int i = 0; i < GetParticleClassCount(); ++i)
      if (xml.find(std::string("Name=\"") + GetParticleClassName(i) + "\"") != std::string::npos)
        used.insert(GetParticleClassName(i));
    ASSERT_TRUE(mLoader.LoadFile(file));
    // A file that could not be read as text would give 0 here and must not pass as a match.
    EXPECT_GT(systems, 0u);
    // Equal only if no system was dropped, none ended the file early and no name occurs twice,
    // since a repeated name replaces the earlier system.
    EXPECT_EQ(mpManager->GetCount(), systems);
  }
  EXPECT_EQ(used.size(), 35u);
  // The content root is not part of the fixture, so TearDown would leave it set for the tests that
  // follow.
  Platform::SetContentRoot(nullptr);
}

}  // namespace
}  // namespace particletest
