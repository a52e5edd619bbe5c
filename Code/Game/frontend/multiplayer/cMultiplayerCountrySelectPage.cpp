// The multiplayer country select: race or city levels by game kind, their
// locks, the embers over the map and the kind's mission script.
#include "frontend/multiplayer/cMultiplayerCountrySelectPage.h"

#include <cstdio>
#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/cMatrix33.h"
#include "frontend/menus/Menus.h"
#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "gui/scene/Scene.h"
#include "gui/widgets/Widgets.h"

namespace {

using Item = cMultiplayerCountrySelectPage::Item;

// Same number as the racing row's mission type on the game select page. It picks the race table,
// the race icon, the stricter lock and mission slot 1.
constexpr int32_t kRacing = 12;
constexpr int32_t kLastRaceLevel = 6;
// The levels skip from 4 to 6, so an item's position is not its level; the code below goes through
// mLevel for locks, script paths and the setup.
constexpr Item kRaceItems[cMultiplayerCountrySelectPage::kRaceItems] = {
    {"MISSNAME_NEWYORK_RACE", 1, 173.0f, 122.0f},         {"MISSNAME_CANCUN_MISSION_RACE", 2, 143.0f, 162.0f},
    {"MISSNAME_AMS_MISSION_RACE", 3, 285.0f, 109.0f},     {"MISSNAME_RIO_MISSION_RACE", 4, 209.0f, 230.0f},
    {"MISSNAME_CALIFORNIA_FINALRACE", 6, 114.0f, 131.0f},
};
constexpr Item kCityItems[cMultiplayerCountrySelectPage::kMaxItems] = {
    {"MISSNAME_TRAINING_TRAINING", 0, 133.0f, 132.0f},   {"MISSNAME_NEWYORK_CITY", 1, 173.0f, 122.0f},
    {"MISSNAME_CANCUN_MISSION_CITY", 2, 143.0f, 162.0f}, {"MISSNAME_AMS_MISSION_CITY", 3, 285.0f, 109.0f},
    {"MISSNAME_RIO_MISSION_CITY", 4, 209.0f, 230.0f},    {"LEVEL_ARIZONA", 6, 114.0f, 131.0f},
};
constexpr float kMarkerSize = 64.0f;  // pixels
constexpr float kLegendFade = 0.5f;
constexpr float kEmberEyeZ = 3.35f;

// Without a data manager the count is 0, and the test level >= levels then locks every item.
int32_t LevelCount() {
  const GameDataManager* profiles = GetGameDataManager();
  return profiles != nullptr ? profiles->GetLevelCount() : 0;
}

}  // namespace

const char* cMultiplayerCountrySelectPage::GetScriptSuffix(int32_t missionType) {
  switch (missionType) {
    case kRacing: return "_Multiplayrace.lua";
    case 7:
    case 8:
    case 9:
    case 16: return "_TagStunt.lua";
    case 17: return "_CashGrab.lua";
    // Null tells OnAccept to go on without writing a script, which is different from a path that
    // fails to format.
    default: return nullptr;
  }
}

const Item* cMultiplayerCountrySelectPage::GetItems(int32_t missionType, int32_t* count) {
  if (missionType == kRacing) {
    *count = kRaceItems;
    // Inside the class the plain name means the constant 5; the leading :: reaches the table of
    // the same name in this file.
    return ::kRaceItems;
  }
  *count = kMaxItems;
  return kCityItems;
}

