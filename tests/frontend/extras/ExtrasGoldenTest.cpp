// The extras wing's pages drawn with the demo content's pictures and English
// texts, equal to their golden images (tests/frontend/extras/golden): the
// extras menu, a photo strip mid-scroll, a locked photo, a rider's bio, the
// jukebox with ticks and a scrolling name, and the trick editor with its
// candidate column.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/shell/Shell.h"
#include "frontend/FrontEndGoldenSupport.h"
#include "frontend/extras/Extras.h"
#include "game/objectives/Objectives.h"
#include "game/profiles/Profiles.h"
#include "gui/boxes/Boxes.h"
#include "gui/widgets/Widgets.h"
#include "vehicles/TrickTable.h"

namespace {

using fegolden::FrontEndGoldenTest;

// Binary mode keeps the file's CR LF pairs as they are. A file that can't be opened gives an empty
// vector, not a failure, so a wrong path only shows up later in whatever uses the bytes.
std::vector<uint8_t> ContentBytes(const std::string& relative) {
  std::ifstream in(fegolden::Source() / "Content" / relative, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

InputEvent Press(uint32_t action) {
  InputEvent event;
  event.mAction = action;
  event.mPressed = event.mTriggered = 1;
  return event;
}

// The page's screen shown at once, without the doors.
cExtrasPage* ShowScreen(cDisplayObject* page, int32_t category) {
  // A page of another type gives null, which the callers that go on to use the result test for.
  auto* extras = dynamic_cast<cExtrasPage*>(page);
  if (extras == nullptr) return nullptr;
  // This must come before a caller's GetSubScreen(), which is cast to the screen type belonging to
  // the category, such as the photos screen for 0.
  extras->GetHost()->ShowSubScreen(category);
  extras->GetHost()->SetVisible(true);
  // The menu's own parts would otherwise be drawn along with the sub-screen; a part the frame
  // doesn't have is skipped.
  for (cDisplayObject* part : {static_cast<cDisplayObject*>(extras->GetFrame().mpList),
                               static_cast<cDisplayObject*>(extras->GetFrame().mpTicker),
                               static_cast<cDisplayObject*>(extras->GetFrame().mpTitleBar),
                               static_cast<cDisplayObject*>(extras->GetFrame().mpStrip)}) {
    if (part != nullptr) part->SetVisible(false);
  }
  return extras;
}

// Adds to the base fixture what the extras pages read: pictures, texts, unlockable items and a
// profile. The tables and managers are shared by the whole process, so TearDown has to put back
// whatever SetUp changes.
class ExtrasGoldenTest : public FrontEndGoldenTest {
 protected:
  void SetUp() override {
    FrontEndGoldenTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so it has to be checked
    // for here.
    if (HasFatalFailure()) return;
    // The base fixture copies only the regular files directly in "gui" and doesn't descend, so
    // this subfolder needs its own pass.
    for (const auto& entry : std::filesystem::directory_iterator(fegolden::Source() / "Content" / "gui" / "Extras")) {
      Put("gui/Extras/" + entry.path().filename().string(),
          ContentBytes("gui/Extras/" + entry.path().filename().string()));
    }
    const std::vector<uint8_t> strings = ContentBytes("Strings/text_en_US.txt");
    ASSERT_TRUE(
        GetStringTable()->LoadFromMemory(reinterpret_cast<const char*>(strings.data()), uint32_t(strings.size()), 0));
    const std::vector<uint8_t> items = ContentBytes("Settings/UnlockableItems.xml");
    UnlockManager::Get().LoadItemsFromMemory(reinterpret_cast<const char*>(items.data()), uint32_t(items.size()));
    mProfiles = GameDataManager::Create();
    ASSERT_NE(mProfiles, nullptr);
    mProfiles->SetCurrentProfile(0);
    mProfiles->GetProfile(0)->SetName("Golden");
    mProfiles->SetSavingEnabled(false);
    InstallExtrasPages();
  }
  void TearDown() override {
    // Page makers outlast the fixture; one left installed would still build these pages in later
    // tests.
    for (int32_t state :
         {kFrontEndStatePlaylistSelect, kFrontEndStateJukebox, kFrontEndStateExtras, kFrontEndStateTrickEditor})
      SetFrontEndPageMaker(state, nullptr);
    // Every item free again: the unlock manager outlives the test.
    std::string free = "<Root FileVersion=\"1.0000000\">\n";
    // Each item is written under its own key name with the AvailableFromStart criterion, so the
    // load covers the whole range 0 to kItemCount - 1 and not just the items a test used.
    for (int32_t item = 0; item < UnlockManager::kItemCount; ++item) {
      free += std::string("<UnlockableItem ID=\"") + UnlockManager::GetItemKeyName(item) +
              "\" Description=\"A\" HintString=\"A\" Category=\"A\" NotifyFlag=\"no\">"
              "<Criteria Type=\"AvailableFromStart\" /></UnlockableItem>\n";
    }
    free += "</Root>\n";
    UnlockManager::Get().LoadItemsFromMemory(free.data(), uint32_t(free.size()));
    GameDataManager::Destroy();
    GetStringTable()->Unload();
    FrontEndGoldenTest::TearDown();
  }
  GameDataManager* mProfiles = nullptr;
};

TEST_F(ExtrasGoldenTest, ExtrasMenu) { Check(21, "extras/golden/extras_menu.tga", 40, 1.0f / 60.0f); }

TEST_F(ExtrasGoldenTest, PhotoStripMidScroll) {
  // Check runs the function after the first of the 10 updates, so the scroll advances for nine
  // more, 9/60 = 0.15 s. It takes a plain function pointer, so the lambdas here can't capture
  // anything.
  Check(21, "extras/golden/photo_strip_scroll.tga", 10, 1.0f / 60.0f, [](cDisplayObject* page) {
    if (cExtrasPage* extras = ShowScreen(page, 0)) {
      auto* photos = dynamic_cast<cExtrasPhotosScreen*>(extras->GetHost()->GetSubScreen());
      if (photos != nullptr) photos->GetStrip()->StartScroll(0.333f, 0);
    }
  });
}

TEST_F(ExtrasGoldenTest, LockedPhoto) {
  // The riders' gallery's sixth photo is locked in the demo.
  Check(21, "extras/golden/photo_locked.tga", 3, 1.0f / 60.0f, [](cDisplayObject* page) {
    if (cExtrasPage* extras = ShowScreen(page, 0)) {
      auto* photos = dynamic_cast<cExtrasPhotosScreen*>(extras->GetHost()->GetSubScreen());
      if (photos == nullptr) return;
      photos->GetStrip()->Load(GetExtrasGallery(1));
      // Five steps from the first photo reach the sixth. Rotate and StepCurrent go in pairs with
      // the same direction, and the thumbnails are placed once at the end.
      for (int i = 0; i < 5; ++i) {
        photos->GetStrip()->Rotate(0);
        photos->GetStrip()->StepCurrent(0);
      }
      photos->GetStrip()->PlaceThumbnails(0.0f);
    }
  });
}

TEST_F(ExtrasGoldenTest, RiderBio) {
  Check(21, "extras/golden/bio.tga", 90, 1.0f / 60.0f, [](cDisplayObject* page) { ShowScreen(page, 2); });
}

TEST_F(ExtrasGoldenTest, JukeboxWithTicksAndMarquee) {
  // The first and second rows are ticked and the selection ends on the third. The 149 updates
  // left, about 2.5 s, give its name time to scroll.
  Check(14, "extras/golden/jukebox.tga", 150, 1.0f / 60.0f, [](cDisplayObject* page) {
    page->HandleInput(Press(kActionSquareBlue));
    page->HandleInput(Press(kActionDown));
    page->HandleInput(Press(kActionSquareBlue));
    page->HandleInput(Press(kActionDown));
  });
}

TEST_F(ExtrasGoldenTest, TrickEditorWithCandidates) {
  ASSERT_NE(TrickTable::Create(), nullptr);
  const std::vector<uint8_t> tricks = ContentBytes("Settings/Tricks.xml");
  // The file has to be in the test's content folder before Load, and the table loaded before the
  // default tricks are picked from it.
  Put("Settings/Tricks.xml", tricks);
  TrickTable::Get()->Load();
  mProfiles->PickDefaultTricks(*mProfiles->GetProfile(0));
  Check(26, "extras/golden/trick_editor.tga", 10, 1.0f / 60.0f,
        [](cDisplayObject* page) { page->HandleInput(Press(kActionDown)); });
  // A fatal failure inside Check returns only from Check, so the table is still destroyed.
  TrickTable::Destroy();
}

}  // namespace
