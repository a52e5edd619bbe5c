// The model manager: sharing by file name and variant, private models,
// missing files, releases and their companion names, clearing, reloads, and
// model jobs of the background loader through the hooks it is given.
#include "render/model/ModelManager.h"

#include <chrono>
#include <functional>

#include "Platform/System.h"
#include "core/files/Files.h"
#include "render/mesh/Mesh.h"
#include "render/model/cModel.h"
#include "render/model/cModelMesh.h"
#include "render/texstore/Texstore.h"
#include "support/DebugCapture.h"
#include "tests/render/ModelFixtures.h"

namespace rendertest {
namespace {

// Checks which loads share a model, when a model is deleted and who owns it in between. The
// fixture puts a small quad as bike.rom, makes its managers the current ones and notes how many
// models are alive; TearDown expects that number again, so a test must release or delete what it
// loaded. The pool has four entries, few enough for a test to fill. The last test leaves the
// direct calls and sends the load and the release through a background loader, waiting on its
// state words.
class ModelManagerTest : public RendererFixture {
 protected:
  void SetUp() override {
    RendererFixture::SetUp();
    SetTextureManager(&textures);
    SetModelManager(&models);
    models.GetSearchPaths().AddPath(".");
    RomSpec spec;
    spec.meshes = {QuadMesh(kNoIndex)};
    // Differs from the levels passed in the tests, so a level read from the file can be
    // recognised.
    spec.lowest = 3;
    Put("bike.rom", BuildRom(spec));
    // A baseline instead of an assumed 0, so models alive before this test do not matter.
    liveModels = cModel::sLiveModels;
  }
  void TearDown() override {
    EXPECT_EQ(cModel::sLiveModels, liveModels);
    SetTextureManager(nullptr);
    SetModelManager(nullptr);
    RendererFixture::TearDown();
  }
  // An unknown model counts as 0, the same as an entry without references.
  uint32_t Count(const cModel* model) const {
    const ModelEntry* entry = models.FindEntry(model);
    return entry ? entry->mReferences : 0;
  }

