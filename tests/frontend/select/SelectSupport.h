// The fixture of the vehicle select page and its preview: the front end's
// drawing fixture with the demo content's vehicles, a model manager, a
// running background loader that the test can hold, pad 0 active, a few
// texts, and the unlockable items the tests lock.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "Platform/System.h"
#include "core/files/Files.h"
#include "core/shell/Shell.h"
#include "frontend/FrontEndGoldenSupport.h"
#include "frontend/select/Select.h"
#include "game/controls/Controls.h"
#include "game/objectives/Objectives.h"
#include "game/setup/Setup.h"
#include "render/model/Model.h"

namespace selecttest {

// Gives the vehicle select tests a page inside a real front end state, fed by a real background
// loader that reads vehicle folders copied under mTop. A test calls Open, then Settle until the
// page is at rest, and may compare the screen with CheckGolden. Page time moves only when Frame is
// called, while loads take real time, so WaitFor bridges the two by polling its condition every
// millisecond and giving up after 20 seconds. The managers, loader and unlock list are global, so
// TearDown takes them down in an order that lets the page go first.
inline bool WaitFor(const std::function<bool()>& done) {
  // The steady clock does not jump when the system time is set, so the limit holds. A load that
  // never ends fails the test instead of hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Platform::Sleep(1);
  }
  return true;
}

// Items by key name: locked ones need a criterion, the others are there
// from the start.
inline std::string ItemsXml(bool lockMk2, bool lockDevil) {
  auto item = [](const char* id, bool locked) {
    return std::string("<UnlockableItem ID=\"") + id +
           "\" Description=\"A\" HintString=\"A\" Category=\"A\" NotifyFlag=\"no\">" +
           (locked ? "<Criteria Type=\"ComboScore\" LevelNumber=\"1\" ComboScore=\"500\" />"
                   : "<Criteria Type=\"AvailableFromStart\" />") +
           "</UnlockableItem>\n";
  };
  // The list holds just the two items the tests lock, so each call to Lock states both of them
  // anew.
  return "<Root FileVersion=\"1.0000000\">\n" + item("Dirt_Bike_Type_1_Mark_II", lockMk2) +
         item("Devil_Bike", lockDevil) + "</Root>\n";
}

