// The text objects: their properties and saved form, string names looked up
// in the string table, the wrapped layout (fit-height shrinking, lines
// below the bottom, vertical placement), one line kept within its width,
// and the enum object's names and numbers.
#include "gui/widgets/cDOString.h"

#include <string>
#include <vector>

#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "core/shell/Shell.h"
#include "gui/GuiDrawSupport.h"
#include "gui/GuiTestSupport.h"

namespace guitest {
namespace {

// Records the lines it draws.
template <typename Base>
class tRecording : public Base {
 public:
  using Base::Base;
  void OnLineDrawn(const cRect& rect, const char* text) override {
    mLines.push_back(text);
    mRects.push_back(rect);
  }
  std::vector<std::string> mLines;
  std::vector<cRect> mRects;
};
using tString = tRecording<cDOString>;
using tStringEnum = tRecording<cDOStringEnum>;

class TextObjectTest : public GuiDrawTest {
 protected:
  void SetUp() override {
    GuiDrawTest::SetUp();
    UseFixtureFont();
    const std::string strings = "SELECT Select\nBACK Back\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
  }
  void TearDown() override {
    GetStringTable()->Unload();
    GuiDrawTest::TearDown();
  }
  // A text object on the lower-left quarter of the screen (its screen
  // rectangle -1, -1, 1, 1: one object unit is half a screen unit).
  template <typename T = tString, typename... Args>
  T* Add(Args... args) {
    T* object = new T(cRect(-1.0f, -1.0f, 1.0f, 1.0f), "ID_TEXT", args...);
    EXPECT_TRUE(mManager->AddObject(object, cDisplayObjectList::kAddImmediately));
    return object;
  }
  static cDisplayContext Quarter() { return cDisplayContext(-1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 3, 3); }
  void Draw() {
    Fill(0xFF000000u);
    mManager->Render();
  }
};

TEST_F(TextObjectTest, FourteenPropertiesInOrderAndTheirStartValues) {
  cDOString text(cRect(-1, -1, 2, 2), "ID_TEXT", "shown");
  const char* names[] = {"mFont",        "mFlags",
                         "mJustify",     "mSpacingMode",
                         "mScale",       "mAspect",
                         "mPulseTime",   "mExtraWrappingYSpace",
                         "mColour1",     "mColour2",
                         "mEndColour1",  "mEndColour2",
                         "mpStringName", "mStringNameInTable"};
  const uint32_t base = text.mProperties.Count() - 14;
  for (uint32_t i = 0; i < 14; ++i) EXPECT_STREQ(text.mProperties.GetAt(base + i)->mpName, names[i]) << i;
  EXPECT_EQ(text.mProperties.Find("mColour1", true)->mValue.GetCode(), cVariant::kARGB);
  EXPECT_EQ(text.mJustify, 0x11u);
  EXPECT_EQ(text.mSpacingMode, 1u);
  EXPECT_EQ(text.mScale, 1.0f);
  EXPECT_EQ(text.mPulseTime, 1.0f);
  EXPECT_EQ(text.mColour1, cARGB(1, 1, 1, 1));
  EXPECT_EQ(text.mAvailable, 0u);
  EXPECT_STREQ(text.GetText(), "shown");
  EXPECT_STREQ(text.GetClassName(), "cDOString");
}

TEST_F(TextObjectTest, StringNamesResolveThroughTheTableOrSayTheyAreMissing) {
  cDOString text(cRect(-1, -1, 2, 2), "ID_TEXT", nullptr);
  EXPECT_TRUE(text.SetStringName("SELECT"));
  EXPECT_STREQ(text.GetText(), "Select");
  EXPECT_EQ(text.mStringNameInTable, 1u);

  EXPECT_FALSE(text.SetStringName("NOT_A_STRING"));
  EXPECT_STREQ(text.GetText(), "! Not In String Table !");
  EXPECT_EQ(text.mStringNameInTable, 0u);
  // With the flag clear the name is the text.
  EXPECT_TRUE(text.ResolveText());
  EXPECT_STREQ(text.GetText(), "NOT_A_STRING");

  // A saved object names its string and resolves it when read back.
  text.SetStringName("BACK");
  text.mScale = 0.75f;
  std::vector<char> memory(1 << 16);
  cFixedMemoryStream out(memory.data(), uint32_t(memory.size()), 0, kOpenWrite);
  {
    cXMLSerialiser saver(&out, 0, 2.0f);
    ASSERT_TRUE(saver.Open());
    EXPECT_TRUE(text.Serialise(&saver));
    saver.Close();
  }
  cFixedMemoryStream in(memory.data(), uint32_t(memory.size()), int32_t(out.GetLength()), kOpenRead);
  cDOString loaded(cRect(-1, -1, 2, 2), "ID_LOADED", nullptr);
  {
    cXMLSerialiser loader(&in, 0, 2.0f);
    ASSERT_TRUE(loader.Open());
    EXPECT_TRUE(loaded.Serialise(&loader));
    loader.Close();
  }
  EXPECT_STREQ(loaded.GetText(), "Back");
  EXPECT_EQ(loaded.mScale, 0.75f);
}

TEST_F(TextObjectTest, FitHeightDrawsTenTimesLargerWhenThatFitsElseTheLargestTriedScaleThatFits) {
  tString* small = Add("A");
  small->mFlags = cDOString::kWrap;
  small->mJustify = 0x30;
  Draw();
  EXPECT_FLOAT_EQ(small->mScale, 10.0f);
  ASSERT_EQ(small->mLines.size(), 1u);

  tString* text = Add("AAAA AAAA AAAA AAAA AAAA AAAA AAAA AAAA AAAA");
  text->mFlags = cDOString::kWrap;
  text->mJustify = 0x30;
  Draw();
  const float found = text->mScale;
  EXPECT_LT(found, 10.0f);
  // It fits, and every step shrank by no more than 0.9: the previous scale,
  // at most found / 0.9, did not fit.
  text->mJustify = 0x20;
  text->mScale = found;
  EXPECT_LE(text->LayoutWrapped(false, Quarter()), 2.0f);
  text->mScale = found / 0.9f * 1.001f;
  EXPECT_GT(text->LayoutWrapped(false, Quarter()), 2.0f);

  // The shrink flag alone shrinks from the scale as it is.
  tString* shrink = Add("AAAA AAAA AAAA AAAA AAAA AAAA AAAA AAAA AAAA");
  shrink->mFlags = cDOString::kWrap | cDOString::kShrink;
  shrink->mJustify = 0x20;
  shrink->mScale = 4.0f;
  Draw();
  EXPECT_LT(shrink->mScale, 4.0f);
  EXPECT_LE(shrink->LayoutWrapped(false, Quarter()), 2.0f);
}

TEST_F(TextObjectTest, LinesBelowTheBottomAreLaidOutButNotDrawn) {
  std::string many;
  for (int i = 0; i < 40; ++i) many += "A\n";
  tString* text = Add(many.c_str());
  text->mFlags = cDOString::kWrap;
  text->mJustify = 0x20;
  Draw();
  // A line is 16/240 of the screen high, 2/15 of the object: 15 fit.
  EXPECT_GE(text->mLines.size(), 14u);
  EXPECT_LE(text->mLines.size(), 16u);
  EXPECT_NEAR(text->LayoutWrapped(false, Quarter()), 39.0f * 2.0f / 15.0f + 0.1f, 0.1f);
  for (const cRect& r : text->mRects) EXPECT_GT(r.y + r.h, -1.0f);
  // Nothing is drawn below the object.
  const PixelBox box = Extent(0xFF000000u);
  EXPECT_LE(box.bottom, int(screenHeight) + 1);
  EXPECT_GE(box.top, int(screenHeight / 2) - 1);
}

TEST_F(TextObjectTest, WrappedTextIsPlacedByItsVerticalJustification) {
  // Two lines take (a line + the ascent) of height by the layout's count:
  // 16/240 and 12/240 of the screen, twice that in object units.
  const float height = 2.0f * (16.0f + 12.0f) / 240.0f;
  const struct {
    uint32_t justify;
    float offset;  // how far the block moves down, in object units
  } cases[] = {{0x20, 0.0f}, {0x10, (2.0f - height) / 2.0f}, {0x00, 2.0f - height}};
  for (const auto& c : cases) {
    tString* text = Add("AA AA");
    text->mFlags = cDOString::kWrap;
    text->mJustify = c.justify;
    // 0.0875 of the screen across holds "AA" but not "AA A".
    text->SetSize(0.0875f, 1.0f);
    Draw();
    ASSERT_EQ(text->mLines.size(), 2u) << c.justify;
    EXPECT_NEAR(text->mRects[0].y + text->mRects[0].h, -1.0f + (2.0f - c.offset) / 2.0f, 1e-4f) << c.justify;
    mManager->ClearTopPage();
  }
}

TEST_F(TextObjectTest, OneLineKeepsWithinItsWidthOnlyWithTheShrinkFlag) {
  tString* text = Add("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
  text->mJustify = 0x10;
  Draw();
  ASSERT_EQ(text->mRects.size(), 1u);
  EXPECT_GT(text->mRects[0].w, 1.0f);
  text->mFlags = cDOString::kShrink;
  text->mRects.clear();
  Draw();
  ASSERT_EQ(text->mRects.size(), 1u);
  EXPECT_LE(text->mRects[0].w, 1.0f + 1e-5f);
}

TEST_F(TextObjectTest, AnEnumShowsTheNameOfItsValueOrTheNumberAlone) {
  static constexpr cDOStringEnum::Entry kTable[] = {{0, "AB"}, {2, "BA"}};
  int32_t value = 2;
  tStringEnum* text = Add<tStringEnum>(&value, kTable, 2);
  tObject* child = new tObject("ID_CHILD");
  ASSERT_TRUE(text->AddChild(child, cDisplayObjectList::kAddImmediately));
  Draw();
  EXPECT_EQ(text->mLines, std::vector<std::string>{"BA"});
  EXPECT_EQ(child->mContexts.size(), 1u);
  EXPECT_EQ(text->mStringNameInTable, 0u);

  for (const auto& [shown, number] : {std::pair{-7, "-7"}, std::pair{42, "42"}}) {
    value = shown;
    text->mLines.clear();
    child->mContexts.clear();
    Draw();
    EXPECT_TRUE(text->mLines.empty());
    EXPECT_STREQ(text->mNumber, number);
    EXPECT_GT(CountNot(0xFF000000u), 0) << number;
    EXPECT_TRUE(child->mContexts.empty()) << "the number is drawn alone";
  }
}

TEST(TextObject, ThePulseClockWrapsIntoOnePeriod) {
  cDOString text(cRect(-1, -1, 2, 2), "ID_TEXT", "A");
  text.Update(0.75f);
  EXPECT_EQ(text.mPulseClock, 0.0f);
  text.mFlags = cDOString::kPulse;
  text.mPulseTime = 0.5f;
  EXPECT_EQ(text.Update(0.75f), kUpdateNone);
  EXPECT_FLOAT_EQ(text.mPulseClock, 0.25f);
  text.mPulseTime = 0.0f;
  text.Update(0.1f);
  EXPECT_EQ(text.mPulseClock, 0.0f);
}

}  // namespace
}  // namespace guitest
