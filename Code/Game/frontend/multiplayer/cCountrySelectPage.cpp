// The country select page: the world map, the carousel, the bobbing city
// icon with its fire, and the free-ride start.
#include "frontend/multiplayer/cCountrySelectPage.h"

#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "frontend/menus/Menus.h"
#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "gui/widgets/Widgets.h"

namespace {

// Turns story progress into a choice of free-ride level. The constructor adds up the missions the
// best profile has opened, and the lock test compares that sum with the missions lying before a
// country. Each update copies the carousel's choice into the selected index, which drives the
// marker, the fire and the accept step. Accept builds the script path first and writes the game
// setup afterwards, so a refusal leaves the setup as it was. Children that could not be made stay
// null, and later steps test for that.
struct Country {
  const char* mName;
  float mX;
  float mY;
};

constexpr Country kCountries[cCountrySelectPage::kCountryCount] = {
    {"MISSNAME_TRAINING_TRAINING", 133.0f, 132.0f},   {"MISSNAME_NEWYORK_CITY", 173.0f, 122.0f},
    {"MISSNAME_CANCUN_MISSION_CITY", 143.0f, 162.0f}, {"MISSNAME_AMS_MISSION_CITY", 285.0f, 109.0f},
    {"MISSNAME_RIO_MISSION_CITY", 209.0f, 230.0f},    {"MISSNAME_TOKYO_MISSION_CITY", 471.0f, 133.0f},
};
// One per country, all the same picture.
constexpr const char* kOpenIcons[cCountrySelectPage::kCountryCount] = {
    "gui/city_icon", "gui/city_icon", "gui/city_icon", "gui/city_icon", "gui/city_icon", "gui/city_icon"};
constexpr float kIconSize = 64.0f;  // pixels
constexpr float kLegendFade = 0.5f;

// A level without data counts as zero missions, so sums pass over it and the walk in OnAccept
// steps past it.
int32_t LevelMissions(int32_t level) {
  const LevelInfo* info = GameDataManager::GetLevelInfo(level);
  return info != nullptr ? info->mMissionCount : 0;
}

int32_t LevelCount() {
  const GameDataManager* profiles = GetGameDataManager();
  return profiles != nullptr ? profiles->GetLevelCount() : 0;
}

}  // namespace

