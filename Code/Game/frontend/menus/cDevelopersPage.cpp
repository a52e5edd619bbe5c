// The developer menu: level starts and the debug display's switches.
#include "frontend/menus/cDevelopersPage.h"

#include <cstdio>

#include "Kiln/DebugOutput.h"
#include "core/shell/Shell.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

// One row of the menu. The label and level are null for the switch rows, whose text is formatted
// at run time into mSwitchLabels and which start no level.
struct Item {
  const char* mLabel;
  const char* mDescription;
  const char* mLevel;
};

// Position decides what a row does: the first kLevelItems rows start levels, and the last three
// are the switches in the order of SwitchWord, so row 18 is frame rate, 19 position and 20 memory.
// A new level must go before the null rows, with kLevelItems and kItemCount raised to match.
constexpr Item kItems[cDevelopersPage::kItemCount] = {
    {"DEVMENU_CAN_FREE", "DEVMENU_CAN_FREE_DESC", "CANCUN\\Can_Grl"},
    {"DEVMENU_CAN_RACE", "DEVMENU_CAN_RACE_DESC", "CANCUN\\Can_Race"},
    {"DEVMENU_AMS_RACE", "DEVMENU_AMS_RACE_DESC", "AMSTERDAM\\Ams_Race"},
    {"DEVMENU_AMS_THIEF", "DEVMENU_AMS_THIEF_DESC", "AMSTERDAM\\Ams_Thief"},
    {"DEVMENU_NY_MODEL", "DEVMENU_NY_MODEL_DESC", "NEWYORK\\NY_Model"},
    {"DEVMENU_NY_RACE", "DEVMENU_NY_RACE_DESC", "NEWYORK\\NY_Race"},
    {"DEVMENU_RIO_CVL", "DEVMENU_RIO_CVL_DESC", "RIO\\Rio_Cvl"},
    {"DEVMENU_RIO_RACE", "DEVMENU_RIO_RACE_DESC", "RIO\\Rio_Race"},
    {"DEVMENU_ALPS_MISSION", "DEVMENU_ALPS_MISSION_DESC", "THEALPS\\Alp_Mission"},
    {"DEVMENU_ALPS_RACE", "DEVMENU_ALPS_RACE_DESC", "THEALPS\\Alp_Race"},
    {"DEVMENU_TOK_STUNT", "DEVMENU_TOK_STUNT_DESC", "TOKYO\\Tok_Stunt"},
    {"DEVMENU_TOK_RACE", "DEVMENU_TOK_RACE_DESC", "TOKYO\\Tok_Race"},
    {"DEVMENU_TEST_PHYSICS", "DEVMENU_AMS_RACE_DESC", "Test\\Phy_Test"},
    {"DEVMENU_TEST_MATERIALS", "DEVMENU_AMS_RACE_DESC", "Test\\Mat_Test"},
    {"DEVMENU_NY_MP", "DEVMENU_NY_MP_DESC", "NEWYORK\\NY_MP"},
    {"DEVMENU_NY_MP2", "DEVMENU_NY_MP2_DESC", "NEWYORK\\NY_MP_2"},
    {"DEVMENU_TOK_MP", "DEVMENU_TOK_MP_DESC", "TOKYO\\TOK_MP"},
    {"DEVMENU_TOK_MP2", "DEVMENU_TOK_MP2_DESC", "TOKYO\\TOK_MP_2"},
    {nullptr, "DEVMENU_AMS_RACE_DESC", nullptr},
    {nullptr, "DEVMENU_AMS_RACE_DESC", nullptr},
    {nullptr, "DEVMENU_AMS_RACE_DESC", nullptr},
};

// Same order as SwitchWord. The longest result, such as "Show FPS:False", is 14 characters and a
// terminator, within the 20 bytes of kSwitchLabelBytes; snprintf would cut a longer one.
constexpr const char* kSwitchFormats[3] = {"Show FPS:%s", "Show Pos:%s", "Show Mem:%s"};
constexpr float kFade = 0.5f;  // seconds
constexpr int32_t kFreeRide = 2;

// Returns the address of the live switch, so RebuildLabels can read it and OnAccept can flip it
// through the same mapping. Anything other than 0 or 1 gives the memory switch.
int32_t* SwitchWord(int32_t which) {
  DebugSwitches& switches = GetDebugSwitches();
  switch (which) {
    case 0: return &switches.mDebugFPS;
    case 1: return &switches.mDebugPlayerPos;
    default: return &switches.mDebugMemoryUsage;
  }
}

}  // namespace

// Switch rows come from the formatted buffers, for example index 19 gives mSwitchLabels[1]; level
// rows come from the frame's labels. An index outside the menu gives null.
const char* cDevelopersPage::GetItemText(int32_t index) const {
  if (index >= kLevelItems && index < kItemCount) return mSwitchLabels[index - kLevelItems];
  return index >= 0 && index < kItemCount ? mFrame.mpLabels[index] : nullptr;
}

