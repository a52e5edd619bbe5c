// The class registry and dynamic objects: registration in any order, creation
// with and without base classes, the hashes of the maps, objects saved with
// their classes and loaded back by class name in both forms (references,
// on-demand creation, the stored hierarchy for classes the loader lacks).
#include "core/serial/DynamicCreateManager.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/Files.h"
#include "core/serial/cBinSerialiser.h"
#include "core/serial/cSerialiseObject.h"
#include "core/serial/cXMLSerialiser.h"
#include "support/DebugCapture.h"

namespace {

// Counts each tShape built by the constructor below, including the tShape part of a tCircle.
// Nothing sets it back, and local sentinels raise it too, so a test stores the value before the
// step it watches and compares the difference.
int gShapesMade = 0;

class tShape : public cSerialiseObject {
  DECLARE_DYNCREATE(tShape)
 public:
  tShape() { ++gShapesMade; }
  bool Serialise(cSerialiser* s) override { return s->Serialise("Size", &mSize, 0, 1000); }
  int32_t mSize = 0;
};

class tCircle : public tShape {
  DECLARE_DYNCREATE(tCircle)
 public:
  // The base's field lands in the same node as the radius. Its result is kept in ok and tested
  // last, so a failure there does not stop the radius from being serialised; with "ok &&" in front
  // it would be skipped.
  bool Serialise(cSerialiser* s) override {
    const bool ok = tShape::Serialise(s);
    return s->Serialise("Radius", &mRadius, 0.0f, 100.0f) && ok;
  }
  float mRadius = 0.0f;
};

// Makes a plain tShape whatever name it is registered for, so GetClassName on the result shows
// which registration was used.
cSerialiseObject* MakeLonely() { return new tShape(); }

}  // namespace

// The second argument names the base, which gives the chain cSerialiseObject, tShape, tCircle that
// the hierarchy tests below look for.
IMPLEMENT_DYNCREATE(tShape, cSerialiseObject)
IMPLEMENT_DYNCREATE(tCircle, tShape)

