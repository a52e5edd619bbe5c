// Texture animations: frame stepping and scrolling, the reading of
// anims.txt, the 64-animation list, and what the reader ignores.
#include <cmath>
#include <string>

#include "support/ContentFolder.h"
#include "support/DebugCapture.h"
#include "tools/level/writers/AnimsWriter.h"
#include "worldfx/texanim/TexAnims.h"

namespace {

// The size goes along with the pointer, so the reader works from a byte count and needs no
// terminator.
void Read(TexAnimManager& manager, const std::string& text) { manager.Read(text.data(), text.size()); }

// Null stands for two cases: no animation under that name, or one that scrolls. The IsScrolling
// test is what makes the downcast valid, so it has to stay in front of it.
FrameTexAnim* FrameAnim(const TexAnimManager& manager, const char* name) {
  TexAnim* animation = manager.FindForTexture(name);
  return animation != nullptr && !animation->IsScrolling() ? static_cast<FrameTexAnim*>(animation) : nullptr;
}

// The counterpart of FrameAnim: a frame animation under this name gives null instead of a wrong
// cast.
RollTexAnim* RollAnim(const TexAnimManager& manager, const char* name) {
  TexAnim* animation = manager.FindForTexture(name);
  return animation != nullptr && animation->IsScrolling() ? static_cast<RollTexAnim*>(animation) : nullptr;
}

}  // namespace

TEST(TexAnim, FramesStepByEndTimeAndWrapAtTheLastEnd) {
  TexAnimManager manager;
  // Without a framefps each frame lasts one second, so the two frames end at 1 and 2.
  Read(manager, "anims 1\nFrameAnim sign\nframes 2\nframe 0 0\nframe 0.5 0\n");
  FrameTexAnim* sign = FrameAnim(manager, "sign");
  ASSERT_NE(sign, nullptr);
  ASSERT_EQ(sign->GetFrameCount(), 2);
  EXPECT_EQ(sign->GetFrames()[0].mEndTime, 1.0f);
  EXPECT_EQ(sign->GetFrames()[1].mEndTime, 2.0f);

  // (elapsed seconds after the step, current frame, changed, u)
  const struct {
    // Used just to label a failure; the loop itself steps by a fixed 0.5.
    float mAt;
    int32_t mFrame;
    bool mChanged;
    // An end time already belongs to the next frame: at 1.0 frame 1 is showing, and at 2.0, the
    // last end, the cycle is back on frame 0. Steps of 0.5 are exact in binary, so the comparisons
    // need no tolerance.
    float mU;
  } steps[] = {{0.5f, 0, false, 0.0f}, {1.0f, 1, true, 0.5f}, {1.5f, 1, false, 0.5f}, {2.0f, 0, true, 0.0f}};
  for (const auto& step : steps) {
    manager.Update(0.5f);
    EXPECT_EQ(sign->GetCurrentFrame(), step.mFrame) << step.mAt;
    EXPECT_EQ(sign->HasChanged(), step.mChanged) << step.mAt;
    // A frame animation is active just on the steps that change its frame, so both flags are held
    // against the same column.
    EXPECT_EQ(sign->IsActive(), step.mChanged) << step.mAt;
    EXPECT_EQ(sign->GetOffset(), cUV(step.mU, 0.0f)) << step.mAt;
  }
  // The wrap takes the whole cycle off: 2.0 - 2.0 leaves exactly 0.
  EXPECT_EQ(sign->GetTime(), 0.0f);
}

TEST(TexAnim, FrameRateSetsTheEndTimes) {
  TexAnimManager manager;
  // A framefps holds for the frames after it until the next one. Two frames at 10 per second end
  // at 0.1 and 0.2, and the third, at 2 per second, adds 0.5 and ends at 0.7. The text also has no
  // line breaks, which the grammar does not need.
  Read(manager, "anims 1 FrameAnim a frames 3 framefps 10 frame 0 0 frame 0.25 0 framefps 2 frame 0.5 0.5");
  const FrameTexAnim* a = FrameAnim(manager, "a");
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->GetFrames()[0].mEndTime, 0.1f);
  EXPECT_FLOAT_EQ(a->GetFrames()[1].mEndTime, 0.2f);
  EXPECT_FLOAT_EQ(a->GetFrames()[2].mEndTime, 0.7f);
  EXPECT_EQ(a->GetFrames()[2].mUV[1], 0.5f);
}