class SelectTest : public fegolden::FrontEndGoldenTest {
 protected:
  void SetUp() override {
    FrontEndGoldenTest::SetUp();
    if (HasFatalFailure()) return;
    for (const char* folder : {"Env", "vehicles/bikes/QX_Dirt_1", "vehicles/bikes/QX_Dirt_2",
                               "vehicles/bikes/SharedDirtBike", "vehicles/bikes/Mini_Moto", "vehicles/bikes/Shared",
                               "vehicles/Trikes/QX_Trike_1", "vehicles/Cars/Icecream_Van", "vehicles/Cars/Shared"}) {
      const std::filesystem::path from = fegolden::Source() / "Content" / folder;
      std::filesystem::create_directories(mTop / folder);
      // The overwrite option matters when files from an earlier test are still in the folder;
      // without it the copy would throw on the first one that exists.
      std::filesystem::copy(
          from, mTop / folder,
          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
    // The model manager and the loader's model hooks are in place before the loader is resumed,
    // since it may start on a job as soon as it runs.
    SetModelManager(&mModels);
    InstallModelLoaderHooks();
    mLoader = new BackgroundLoader(BackgroundLoader::kJobCount);
    ASSERT_TRUE(mLoader->Resume());
    SetBackgroundLoader(mLoader);
    ControllerPortManager::Get().Clear();
    ControllerPortManager::Get().Add(0);
    const std::string strings =
        "VEHSELECT_RAVEN Raven\nVEHSELECT_MK1 Mk1\nVEHSELECT_MK2 Mk2\nVEHSELECT_TITLE Choose your ride\n"
        "VEHICLE_CHANGE_ICE_CREAM_VAN Starting the ice cream van, slowly, with a very long name\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
    // The Mark II bike starts locked and the devil bike free. A test that wants it otherwise calls
    // Lock again before Open.
    Lock(true, false);
    GameSetup& setup = GetGameSetup();
    setup.Reset();
    setup.mMissionType = 2;
    setup.mPlayerCount = 1;
    setup.mSelections[0].mPort = 0;
    setup.mSelections[0].SetVehicleName(nullptr);
    InstallVehicleSelectPage();
  }
  void TearDown() override {
    SetFrontEndPageMaker(kFrontEndStateVehicleSelect, nullptr);
    // TearDown also runs after a SetUp that failed early, so the machine and the manager may be
    // null. The zero-length update carries out the change to no state, which removes the page
    // while its loader still exists.
    if (mMachine != nullptr) {
      mMachine->ChangeState(nullptr);
      mMachine->Update(0.0f);
    }
    if (mManager != nullptr) mManager->DeleteAllObjects();
    Lock(false, false);
    GetStringTable()->Unload();
    ControllerPortManager::Get().Clear();
    // The global pointer is cleared before the loader is deleted, and the model hooks are removed
    // only afterwards, because a running loader could still call them.
    SetBackgroundLoader(nullptr);
    delete mLoader;
    mLoader = nullptr;
    BackgroundLoader::SetModelHooks(nullptr);
    SetModelManager(nullptr);
    GetGameSetup().Reset();
    GetGameSetup().mSelections[0].SetVehicleName(nullptr);
    FrontEndGoldenTest::TearDown();
  }
  static void Lock(bool mk2, bool devil) {
    const std::string xml = ItemsXml(mk2, devil);
    UnlockManager::Get().LoadItemsFromMemory(xml.data(), uint32_t(xml.size()));
  }
  // State 13 built and given its first frame.
  cVehicleSelectPage* Open() {
    cFrontEndState* state = cFrontEndState::CreateByIndex(kFrontEndStateVehicleSelect, nullptr);
    EXPECT_NE(state, nullptr);
    if (state == nullptr) return nullptr;
    EXPECT_TRUE(mMachine->ChangeState(state));
    GetFrontEndDoors().mDoorsEnabled = 0;
    // The cast gives null when the state built a page of another class. The test then sees a
    // failed expectation and a null page, so callers have to check the result.
    auto* page = dynamic_cast<cVehicleSelectPage*>(state->mpPage);
    EXPECT_NE(page, nullptr);
    return page;
  }
  void Frame(float dt = 1.0f / 60.0f) {
    mManager->Update(dt);
    mMachine->Update(dt);
  }
  // Frames until the page is idle again (change state 0), at most ten
  // seconds of page time; the loader runs meanwhile.
  bool Settle(cVehicleSelectPage* page) {
    // 600 frames of 1/60 s make the ten seconds. At rest means no change under way, idle mode, no
    // swing and a bounce timer past 1; a page already there returns true without a frame.
    for (int frame = 0; frame < 600; ++frame) {
      if (page->mChangeState == 0 && page->mMode == cVehicleSelectPage::kModeIdle && page->mSwingState == 0 &&
          page->mBounceTime > 1.0f) {
        return true;
      }
      // Waiting here uses no page time, so a slow disk does not eat into the 600 frames. While the
      // page holds the loader the loads could not end, so the frames simply go on until it lets
      // go.
      if (page->mHoldsLoader == 0 && page->mpPreview != nullptr && !page->mpPreview->AreLoadsFinished()) {
        WaitFor([&] { return page->mpPreview->AreLoadsFinished(); });
      }
      Frame();
    }
    return false;
  }
  // The screen drawn and compared with tests/frontend/select/golden/<name>.
  void CheckGolden(const char* name) {
    SCOPED_TRACE(name);
    // The preview draws nothing on its first frame after a vehicle change.
    for (int pass = 0; pass < 2; ++pass) {
      Fill(0xFF000000u);
      mManager->Render();
    }
    std::vector<uint32_t> captured;
    for (uint32_t y = 0; y < fegolden::kHeight; ++y)
      for (uint32_t x = 0; x < fegolden::kWidth; ++x) captured.push_back(Pixel(x, y) | 0xFF000000u);
    const std::filesystem::path path = fegolden::Source() / "tests/frontend/select/golden" / name;
    const char* update = std::getenv("ZORVEX_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
      // The folder may not exist yet when a golden image is written for the first time.
      std::filesystem::create_directories(path.parent_path());
      EXPECT_TRUE(goldenimage::WriteTarga(path, fegolden::kWidth, fegolden::kHeight, captured));
      return;
    }
    std::vector<uint32_t> expected;
    ASSERT_TRUE(goldenimage::ReadTarga(path, fegolden::kWidth, fegolden::kHeight, &expected)) << path;
    int differing = 0;
    for (size_t i = 0; i < captured.size() && i < expected.size(); ++i) {
      for (int shift : {0, 8, 16}) {
        if (std::abs(int((expected[i] >> shift) & 0xFF) - int((captured[i] >> shift) & 0xFF)) > fegolden::kTolerance) {
          // The first five differing pixels are named by column and row, found as remainder and
          // quotient of the index by the width. The rest are only counted, which keeps a badly
          // wrong picture from flooding the log.
          if (differing++ < 5)
            ADD_FAILURE() << "pixel (" << i % fegolden::kWidth << ", " << i / fegolden::kWidth << ")";
          break;
        }
      }
    }
    EXPECT_EQ(differing, 0);
  }
  // Builds the event without sending it; the test hands it to the page itself and can change it
  // first.
  static InputEvent Press(uint32_t action, uint8_t pad = 0) {
    InputEvent event;
    event.mAction = action;
    event.mPlayer = pad;
    event.mPressed = 1;
    event.mTriggered = 1;
    return event;
  }

  ModelManager mModels{64};
  BackgroundLoader* mLoader = nullptr;
};

}  // namespace selecttest