namespace {

// 3105 is 97 * 31 + 98, from the character codes of 'a' and 'b'. The integer hash has to scatter 0
// as well, which does not map to 0.
TEST(DynamicCreateManager, HashesOfNamesAndIdentifiers) {
  EXPECT_EQ(DynamicCreateManager::StringHash("ab"), 3105u);
  EXPECT_EQ(DynamicCreateManager::StringHash("ab") % DynamicCreateManager::kBucketCount, 1u);
  EXPECT_EQ(DynamicCreateManager::IntegerHash(1), 0x62BAF5A0u);
  EXPECT_EQ(DynamicCreateManager::IntegerHash(1) % 97, 20u);
  EXPECT_EQ(DynamicCreateManager::IntegerHash(0), 0x4636B9C9u);
  EXPECT_EQ(DynamicCreateManager::IntegerHash(0) % 97, 54u);
}

TEST(DynamicCreateManager, ABaseRegisteredLaterIsLinkedAndCreatesForItsDerivedClass) {
  // The registry lives for the process and never forgets a class: names of
  // their own for each run keep the test repeatable.
  static int run = 0;
  ++run;
  const std::string derived = "tLateDerived" + std::to_string(run), base = "tLateBase" + std::to_string(run);
  DynamicCreateManager* registry = DynamicCreateManager::GetInstance();
  // The derived class names a base the registry has not seen yet. Registration still succeeds with
  // mpBase null, and registering the base later fills in the link of the older entry.
  ASSERT_TRUE(registry->RegisterClass(derived.c_str(), base.c_str(), nullptr));
  EXPECT_EQ(registry->FindInfo(derived.c_str())->mpBase, nullptr);
  ASSERT_TRUE(registry->RegisterClass(base.c_str(), "cSerialiseObject", &MakeLonely));
  EXPECT_EQ(registry->FindInfo(derived.c_str())->mpBase, registry->FindInfo(base.c_str()));

  const int made = gShapesMade;
  // Passing true lets the creation go up to the base when the class has no function of its own, so
  // the object is MakeLonely's tShape. With false the same name gives null.
  std::unique_ptr<cSerialiseObject> object(registry->Create(derived.c_str(), true));
  ASSERT_NE(object, nullptr);
  EXPECT_STREQ(object->GetClassName(), "tShape");
  EXPECT_EQ(gShapesMade, made + 1);
  EXPECT_EQ(registry->Create(derived.c_str(), false), nullptr);
  EXPECT_EQ(registry->Create("tNeverRegistered", true), nullptr);
}

// A second registration of tCircle returns false and changes nothing: creation still yields a real
// tCircle, not the tShape that MakeLonely would make.
TEST(DynamicCreateManager, TheFirstRegistrationOfANameStays) {
  DynamicCreateManager* registry = DynamicCreateManager::GetInstance();
  const uint32_t count = registry->GetCount();
  EXPECT_FALSE(registry->RegisterClass("tCircle", "cSerialiseObject", &MakeLonely));
  EXPECT_EQ(registry->GetCount(), count);
  std::unique_ptr<cSerialiseObject> object(registry->Create("tCircle", false));
  ASSERT_NE(object, nullptr);
  EXPECT_STREQ(object->GetClassName(), "tCircle");
  EXPECT_TRUE(registry->IsRegistered("tShape"));
  EXPECT_FALSE(registry->IsRegistered("tshape"));
}

// Neither class has a creation function, so the walk from tLoopA goes to tLoopB and back, and must
// be stopped. The results of RegisterClass are not checked, because on a repeated run both names
// are already taken.
TEST(DynamicCreateManager, ACycleOfBaseNamesEndsTheWalk) {
  DynamicCreateManager* registry = DynamicCreateManager::GetInstance();
  registry->RegisterClass("tLoopA", "tLoopB", nullptr);
  registry->RegisterClass("tLoopB", "tLoopA", nullptr);
  EXPECT_EQ(registry->Create("tLoopA", true), nullptr);
}

// ---- Dynamic objects through the serialisers -------------------------------------------

enum class Form { kXML, kBinary };

std::unique_ptr<cSerialiser> Make(Form form, cStream* stream, uint32_t options) {
  if (form == Form::kXML) return std::make_unique<cXMLSerialiser>(stream, options, 1.0f);
  return std::make_unique<cBinSerialiser>(stream, options, 1.0f);
}

// The inner block ends the serialiser's life before the stream's length is read. The buffer is
// then cut to that length, since Load takes the size of the vector as the size of the file.
std::vector<char> Save(Form form, uint32_t options, const std::function<void(cSerialiser&)>& body) {
  std::vector<char> memory(1 << 16);
  cFixedMemoryStream stream(memory.data(), static_cast<uint32_t>(memory.size()), 0, kOpenWrite);
  {
    std::unique_ptr<cSerialiser> serialiser = Make(form, &stream, options);
    EXPECT_TRUE(serialiser->Open());
    body(*serialiser);
    EXPECT_TRUE(serialiser->Close());
  }
  memory.resize(static_cast<size_t>(stream.GetLength()));
  return memory;
}

// The file is taken by value, so a test can load one file twice. TextLog is added to the options
// because the log is the result; its text is copied into the returned string before the serialiser
// is destroyed along with the objects it still owns.
std::string Load(Form form, std::vector<char> file, uint32_t options, const std::function<void(cSerialiser&)>& body) {
  DebugCapture quiet;
  cFixedMemoryStream stream(file.data(), static_cast<uint32_t>(file.size()), static_cast<int32_t>(file.size()),
                            kOpenRead);
  std::unique_ptr<cSerialiser> serialiser = Make(form, &stream, options | cSerialiser::TextLog);
  EXPECT_TRUE(serialiser->Open());
  body(*serialiser);
  serialiser->Close();
  return serialiser->GetLogText();
}

// A scene of two circles, saved as dynamic objects, and a reference to the
// first.
void SaveScene(cSerialiser& s) {
  tCircle first;
  first.mSize = 3;
  first.mRadius = 1.5f;
  tCircle second;
  second.mSize = 4;
  // SerialiseDynamicObject takes the address of a pointer because the same call sets the pointer
  // when loading. It takes no name, hence the BeginObject and EndObject around each circle.
  cSerialiseObject* pointer = &first;
  s.BeginObject("First", cSerialiser::kObjectPlain);
  EXPECT_TRUE(s.SerialiseDynamicObject(&pointer));
  s.EndObject("First");
  pointer = &second;
  s.BeginObject("Second", cSerialiser::kObjectPlain);
  EXPECT_TRUE(s.SerialiseDynamicObject(&pointer));
  s.EndObject("Second");
  cSerialiseObject* reference = &first;
  EXPECT_TRUE(s.Serialise("Favourite", &reference));
  cSerialiseObject* none = nullptr;
  EXPECT_TRUE(s.Serialise("Nothing", &none));
}

class DynamicObjects : public ::testing::TestWithParam<Form> {};

TEST_P(DynamicObjects, ObjectsComeBackByClassNameWithTheirReferences) {
  const std::vector<char> file = Save(GetParam(), cSerialiser::DynCreate, SaveScene);
  std::unique_ptr<cSerialiseObject> first, second;
  cSerialiseObject* favourite = nullptr;
  tShape sentinel;
  // Starts on a real object, so the null expected at the end has to come from the load.
  cSerialiseObject* nothing = &sentinel;
  const std::string log = Load(GetParam(), file, cSerialiser::DynCreate, [&](cSerialiser& s) {
    cSerialiseObject* pointer = nullptr;
    ASSERT_TRUE(s.BeginObject("First", cSerialiser::kObjectPlain));
    EXPECT_TRUE(s.SerialiseDynamicObject(&pointer));
    // An object handed out belongs to the caller, so it gets an owner at once. The pointer is then
    // reused: it still holds the first circle when the second call overwrites it.
    first.reset(pointer);
    s.EndObject("First");
    ASSERT_TRUE(s.BeginObject("Second", cSerialiser::kObjectPlain));
    EXPECT_TRUE(s.SerialiseDynamicObject(&pointer));
    second.reset(pointer);
    s.EndObject("Second");
    EXPECT_TRUE(s.Serialise("Favourite", &favourite));
    EXPECT_TRUE(s.Serialise("Nothing", &nothing));
    EXPECT_EQ(s.GetErrorCount(), 0);
  });
  // Two objects, although three pointers come back set: "Favourite" finds the first circle and
  // makes nothing new. That is why favourite has no owner of its own.
  EXPECT_NE(log.find("2 Objects dynamically created"), std::string::npos) << log;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(first->GetClassName(), "tCircle");
  EXPECT_EQ(static_cast<tCircle*>(first.get())->mSize, 3);
  EXPECT_EQ(static_cast<tCircle*>(first.get())->mRadius, 1.5f);
  EXPECT_EQ(static_cast<tCircle*>(second.get())->mSize, 4);
  EXPECT_EQ(favourite, first.get());
  EXPECT_EQ(nothing, nullptr);
}

// The references stand before the object in the file, so loading "RefA" has to make the circle
// before its own node is reached. The later calls must find that same circle.
TEST_P(DynamicObjects, OnDemandAnObjectReferencedTwiceIsMadeAndLoadedOnce) {
  const std::vector<char> file = Save(GetParam(), cSerialiser::DynCreate, [](cSerialiser& s) {
    tCircle circle;
    circle.mSize = 9;
    cSerialiseObject* reference = &circle;
    s.Serialise("RefA", &reference);
    s.Serialise("RefB", &reference);
    s.BeginObject("Objects", cSerialiser::kObjectPlain);
    s.BeginObject("Circle", cSerialiser::kObjectPlain);
    s.SerialiseDynamicObject(&reference);
    s.EndObject("Circle");
    s.EndObject("Objects");
  });
  // Taken after Save, whose own circle has already raised the counter.
  const int made = gShapesMade;
  cSerialiseObject* a = nullptr;
  cSerialiseObject* b = nullptr;
  cSerialiseObject* c = nullptr;
  const std::string log =
      Load(GetParam(), file, cSerialiser::DynCreate | cSerialiser::DynCreateOnDemand, [&](cSerialiser& s) {
        EXPECT_TRUE(s.Serialise("RefA", &a));
        EXPECT_TRUE(s.Serialise("RefB", &b));
        s.BeginObject("Objects", cSerialiser::kObjectPlain);
        s.BeginObject("Circle", cSerialiser::kObjectPlain);
        EXPECT_TRUE(s.SerialiseDynamicObject(&c));
        s.EndObject("Circle");
        s.EndObject("Objects");
        EXPECT_EQ(s.GetErrorCount(), 0);
      });
  // The three pointers should all be one object, so just one of them gets an owner.
  std::unique_ptr<cSerialiseObject> owned(a);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
  EXPECT_EQ(gShapesMade, made + 1);
  EXPECT_EQ(static_cast<tCircle*>(a)->mSize, 9);
}

TEST_P(DynamicObjects, AnObjectGivenBackBelongsToTheSerialiserAgain) {
  const std::vector<char> file = Save(GetParam(), cSerialiser::DynCreate, SaveScene);
  cSerialiseObject* again = nullptr;
  tShape stranger;
  Load(GetParam(), file, cSerialiser::DynCreate, [&](cSerialiser& s) {
    cSerialiseObject* pointer = nullptr;
    ASSERT_TRUE(s.BeginObject("First", cSerialiser::kObjectPlain));
    EXPECT_TRUE(s.SerialiseDynamicObject(&pointer));
    s.EndObject("First");
    ASSERT_NE(pointer, nullptr);
    EXPECT_TRUE(s.GiveBack(pointer));
    // The stranger lives on the stack and was not made by this serialiser; taking it over would
    // end in the delete of a local object.
    EXPECT_FALSE(s.GiveBack(&stranger));
    EXPECT_FALSE(s.GiveBack(nullptr));
    // Handed out once more, it is the caller's again.
    EXPECT_TRUE(s.Serialise("Favourite", &again));
    EXPECT_EQ(again, pointer);
  });
  // The serialiser is gone by now, so this relies on it having let go of the object. If an
  // assertion ended the body early, again is still null and the delete does nothing.
  delete again;
  // Given back and never handed out again: deleted with the serialiser (the
  // sanitizer's leak check fails the test otherwise).
  Load(GetParam(), file, cSerialiser::DynCreate, [&](cSerialiser& s) {
    cSerialiseObject* pointer = nullptr;
    ASSERT_TRUE(s.BeginObject("Second", cSerialiser::kObjectPlain));
    EXPECT_TRUE(s.SerialiseDynamicObject(&pointer));
    s.EndObject("Second");
    EXPECT_TRUE(s.GiveBack(pointer));
  });
}

TEST_P(DynamicObjects, TwoObjectsOfOneClassAreListedWithTheirOwnIdentifiers) {
  const std::vector<char> file = Save(GetParam(), cSerialiser::DynCreate, SaveScene);
  std::vector<std::string> classes;
  std::vector<uint32_t> identifiers;
  // Without DynCreate the list of objects is read here as plain nodes: "DO_NOT_CHANGE" has one
  // child for each object, named after its class, with the identifier in "ID".
  Load(GetParam(), file, 0, [&](cSerialiser& s) {
    ASSERT_TRUE(s.BeginObject("DO_NOT_CHANGE", cSerialiser::kObjectPlain));
    ASSERT_TRUE(s.BeginObject(nullptr, cSerialiser::kObjectPlain));
    // BeginObject with a null name already stands on the first child, so the loop reads before it
    // moves. The null name in NextSibling accepts a child of any class.
    do {
      classes.push_back(s.GetNodeName());
      uint32_t id = 0;
      EXPECT_TRUE(s.Serialise("ID", &id, 0u, 0xFFFFFFFFu));
      identifiers.push_back(id);
    } while (s.NextSibling(nullptr));
    s.EndObject(nullptr);
    s.EndObject("DO_NOT_CHANGE");
  });
  ASSERT_EQ(classes.size(), 2u);
  EXPECT_EQ(classes[0], "tCircle");
  EXPECT_EQ(classes[1], "tCircle");
  EXPECT_NE(identifiers[0], identifiers[1]);
  EXPECT_NE(identifiers[0], 0u);
}

INSTANTIATE_TEST_SUITE_P(BothForms, DynamicObjects, ::testing::Values(Form::kXML, Form::kBinary));

// A file from a program that knew the class tPhantom, derived from tCircle.
std::vector<char> PhantomFile() {
  // Written by hand, as no tPhantom exists here to be saved. The 5 in "Thing" leads to the entry
  // with ID 5, which gives the class name; the hierarchy nests each class inside its base, so the
  // parent of tPhantom is tCircle.
  const std::string text =
      "<Root FileVersion=\"1.0000000\">\n"
      "  <Thing _DYN_CREATE_=\"5\" Size=\"12\" Radius=\"2.0000000\" />\n"
      "  <DO_NOT_CHANGE>\n"
      "    <tPhantom ID=\"5\" />\n"
      "  </DO_NOT_CHANGE>\n"
      "  <_DYN_HIERARCHY_>\n"
      "    <cSerialiseObject>\n"
      "      <tShape>\n"
      "        <tCircle>\n"
      "          <tPhantom />\n"
      "        </tCircle>\n"
      "      </tShape>\n"
      "    </cSerialiseObject>\n"
      "  </_DYN_HIERARCHY_>\n"
      "</Root>\n";
  return std::vector<char>(text.begin(), text.end());
}

// tPhantom is not registered, so the loader goes one step up the stored hierarchy to tCircle. Size
// and Radius are the fields tCircle reads, so 12 and 2.0 still arrive.
TEST(DynamicObjectsHierarchy, AnUnknownClassFallsBackToItsNearestRegisteredAncestor) {
  cSerialiseObject* thing = nullptr;
  const std::string log =
      Load(Form::kXML, PhantomFile(), cSerialiser::DynCreate | cSerialiser::DynCreateHierarchy, [&](cSerialiser& s) {
        ASSERT_TRUE(s.BeginObject("Thing", cSerialiser::kObjectPlain));
        EXPECT_TRUE(s.SerialiseDynamicObject(&thing));
        s.EndObject("Thing");
      });
  std::unique_ptr<cSerialiseObject> owned(thing);
  ASSERT_NE(thing, nullptr) << log;
  EXPECT_STREQ(thing->GetClassName(), "tCircle");
  // Saved again, it keeps the class it was asked for.
  EXPECT_STREQ(thing->mObjectName.Text(), "tPhantom");
  EXPECT_EQ(static_cast<tCircle*>(thing)->mSize, 12);
  EXPECT_EQ(static_cast<tCircle*>(thing)->mRadius, 2.0f);
}

// The same file without DynCreateHierarchy has no fallback, so no object exists for identifier 5.
// That gives two errors: one for the class name, one when "Thing" asks for the identifier.
TEST(DynamicObjectsHierarchy, WithoutTheHierarchyAnUnknownClassIsReportedAndLeftNull) {
  tShape sentinel;
  cSerialiseObject* thing = &sentinel;
  const std::string log = Load(Form::kXML, PhantomFile(), cSerialiser::DynCreate, [&](cSerialiser& s) {
    ASSERT_TRUE(s.BeginObject("Thing", cSerialiser::kObjectPlain));
    EXPECT_FALSE(s.SerialiseDynamicObject(&thing));
    s.EndObject("Thing");
  });
  EXPECT_EQ(thing, nullptr);
  EXPECT_NE(log.find("ERROR: Class 'tPhantom' not registered in DynamicCreateManager - use DECLARE_DYNCREATE"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("ERROR: Pointer value '0x5' (5) not found in dynamic create map."), std::string::npos) << log;
}

// One circle is enough to record its whole chain, outermost base first. The expected text includes
// line breaks and indents, so a change of the XML layout fails here too.
TEST(DynamicObjectsHierarchy, SavingRecordsTheChainOfBaseClasses) {
  const std::vector<char> file =
      Save(Form::kXML, cSerialiser::DynCreate | cSerialiser::DynCreateHierarchy, [](cSerialiser& s) {
        tCircle circle;
        cSerialiseObject* pointer = &circle;
        s.BeginObject("Thing", cSerialiser::kObjectPlain);
        s.SerialiseDynamicObject(&pointer);
        s.EndObject("Thing");
      });
  const std::string text(file.begin(), file.end());
  EXPECT_NE(text.find("<_DYN_HIERARCHY_>\n    <cSerialiseObject>\n      <tShape>\n        <tCircle />\n"),
            std::string::npos)
      << text;
}

// Mended: objects made for the list but never handed out are not leaked
// (the sanitizer's leak check sees to it).
// The leak checker of the sanitizer build fails this test if the loaded
// objects nobody asked for outlive the serialiser.
TEST(DynamicObjectsHierarchy, ObjectsNeverHandedOutAreFreed) {
  const std::vector<char> file = Save(Form::kBinary, cSerialiser::DynCreate, SaveScene);
  // The body asks for nothing, so both circles of the scene remain the serialiser's.
  Load(Form::kBinary, file, cSerialiser::DynCreate, [](cSerialiser&) {});
}

}  // namespace
