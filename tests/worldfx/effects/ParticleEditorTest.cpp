// ParticleEditor: the pad's controls on the cursor, the entries and the
// orbit camera, and the placements written and read back.
#include "worldfx/effects/ParticleEditor.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Kiln/cHandleTable.h"
#include "particles/WorldParticles.h"
#include "support/ContentFolder.h"
#include "worldfx/effects/cEffectsManager.h"

namespace {

// An editor whose pad is an array the test sets.
class PadEditor : public ParticleEditor {
 public:
  float ReadControl(int32_t control) override { return mPad[control]; }
  float mPad[kControlCount] = {};
};

std::string System(const std::string& name, int count = 8) {
  return "<ParticleSystem Name=\"" + name + "\" MaxParticles=\"" + std::to_string(count) +
         "\"><Behaviour Name=\"cBehaviourMomentum\"/><Renderer Name=\"cRendererFlatFaceme\">"
         "<ParticleInfo Texture=\"t\" Box=\"b\"/></Renderer></ParticleSystem>";
}
std::string File(const std::string& systems) { return "<Root FileVersion=\"1.0\">" + systems + "</Root>\n"; }

class ParticleEditorTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    Put("Settings/Particles.xml", File(System("Game")));
    // The system named INVALID marks the end of the template's names. AfterTheStop behind it must
    // not be offered, which leaves three names to step through.
    Put("Settings/ParticleEditor.tpl",
        File(System("Plume") + System("Fountain") + System("Mist") +
             "<ParticleSystem Name=\"INVALID\" MaxParticles=\"0\"/>" + System("AfterTheStop")));
    mpEffects = new cEffectsManager();
  }
  void TearDown() override {
    // The effects manager goes first, while the content folder is still set up and the handle
    // table, a member of the fixture, still exists.
    delete mpEffects;
    ContentFolderTest::TearDown();
  }
  // One frame with the control held, then one with it let go.
  void Press(int32_t control) {
    // A button acts when it goes down, not while it is held, so the second frame with the control
    // at 0 is what lets the next Press count. Both frames last 0 seconds, so nothing that depends
    // on time moves.
    mEditor.mPad[control] = 1.0f;
    mEditor.Update(0.0f);
    mEditor.mPad[control] = 0.0f;
    mEditor.Update(0.0f);
  }

  cHandleTable mTable{kHandleTableSlots};
  cEffectsManager* mpEffects = nullptr;
  PadEditor mEditor;
};

TEST_F(ParticleEditorTest, HoldingPlaceAwayFromEveryEntryPlacesOne) {
  mEditor.mPad[12] = 1.0f;
  for (int frame = 0; frame < 10; ++frame) mEditor.Update(0.016f);
  EXPECT_EQ(mEditor.mCount, 1);
  mEditor.mPad[12] = 0.0f;
  mEditor.Update(0.016f);
  // The working entry still sits on the placed one: this press picks it up.
  Press(12);
  EXPECT_EQ(mEditor.mCount, 0);
}

TEST_F(ParticleEditorTest, AnEntryIsPickedWithinThreeTenthsOfTheCursor) {
  // The placed entries are those below mCount, and the slot at mCount is the working entry that
  // moves with the cursor. With one entry placed, slot 1 stands for the cursor and slot 0 is what
  // it may find.
  mEditor.mCount = 1;
  mEditor.mEntries[0].mPosition = cVector3(0, 0, 0);
  for (float distance : {0.29f, 0.31f}) {
    mEditor.mEntries[1].mPosition = cVector3(distance, 0, 0);
    EXPECT_EQ(mEditor.FindEntryNearCursor(), distance < 0.3f ? 0 : -1) << distance;
  }
}

