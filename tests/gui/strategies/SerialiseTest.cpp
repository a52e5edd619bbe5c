// The serialised form of display objects: a tree with children, strategies
// and action messages saved as XML and read back equal, the older rectangle
// field, bounded texts, and files that try to nest an object in itself or
// name classes of the wrong kind.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "gui/GuiTestSupport.h"
#include "gui/strategies/cDSSlide.h"

namespace {

// Classes the loader can make by name (no display class of the game is
// registered).
class tSavedObject : public cDisplayObject {
  DECLARE_DYNCREATE(tSavedObject)
 public:
  tSavedObject() : cDisplayObject("ID_NONE") { ++sLive; }
  ~tSavedObject() override { --sLive; }
  static int sLive;
};
int tSavedObject::sLive = 0;

class tSavedSlide : public cDSSlide {
  DECLARE_DYNCREATE(tSavedSlide)
 public:
  tSavedSlide() : cDSSlide(0.0f, 0.0f, 0, 1.0f, 0, 0.0f) { ++sLive; }
  ~tSavedSlide() override { --sLive; }
  static int sLive;
};
int tSavedSlide::sLive = 0;

}  // namespace

IMPLEMENT_DYNCREATE(tSavedObject, cDisplayObject)
IMPLEMENT_DYNCREATE(tSavedSlide, cDSSlide)

