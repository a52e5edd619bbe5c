// The debug inspector driven by scripted pads on the second controller:
// registering objects (the render camera among them), opening a page of an
// object's fields, editing integers and float pairs within their ranges
// with message 5, moving and sizing pages, the first controller kept out,
// and an object that goes away while its page is open.
#include "gui/inspector/DebugPage.h"

#include <cstring>
#include <string>
#include <vector>

#include "Kiln/cVector.h"
#include "gui/GuiTestSupport.h"
#include "gui/display/Display.h"
#include "gui/inspector/DebugPageSerialiser.h"
#include "gui/inspector/DebugRows.h"

namespace guitest {
namespace {

// An object whose settings the inspector shows.
struct tRecord {
  uint32_t mCount = 7;
  uint8_t mLevel = 100;
  float mSpeed = 1.0f;
  cRect mArea{0.0f, 0.0f, 9999.5f, -9999.5f};
  cVector2 mOffset{1.0f, 2.0f};
  char mLabel[8] = "label";
  bool mFlag = true;
  cARGB mColour{1, 1, 1, 1};

  static bool Read(void* object, cSerialiser* s) {
    tRecord* r = static_cast<tRecord*>(object);
    s->Serialise("Count", &r->mCount, 0u, 1000u);
    s->Serialise("Level", &r->mLevel, uint8_t(0), uint8_t(100));
    s->Serialise("Speed", &r->mSpeed, -5.0f, 5.0f);
    s->Serialise("Area", &r->mArea);
    s->Serialise("Offset", &r->mOffset);
    s->Serialise("Label", r->mLabel);
    s->Serialise("Flag", &r->mFlag);
    SerialiseColourRGBA(&r->mColour, s, "Colour");
    return true;
  }
};

class InspectorTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    SetPadReader(&mReader);
    Load("0 0 insert\n0 1 insert\n");
    mPage = mManager->GetDebugPage();
    mPage->SetVisible(true);
    Frames(4);
  }
  void Load(const std::string& script) { ASSERT_TRUE(Platform::LoadPadScript(script.data(), script.size())); }
  // A script of presses on port 1, one every quarter second from now on.
  void Presses(std::initializer_list<const char*> buttons, uint32_t port = 1) {
    std::string script;
    float t = 0.0f;
    for (const char* b : buttons) {
      script += std::to_string(t) + " " + std::to_string(port) + " press " + b + "\n";
      script += std::to_string(t + 0.1f) + " " + std::to_string(port) + " release " + b + "\n";
      t += 0.25f;
    }
    Load(script);
    Frames(int(t / kFrame) + 2);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      Platform::StepPadScript(kFrame);
      mManager->Update(kFrame);
      mManager->Render();
    }
  }
  // The page opened last on the root page.
  DebugPage* Nested() const {
    DebugPage* found = nullptr;
    for (cDisplayObject* c = mPage->mChildList.GetFirst(); c != nullptr; c = mPage->mChildList.GetNext(c))
      if (DebugPage* p = dynamic_cast<DebugPage*>(c)) found = p;
    return found;
  }
  template <typename T>
  static T* Row(DebugPage* page, const char* id) {
    return dynamic_cast<T*>(page->mChildList.FindByID(id, false));
  }
  static uint32_t Rows(const DebugPage* page) {
    uint32_t n = 0;
    for (cDisplayObject* c = page->mChildList.GetFirst(); c != nullptr; c = page->mChildList.GetNext(c))
      n += DebugPage::IsRow(c) ? 1 : 0;
    return n;
  }
  // Registers the record and opens its page with A.
  DebugPage* Open(tRecord* record) {
    mManager->ShowDebugPage(&tRecord::Read, record, "Record", 0);
    Frames(2);
    Presses({"A"});
    return Nested();
  }

  cPlatformPadReader mReader;
  DebugPage* mPage = nullptr;
};