cCountrySelectPage::cCountrySelectPage(const char* pageID, const cRect& rect) : cFrontEndPage(rect, pageID, false) {
  mapparts::BuildSearchPath(true);
  SetBackground("gui/bground_texture3");
  mapparts::AddWorldMap(this, 1.0f, &mpGlow);

  // The missions open: those of the levels below the best profile's, and
  // its missions done in its own level.
  const mapparts::Progress best = mapparts::FindBestProgress();
  const int32_t levels = LevelCount();
  mUnlockedMissions = best.mMission;
  // Example: best level 2, mission 3, with 5 and 8 missions in levels 0 and 1 gives 3 + 5 + 8 =
  // 16. The second bound keeps a progress beyond the table from asking for levels that are not in
  // it.
  for (int32_t level = 0; level < best.mLevel && level < levels; ++level) mUnlockedMissions += LevelMissions(level);

  for (int32_t i = 0; i < kCountryCount; ++i) {
    mNames[i] = mapparts::StringRef(kCountries[i].mName);
    mIconRects[i] = mapparts::Pixels(kCountries[i].mX, kCountries[i].mY, kIconSize, kIconSize);
    cDisplayObject* slot = new (std::nothrow) cDisplayObject(mIconRects[i], "ID_COUNTRY");
    // Deleting null does nothing, so one branch serves both failures; a slot the page did not take
    // still belongs to this code.
    if (slot == nullptr || !AddChild(slot, 0)) {
      delete slot;
      continue;
    }
    slot->SetVisible(false);
    mpSlots[i] = slot;
    // The fire's rectangle starts at 0 in y where the icon's starts at -1, which shifts it by half
    // the slot's height. Both are children of the slot, so placing or hiding the slot covers both.
    mpFires[i] = mapparts::AddSprite(slot, cRect{-1.0f, 0.0f, 2.0f, 2.0f}, "duff", "gui/fire_smoulder", "fire1");
    // IsLocked reads mUnlockedMissions, so the sum above has to be finished before this loop.
    mpIcons[i] = mapparts::AddSprite(slot, cRect{-1.0f, -1.0f, 2.0f, 2.0f}, "duff",
                                     IsLocked(i) ? "gui/locked_icon" : kOpenIcons[i]);
  }

  const int32_t title = MenuStringId("COUNTRYSELECT_TITLE");
  // The cast would turn a negative id into a huge unsigned one, so the title is then left unset.
  if (title >= 0) SetTitle(uint32_t(title), 0);
  mpChain = mapparts::AddTiled(this, mapparts::Pixels(0.0f, 286.0f, 640.0f, 128.0f), "ID_NARROW_CHAIN",
                               "gui/bike_chain_narrow", 5.0f, 1.0f);

  mpCarousel = new (std::nothrow) cArrowSelector("ID_HORIZCAROUSEL", kCountryCount);
  if (mpCarousel != nullptr) {
    for (int32_t i = 0; i < kCountryCount; ++i) mpCarousel->SetEntryText(mNames[i], i);
    mpCarousel->SetIndex(mSelected);
    if (!AddChild(mpCarousel, 0)) {
      delete mpCarousel;
      mpCarousel = nullptr;
    }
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

int32_t cCountrySelectPage::MissionsBefore(int32_t country) const {
  int32_t sum = 0;
  const int32_t levels = LevelCount();
  for (int32_t i = 0; i < country && i < levels; ++i) sum += LevelMissions(i);
  return sum;
}

bool cCountrySelectPage::IsBonusContest(int32_t gameMode, int32_t missionType) {
  if (gameMode != kGameModeBonusGames) return false;
  for (int32_t type : kContestTypes)
    if (type == missionType) return true;
  return false;
}

bool cCountrySelectPage::IsLocked(int32_t country) const {
  if (country < 0 || country >= kCountryCount || country >= LevelCount()) return true;
  // Equality counts as open. With 5 and 8 missions in levels 0 and 1, countries 0, 1 and 2 need 0,
  // 5 and 13; a total of 5 opens the first two and leaves country 2 locked.
  return MissionsBefore(country) > mUnlockedMissions;
}

UpdateResult cCountrySelectPage::Update(float dt) {
  // Accept and back are refused until this is set, so a press that arrives before the first update
  // does nothing here.
  mbInputReady = 1;
  const float glow = mGlow.Step(dt);
  if (mpGlow != nullptr) mpGlow->mAlpha = glow;
  // A turn of the carousel reaches mSelected here, so OnAccept sees it from the next update on.
  mSelected = mapparts::ShowChosenMarker(mpCarousel, kCountryCount, mpSlots, mIconRects, mBob);
  mapparts::ShowChosenFire(mpFires, kCountryCount, mSelected, !IsLocked(mSelected), mFire, dt);
  return cFrontEndPage::Update(dt);
}

void cCountrySelectPage::Render(const cDisplayContext& context) {
  if (mpLegend != nullptr) mpLegend->Layout();
  cFrontEndPage::Render(context);
}

bool cCountrySelectPage::HandleInput(const InputEvent& event) {
  switch (mapparts::ReadMapInput(mbInputReady != 0, mpCarousel, event)) {
    case mapparts::MapInput::kRefused: return false;
    case mapparts::MapInput::kAccept: return OnAccept(event);
    case mapparts::MapInput::kBack: return OnBack(event);
    case mapparts::MapInput::kTaken: return true;
    default: return cDisplayObject::HandleInput(event);
  }
}

bool cCountrySelectPage::OnAccept(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  const int32_t sum = MissionsBefore(mSelected);
  if (IsLocked(mSelected)) {
    DebugPrintf("Country select: country %d is locked; refused\n", int(mSelected));
    PlayMenuCancel();
    return false;
  }
  // The level and mission the open missions before this country end in.
  int32_t level = 0;
  int32_t mission = sum;
  // The walk takes whole levels off the sum. For country 2 with 5 and 8 missions before it, 13
  // becomes 8, then 0, and stops at level 2, mission 0; if level 2 had no missions, 0 >= 0 would
  // carry it on to the next level.
  const int32_t levels = LevelCount();
  while (level < levels && mission >= LevelMissions(level)) mission -= LevelMissions(level++);
  if (level >= levels) level = mission = 0;
  char script[GameSession::kMissionScriptBytes];
  if (!mapparts::FormatLevelScript(script, sizeof script, level, kScriptSuffix)) {
    DebugPrintf("Country select: country %d has no free-ride script; not started\n", int(mSelected));
    PlayMenuCancel();
    return false;
  }
  PlayMenuAccept();
  GameSetup& setup = GetGameSetup();
  setup.mLevel = level;
  // A contest the bonus games set up keeps its own script, mission type and
  // mission index: the free ride written over them would start no contest.
  if (!IsBonusContest(CurrentGameMode, setup.mMissionType)) {
    SetMissionScript(script);
    setup.mMissionSlot = mission;
    setup.mMissionType = kMissionTypeFreeRide;
  }
  if (mpCarousel != nullptr) mpCarousel->DisableHighlights();
  SendMenuRequest(this, kCodeAccept, GetID());
  return cDisplayObject::OnAccept(event);
}

bool cCountrySelectPage::OnBack(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  PlayMenuCancel();
  if (mpCarousel != nullptr) mpCarousel->DisableHighlights();
  // Back leaves the game setup and script untouched and sends a different code under the same page
  // id.
  SendMenuRequest(this, kCodeBack, GetID());
  // The base back is the base accept through the virtual slot, which would
  // run this page's accept.
  return cDisplayObject::OnAccept(event);
}