  cTextureManager textures;
  ModelManager models{4};
  int32_t liveModels = 0;
};

TEST_F(ModelManagerTest, OneFileAndVariantIsOneCountedModel) {
  cModel* a = models.LoadModel("bike.rom", 0, 1, nullptr, 0, 1, 8);
  // Neither the directory nor the case of the letters takes part in the match, so no such
  // directory is needed.
  cModel* b = models.LoadModel("Somewhere/BIKE.ROM", 0, 1, nullptr, 0, 1, 8);  // matched by file name
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(Count(a), 2u);
  // The entry keeps the name from the first load, not the spelling of the second.
  EXPECT_STREQ(models.FindEntry(a)->mName, "bike.rom");
  // Another variant is loaded as a model of its own, although the file is the same.
  cModel* other = models.LoadModel("bike.rom", 0, 2, nullptr, 0, 1, 8);
  EXPECT_NE(other, a);
  // Two models of two triangles; the shared one is counted once despite its two references.
  EXPECT_EQ(models.TotalTriangles(), 4u);
  EXPECT_EQ(cModel::sLiveModels, liveModels + 2);
  EXPECT_TRUE(models.ReleaseModel(a));
  EXPECT_EQ(Count(a), 1u);
  EXPECT_TRUE(models.ReleaseModel(a));
  EXPECT_EQ(models.FindEntry(a), nullptr);
  EXPECT_TRUE(models.ReleaseModel(other));
  EXPECT_EQ(models.GetCount(), 0u);
}

TEST_F(ModelManagerTest, PrivateModelsAreNeverShared) {
  cModel* shared = models.LoadModel("bike.rom", 0, 0, nullptr, 0, 1, 8);
  // Flag 0x40 makes a model private: it is not looked up, and later loads do not find it.
  cModel* mine = models.LoadModel("bike.rom", 0x40, 0, nullptr, 0, 1, 8);
  cModel* again = models.LoadModel("bike.rom", 0x40, 0, nullptr, 0, 1, 8);
  EXPECT_NE(mine, shared);
  EXPECT_NE(again, mine);
  models.ReleaseModel(shared);
  // The shared model is gone by now, so the private ones are the only entries with this name, and
  // the load must pass them over.
  cModel* later = models.LoadModel("bike.rom", 0, 0, nullptr, 0, 1, 8);
  EXPECT_NE(later, mine);
  EXPECT_NE(later, again);
  for (cModel* m : {mine, again, later}) EXPECT_TRUE(models.ReleaseModel(m));
}

TEST_F(ModelManagerTest, MissingFilesFullPoolsAndBadFilesLeaveNoEntry) {
  EXPECT_EQ(models.LoadModel("nothere.rom", 0, 0, nullptr, 0, 1, 8), nullptr);
  // The file exists but is no model, so the failure comes after the lookup and has to undo the
  // entry.
  Put("bad.rom", Bytes(100, 7));
  DebugCapture capture;
  EXPECT_EQ(models.LoadModel("bad.rom", 0, 0, nullptr, 0, 1, 8), nullptr);
  EXPECT_TRUE(capture.Contains("Failed to load model '.\\bad.rom'"));
  EXPECT_EQ(models.GetCount(), 0u);
  cModel* loaded[4];
  // Different variants keep the loads from sharing, so four entries are taken.
  for (uint32_t i = 0; i < 4; ++i) ASSERT_NE(loaded[i] = models.LoadModel("bike.rom", 0, i, nullptr, 0, 1, 8), nullptr);
  EXPECT_EQ(models.LoadModel("bike.rom", 0, 9, nullptr, 0, 1, 8), nullptr);  // a pool of four
  for (cModel* m : loaded) models.ReleaseModel(m);
}

TEST_F(ModelManagerTest, EveryReleaseClearsTheCompanionNames) {
  cModel stranger;
  models.SetCompanionName(0, "head.rom");
  models.SetCompanionName(1, "legs.rom");
  EXPECT_STREQ(models.GetCompanionName(1), "legs.rom");
  // The release is refused because the manager did not load this model, yet the companion names go
  // all the same.
  EXPECT_FALSE(models.ReleaseModel(&stranger));
  EXPECT_EQ(models.GetCompanionName(0), nullptr);
  EXPECT_EQ(models.GetCompanionName(1), nullptr);
  EXPECT_FALSE(models.ReleaseModel(nullptr));
}

TEST_F(ModelManagerTest, AfterClearTheSameNameMakesANewModel) {
  cModel* before = models.LoadModel("bike.rom", 0, 0, nullptr, 0, 1, 8);
  // Clear forgets the entries without deleting the models. The old one stays alive, so the new one
  // cannot have its address, and the test has to delete it.
  models.Clear();
  EXPECT_EQ(models.GetCount(), 0u);
  cModel* after = models.LoadModel("bike.rom", 0, 0, nullptr, 0, 1, 8);
  EXPECT_NE(after, before);
  EXPECT_FALSE(models.ReleaseModel(before));  // forgotten, not deleted
  delete before;
  models.ReleaseModel(after);
}

TEST_F(ModelManagerTest, DetailLevelsSearchPathsReloadAndInk) {
  // Levels of 0 leave the choice to the file; other values replace it, as the next load shows with
  // 2 and 6.
  cModel* header = models.LoadModel("bike.rom", 0, 0, nullptr, 0, 0, 0);
  EXPECT_EQ(header->GetLowestLevel(), 3);  // from the file
  EXPECT_EQ(header->GetHighestLevel(), 8);
  cModel* given = models.LoadModel("bike.rom", 0, 1, nullptr, 0, 2, 6);
  EXPECT_EQ(given->GetLowestLevel(), 2);
  EXPECT_EQ(given->GetHighestLevel(), 6);

  RomSpec spec;
  spec.meshes = {QuadMesh(kNoIndex)};
  // Marks this quad apart from bike.rom, so the reload below can be recognised by its first
  // vertex.
  spec.meshes[0].vertices[0].position = {0, 9, 0};
  Put("Vehicles/quad.rom", BuildRom(spec));
  Put("Vehicles/quad.ink", BuildInk(0xCEFDAB, {{{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}}}));
  EXPECT_EQ(models.LoadModel("quad.rom", 0, 0, nullptr, 0, 1, 8), nullptr);
  models.GetSearchPaths().AddPath("Vehicles");
  // Flag 0x4 also loads the ink file, which has the same name as the model but for the extension.
  cModel* quad = models.LoadModel("quad.rom", 0x4, 0, nullptr, 0, 1, 8);
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(quad->GetInkTriangleCount(), 1);
  models.FreeAllInk();
  EXPECT_EQ(quad->GetInkTriangleCount(), 0);

  // Reloads in place: the address stays the same, so pointers held elsewhere remain good while the
  // contents change.
  EXPECT_EQ(models.ReloadModel(header, "Vehicles/quad.rom"), header);
  VertexStreams s;
  const cModelMesh& mesh = *header->GetMesh(0);
  ASSERT_TRUE(mesh.GetBuffer()->Lock(mesh.GetFirstVertex(), 4, &s));
  EXPECT_EQ(s.mpPositions[0], cVector3(0, 9, 0));
  EXPECT_EQ(models.ReloadModel(header, "Vehicles/none.rom"), nullptr);
  cModel stranger;
  EXPECT_EQ(models.ReloadModel(&stranger, "Vehicles/quad.rom"), nullptr);
  // The reload that failed did not take the model out of the manager, so it is still released
  // here.
  for (cModel* m : {header, given, quad}) models.ReleaseModel(m);
}

// Polls until the condition holds, giving way to the loader thread between tries. The limit of 20
// seconds turns a stuck loader into a failed test instead of a hang.
bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Platform::YieldThread();
  }
  return true;
}