TEST(TexAnim, RollPeriodsAndWrapping) {
  TexAnimManager manager;
  // A speed is one over its period: 2 gives 0.5 and -4 gives -0.25, scrolling backwards. The tiny
  // period counts as no scrolling; dividing by it would give a speed of a million.
  Read(manager, "anims 2 RollAnim water period 0.000001 2 RollAnim lava period -4 1");
  RollTexAnim* water = RollAnim(manager, "water");
  RollTexAnim* lava = RollAnim(manager, "lava");
  ASSERT_NE(water, nullptr);
  ASSERT_NE(lava, nullptr);
  EXPECT_EQ(water->GetUSpeed(), 0.0f);
  EXPECT_EQ(water->GetVSpeed(), 0.5f);
  EXPECT_EQ(lava->GetUSpeed(), -0.25f);

  lava->SetOffset(0.95f, 0.95f);
  lava->Update(0.1f);  // v moves by 0.1 and wraps; u moves back by 0.025
  EXPECT_NEAR(lava->GetUVOffset()[1], 0.05f, 1e-6f);
  EXPECT_NEAR(lava->GetUVOffset()[0], 0.925f, 1e-6f);
  // Wrapping works downwards too: 0.01 - 0.025 = -0.015 comes back in at 0.985.
  lava->SetOffset(0.01f, 0.0f);
  lava->Update(0.1f);
  EXPECT_NEAR(lava->GetUVOffset()[0], 0.985f, 1e-6f);
  EXPECT_TRUE(lava->HasChanged());
  EXPECT_TRUE(lava->IsActive());

  water->Update(std::nanf(""));  // a bad step leaves the offset where it was
  EXPECT_EQ(water->GetOffset(), cUV(0.0f, 0.0f));
}

TEST(TexAnim, GrammarCommentsCaseAndLookups) {
  TexAnimManager manager;
  DebugCapture log;
  // A comment runs to the end of its line, so the "anims 3" inside the second one must not create
  // slots.
  Read(manager, "// only a comment\n   // and another anims 3\n");
  EXPECT_EQ(manager.GetCount(), 0);
  EXPECT_EQ(manager.GetSlotCount(), 0);

  // Keywords match in any case, a comma separates numbers as a space does, and the words the
  // reader does not know (junk, 17, the rest of each split name) are passed over without a
  // message.
  Read(manager,
       "ANIMS 2 // the count\n"
       "fRaMeAnIm Tex_Sign_01 FRAMES 1 FrameFPS 4 FRAME 0.25,0.75 junk 17\n"
       "rollanim World/Water.01 PERIOD 0 4\n");
  EXPECT_EQ(manager.GetCount(), 2);
  EXPECT_EQ(log.Text(), "");
  // '_' and '/' separate tokens: the names are "Tex" and "World".
  const FrameTexAnim* sign = FrameAnim(manager, "tex");
  ASSERT_NE(sign, nullptr);
  EXPECT_EQ(sign->GetFrames()[0].mEndTime, 0.25f);
  EXPECT_EQ(sign->GetFrames()[0].mUV[1], 0.75f);
  // Lookups ignore case as well, and slots follow the order of the text.
  EXPECT_EQ(manager.FindForTexture("WORLD"), manager.GetSlot(1));
  // "Sign" was a left-over token after the name, so it names nothing.
  EXPECT_EQ(manager.FindForTexture("Sign"), nullptr);
  EXPECT_EQ(manager.FindForTexture(nullptr), nullptr);

  // Loading again replaces everything.
  Read(manager, "anims 1 RollAnim other period 1 1");
  EXPECT_EQ(manager.GetCount(), 1);
  EXPECT_EQ(manager.FindForTexture("tex"), nullptr);
}

TEST(TexAnim, TheSixtyFifthAnimationIsReportedAndNotAnimated) {
  // Two more than the list holds: t0 to t63 get in, t64 and t65 do not.
  std::vector<AnimsEntry> entries(66);
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].mbRoll = true;
    entries[i].mTexture = "t" + std::to_string(i);
    // One second per turn in u, so the 0.25 step further down must show as an offset of 0.25.
    entries[i].mPeriod[0] = 1.0f;
  }
  TexAnimManager manager;
  DebugCapture log;
  Read(manager, WriteAnimsText(entries));
  EXPECT_EQ(manager.GetCount(), TexAnimManager::TEX_ANIM_MAX);
  // One message for each refused animation, not one for the whole file.
  EXPECT_EQ(log.Count("Ballz mate!  Too many tex anims - increase TEX_ANIM_MAX pal!\n"), 2);
  EXPECT_NE(manager.FindForTexture("t63"), nullptr);
  EXPECT_EQ(manager.FindForTexture("t64"), nullptr);
  EXPECT_EQ(manager.GetSlot(64), nullptr);
  manager.Update(0.25f);
  EXPECT_EQ(manager.FindForTexture("t63")->GetOffset(), cUV(0.25f, 0.0f));
  manager.Clear();
  EXPECT_EQ(manager.GetCount(), 0);
  EXPECT_EQ(manager.GetSlotCount(), 0);
}