TEST_F(InspectorTest, ASecondRegistrationKeepsOneRowNamedByTheWholeAddress) {
  tRecord record;
  cDisplayObject* row = mManager->ShowDebugPage(&tRecord::Read, &record, "Record", 0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(mManager->ShowDebugPage(&tRecord::Read, &record, "Again", 0), row);
  EXPECT_EQ(Rows(mPage), 1u);
  char id[DisplayManager::kDebugPageIDBytes];
  DisplayManager::FormatDebugPageID(&record, id);
  EXPECT_STREQ(row->GetID(), id);
  // The text shows the listing number, not the address: frames stay the same
  // from run to run.
  EXPECT_STREQ(static_cast<DebugObjectRow*>(row)->GetText(), "Record AT 0x1");
  mManager->CloseDebugPage(&record);
  Frames(30);
  EXPECT_EQ(Rows(mPage), 0u);
}

TEST_F(InspectorTest, TheRenderCameraRegistersThroughTheRenderersHook) {
  RenderCamera camera;
  EXPECT_EQ(camera.RegisterSettings(), 1);
  EXPECT_EQ(camera.RegisterSettings(), 1);
  EXPECT_EQ(Rows(mPage), 1u);
  DebugObjectRow* row = dynamic_cast<DebugObjectRow*>(mPage->mChildList.FindByID("ID_NONE", false));
  EXPECT_EQ(row, nullptr);
  char id[DisplayManager::kDebugPageIDBytes];
  DisplayManager::FormatDebugPageID(&camera, id);
  row = dynamic_cast<DebugObjectRow*>(mPage->mChildList.FindByID(id, false));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(std::string(row->GetText()).rfind("RenderCamera AT 0x", 0), 0u);
  if (DebugPage::TakesInput()) {
    Frames(2);
    Presses({"A"});
    DebugPage* fog = Nested();
    ASSERT_NE(fog, nullptr);
    // Five floats and the fog switch; the colour is an object and adds no row.
    EXPECT_EQ(Rows(fog), 6u);
    EXPECT_NE(Row<DebugIntRow<int32_t>>(fog, "Fog"), nullptr);
  }
  camera.UnregisterSettings();
  EXPECT_EQ(camera.mInspector, 0);
  // A row still drawn fades out first; one that never showed (no frame ran it
  // without inspector input) goes straight onto the death list.
  EXPECT_EQ(row->mLifeState, DebugPage::TakesInput() ? cDisplayObject::LIFE_FLAGGED : cDisplayObject::LIFE_DEATH_LIST);
  EXPECT_EQ(mPage->mChildList.FindByID(id, false), nullptr);
}

TEST_F(InspectorTest, SelectOpensTheFieldsAndAnEditedIntegerLandsInTheObjectWithMessage5) {
  if (!DebugPage::TakesInput()) GTEST_SKIP() << "the inspector takes no input in this build";
  std::vector<std::string> log;
  tListener listener(&log, "L");
  tRecord record;
  DebugPage* fields = Open(&record);
  ASSERT_NE(fields, nullptr);
  EXPECT_EQ(fields->GetRecord(), &record);
  EXPECT_EQ(std::string(fields->mCaptionText).rfind("Record AT 0x", 0), 0u);
  EXPECT_FLOAT_EQ(fields->mZedOffset, -1.0f);
  // Count, Level, Speed, Area (two pairs), Offset, Label; nothing for the
  // flag and the colour.
  EXPECT_EQ(Rows(fields), 7u);
  EXPECT_NE(Row<DebugIntRow<uint32_t>>(fields, "Count"), nullptr);
  EXPECT_NE(Row<DebugIntRow<uint8_t>>(fields, "Level"), nullptr);
  EXPECT_NE(Row<DebugFloatRow>(fields, "Area WH"), nullptr);
  EXPECT_NE(Row<DebugTextRow>(fields, "Label"), nullptr);

  // The first row takes the focus; A edits, up twice, B stops editing.
  Presses({"A", "UP", "UP", "B", "UP"});
  EXPECT_EQ(record.mCount, 9u);
  EXPECT_EQ(log, (std::vector<std::string>{"L:5:Count", "L:5:Count"}));
  EXPECT_EQ(Row<DebugIntRow<uint32_t>>(fields, "Count")->mEditing, 0u);
}

TEST_F(InspectorTest, AnIntegerAtItsMaximumStaysAndSendsNothing) {
  if (!DebugPage::TakesInput()) GTEST_SKIP() << "the inspector takes no input in this build";
  std::vector<std::string> log;
  tListener listener(&log, "L");
  tRecord record;
  DebugPage* fields = Open(&record);
  ASSERT_NE(fields, nullptr);
  DebugIntRow<uint8_t>* level = Row<DebugIntRow<uint8_t>>(fields, "Level");
  fields->mChildList.SetFocus(level, 0);
  Presses({"A", "UP", "UP"});
  EXPECT_EQ(level->mEditing, 1u);
  EXPECT_EQ(record.mLevel, 100);
  EXPECT_TRUE(log.empty());
  Presses({"DOWN"});
  EXPECT_EQ(record.mLevel, 99);
  EXPECT_EQ(log, std::vector<std::string>{"L:5:Level"});
  EXPECT_STREQ(level->mValueText, "99");
}

TEST_F(InspectorTest, ARectanglesFloatPairClampsAtTenThousand) {
  if (!DebugPage::TakesInput()) GTEST_SKIP() << "the inspector takes no input in this build";
  std::vector<cDisplayMessage> messages;
  tRecord record;
  DebugPage* fields = Open(&record);
  ASSERT_NE(fields, nullptr);
  DebugFloatRow* size = Row<DebugFloatRow>(fields, "Area WH");
  fields->mChildList.SetFocus(size, 0);
  Presses({"A"});
  ASSERT_EQ(size->mEditing, 1u);
  // Events at the translator's largest acceleration, 10 a step.
  InputEvent event;
  event.mPlayer = 1;
  event.mTriggered = 1;
  event.mAcceleration = 10.0f;
  for (uint32_t action : {kActionRight, kActionDown}) {
    event.mAction = action;
    EXPECT_TRUE(size->HandleInput(event));
  }
  EXPECT_EQ(record.mArea.w, 10000.0f);
  EXPECT_EQ(record.mArea.h, -10000.0f);
  size->Render(cDisplayContext());
  EXPECT_STREQ(size->mValueText, "10000.000 -10000.000");
  // A single float row leaves its missing second value alone.
  DebugFloatRow* speed = Row<DebugFloatRow>(fields, "Speed");
  speed->mEditing = 1;
  event.mAction = kActionUp;
  EXPECT_TRUE(speed->HandleInput(event));
  event.mAction = kActionRight;
  EXPECT_TRUE(speed->HandleInput(event));
  EXPECT_EQ(record.mSpeed, 5.0f);
}

TEST_F(InspectorTest, TheFirstControllerNeverReachesTheInspector) {
  tRecord record;
  mManager->ShowDebugPage(&tRecord::Read, &record, "Record", 0);
  Frames(2);
  Presses({"A", "Y", "B"}, 0);
  EXPECT_EQ(Nested(), nullptr);
  EXPECT_EQ(mPage->mMode, DebugPage::kModeDebug);
  EXPECT_TRUE(mManager->IsDebugPageOn());
}

TEST_F(InspectorTest, YStepsThroughMoveAndSizeModesWhereTheDirectionsMoveAndSizeThePage) {
  if (!DebugPage::TakesInput()) GTEST_SKIP() << "the inspector takes no input in this build";
  const cRect start = mPage->mRect;
  Presses({"Y"});
  EXPECT_EQ(mPage->mMode, DebugPage::kModeMove);
  // Held directions repeat with a growing amount.
  Load("0 1 press UP\n0.6 1 release UP\n0.7 1 press LEFT\n1.3 1 release LEFT\n");
  Frames(96);
  EXPECT_GT(mPage->mRect.y, start.y);
  EXPECT_LT(mPage->mRect.x, start.x);
  EXPECT_EQ(mPage->mRect.w, start.w);

  Presses({"Y"});
  EXPECT_EQ(mPage->mMode, DebugPage::kModeSize);
  InputEvent event;
  event.mPlayer = 1;
  event.mTriggered = 1;
  event.mAcceleration = 0.25f;
  const cRect before = mPage->mRect;
  for (uint32_t action : {kActionRight, kActionDown}) {
    event.mAction = action;
    EXPECT_TRUE(mPage->HandleInput(event));
  }
  EXPECT_FLOAT_EQ(mPage->mRect.w, before.w + 0.25f);
  EXPECT_FLOAT_EQ(mPage->mRect.h, before.h - 0.25f);
  EXPECT_EQ(mPage->mRect.x, before.x);

  Presses({"Y"});
  EXPECT_EQ(mPage->mMode, DebugPage::kModeDebug);
  Presses({"Y", "A"});
  EXPECT_EQ(mPage->mMode, DebugPage::kModeDebug) << "Select returns to Debug";
  // B closes the root page by hiding it.
  Presses({"B"});
  Frames(30);
  EXPECT_FALSE(mManager->IsDebugPageOn());
}

TEST_F(InspectorTest, AnObjectGoingAwayTurnsItsOpenPageAwayFromIt) {
  if (!DebugPage::TakesInput()) GTEST_SKIP() << "the inspector takes no input in this build";
  tRecord* record = new tRecord;
  DebugPage* fields = Open(record);
  ASSERT_NE(fields, nullptr);
  DebugIntRow<uint32_t>* count = Row<DebugIntRow<uint32_t>>(fields, "Count");
  fields->mChildList.SetFocus(count, 0);
  Presses({"A"});
  mManager->CloseDebugPage(record);
  delete record;
  EXPECT_EQ(fields->GetRecord(), nullptr);
  EXPECT_EQ(fields->mLifeState, cDisplayObject::LIFE_FLAGGED);
  // The page still fades out, drawing and taking input on its rows' own cells.
  InputEvent up;
  up.mPlayer = 1;
  up.mTriggered = 1;
  up.mAction = kActionUp;
  EXPECT_TRUE(count->HandleInput(up));
  EXPECT_EQ(*count->mpValue, 8u);
  Frames(40);
  EXPECT_EQ(Nested(), nullptr);
}

TEST(DebugPageSerialiser, EachFieldKindMakesItsRowAndCompoundsMakeNone) {
  DisplayManager manager(4, 0);
  DebugPage page("Fields", nullptr);
  struct {
    int8_t s8 = -3;
    uint8_t u8 = 3;
    int16_t s16 = -300;
    uint16_t u16 = 300;
    int32_t s32 = -30000;
    uint32_t u32 = 30000;
    float f = 0.5f;
    cVector2 v{1, 2};
    cRect r{1, 2, 3, 4};
    char buffer[6] = "abcde";
    char* owned = nullptr;
    double d = 1.0;
    cGenString text{"text"};
    cVector3 v3{1, 2, 3};
  } f;
  const uint32_t before = page.mChildList.Count();
  {
    DebugPageSerialiser s(&page, 0);
    EXPECT_EQ(s.GetKind(), cSerialiser::kKindEditor);
    EXPECT_TRUE(s.IsSaving());
    EXPECT_STREQ(s.GetFileName(), "bit bucket");
    EXPECT_FLOAT_EQ(page.mZedOffset, -1.0f);
    ASSERT_TRUE(s.Open());
    EXPECT_FALSE(s.BeginObject("Anything", cSerialiser::kObjectNamed));
    s.Serialise("S8", &f.s8, int8_t(-10), int8_t(10));
    s.Serialise("U8", &f.u8, uint8_t(0), uint8_t(10));
    s.Serialise("S16", &f.s16, int16_t(-1000), int16_t(1000));
    s.Serialise("U16", &f.u16, uint16_t(0), uint16_t(1000));
    s.Serialise("S32", &f.s32, -100000, 100000);
    s.Serialise("U32", &f.u32, 0u, 100000u);
    s.Serialise("F", &f.f, 0.0f, 1.0f);
    s.Serialise("V", &f.v);
    s.Serialise("R", &f.r);
    s.Serialise("Buffer", f.buffer);
    s.Serialise("Owned", &f.owned);
    s.Serialise("Constant", "fixed");
    // None of these adds a row.
    s.Serialise("D", &f.d, 0.0, 2.0);
    s.Serialise("Text", &f.text);
    s.Serialise("V3", &f.v3);
    s.Close();
  }
  // Six integers, a float, a vector, two for the rectangle, three texts.
  EXPECT_EQ(page.mChildList.Count() - before, 13u);
  EXPECT_NE(dynamic_cast<DebugIntRow<int8_t>*>(page.mChildList.FindByID("S8", false)), nullptr);
  EXPECT_NE(dynamic_cast<DebugIntRow<uint16_t>*>(page.mChildList.FindByID("U16", false)), nullptr);
  auto* u32 = dynamic_cast<DebugIntRow<uint32_t>*>(page.mChildList.FindByID("U32", false));
  ASSERT_NE(u32, nullptr);
  EXPECT_EQ(u32->mMax, 100000u);
  EXPECT_NE(dynamic_cast<DebugFloatRow*>(page.mChildList.FindByID("R XY", false)), nullptr);
  // Text rows copy what they show, no further than the field's buffer.
  auto* buffer = dynamic_cast<DebugTextRow*>(page.mChildList.FindByID("Buffer", false));
  ASSERT_NE(buffer, nullptr);
  std::memcpy(f.buffer, "ABCDEF", 6);  // no terminator left
  buffer->Render(cDisplayContext());
  EXPECT_STREQ(buffer->mValueText, "ABCDEF");
  auto* constant = dynamic_cast<DebugTextRow*>(page.mChildList.FindByID("Constant", false));
  ASSERT_NE(constant, nullptr);
  constant->Render(cDisplayContext());
  EXPECT_STREQ(constant->mValueText, "fixed");
}

}  // namespace
}  // namespace guitest