cMultiplayerCountrySelectPage::cMultiplayerCountrySelectPage(const char* pageID, const cRect& rect)
    : cFrontEndPage(rect, pageID, true), mMissionType(GetGameSetup().mMissionType) {
  // The mission type is read once, when the page is built, so the game select page must have
  // stored its choice by then. The item count set here bounds the later loops, the carousel and
  // IsLocked.
  mpItems = GetItems(mMissionType, &mItemCount);
  const char* openIcon = mMissionType == kRacing ? "gui/race_icon" : "gui/city_icon";
  mapparts::BuildSearchPath(true);
  SetBackground("gui/bground_texture3");
  mapparts::AddWorldMap(this, 1.0f, &mpGlow);
  for (int32_t i = 0; i < kMapEmbers; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "FE_EmberMap%d", int(i + 1));
    AddEmber(i, name);
  }

  mProgress = mapparts::FindBestProgress();
  const int32_t levels = LevelCount();
  for (int32_t i = 0; i < mItemCount; ++i) {
    const int32_t level = mpItems[i].mLevel;
    // A race at the progress level also needs a mission done. With progress 3 and mission 0, and a
    // table that holds the levels, races 1 and 2 are open and 3, 4 and 6 locked; a mission of 1
    // opens race 3. City items ignore the mission, so city level 3 is open at once.
    bool locked = mProgress.mLevel < level || level >= levels;
    if (mMissionType == kRacing && mProgress.mLevel == level && mProgress.mMission == 0 && level != kLastRaceLevel) {
      locked = true;
    }
    mLocked[i] = locked ? 1u : 0u;
  }

  for (int32_t i = 0; i < mItemCount; ++i) {
    mNames[i] = mapparts::StringRef(mpItems[i].mName);
    mMarkerRects[i] = mapparts::Pixels(mpItems[i].mX, mpItems[i].mY, kMarkerSize, kMarkerSize);
    cDisplayObject* marker = new (std::nothrow) cDisplayObject(mMarkerRects[i], "ID_MARKER");
    // On failure the marker's pointer stays null while its name and rectangle are kept, so the
    // carousel still lists the item.
    if (marker == nullptr || !AddChild(marker, 0)) {
      delete marker;
      continue;
    }
    marker->SetVisible(false);
    mpMarkers[i] = marker;
    mpFires[i] = mapparts::AddSprite(marker, cRect{-1.0f, 0.0f, 2.0f, 2.0f}, "duff", "gui/fire_smoulder", "fire1");
    mpIcons[i] = mapparts::AddSprite(marker, cRect{-1.0f, -1.0f, 2.0f, 2.0f}, "duff",
                                     mLocked[i] != 0 ? "gui/locked_icon" : openIcon);
  }
  const int32_t title = MenuStringId("COUNTRYSELECT_TITLE");
  if (title >= 0) SetTitle(uint32_t(title), 0);
  mpChain = mapparts::AddTiled(this, mapparts::Pixels(0.0f, 286.0f, 640.0f, 128.0f), "ID_NARROW_CHAIN",
                               "gui/bike_chain_narrow", 5.0f, 1.0f);
  mpCarousel = new (std::nothrow) cArrowSelector("ID_HORIZCAROUSEL", mItemCount);
  if (mpCarousel != nullptr) {
    for (int32_t i = 0; i < mItemCount; ++i) mpCarousel->SetEntryText(mNames[i], i);
    mpCarousel->SetIndex(0);
    if (!AddChild(mpCarousel, 0)) {
      delete mpCarousel;
      mpCarousel = nullptr;
    }
  }
  // The ports allowed to act are those active when the page is built.
  SetInputMask(ControllerPortManager::Get().GetActiveMask());
  for (int32_t i = 0; i < kPaperEmbers; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "FE_EmberPaper%d", int(i + 1));
    // Slots 0 to 5 hold the map embers, so the paper ones land in 6 and 7, the last two of the
    // array.
    AddEmber(kMapEmbers + i, name);
  }

  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(7, MenuStringId("SELECT"), true);
    mpLegend->SetEntry(6, MenuStringId("BACK"), true);
    mpLegend->SetEntry(13, -1, true);
    mpLegend->SetEntry(0, -1, true);
    for (int32_t entry : {7, 6}) {
      if (cDOWidget* icon = mpLegend->GetEntryIcon(entry)) icon->SetAlphaFade(kLegendFade);
      if (cDOLabel* text = mpLegend->GetEntryText(entry)) text->SetAlphaFade(kLegendFade);
    }
    if (!AddChild(mpLegend, 0)) {
      delete mpLegend;
      mpLegend = nullptr;
    }
  }
  mZedOffset = -0.1f;
  mapparts::BuildSearchPath(false);
}

