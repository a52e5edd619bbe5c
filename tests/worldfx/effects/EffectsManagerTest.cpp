// cEffectsManager: the orders of its calls, read from a recording services
// object, and the level's particle framework it makes and frees.
#include "worldfx/effects/cEffectsManager.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kiln/cHandleTable.h"
#include "particles/ParticleManager.h"
#include "particles/ParticleSystemLoader.h"
#include "particles/WorldParticles.h"
#include "particles/cParticleSystem.h"
#include "support/ContentFolder.h"
#include "worldfx/view/SceneSteps.h"

namespace {

// Records every step; the particle framework and the world particles are
// made by the program's own services, the other parts by the test.
class RecordingServices : public EffectsServices {
 public:
  void Run(EffectsStep step, cEffectsManager& m) override {
    // The step is noted before anything acts on it, so the list shows the order in which the
    // manager asked, including steps that stop at the return below.
    mSteps.push_back(GetEffectsStepName(step));
    if (step == EffectsStep::kReadParticleFile) mFiles.push_back(m.mpParticleFile);
    // Only the pointer being set matters: the manager tests it to decide whether the part exists.
    // It really points at an int, so nothing may call through it.
    if (step == EffectsStep::kCreateDistortion) m.mpDistortion = reinterpret_cast<DistortionEffect*>(&mFake);
    if (step == EffectsStep::kCreateDroplets) m.mpDroplets = reinterpret_cast<Droplets*>(&mFake);
    if (step == EffectsStep::kDeleteDistortion) m.mpDistortion = nullptr;
    if (step == EffectsStep::kDeleteDroplets) m.mpDroplets = nullptr;
    // The fakes stand in for these two parts: nothing of theirs is run.
    if (step == EffectsStep::kCreateDistortion || step == EffectsStep::kDeleteDistortion ||
        step == EffectsStep::kDistortionOff || step == EffectsStep::kCreateDroplets ||
        step == EffectsStep::kDeleteDroplets || step == EffectsStep::kSetUpDroplets ||
        step == EffectsStep::kResetDroplets)
      return;
    // The remaining steps run for real, which is why the tests can look at the particle manager
    // and the world particles afterwards.
    EffectsServices::Run(step, m);
  }
  // Handing the list over empties it, so each check sees only the steps since the last Take. The
  // file names in mFiles are not touched by this.
  std::vector<std::string> Take() { return std::exchange(mSteps, {}); }

  std::vector<std::string> mSteps;
  std::vector<std::string> mFiles;
  int mFake = 0;
};

using Steps = std::vector<std::string>;

class EffectsManagerTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    // The base class goes first, because Put needs the content folder it prepares.
    ContentFolderTest::SetUp();
    Put("Settings/Particles.xml",
        "<Root FileVersion=\"1.0\"><ParticleSystem Name=\"Smoke\" MaxParticles=\"4\">"
        "<Behaviour Name=\"cBehaviourMomentum\"/><Renderer Name=\"cRendererFlatFaceme\">"
        "<ParticleInfo Texture=\"t\" Box=\"b\"/></Renderer></ParticleSystem></Root>\n");
  }
  // As fixture members, the table and the services outlive any manager that a test body makes on
  // its stack.
  cHandleTable mTable{kHandleTableSlots};
  RecordingServices mServices;
};

TEST_F(EffectsManagerTest, ALevelsLifeRunsItsStepsInOrder) {
  // Made with new so that the checks after the delete can see what the destructor leaves behind.
  auto* effects = new cEffectsManager(&mServices);
  EXPECT_EQ(mServices.Take(), (Steps{"CreateParticleManager", "CreateParticleLoader", "ReadParticleFile"}));
  EXPECT_EQ(GetEffectsManager(), effects);
  EXPECT_TRUE(HasSceneStep(SceneStep::kWorldEffects));
  ASSERT_NE(ParticleManager::GetInstance(), nullptr);
  EXPECT_EQ(ParticleManager::GetInstance()->GetCapacity(), 80u);
  EXPECT_EQ(ParticleManager::GetInstance()->GetCount(), 1u);

  int query = 0;
  // The query is only stored and handed back here, so the address of any int will do.
  effects->Init(&query);
  EXPECT_EQ(mServices.Take(),
            (Steps{"CreateSkidMarks", "CreateBlobShadows", "PublishLevelQuery", "CreateTrails", "CreateWater",
                   "CreateDroplets", "CreateLensDroplets", "CreateFireStrips", "CreateLightTrails"}));
  EXPECT_EQ(GetEffectsLevelQuery(), &query);

  // The file does not exist, yet the world particles object is still made.
  effects->LoadSettings("D:\\Missing.wpd", 1);
  EXPECT_EQ(mServices.Take(), (Steps{"LoadWorldParticles", "CreateWeather", "LoadWaterSettings", "SetUpDroplets"}));
  ASSERT_NE(effects->mpWorldParticles, nullptr);

  effects->Update(0.016f);
  EXPECT_EQ(mServices.Take(), (Steps{"UpdateBlobShadows", "EmitWorldParticles"}));
  effects->Reset();
  EXPECT_EQ(mServices.Take(), (Steps{"ResetSkidStrips", "ClearLightTrails", "ResetDroplets"}));

  // Delete steps are issued even for parts this life never made, such as the distortion and the
  // rope strips. The world particles go before the particle manager and its loader, which come
  // last.
  delete effects;
  EXPECT_EQ(mServices.Take(),
            (Steps{"DeleteSkidMarks", "DeleteBlobShadows", "DeleteDroplets", "DeleteWeather", "DeleteTrails",
                   "DeleteWater", "DeleteLensDroplets", "DeleteWorldParticles", "DeleteDistortion", "DeleteRopeStrips",
                   "DeleteFireStrips", "DeleteLightTrails", "DeleteParticleManager", "DeleteParticleLoader"}));
  EXPECT_EQ(GetEffectsManager(), nullptr);
  EXPECT_EQ(GetEffectsLevelQuery(), nullptr);
  EXPECT_EQ(ParticleManager::GetInstance(), nullptr);
  EXPECT_EQ(ParticleSystemLoader::GetInstance(), nullptr);
  EXPECT_FALSE(HasSceneStep(SceneStep::kWorldEffects));
}