cDevelopersPage::cDevelopersPage(const char* pageID, const cRect& rect) : cFrontEndPage(rect, pageID, false) {
  const char* labels[kItemCount] = {};
  for (int32_t i = 0; i < kItemCount; ++i) labels[i] = kItems[i].mLabel;
  MenuFrameValues values;
  values.mTitleBarY = 194.0f;
  values.mStripTexture = "gui/barbed_wire";
  values.mTitle = "DEVMENU_TITLE";
  values.mListY = -0.0433f;
  values.mItemCount = kItemCount;
  values.mLabels = labels;
  values.mFirstDescription = kItems[0].mDescription;
  values.mLegend[0] = {7, "SELECT", kFade, kFade};
  values.mLegend[1] = {6, "BACK", kFade, kFade};
  values.mLegend[2] = {0, nullptr, 0.0f, 0.0f};
  values.mLegendCount = 3;
  BuildMenuFrame(this, values, &mFrame);
  // This has to follow BuildMenuFrame, which received null labels for the switch rows and makes
  // the list that is filled here.
  RebuildLabels();
}

void cDevelopersPage::RebuildLabels() {
  // The buffers are formatted before the list is tested, so they are valid without a list too;
  // OnAccept prints from them.
  for (int32_t which = 0; which < 3; ++which) {
    std::snprintf(mSwitchLabels[which], kSwitchLabelBytes, kSwitchFormats[which],
                  *SwitchWord(which) != 0 ? "True" : "False");
  }
  if (mFrame.mpList == nullptr) return;
  for (int32_t i = 0; i < kItemCount; ++i) mFrame.mpList->SetItemString(GetItemText(i), i);
}

UpdateResult cDevelopersPage::Update(float dt) {
  mFrame.LoopTicker();
  mbInputReady = 1;
  return cFrontEndPage::Update(dt);
}

void cDevelopersPage::Render(const cDisplayContext& context) {
  if (mFrame.mpLegend != nullptr) mFrame.mpLegend->Layout();
  cFrontEndPage::Render(context);
}

bool cDevelopersPage::HandleInput(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  const uint32_t action = event.mAction;
  // Other actions must be turned away here, because the code below plays the navigation cue and
  // treats whatever is not up as down.
  const bool used = action == kActionSelect || action == kActionCancel || action == kActionUp || action == kActionDown;
  if (event.mPressed == 0 || !used) return true;
  if (action == kActionSelect) return OnAccept(event);
  if (action == kActionCancel) return OnBack(event);
  PlayMenuNavigate();
  if (action == kActionUp) {
    // The page's index and the list's selection move together and both wrap: up from row 0 goes to
    // row 20. OnAccept acts on the page's index, so the two must not drift apart.
    mSelected = mSelected == 0 ? kItemCount - 1 : mSelected - 1;
    if (mFrame.mpList != nullptr) mFrame.mpList->Step(-1);
  } else {
    mSelected = mSelected == kItemCount - 1 ? 0 : mSelected + 1;
    if (mFrame.mpList != nullptr) mFrame.mpList->Step(1);
  }
  mFrame.ShowDescription(kItems[mSelected].mDescription);
  return true;
}

bool cDevelopersPage::OnAccept(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  if (event.mPressed != 0) {
    PlayMenuAccept();
    if (mFrame.mpTickerSlide != nullptr) mFrame.mpTickerSlide->SetEnabled(false);
    if (mFrame.mpListSlide != nullptr) mFrame.mpListSlide->SetEnabled(false);
    // A marked item ends here: the cue has played and the slides are disabled, but no level starts
    // and no switch flips.
    if (mFrame.mpList != nullptr && mSelected < mFrame.mpList->mItemCount && mFrame.mpList->mMarks[mSelected] != 0) {
      return true;
    }
    if (mSelected < kLevelItems) {
      // The script and setup are written in full before the request goes out, so whoever answers
      // it finds them complete. Level and story race are zeroed so that values from an earlier
      // game do not carry over.
      SetMissionScript(kDeveloperScript);
      GameSetup& setup = GetGameSetup();
      setup.SetDevLevelName(kItems[mSelected].mLevel);
      setup.mLevel = 0;
      setup.mMissionType = kFreeRide;
      setup.mStoryRace = 0;
      SendMenuRequest(this, 0, GetID());
    } else {
      // Rows 18 to 20 become switches 0 to 2.
      const int32_t which = mSelected - kLevelItems;
      int32_t* word = SwitchWord(which);
      *word = *word != 0 ? 0 : 1;
      // The memory switch also needs the checker told. The call comes after the flip, so it passes
      // the new value.
      if (which == 2) DebugLowestMemoryCheck(*word);
      // Relabelling comes before the print below, which would otherwise report the old state.
      RebuildLabels();
      DebugPrintf("Developer menu: %s\n", mSwitchLabels[which]);
    }
  }
  return cDisplayObject::OnAccept(event);
}

// Leaving restores nothing: switches flipped on this page keep their new values.
bool cDevelopersPage::OnBack(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  PlayMenuCancel();
  DebugPrintf("Developer menu: left with back\n");
  SendMenuRequest(this, 1, GetID());
  return cDisplayObject::OnAccept(event);
}