namespace {

using guitest::tObject;

constexpr uint32_t kOptions = cSerialiser::DynCreate | cSerialiser::TextLog;

std::string Save(cDisplayObject& object, float version = 2.0f) {
  std::vector<char> memory(1 << 18);
  cFixedMemoryStream stream(memory.data(), static_cast<uint32_t>(memory.size()), 0, kOpenWrite);
  {
    cXMLSerialiser serialiser(&stream, kOptions, version);
    EXPECT_TRUE(serialiser.Open());
    EXPECT_TRUE(object.Serialise(&serialiser));
    EXPECT_TRUE(serialiser.Close());
  }
  return std::string(memory.data(), static_cast<size_t>(stream.GetLength()));
}

// Loads the text into the object; the serialiser's log.
std::string Load(const std::string& text, cDisplayObject& object, uint32_t options = kOptions, float version = 2.0f,
                 bool* result = nullptr) {
  std::vector<char> memory(text.begin(), text.end());
  cFixedMemoryStream stream(memory.data(), static_cast<uint32_t>(memory.size()), static_cast<int32_t>(memory.size()),
                            kOpenRead);
  cXMLSerialiser serialiser(&stream, options | cSerialiser::TextLog, version);
  EXPECT_TRUE(serialiser.Open());
  const bool ok = object.Serialise(&serialiser);
  if (result != nullptr) *result = ok;
  serialiser.Close();
  return serialiser.GetLogText() != nullptr ? serialiser.GetLogText() : "";
}

TEST(DisplayObjectFile, ATreeSavedAsXmlReadsBackEqual) {
  DebugCapture quiet;
  tSavedObject root;
  root.SetID("ROOT");
  root.mRect = cRect(-0.5f, -0.25f, 1.0f, 0.5f);
  root.mAlpha = 0.75f;
  root.mZedOffset = -0.25f;
  root.mFocusTime = 0.125f;
  root.SetAction(kActionSelect, new cDisplayMessage(nullptr, 40, 0, 7, 8, 2.5f, "ID_NEXT"));
  root.SetAction(9, new cDisplayMessage(nullptr, 41, 0, 0, 0, 0.0f, "NINE"));
  root.SetAction(10, new cDisplayMessage(nullptr, 42, 0, 0, 0, 0.0f, "TEN"));
  tSavedSlide* slide = new tSavedSlide();
  slide->SetEnabled(false);
  root.AddStrategy(slide, 0);
  tSavedObject* child = new tSavedObject();
  child->SetID("CHILD");
  child->mRect = cRect(0.0f, 0.0f, 0.5f, 0.5f);
  child->SetVisible(false);
  child->mAvailable = 0;
  root.AddChild(child, 0);
  tSavedObject* grandchild = new tSavedObject();
  grandchild->SetID("GRANDCHILD");
  child->AddChild(grandchild, 0);
  tObject* unsaved = new tObject("UNSAVED");
  unsaved->mMarker = 0;
  root.AddChild(unsaved, 0);

  const std::string text = Save(root);
  tSavedObject copy;
  const int live = tSavedObject::sLive;
  tObject* kept = new tObject("KEPT");
  kept->mMarker = 0;
  copy.AddChild(kept, 0);
  copy.AddChild(new tObject("REPLACED"), 0);
  bool ok = false;
  const std::string log = Load(text, copy, kOptions, 2.0f, &ok);
  EXPECT_TRUE(ok) << log;
  EXPECT_STREQ(copy.GetID(), "ROOT");
  guitest::ExpectRect(copy.mRect, root.mRect);
  EXPECT_EQ(copy.mAlpha, 0.75f);
  EXPECT_EQ(copy.mZedOffset, -0.25f);
  EXPECT_EQ(copy.mFocusTime, 0.125f);
  EXPECT_EQ(copy.mVisible, 1u);

  for (uint32_t action : {0u, 9u, 10u}) {
    const cDisplayMessage* saved = root.GetAction(action);
    const cDisplayMessage* loaded = copy.GetAction(action);
    ASSERT_NE(loaded, nullptr) << action;
    EXPECT_EQ(loaded->mMessageID, saved->mMessageID);
    EXPECT_EQ(loaded->mIntData1, saved->mIntData1);
    EXPECT_EQ(loaded->mIntData2, saved->mIntData2);
    EXPECT_EQ(loaded->mFloatData, saved->mFloatData);
    EXPECT_STREQ(loaded->mStringData, saved->mStringData);
  }
  EXPECT_EQ(copy.GetAction(kActionCancel), nullptr);

  // The unsaved child stays, the saved one is replaced by the file's.
  ASSERT_EQ(copy.mChildList.Count(), 2u);
  EXPECT_EQ(copy.mChildList.GetFirst(), kept);
  cDisplayObject* loadedChild = copy.mChildList.GetLast();
  EXPECT_STREQ(loadedChild->GetClassName(), "tSavedObject");
  EXPECT_STREQ(loadedChild->GetID(), "CHILD");
  guitest::ExpectRect(loadedChild->mRect, child->mRect);
  EXPECT_EQ(loadedChild->mVisible, 0u);
  EXPECT_EQ(loadedChild->mAvailable, 0u);
  EXPECT_EQ(loadedChild->mpParentList, &copy.mChildList);
  ASSERT_EQ(loadedChild->mChildList.Count(), 1u);
  EXPECT_STREQ(loadedChild->mChildList.GetFirst()->GetID(), "GRANDCHILD");
  EXPECT_EQ(tSavedObject::sLive, live + 2);

  cDisplayStrategy* loadedSlide = copy.GetFirstStrategy();
  ASSERT_NE(loadedSlide, nullptr);
  EXPECT_STREQ(loadedSlide->GetClassName(), "tSavedSlide");
  EXPECT_FALSE(loadedSlide->IsEnabled());
  EXPECT_EQ(loadedSlide->GetOwner(), &copy);
  EXPECT_EQ(copy.CountStrategies(), 1u);

  // Saved again, the copy gives the same text.
  EXPECT_EQ(Save(copy), text);
  if (::testing::Test::HasFailure()) std::printf("%s\n", text.c_str());
}

TEST(DisplayObjectFile, FilesBelowVersionTwoReadTheBaseRectangle) {
  DebugCapture quiet;
  const std::string text =
      "<Root FileVersion=\"1.5\" mAlpha=\"0.5\">"
      "<mRect X=\"0\" Y=\"0\" W=\"1\" H=\"1\"/>"
      "<mBaseRect X=\"-1\" Y=\"-0.5\" W=\"2\" H=\"1\"/>"
      "</Root>";
  tObject object("OLD");
  Load(text, object, kOptions, 1.0f);
  guitest::ExpectRect(object.mRect, cRect(-1.0f, -0.5f, 2.0f, 1.0f));
  EXPECT_EQ(object.mAlpha, 0.5f);
  // Missing fields keep their values.
  EXPECT_STREQ(object.GetID(), "OLD");

  const std::string current =
      "<Root FileVersion=\"2\"><mRect X=\"0\" Y=\"0\" W=\"1\" H=\"1\"/>"
      "<mBaseRect X=\"-1\" Y=\"-0.5\" W=\"2\" H=\"1\"/></Root>";
  Load(current, object);
  guitest::ExpectRect(object.mRect, cRect(0.0f, 0.0f, 1.0f, 1.0f));
}

TEST(DisplayObjectFile, MessageTextsAreCutToTheirBuffer) {
  DebugCapture quiet;
  const std::string text = "<Root FileVersion=\"2\"><mAction-Cancel mMessageID=\"3\" mStringData=\"" +
                           std::string(80, 'x') + "\"/><mAction-Select/></Root>";
  tObject object("CUT");
  object.SetAction(kActionSelect, new cDisplayMessage(nullptr, 5, 0, 0, 0, 0.0f, "KEEP"));
  const std::string log = Load(text, object);
  ASSERT_NE(object.GetAction(kActionCancel), nullptr);
  EXPECT_EQ(std::string(object.GetAction(kActionCancel)->mStringData), std::string(49, 'x'));
  // An action object without a message ID keeps the message there was.
  ASSERT_NE(object.GetAction(kActionSelect), nullptr);
  EXPECT_STREQ(object.GetAction(kActionSelect)->mStringData, "KEEP");
}

// A file whose child carries the identifier of an object that is still being
// loaded above it, and children of the wrong kind.
TEST(DisplayObjectFile, AFileCannotNestAnObjectInItselfOrSlipInTheWrongKind) {
  DebugCapture quiet;
  const int objects = tSavedObject::sLive;
  const int slides = tSavedSlide::sLive;
  const std::string text =
      "<Root FileVersion=\"2\">"
      "<mChildList><Children>"
      "<A _DYN_CREATE_=\"1\"><mChildList><Children>"
      "<SELF _DYN_CREATE_=\"1\"/>"
      "<SLIDE _DYN_CREATE_=\"2\"/>"
      "</Children></mChildList></A>"
      "<AGAIN _DYN_CREATE_=\"1\"/>"
      "</Children></mChildList>"
      "<Strategies><X _DYN_CREATE_=\"3\"/><Y _DYN_CREATE_=\"2\"/></Strategies>"
      "<DO_NOT_CHANGE><tSavedObject ID=\"1\"/><tSavedSlide ID=\"2\"/><tSavedObject ID=\"3\"/></DO_NOT_CHANGE>"
      "</Root>";
  for (uint32_t options : {kOptions, kOptions | cSerialiser::DynCreateOnDemand}) {
    {
      tObject root("ROOT");
      Load(text, root, options);
      ASSERT_EQ(root.mChildList.Count(), 1u);
      cDisplayObject* a = root.mChildList.GetFirst();
      EXPECT_STREQ(a->GetID(), "A");
      EXPECT_EQ(a->mChildList.Count(), 0u);
      // The slide first met as a child went back; taken later as a strategy.
      ASSERT_EQ(root.CountStrategies(), 1u);
      EXPECT_STREQ(root.GetFirstStrategy()->GetClassName(), "tSavedSlide");
    }
    // Everything made for the file is gone with the serialiser or the tree.
    EXPECT_EQ(tSavedObject::sLive, objects);
    EXPECT_EQ(tSavedSlide::sLive, slides);
  }
}

}  // namespace