// Makes one particle effect and stores it in the given slot, which must be from 0 to 7. The eye
// sits at z 3.35 and looks along negative z, towards the origin. On failure the slot stays null
// and the page goes on without the effect.
void cMultiplayerCountrySelectPage::AddEmber(int32_t slot, const char* system) {
  cDOParticleEffect* ember =
      new (std::nothrow) cDOParticleEffect(mapparts::Pixels(-10.0f, 20.0f, 640.0f, 480.0f), "ID_EFFECT1", system);
  if (ember == nullptr) return;
  ember->mView.mEye = cVector3(0.0f, 0.0f, kEmberEyeZ);
  ember->mView.mRotation = cMatrix33::LookAlong(cVector3(0.0f, 0.0f, -1.0f), 0.0f, 1.0f, 0.0f);
  ember->mEmitRate = kEmberRate;
  if (!AddChild(ember, 0)) {
    delete ember;
    return;
  }
  mpEmbers[slot] = ember;
}

UpdateResult cMultiplayerCountrySelectPage::Update(float dt) {
  mbInputReady = 1;
  const float glow = mGlow.Step(dt);
  // Step gives 0 to 0.5, so doubling spans the full alpha range: a glow of 0.25 becomes 0.5.
  if (mpGlow != nullptr) mpGlow->mAlpha = 2.0f * glow;
  mSelected = mapparts::ShowChosenMarker(mpCarousel, mItemCount, mpMarkers, mMarkerRects, mBob);
  mapparts::ShowChosenFire(mpFires, mItemCount, mSelected, !IsLocked(mSelected), mFire, dt);
  return cFrontEndPage::Update(dt);
}

void cMultiplayerCountrySelectPage::Render(const cDisplayContext& context) {
  if (mpLegend != nullptr) mpLegend->Layout();
  cFrontEndPage::Render(context);
}

bool cMultiplayerCountrySelectPage::HandleInput(const InputEvent& event) {
  switch (mapparts::ReadMapInput(mbInputReady != 0, mpCarousel, event)) {
    case mapparts::MapInput::kRefused: return false;
    case mapparts::MapInput::kAccept: return OnAccept(event);
    case mapparts::MapInput::kBack: return OnBack(event);
    case mapparts::MapInput::kTaken: return true;
    default: return cDisplayObject::HandleInput(event);
  }
}

bool cMultiplayerCountrySelectPage::OnAccept(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  // IsLocked also answers true for an index outside the items, so this test guards the table
  // lookup below as well.
  if (IsLocked(mSelected)) {
    PlayMenuCancel();
    return false;
  }
  const Item& item = mpItems[mSelected];
  const char* suffix = GetScriptSuffix(mMissionType);
  char script[GameSession::kMissionScriptBytes];
  // With a null suffix the && stops before the path is formatted and script holds no text, which
  // is why the suffix is tested again before SetMissionScript. A path that fails to format returns
  // before the setup is touched.
  if (suffix != nullptr && !mapparts::FormatLevelScript(script, sizeof script, item.mLevel, suffix)) {
    DebugPrintf("Multiplayer country select: level %d has no script; not started\n", int(item.mLevel));
    PlayMenuCancel();
    return false;
  }
  PlayMenuAccept();
  GameSetup& setup = GetGameSetup();
  setup.mLevel = item.mLevel;
  setup.mMissionSlot = mMissionType == kRacing ? 1 : 0;
  if (suffix != nullptr) SetMissionScript(script);
  if (mpCarousel != nullptr) mpCarousel->DisableHighlights();
  SendMenuRequest(this, kCodeAccept, GetID());
  return cDisplayObject::OnAccept(event);
}

bool cMultiplayerCountrySelectPage::OnBack(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  PlayMenuCancel();
  if (mpCarousel != nullptr) mpCarousel->DisableHighlights();
  // Back leaves the level, mission slot and script as they were.
  SendMenuRequest(this, kCodeBack, GetID());
  // The base back is the base accept through the virtual slot, which would
  // run this page's accept.
  return cDisplayObject::OnAccept(event);
}