TEST(TexAnim, UnsupportedInputIsIgnoredWithAMessage) {
  struct Case {
    const char* mWhat;
    std::string mText;
    // A part of the expected message is enough, since the log is searched for it.
    const char* mMessage;
    int32_t mCount;      // animations listed
    int32_t mFramesOfA;  // frames of the frame animation "a", -1 when none
    float mLastEndOfA;   // end time of a's last frame
  };
  // One character over the limit. The token is dropped whole, so the "a" behind it becomes the
  // animation's name.
  const std::string longToken(256, 'x');
  // A refused value leaves the former state: after a bad framefps the frame still lasts one second
  // and ends at 1. A refused "anims" count leaves no room, so the animation behind it is not
  // listed. A frame with a bad number keeps its place but stays unset, with end time 0.
  const Case cases[] = {
      {"before anims", "FrameAnim a frames 1 frame 0 0", "'FrameAnim a' comes before 'anims', ignored", 0, -1, 0},
      {"beyond the count", "anims 1 FrameAnim a RollAnim b period 1 1 frames 2 frame 1 1",
       "'RollAnim b' is beyond the 1 animations of 'anims', ignored", 1, 0, 0},
      {"frames after a roll", "anims 1 RollAnim b frames 2", "'frames' without a frame animation", 1, -1, 0},
      {"frame after a roll", "anims 1 RollAnim b frame 0 0", "'frame' without a frame animation", 1, -1, 0},
      {"framefps after a roll", "anims 1 RollAnim b framefps 3", "'framefps' without a frame animation", 1, -1, 0},
      {"period after a frame animation", "anims 1 FrameAnim a period 1 1", "'period' without a roll animation", 1, 0,
       0},
      {"frames beyond 'frames'", "anims 1 FrameAnim a frames 1 frame 0 0 frame 1 1",
       "frame 1 of 'a' is beyond its 1 frames, ignored", 1, 1, 1.0f},
      {"framefps 0", "anims 1 FrameAnim a frames 1 framefps 0 frame 0 0", "'framefps 0' is not above 0", 1, 1, 1.0f},
      {"framefps below 0", "anims 1 FrameAnim a frames 1 framefps -2 frame 0 0", "'framefps -2' is not above 0", 1, 1,
       1.0f},
      {"framefps not finite", "anims 1 FrameAnim a frames 1 framefps 1e99 frame 0 0", "'1e99' is not a finite", 1, 1,
       1.0f},
      {"token over 255", "anims 1 FrameAnim " + longToken + " a frames 1 frame 0 0",
       "a token of 256 characters (more than 255) is skipped", 1, 1, 1.0f},
      {"count not a number", "anims two FrameAnim a", "'anims two': not a whole number", 0, -1, 0},
      {"count too large", "anims 5000 FrameAnim a", "'anims 5000' refused (0 to 4096)", 0, -1, 0},
      {"frames too many", "anims 1 FrameAnim a frames 5000", "5000 frames refused (0 to 4096)", 1, 0, 0},
      {"nan frame", "anims 1 FrameAnim a frames 1 frame nan 0", "'frame': 'nan' is not a finite number", 1, 1, 0},
  };
  for (const Case& c : cases) {
    // A new manager and log for each case, so that no message or animation carries over from the
    // row before.
    TexAnimManager manager;
    DebugCapture log;
    Read(manager, c.mText);
    EXPECT_TRUE(log.Contains(c.mMessage)) << c.mWhat << ": " << log.Text();
    EXPECT_EQ(manager.GetCount(), c.mCount) << c.mWhat;
    const FrameTexAnim* a = FrameAnim(manager, "a");
    EXPECT_EQ(a != nullptr ? a->GetFrameCount() : -1, c.mFramesOfA) << c.mWhat;
    // With no frames there is no last frame to index.
    if (a != nullptr && a->GetFrameCount() > 0) {
      EXPECT_EQ(a->GetFrames()[a->GetFrameCount() - 1].mEndTime, c.mLastEndOfA) << c.mWhat;
    }
    manager.Update(0.5f);  // nothing divides by zero or reads past its frames
  }
}

