// The demo content's textures and model load as the start-up and the game
// load them: "Init\White", the placeholder "Init/Missing", the shared
// "white", and the demo model with its layers, strips, patch, ink and shadow,
// from the loose files and from the archive.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "Platform/Files.h"
#include "Platform/System.h"
#include "core/archive/Archive.h"
#include "core/files/Files.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/image/Image.h"
#include "render/model/ModelManager.h"
#include "render/model/cModel.h"
#include "render/model/cModelMesh.h"
#include "render/texstore/Texstore.h"

namespace {

// Runs one check of the demo content twice, first with the host files alone and then with an
// archive mounted beside them in the same file system manager. SetUp points the platform at the
// Content directory, registers the host files, starts the graphics and makes the fixture's two
// managers the current ones, in that order, because the loads go through all of them. The shared
// check loads textures and models, releases them and expects an empty texture manager at the end,
// so a leaked reference fails it.
class DemoModelContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* source = std::getenv("ZORVEX_SOURCE_DIR");
    if (source == nullptr) GTEST_SKIP() << "ZORVEX_SOURCE_DIR is not set";
    const std::filesystem::path content = std::filesystem::path(source) / "Content";
    ASSERT_TRUE(Platform::SetContentRoot(content.c_str()));
    mManager.RegisterFileSystem(&mHost, "HOST");
    ASSERT_EQ(GraphicsStartup("test", 2, 64.0f, 48.0f, 32), 1);
    SetTextureManager(&mTextures);
    SetModelManager(&mModels);
    mTextures.GetSearchPaths().AddPath(".");
    mModels.GetSearchPaths().AddPath(".");
    mStarted = true;
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when SetUp skipped or failed, and then there is no graphics
    // device to shut down.
    if (!mStarted) return;
    SetTextureManager(nullptr);
    SetModelManager(nullptr);
    GraphicsShutdown();
    Platform::SetContentRoot(nullptr);
  }

  void CheckTexturesAndModel() {
    cTexture* white = mTextures.LoadTexture("Init\\White", kImageFormatAuto, 1, 0, -1);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->GetImageFormat(), uint32_t(kImageFormatARGB8888));
    cTexture* missing = mTextures.LoadTexture("Nowhere\\nothing", kImageFormatAuto, 1, 0, -1);
    EXPECT_EQ(missing->GetWidth(), 8u);  // the placeholder

    cModel* demo = mModels.LoadModel("Models\\demo.rom", kModelLoadInk | kModelLoadShadow, 0, nullptr, 0, 1, 8);
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(demo->GetLayerCount(), 2u);
    EXPECT_EQ(demo->GetPatchTotal(), 1u);
    ASSERT_EQ(demo->GetMeshCount(), 1);
    EXPECT_EQ(demo->GetMesh(0)->GetStripCount(), 2);
    // Strips are counted apart from list triangles, so a mesh made wholly of strips reports 0
    // here.
    EXPECT_EQ(demo->GetMesh(0)->GetTriangleCount(), 0u);
    EXPECT_EQ(demo->GetInkTriangleCount(), 2);
    ASSERT_NE(demo->GetShadowModel(), nullptr);
    EXPECT_EQ(demo->GetShadowModel()->GetTriangleTotal(), 2u);
    for (int32_t i = 0; i < demo->GetTextureCount(); ++i) {
      const cTexture* t = demo->GetTextureSlots()[i].mpTexture;
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->GetWidth(), 32u) << demo->GetTextureSlots()[i].mpName;  // found, not the placeholder
    }
    // The same file under another variant and with white textures is a second model. The widths
    // tell the sources apart: 32 from a file, 8 for the placeholder, 4 for the white texture.
    cModel* allWhite = mModels.LoadModel("Models\\demo.rom", kModelWhiteTextures, 1, nullptr, 0, 1, 8);
    ASSERT_NE(allWhite, nullptr);
    EXPECT_EQ(allWhite->GetTextureSlots()[0].mpTexture->GetWidth(), 4u);

    // The models hold references to textures, so both must go before the count can reach 0.
    EXPECT_TRUE(mModels.ReleaseModel(demo));
    EXPECT_TRUE(mModels.ReleaseModel(allWhite));
    mTextures.FreeTexture(white);
    mTextures.FreeTexture(missing);
    EXPECT_EQ(mTextures.GetCount(), 0u);
  }

  // Declared before the manager that keeps its address, so it is destroyed after it.
  cHostFileSystem mHost{{"D:", nullptr}};
  cFileSystemManager mManager;
  cTextureManager mTextures;
  ModelManager mModels{8};
  bool mStarted = false;
};

TEST_F(DemoModelContentTest, FromTheLooseFiles) { CheckTexturesAndModel(); }

TEST_F(DemoModelContentTest, FromTheArchive) {
  cArchiveFileSystem* archive = MountArchive(&mManager, "archive.xml");
  ASSERT_NE(archive, nullptr);
  CheckTexturesAndModel();
  // The manager holds the archive's pointer, so it is unregistered before the delete. A fatal
  // failure inside the check returns from the check alone, so this still runs.
  mManager.UnregisterFileSystem(archive);
  delete archive;
}

}  // namespace