TEST_F(EffectsManagerTest, SkidMarksAreDrawnOnlyWhileTheGameRuns) {
  cEffectsManager effects(&mServices);
  // Drops the three steps of the constructor, so that the first check sees only Render.
  mServices.Take();
  for (int32_t subState : {0, 1, 2, 3, 5, 6, 7}) {
    SCOPED_TRACE(subState);
    effects.Render(0.016f, subState);
    EXPECT_EQ(mServices.Take(), (Steps{"RenderFireStrips", "RenderLightTrails"}));
  }
  // Of the states 0 to 7 only 4 adds the skid marks, and it puts them ahead of the strips and
  // trails.
  effects.Render(0.016f, 4);
  EXPECT_EQ(mServices.Take(), (Steps{"RenderSkidMarks", "RenderFireStrips", "RenderLightTrails"}));
}

TEST_F(EffectsManagerTest, OptionalPartsAreSkippedWhileTheyDoNotExist) {
  cEffectsManager effects(&mServices);
  mServices.Take();
  // No world particles, droplets or rope strips yet.
  effects.Update(0.016f);
  EXPECT_EQ(mServices.Take(), (Steps{"UpdateBlobShadows"}));
  effects.Reset();
  EXPECT_EQ(mServices.Take(), (Steps{"ResetSkidStrips", "ClearLightTrails"}));
}

TEST_F(EffectsManagerTest, ASecondDistortionOnlySwitchesTheFirstOff) {
  cEffectsManager effects(&mServices);
  mServices.Take();
  effects.CreateDistortion();
  EXPECT_EQ(mServices.Take(), (Steps{"CreateDistortion", "DistortionOff"}));
  // The first call left a pointer in mpDistortion, so this one makes nothing new. Both calls end
  // with the effect off.
  effects.CreateDistortion();
  EXPECT_EQ(mServices.Take(), (Steps{"DistortionOff"}));
}

TEST_F(EffectsManagerTest, AReloadDropsTheWorldParticlesAndReadsTheNamedOrTheLevelsFile) {
  cEffectsManager effects(&mServices);
  effects.LoadSettings("D:\\Missing.wpd", 1);
  mServices.Take();
  // The constructor has already read a file, and its name would otherwise head the list compared
  // at the end.
  mServices.mFiles.clear();
  // The old framework is taken down with the world particles first, then built again in the
  // constructor's order. The world particles stay null afterwards, and only LoadSettings brings
  // them back.
  EXPECT_EQ(effects.ReloadParticleSettings("Settings\\ParticleEditor.tpl"), 0);
  EXPECT_EQ(effects.mpWorldParticles, nullptr);
  EXPECT_EQ(mServices.Take(), (Steps{"DeleteWorldParticles", "DeleteParticleManager", "DeleteParticleLoader",
                                     "CreateParticleManager", "CreateParticleLoader", "ReadParticleFile"}));
  // The editor's file is missing here: an empty manager, quietly.
  EXPECT_EQ(ParticleManager::GetInstance()->GetCount(), 0u);
  // A null name selects the level's own file, which the fixture wrote with one system, so the
  // count goes back to 1.
  effects.ReloadParticleSettings(nullptr);
  EXPECT_EQ(ParticleManager::GetInstance()->GetCount(), 1u);
  EXPECT_EQ(mServices.mFiles, (std::vector<std::string>{"Settings\\ParticleEditor.tpl", "Settings\\Particles.xml"}));
}

TEST_F(EffectsManagerTest, APlacedSystemEmitsEveryUpdate) {
  WorldParticles::FileEntry entry{};
  // The name must match the system in the fixture's XML, since the placed entry refers to it by
  // name.
  std::snprintf(entry.mName, sizeof entry.mName, "Smoke");
  entry.mFrame = kMatrix33Identity;
  entry.mSpeed = 1.0f;
  ASSERT_TRUE(WorldParticles::WriteFile("D:\\Demo.wpd", &entry, 1));
  // No recorder is passed, so the manager runs on its default services from the file to the live
  // particle.
  cEffectsManager effects;
  effects.Init(nullptr);
  effects.LoadSettings("D:\\Demo.wpd", 1);
  ASSERT_NE(effects.mpWorldParticles, nullptr);
  EXPECT_EQ(effects.mpWorldParticles->GetCount(), 1);
  effects.Update(0.016f);
  effects.Update(0.016f);
  // Each update emits one particle. Two updates of 0.016 s give 2, below the system's limit of 4
  // and too soon for the first to have died.
  EXPECT_EQ(ParticleManager::GetInstance()->FindSystem("Smoke").Get()->GetLiveCount(), 2);
}

}  // namespace
