// The game session's life of a level: the named animations start empty
// with each level, and no animation clip outlives the level that loaded it.
#include "game/session/GameSession.h"

#include <vector>

#include <gtest/gtest.h>

#include "anim/AnimClipLibrary.h"
#include "anim/AnimSets.h"
#include "level/LevelWorld.h"
#include "support/ContentFolder.h"
#include "tests/anim/AnimFixtures.h"
#include "world/ObjectList.h"

namespace {

class GameSessionLevelTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    ASSERT_TRUE(ObjectList::InitDefaults());
    mpClips = AnimClipLibrary::Create();
    ASSERT_NE(mpClips, nullptr);
    const std::vector<float> durations(3, 0.1f);
    Put("Anims/Wave.bac", anim_fixtures::RampClip(2, durations).Bytes());
  }
  void TearDown() override {
    GetGameSession().UnloadLevel();
    AnimSets::Clear();
    AnimClipLibrary::Destroy();
    ObjectList::Shutdown();
    ContentFolderTest::TearDown();
  }
  AnimClipLibrary* mpClips = nullptr;
};

TEST_F(GameSessionLevelTest, NamedAnimationsStartEmptyAndClipsGoWithTheLevel) {
  // Loaded before the level (the front end's): the level start frees the
  // names but leaves the clip.
  const int32_t before = AnimSets::LoadAnimation("Anims/Wave.bac");
  ASSERT_EQ(before, NamedClipTable::kFirstClipId);
  GetGameSession().StartLoadingScreen();
  ASSERT_NE(GetLevelWorld(), nullptr);
  EXPECT_EQ(AnimSets::NamedClips().mCount, 0);
  EXPECT_NE(mpClips->GetLoadedClip(before), nullptr);

  // A level's scripts load clips by name and by slot; the unload takes both.
  const int32_t named = AnimSets::LoadAnimation("Anims/Wave.bac");
  ASSERT_GE(named, NamedClipTable::kFirstClipId);
  ASSERT_GT(mpClips->LoadClip(5, "Anims/Wave.bac"), 0);
  GetGameSession().UnloadLevel();
  EXPECT_EQ(mpClips->GetSlot(named), nullptr);
  EXPECT_EQ(mpClips->GetSlot(5), nullptr);
  EXPECT_EQ(mpClips->GetSlot(before), nullptr);
  EXPECT_EQ(AnimSets::NamedClips().mCount, 0);

  // A new level start lets the last level go, its clips with it.
  GetGameSession().StartLoadingScreen();
  ASSERT_GT(mpClips->LoadClip(6, "Anims/Wave.bac"), 0);
  GetGameSession().StartLoadingScreen();
  EXPECT_EQ(mpClips->GetSlot(6), nullptr);
}

}  // namespace