TEST_F(ModelManagerTest, LoaderJobsLoadAndReleaseThroughTheHooks) {
  RomSpec spec;
  spec.meshes = {QuadMesh(kNoIndex)};
  Put("Preview/kart.rom", BuildRom(spec));
  InstallModelLoaderHooks();
  BackgroundLoader loader(8);
  ASSERT_TRUE(loader.Resume());
  void* result = nullptr;
  uint32_t state = 0;
  const float vector[3] = {0, 0, 0};
  // The loader's thread writes to result and state, so both must outlive the job, and result is
  // read only after state says done.
  loader.QueueModelLoad(&result, &state, "kart.rom", 0, 3, vector, "Preview", nullptr);
  ASSERT_TRUE(WaitFor([&] { return BackgroundLoader::ReadState(&state) == BackgroundLoader::kStateDone; }));
  auto* kart = static_cast<cModel*>(result);
  ASSERT_NE(kart, nullptr);
  EXPECT_TRUE(kart->IsLoaded());
  EXPECT_EQ(models.FindEntry(kart)->mVariant, 3u);
  // The job's search path was added to both managers and taken away again.
  for (int32_t slot = 0; slot < SearchPathList::kSlotCount; ++slot) {
    EXPECT_STRNE(models.GetSearchPaths().GetPath(slot) ? models.GetSearchPaths().GetPath(slot) : "", "Preview");
    EXPECT_EQ(textures.GetSearchPaths().GetPath(slot), nullptr);
  }
  ASSERT_TRUE(loader.QueueModelRelease(kart));
  void* file = nullptr;
  uint32_t fileState = 0;
  // The buffer that this load returns belongs to the test, which deletes it below.
  loader.QueueFileLoad(&file, &fileState, "bike.rom", 0);  // wakes the loader
  ASSERT_TRUE(WaitFor([&] { return models.GetCount() == 0; }));
  // Waits for this job too, because its result and state are locals of this test.
  ASSERT_TRUE(WaitFor([&] { return BackgroundLoader::ReadState(&fileState) == BackgroundLoader::kStateDone; }));
  delete[] static_cast<char*>(file);
  // Waiting jobs are cancelled before the hooks they would call are taken away.
  loader.CancelAll(true);
  BackgroundLoader::SetModelHooks(nullptr);
}

}  // namespace
}  // namespace rendertest