TEST(TexAnim, ARefusedAnimationsKeywordsNeverReachTheOneBefore) {
  TexAnimManager manager;
  DebugCapture log;
  // The count of 1 leaves no room for b. If its keywords fell through to a, a would have 4 frames
  // and its first one would end or sit elsewhere.
  Read(manager, "anims 1 FrameAnim a frames 1 frame 0.5 0.5 FrameAnim b frames 4 framefps 8 frame 1 1");
  const FrameTexAnim* a = FrameAnim(manager, "a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetFrameCount(), 1);
  EXPECT_EQ(a->GetFrames()[0].mEndTime, 1.0f);
  EXPECT_EQ(a->GetFrames()[0].mUV[0], 0.5f);
}

TEST(TexAnim, FrameAnimationsWithoutACycleStayOnFrameZero) {
  const char* texts[] = {
      "anims 1 FrameAnim a",                     // no frames at all
      "anims 1 FrameAnim a frames 0",            // zero frames
      "anims 1 FrameAnim a frames 3 frame 1 1",  // the last frame never set: it ends at 0
  };
  // The cycle length is the end time of the last frame, which is 0 or missing in all three texts,
  // so there is nothing to step through or wrap by.
  for (const char* text : texts) {
    TexAnimManager manager;
    Read(manager, text);
    FrameTexAnim* a = FrameAnim(manager, "a");
    ASSERT_NE(a, nullptr) << text;
    // 1.2 seconds in all, past the end of a one-second frame, so an animation that did step would
    // have left frame 0.
    for (int i = 0; i < 3; ++i) manager.Update(0.4f);
    EXPECT_EQ(a->GetCurrentFrame(), 0) << text;
    EXPECT_FALSE(a->HasChanged()) << text;
    EXPECT_TRUE(std::isfinite(a->GetTime())) << text;
    EXPECT_EQ(a->GetOffset(), a->GetFrameCount() > 0 ? cUV(1.0f, 1.0f) : cUV(0.0f, 0.0f)) << text;
  }
}

TEST(TexAnim, TextWithoutTerminatorIsReadWithinItsBytes) {
  // The buffer ends in the middle of a token: the reader stops at its end.
  const std::string text = "anims 1 RollAnim water period 0 4XXXX";
  TexAnimManager manager;
  // Cuts off the four X's. Reading beyond the given size would turn the last token into "4XXXX",
  // which is no number, and the v speed would not be 0.25.
  manager.Read(text.data(), text.size() - 4);
  const RollTexAnim* water = RollAnim(manager, "water");
  ASSERT_NE(water, nullptr);
  EXPECT_EQ(water->GetVSpeed(), 0.25f);
}

class TexAnimFileTest : public ContentFolderTest {
 protected:
  // The manager is shared through Instance(), so it is destroyed here or the next test would start
  // with this one's animations.
  void TearDown() override {
    TexAnimManager::Destroy();
    ContentFolderTest::TearDown();
  }
};

TEST_F(TexAnimFileTest, LoadsTheLevelsFileAndClearsWhenItIsMissing) {
  std::filesystem::create_directories(mTop / "Levels" / "Demo" / "World");
  AnimsEntry sign;
  sign.mTexture = "sign";
  // Half a second per frame, so the third of the three frames ends at 1.5.
  sign.mFramesPerSecond = 2.0f;
  sign.mFrames = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.5f}};
  AnimsEntry water;
  water.mbRoll = true;
  water.mTexture = "water";
  water.mPeriod[1] = 4.0f;
  ASSERT_TRUE(SaveAnimsFile("\\Levels\\Demo\\World\\anims.txt", {sign, water}));

  TexAnimManager* manager = TexAnimManager::Create();
  ASSERT_NE(manager, nullptr);
  // A second Create hands back the existing manager instead of replacing it.
  EXPECT_EQ(TexAnimManager::Create(), manager);
  EXPECT_EQ(TexAnimManager::Instance(), manager);
  DebugCapture log;
  manager->Load("\\Levels\\Demo\\World\\anims.txt");
  EXPECT_EQ(log.Text(), "");
  ASSERT_EQ(manager->GetCount(), 2);
  const FrameTexAnim* frames = FrameAnim(*manager, "SIGN");
  ASSERT_NE(frames, nullptr);
  EXPECT_EQ(frames->GetFrames()[2].mEndTime, 1.5f);
  EXPECT_EQ(RollAnim(*manager, "water")->GetVSpeed(), 0.25f);

  // A level without the file is a normal case: the former level's animations go and nothing is
  // logged.
  manager->Load("\\Levels\\Other\\World\\anims.txt");
  EXPECT_EQ(manager->GetCount(), 0);
  EXPECT_EQ(log.Text(), "");
}