TEST_F(ParticleEditorTest, TheCursorMovesFasterWithTheCameraFarther) {
  struct Case {
    // Over a tenth of a second these are speeds of 10 and 50 units a second: twenty times the
    // distance gives five times the speed, so the two are not proportional.
    float distance, moved;
  } cases[] = {{1.0f, 1.0f}, {20.0f, 5.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    PadEditor editor;
    editor.mDistance = c.distance;
    editor.mPad[6] = 1.0f;  // right, for a tenth of a second
    editor.Update(0.1f);
    EXPECT_NEAR(editor.mCursor.x, c.moved, 1e-5f);
  }
}

TEST_F(ParticleEditorTest, TheOrbitCameraLooksAtTheCursor) {
  // An update of 0 seconds works out the camera without moving it. It sits 3 units along z from
  // the cursor at the origin, so the third row, the view direction, is (0, 0, -1).
  mEditor.Update(0.0f);
  EXPECT_NEAR(mEditor.mCameraPosition.z, 3.0f, 1e-6f);
  EXPECT_EQ(mEditor.mCameraFrame.row[0].x, -1.0f);
  EXPECT_EQ(mEditor.mCameraFrame.row[1].y, 1.0f);
  EXPECT_EQ(mEditor.mCameraFrame.row[2].z, -1.0f);

  mEditor.mPad[2] = 1.0f;  // yaw up by 0.2
  mEditor.Update(0.2f);
  EXPECT_NEAR(mEditor.mCameraPosition.x, 3.0f * std::sin(0.2f), 1e-5f);
  EXPECT_NEAR(mEditor.mCameraPosition.z, 3.0f * std::cos(0.2f), 1e-5f);
  mEditor.mPad[2] = 0.0f;

  // Nearer and farther together: farther wins.
  mEditor.mPad[4] = mEditor.mPad[5] = 1.0f;
  // The distance changes by 10 units a second: 3 + 0.1 * 10 = 4. Ten more seconds would make it
  // 104, but it is held at 20.
  mEditor.Update(0.1f);
  EXPECT_FLOAT_EQ(mEditor.mDistance, 4.0f);
  mEditor.Update(10.0f);
  EXPECT_FLOAT_EQ(mEditor.mDistance, 20.0f);

  // Pitch is held short of straight up: the cursor keeps moving forward.
  mEditor.mPad[1] = 1.0f;
  mEditor.Update(100.0f);
  EXPECT_FLOAT_EQ(mEditor.mPitch, ParticleEditor::kMaxPitch);
  mEditor.mPad[1] = 0.0f;
  mEditor.Update(0.0f);
  const cVector3 before = mEditor.mCursor;
  mEditor.mPad[10] = 1.0f;
  mEditor.Update(0.01f);
  // Looking straight down, the view would have no level part to take a forward direction from. A
  // finite position that has also changed shows that the pitch limit keeps such a part.
  EXPECT_TRUE(std::isfinite(mEditor.mCursor.x) && std::isfinite(mEditor.mCursor.z));
  EXPECT_GT((mEditor.mCursor - before).Length(), 0.0f);
}

TEST_F(ParticleEditorTest, SpeedNeverFallsBelowZero) {
  mEditor.mPad[17] = 1.0f;
  // With nothing placed, slot 0 is the working entry, the one the speed control acts on. Ten
  // seconds of lowering is meant to run well into the limit.
  for (int frame = 0; frame < 100; ++frame) mEditor.Update(0.1f);
  EXPECT_EQ(mEditor.mEntries[0].mSpeed, 0.0f);
}

TEST_F(ParticleEditorTest, TheTemplatesNamesEndAtTheStopAndWrapRound) {
  Press(15);  // preview: the template's systems and names
  EXPECT_EQ(mEditor.mNameCount, 3);
  EXPECT_STREQ(mEditor.mEntries[0].mName, "Plume");
  mEditor.mPreview = 0;
  std::string seen;
  for (int i = 0; i < 3; ++i) {
    mEditor.mPreview = 1;
    Press(13);
    seen += std::string(mEditor.mEntries[0].mName) + " ";
  }
  EXPECT_EQ(seen, "Fountain Mist Plume ");
}

TEST_F(ParticleEditorTest, SavedPlacementsLoadBackAsTheWorldAndTheEditorReadThem) {
  mEditor.Reload(true);
  for (int i = 0; i < 3; ++i) {
    ParticleEditor::Entry& w = mEditor.mEntries[mEditor.mCount];
    w.mPosition = cVector3(float(i), 2.0f, 3.0f);
    w.mFrame = cMatrix33::RotationY(0.5f * float(i));
    w.mSpeed = 1.5f + float(i);
    // The cursor is set to the entry's place so that the two agree when Press updates. The places
    // are 1 unit apart, beyond the pick-up distance of 0.3, so each press places a new entry
    // instead of lifting the last.
    mEditor.mCursor = w.mPosition;
    Press(12);
  }
  ASSERT_EQ(mEditor.mCount, 3);
  ASSERT_TRUE(mEditor.Save());

  WorldParticles world;
  ASSERT_EQ(world.Load(ParticleEditor::kPlacementFile), 3);
  PadEditor loaded;
  ASSERT_TRUE(loaded.Load());
  ASSERT_EQ(loaded.mCount, 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(world.GetPlacement(i).mPosition.x, float(i));
    EXPECT_EQ(world.GetPlacement(i).mSpeed, 1.5f + float(i));
    // Compared exactly, not within a tolerance: the sines of 0.5 and 1 have no short decimal form,
    // so this holds only if the file keeps every bit of a float.
    EXPECT_EQ(world.GetPlacement(i).mFrame.row[0].z, cMatrix33::RotationY(0.5f * float(i)).row[0].z);
    EXPECT_EQ(loaded.mEntries[i].mPosition.x, float(i));
    EXPECT_EQ(loaded.mEntries[i].mSpeed, 1.5f + float(i));
    EXPECT_EQ(loaded.mEntries[i].mValid, 1);
    EXPECT_STREQ(loaded.mEntries[i].mName, "Plume");
  }
}

TEST_F(ParticleEditorTest, AReloadRemovesEveryPlacedEntryWhoseSystemIsGone) {
  mEditor.Reload(true);
  // The three missing systems stand side by side because removing an entry moves the next one into
  // its slot. A loop that stepped on after each removal would leave Gone2 behind.
  const char* names[] = {"Plume", "Gone1", "Gone2", "Gone3", "Mist"};
  for (const char* name : names) {
    mEditor.BindEntry(name, mEditor.mCount);
    ++mEditor.mCount;
  }
  mEditor.Reload(false);
  ASSERT_EQ(mEditor.mCount, 2);
  EXPECT_STREQ(mEditor.mEntries[0].mName, "Plume");
  EXPECT_STREQ(mEditor.mEntries[1].mName, "Mist");
}

TEST_F(ParticleEditorTest, LongTemplatesAndFilesAreClampedToTheTables) {
  std::string systems;
  for (int i = 0; i < ParticleEditor::kMaxNames + 5; ++i) systems += System("S" + std::to_string(i), 1);
  Put("Settings/ParticleEditor.tpl", File(systems));
  EXPECT_EQ(mEditor.LoadSystemNames(), ParticleEditor::kMaxNames);

  std::vector<WorldParticles::FileEntry> entries(ParticleEditor::kMaxEntries + 3);
  for (WorldParticles::FileEntry& e : entries) {
    e = WorldParticles::FileEntry{};
    std::snprintf(e.mName, sizeof e.mName, "S0");
    e.mFrame = kMatrix33Identity;
  }
  ASSERT_TRUE(WorldParticles::WriteFile(ParticleEditor::kPlacementFile, entries.data(), int32_t(entries.size())));
  ASSERT_TRUE(mEditor.Load());
  // One less than the table's size, because the slot at mCount must stay free for the working
  // entry. A full table would put that entry past the end.
  EXPECT_EQ(mEditor.mCount, ParticleEditor::kMaxEntries - 1);
}

}  // namespace
