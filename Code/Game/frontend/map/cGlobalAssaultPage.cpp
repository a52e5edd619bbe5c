// The world map page of the story and of Vedar Odid.
#include "frontend/map/cGlobalAssaultPage.h"

#include <cstdio>
#include <initializer_list>
#include <new>
#include <utility>

#include "Kiln/DebugOutput.h"
#include "audio/GameSoundSystem.h"
#include "frontend/loading/Loading.h"
#include "frontend/map/MapText.h"
#include "frontend/menus/Menus.h"
#include "frontend/spine/Spine.h"
#include "game/controls/Controls.h"
#include "game/objectives/Objectives.h"
#include "game/profiles/Profiles.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "gui/scene/Scene.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "render/texstore/Texstore.h"

namespace {

// Shows the missions as markers on a world map with a carousel, either for the story or, when
// CurrentGameMode is 1, for the Vedar Odid runs. The constructor picks the starting entry, builds
// the widgets and decides whether a reveal or the ending is due. Each Update then runs either
// RevealUpdate or NormalUpdate, and input during a reveal only stops it. One entry index,
// mSelection, drives markers, texts and pictures; EntryToMission turns it into the level and
// mission that WriteSetup puts into the shared game setup. Accept works in two steps: first open
// the details, then start the mission.
struct Entry {
  const char* mName;
  const char* mDescription;
  const char* mPicture;
};

// The order must follow the missions counted level by level, because EntryToMission and the
// progress sum in the constructor both treat an index here as a running mission number.
constexpr Entry kStory[cGlobalAssaultPage::kStoryEntries] = {
    {"MISSNAME_TRAINING_TRAINING", "MISSNAME_TRAINING_TRAINING_DESC", "gui/ga_training"},
    {"MISSNAME_NEWYORK_CITY", "MISSNAME_NEWYORK_CITY_DESC", "gui/ga_new_york_city"},
    {"MISSNAME_NEWYORK_RACE", "MISSNAME_NEWYORK_RACE_DESC", "gui/ga_new_york_race"},
    {"MISSNAME_CANCUN_MISSION_CITY", "MISSNAME_CANCUN_MISSION_CITY_DESC", "gui/ga_cancun_city"},
    {"MISSNAME_CANCUN_MISSION_RACE", "MISSNAME_CANCUN_MISSION_RACE_DESC", "gui/ga_cancun_race"},
    {"MISSNAME_AMS_MISSION_CITY", "MISSNAME_AMS_MISSION_CITY_DESC", "gui/ga_amsterdam_city"},
    {"MISSNAME_AMS_MISSION_RACE", "MISSNAME_AMS_MISSION_RACE_DESC", "gui/ga_amsterdam_race"},
    {"MISSNAME_RIO_MISSION_CITY", "MISSNAME_RIO_MISSION_CITY_DESC", "gui/ga_rio_city"},
    {"MISSNAME_RIO_MISSION_RACE", "MISSNAME_RIO_MISSION_RACE_DESC", "gui/ga_rio_race"},
    {"MISSNAME_TOKYO_MISSION_CITY", "MISSNAME_TOKYO_MISSION_CITY_DESC", "gui/ga_tokyo_city"},
    {"MISSNAME_CALIFORNIA_FINALRACE", "MISSNAME_CALIFORNIA_FINALRACE_DESC", "gui/ga_tokyo_race"},
};

// A run names its level directly, unlike a story entry, whose level is worked out from its
// position.
struct Run {
  int32_t mLevel;
  Entry mEntry;
};

// Levels need not be consecutive: the last run jumps from 4 to 6. The level selects the marker and
// map shift and is compared with the unlocked level.
constexpr Run kRuns[cGlobalAssaultPage::kRushEntries] = {
    {1, {"MISSNAME_NEWYORK_CITY", "MISSNAME_NEWYORK_STUNT_DESC", "gui/dr_newyork"}},
    {2, {"MISSNAME_CANCUN_MISSION_CITY", "MISSNAME_CANCUN_STUNT_DESC", "gui/dr_cancun"}},
    {3, {"MISSNAME_AMS_MISSION_CITY", "MISSNAME_AMSTERDAM_STUNT_DESC", "gui/dr_amsterdam"}},
    {4, {"MISSNAME_RIO_MISSION_CITY", "MISSNAME_RIO_STUNT_DESC", "gui/dr_rio"}},
    {6, {"LEVEL_ARIZONA", "MISSNAME_ARIZONA_STUNT_DESC", "gui/dr_arizona"}},
};

// Top-left pixels of each level's 64 x 64 marker.
constexpr float kLevelPixels[cGlobalAssaultPage::kLevels][2] = {{133, 132}, {173, 122}, {143, 162}, {285, 109},
                                                                {209, 230}, {471, 133}, {114, 131}};
// The map's shift while the details are open, display units.
constexpr float kLevelShift[cGlobalAssaultPage::kLevels] = {-0.309375f, -0.184375f, -0.309375f, 0.115625f,
                                                            -0.09375f,  0.7375f,    -0.315625f};
// Indexed by marker kind, so the order is tied to the kind values. In Vedar Odid mode Build
// replaces the open city icon with another one.
constexpr const char* kKindIcons[cGlobalAssaultPage::kKinds] = {"gui/city_icon", "gui/race_icon", "gui/locked_icon",
                                                                "gui/city_burnt_icon", "gui/race_burnt_icon"};
constexpr float kMarkerSize = 64.0f;   // pixels
constexpr float kPaperWidth = 315.0f;  // pixels
constexpr float kFireFrameTime = 0.075f;
constexpr int32_t kFireFrames = 8;
constexpr float kLegendFade = 0.5f;
constexpr float kDescriptionScale = 0.55f;
constexpr float kTickerTimePerUnit = 3.0f;
constexpr float kDetailsStep = 1.0f / 60.0f;  // a fixed step a frame, as the game does
constexpr float kGlowTop = 0.5f;
constexpr float kGlowWaitMax = 2.0f;  // seconds
constexpr int32_t kEmberRate = 200;   // particles a second
constexpr float kEmberEyeZ = 3.35f;

// Null when there is no profile manager or no current profile; callers have to check.
ProfileRecord* CurrentProfile() {
  GameDataManager* profiles = GetGameDataManager();
  return profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
}

void PlayCue(const char* name) {
  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->PlayUICueByName(name);
}

// Packs a string ID into 16 bits. 0xFFFF stands for a name that was not found, the same value
// DescriptionRef returns for an entry out of range.
uint32_t Ref(const char* name) {
  const int32_t id = MenuStringId(name);
  return id >= 0 ? uint32_t(id) & 0xFFFFu : 0xFFFFu;
}

// Saved words: a level or mission past the signed range counts as 0.
int32_t Word(uint32_t value) { return int32_t(value) < 0 ? 0 : int32_t(value); }

}  // namespace

// The selection has to be settled before Build, which uses it for the picture, the carousel, the
// ticker and the setup. The reveal or the ending is armed only after the widgets exist.
cGlobalAssaultPage::cGlobalAssaultPage(const char* pageID, const cRect& rect) : cFrontEndPage(rect, pageID, false) {
  mbVedarOdid = CurrentGameMode == 1 ? 1u : 0u;
  GameDataManager* profiles = GetGameDataManager();
  ProfileRecord* profile = CurrentProfile();
  if (mbVedarOdid != 0) {
    // Vedar Odid keeps its last position in profile 0, whichever profile is current.
    const ProfileRecord* first = profiles != nullptr ? profiles->GetProfile(0) : nullptr;
    mSelection = first != nullptr ? first->mWorldMapLocation2 : 0;
    // Becomes the highest story level found in any profile, but at least 1, so the first run is
    // open even with no progress. With a result of 4, the runs on levels 1 to 4 are open and the
    // one on level 6 is locked.
    mUnlockLevel = 1;
    for (int32_t i = 0; profiles != nullptr && i < GameDataManager::kProfileCount; ++i) {
      const ProfileRecord* any = profiles->GetProfile(i);
      if (any != nullptr && Word(any->mStoryLevel) > mUnlockLevel) mUnlockLevel = Word(any->mStoryLevel);
    }
  } else if (profile != nullptr) {
    mSelection = profile->mWorldMapLocation;
  }
  int32_t progress = 0;
  bool moved = false;
  if (mbVedarOdid == 0 && profile != nullptr) {
    const int32_t level = Word(profile->mStoryLevel);
    // Counts finished missions: all those of earlier levels, plus the position in the current
    // level, plus one once the story is complete. If the levels held 1, 2 and 2 missions, level 2
    // with mission 1 would give 1 + 2 + 1 = 4.
    for (int32_t l = 0; l < level && l < maptext::LevelCount(); ++l) progress += maptext::MissionCount(l);
    progress += Word(profile->mStoryMission) + (profile->mCompletionCounter != 0 ? 1 : 0);
    // Any difference counts, not only an increase.
    moved = uint32_t(progress) != profile->mShownProgress;
    DebugTrace("World map: story at level %d, mission %d: %d missions done, %u shown before\n", int(level),
               Word(profile->mStoryMission), int(progress), unsigned(profile->mShownProgress));
    // Starts on the mission just finished, not on the next one: progress 4 selects entry 3. The
    // reveal steps the carousel forward from there.
    if (moved) mSelection = progress - 1;
  }
  // A fresh profile's progress (0 against an unset last shown) or a stored
  // byte past the carousel would select nothing: the first entry instead.
  if (mSelection < 0 || mSelection >= EntryCount()) mSelection = 0;
  mBobCounter = 0;
  mBobDown = 0;
  Build();

  if (moved && profile != nullptr) {
    // Recorded before the animation starts, so stopping the reveal early does not make it play
    // again for the same progress.
    profile->mShownProgress = uint32_t(progress);
    if (profile->mCompletionCounter == 0) {
      DebugPrintf("World map: the story moved on to mission %d; the reveal from entry %d\n", int(progress),
                  int(mSelection));
      mbRevealActive = 1;
      mRevealStage = 0;
      mPulseCount = 0;
      // The bob starts at its top and heading down, the state from which RevealUpdate's stage 0
      // counts its first pulse.
      mBobCounter = kBobTop;
      mBobDown = 1;
    } else {
      std::snprintf(mMovieName, sizeof mMovieName, "%s", "out");
      if (MakeMoviePath(mMovieName, sizeof mMovieName)) SetPendingMovie(mMovieName);
      // Update acts on this flag once the ending delay has passed.
      mbEnding = 1;
      DebugPrintf("World map: the story is complete; the ending movie, then the credits\n");
    }
  }
}

// Creates the widgets once, in the order they are added to the page. A child or strategy that is
// refused is deleted and its pointer left null, so the other methods test pointers before use.
void cGlobalAssaultPage::Build() {
  using maptext::AddSprite;
  using maptext::Pixels;
  cTextureManager* textures = GetTextureManager();
  // Paired with the RemovePath near the end of this method; the sprites in between are created
  // while the extra path is in force.
  if (textures != nullptr) textures->GetSearchPaths().AddPath("FrontEnd/GUI");
  SetBackground("gui/bground_texture6");
  mpMap = AddSprite(this, Pixels(50, 69, 512, 256), "ID_WORLD_MAP", "gui/map");
  mpLeftTile = AddSprite(this, Pixels(-174, 69, 256, 256), "ID_WORLD_MAP", "gui/map_tile");
  mpRightTile = AddSprite(this, Pixels(530, 69, 256, 256), "ID_WORLD_MAP", "gui/map_tile");
  mpGlow = AddSprite(this, Pixels(50, 69, 512, 256), "ID_OVERLAY_GLOW", "gui/map_overlay");
  if (mpGlow != nullptr) mpGlow->mAlpha = 0.0f;

  for (int32_t level = 0; level < kLevels; ++level) {
    const cRect marker = Pixels(kLevelPixels[level][0], kLevelPixels[level][1], kMarkerSize, kMarkerSize);
    // Keeps the marker's resting rectangle. PlaceSlot works from this copy, so repeated resizing
    // does not add up.
    mRects[level][0] = mRects[level][1] = marker;
    for (int32_t kind = 0; kind < kKinds; ++kind) {
      // Every level gets one hidden slot per kind, each with its own fire and icon. Changing a
      // marker's state then only means showing another slot.
      cDisplayObject* slot = new (std::nothrow) cDisplayObject(marker, nullptr);
      if (slot == nullptr || !AddChild(slot, 0)) {
        delete slot;
        continue;
      }
      slot->SetVisible(false);
      mpSlots[level][kind] = slot;
      const char* icon = kind == kOpenCity && mbVedarOdid != 0 ? "gui/devilrush_icon" : kKindIcons[kind];
      mpFires[level][kind] = AddSprite(slot, cRect{-1.0f, 0.0f, 2.0f, 2.0f}, "duff", "gui/fire_smoulder", "fire1");
      mpIcons[level][kind] = AddSprite(slot, cRect{-1.0f, -1.0f, 2.0f, 2.0f}, "duff", icon);
    }
  }
  mpShadow = AddSprite(this, cRect{-1.0f, -1.0f, 2.0f, 2.0f}, "ID_BMP", "gui/shadow_mask_centre");

  // Makes one emitter from a numbered effect name, or returns null. The number is formatted into a
  // local buffer, and callers pass i + 1, so names start at 1.
  auto ember = [this](const char* format, int32_t n) -> cDOParticleEffect* {
    char name[32];
    std::snprintf(name, sizeof name, format, int(n));
    cDOParticleEffect* effect =
        new (std::nothrow) cDOParticleEffect(maptext::Pixels(-10, 20, 640, 480), "ID_EFFECT1", name);
    if (effect == nullptr) return nullptr;
    effect->mEmitRate = kEmberRate;
    effect->mView.mEye = cVector3(0.0f, 0.0f, kEmberEyeZ);
    // The view sits on the positive z axis and looks along negative z, back towards the origin.
    effect->mView.mRotation = cMatrix33::LookAlong(cVector3(0.0f, 0.0f, -1.0f), 0.0f, 1.0f, 0.0f);
    if (!AddChild(effect, 0)) {
      delete effect;
      return nullptr;
    }
    return effect;
  };
  for (int32_t i = 0; i < kMapEmbers; ++i) mpMapEmbers[i] = ember("FE_EmberMap%d", i + 1);

  mpPicture = AddSprite(this, Pixels(382, 116, 231, 165), "THE_SPRITE_WITH_NO_NAME", PictureOf(mSelection));
  mpPaper = AddSprite(this, Pixels(325, 0, kPaperWidth, 480), "THE_OTHER_SPRITE_WITH_NO_NAME", "gui/burnt_paper");
  // Converts the paper's width from pixels to display units, with 640 pixels spanning 2 units: 315
  // * 2 / 640 = 0.984375. Moved right by that much, the paper's left edge goes from pixel 325 to
  // 640, the right edge of the screen.
  const float paperShift = kPaperWidth * 2.0f / 640.0f;
  for (auto [widget, slide] : {std::pair<cDOWidget*, cDSSlide**>{mpPicture, &mpPictureSlide},
                               std::pair<cDOWidget*, cDSSlide**>{mpPaper, &mpPaperSlide}}) {
    if (widget == nullptr) continue;
    cRect place;
    widget->GetRect(&place);
    // Uses the same duration as the details timer, so paper, picture and map take equally long to
    // move.
    cDSSlide* made =
        new (std::nothrow) cDSSlide(place.x + paperShift, place.y, 1, kDetailsTime, cDSSlide::kSlideInAndOut, 0.0f);
    if (made != nullptr && !widget->AddStrategy(made, 0)) {
      delete made;
      made = nullptr;
    }
    *slide = made;
    // Both stay hidden until OnAccept opens the details.
    widget->SetVisible(false);
  }

  const int32_t title = MenuStringId("GLOBAL_ASSAULT_TITLE");
  if (title >= 0) SetTitle(uint32_t(title), 0);
  mpChain = new (std::nothrow)
      cDOWidget(Pixels(0, 286, 640, 128), "ID_NARROW_CHAIN", "gui/bike_chain_narrow", 5.0f, 1.0f, 1.0f);
  if (mpChain != nullptr && !AddChild(mpChain, 0)) {
    delete mpChain;
    mpChain = nullptr;
  }
  if (mpChain != nullptr) mpChain->SetVisible(true);

  mpCarousel = new (std::nothrow) cArrowSelector("ID_HORIZCAROUSEL", EntryCount());
  if (mpCarousel != nullptr) {
    for (int32_t i = 0; i < EntryCount(); ++i) {
      // Names are given as 16-bit string references, taken from the table of the current mode.
      // EntryCount must not exceed that table's length.
      mpCarousel->SetEntry(Ref(mbVedarOdid != 0 ? kRuns[i].mEntry.mName : kStory[i].mName), i);
    }
    mpCarousel->SetIndex(mSelection);
    if (!AddChild(mpCarousel, 0)) {
      delete mpCarousel;
      mpCarousel = nullptr;
    }
  }

  mpDescription =
      maptext::AddLabel(this, Pixels(550, 330, 640, 38), "na", kDescriptionScale, 16, 0.847f, 0.886f, 0.886f, 1.0f);
  if (mpDescription != nullptr) {
    if (mpDescription->mpTextStrategy != nullptr) mpDescription->mpTextStrategy->SetFontRegister(1);
    mpDescription->SetVisible(false);
    mpTicker = new (std::nothrow) cDSSlide(-1.0f, 0.0f, 0, 1.0f, cDSSlide::kSlideWhenTriggered, 0.0f);
    if (mpTicker != nullptr && !mpDescription->AddStrategy(mpTicker, 0)) {
      delete mpTicker;
      mpTicker = nullptr;
    }
    // Lays out the first description, then the next line clears the trigger because the details
    // are still closed. NormalUpdate starts the ticker again once they are open.
    StartTicker();
    if (mpTicker != nullptr) mpTicker->mTriggered = 0;
  }
  for (int32_t i = 0; i < kPaperEmbers; ++i) {
    mpPaperEmbers[i] = ember("FE_EmberPaper%d", i + 1);
    // Paper embers are created idle and switched on together with the paper.
    if (mpPaperEmbers[i] != nullptr) mpPaperEmbers[i]->mActive = 0;
  }

  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(7, MenuStringId("SELECT"), true);
    mpLegend->SetEntry(6, MenuStringId("BACK"), true);
    mpLegend->SetEntry(0, -1, true);
    // Offered in the story only, matching HandleInput, which ignores the blue square action in
    // Vedar Odid mode.
    if (mbVedarOdid == 0) mpLegend->SetEntry(5, MenuStringId("STOAT"), true);
    mpLegend->SetEntry(4, MenuStringId("STATS"), true);
    mpLegend->SetEntry(13, -1, true);
    for (int32_t entry : {7, 6, 5, 4, 13}) {
      if (entry == 5 && mbVedarOdid != 0) continue;
      if (cDOWidget* icon = mpLegend->GetEntryIcon(entry)) icon->SetAlphaFade(kLegendFade);
      if (cDOLabel* text = mpLegend->GetEntryText(entry)) text->SetAlphaFade(kLegendFade);
    }
    if (!AddChild(mpLegend, 0)) {
      delete mpLegend;
      mpLegend = nullptr;
    }
  }
  mZedOffset = kZedOffset;
  if (textures != nullptr) textures->GetSearchPaths().RemovePath("FrontEnd/GUI");
  mbInputReady = 1;
  // Gives the shared setup a level and mission matching the selection before the first input
  // arrives.
  WriteSetup();
}

// A run gives its table level and mission 0. For the story, mission counts are subtracted level by
// level until the rest fits: with counts 1, 2 and 2, entry 4 leaves 3, then 1, which is level 2,
// mission 1. A story entry past the last mission writes nothing, so callers set both outputs to 0
// first.
void cGlobalAssaultPage::EntryToMission(int32_t entry, int32_t* level, int32_t* mission) const {
  if (mbVedarOdid != 0) {
    *level = entry >= 0 && entry < kRushEntries ? kRuns[entry].mLevel : 0;
    *mission = 0;
    return;
  }
  int32_t remainder = entry;
  const int32_t levels = maptext::LevelCount();
  for (int32_t l = 0; l < levels; ++l) {
    const int32_t count = maptext::MissionCount(l);
    if (remainder < count) {
      *level = l;
      *mission = remainder;
      return;
    }
    remainder -= count;
  }
}

// Chooses the marker by comparing the entry with the saved story position. With the story at level
// 2, mission 1, and level 2 not the last, level 1 is done, level 2 mission 0 is done, mission 1 is
// open and level 3 is locked. No profile counts as level 0, mission 0.
int32_t cGlobalAssaultPage::KindOf(int32_t entry) const {
  int32_t level = 0;
  int32_t mission = 0;
  EntryToMission(entry, &level, &mission);
  if (mbVedarOdid != 0) return level > mUnlockLevel ? kLocked : kOpenCity;
  const ProfileRecord* profile = CurrentProfile();
  const int32_t storyLevel = profile != nullptr ? Word(profile->mStoryLevel) : 0;
  const int32_t storyMission = profile != nullptr ? Word(profile->mStoryMission) : 0;
  // Both a kind and a flag: 0 stands for an open city and 1 for an open race. The last level is
  // shown as a race although its mission number may be 0.
  const int32_t k0 = level == maptext::LevelCount() - 1 ? 1 : mission;
  // Level 0 is never locked; it is either open or done.
  if (level == 0) return storyLevel > 0 ? kDoneCity : k0;
  if (level < storyLevel) return k0 == 1 ? kDoneRace : kDoneCity;
  if (level == storyLevel && mission <= storyMission) return mission < storyMission ? kDoneCity : k0;
  return kLocked;
}

// ShowOnly leaves at most one slot visible, so the first one found is the current marker. Null
// when none is shown.
cDisplayObject* cGlobalAssaultPage::ShownSlot() const {
  for (const auto& level : mpSlots) {
    for (cDisplayObject* slot : level) {
      if (slot != nullptr && slot->IsVisible()) return slot;
    }
  }
  return nullptr;
}

uint32_t cGlobalAssaultPage::DescriptionRef(int32_t entry) const {
  if (entry < 0 || entry >= EntryCount()) return 0xFFFFu;
  return Ref(mbVedarOdid != 0 ? kRuns[entry].mEntry.mDescription : kStory[entry].mDescription);
}

// An entry out of range gets the first story picture, in either mode, so the result is never null.
const char* cGlobalAssaultPage::PictureOf(int32_t entry) const {
  if (entry < 0 || entry >= EntryCount()) return kStory[0].mPicture;
  return mbVedarOdid != 0 ? kRuns[entry].mEntry.mPicture : kStory[entry].mPicture;
}

// Loads the current entry's description and starts it from the beginning. Position and height are
// read from the label first, so only the text and its running time depend on the entry.
void cGlobalAssaultPage::StartTicker() {
  if (mpDescription == nullptr || mpTicker == nullptr) return;
  cRect place;
  mpDescription->GetRect(&place);
  SetupTickerText(mpDescription, mpTicker, DescriptionRef(mSelection), kDescriptionScale, place.y, place.h,
                  kTickerTimePerUnit);
  mpTicker->mProgress = 0.0f;
  mpTicker->mAlphaFactor = 1.0f;
  mpTicker->mTriggered = 1;
}

// Also rewinds the progress; left at 1, NormalUpdate would see a finished pass and trigger the
// ticker again.
void cGlobalAssaultPage::StopTicker() {
  if (mpTicker == nullptr) return;
  mpTicker->mTriggered = 0;
  mpTicker->mProgress = 0.0f;
}

// Changes only the level and mission slot. Mission type, rider and script are written later, in
// OnAccept.
void cGlobalAssaultPage::WriteSetup() const {
  int32_t level = 0;
  int32_t mission = 0;
  EntryToMission(mSelection, &level, &mission);
  GameSetup& setup = GetGameSetup();
  setup.mLevel = level;
  setup.mMissionSlot = mission;
}

// Written to the same field the constructor reads for this mode. The fields take one byte, so the
// entry index must stay below 256.
void cGlobalAssaultPage::StoreSelection() const {
  GameDataManager* profiles = GetGameDataManager();
  if (profiles == nullptr) return;
  if (mbVedarOdid != 0) {
    if (ProfileRecord* first = profiles->GetProfile(0)) first->mWorldMapLocation2 = uint8_t(mSelection);
  } else if (ProfileRecord* profile = profiles->GetCurrentProfile()) {
    profile->mWorldMapLocation = uint8_t(mSelection);
  }
}

void cGlobalAssaultPage::PaperEmbers(bool on) {
  for (cDOParticleEffect* effect : mpPaperEmbers) {
    if (effect != nullptr) effect->mActive = on ? 1u : 0u;
  }
}

// Hides every slot, then shows the one asked for. An invalid level or kind, such as -1, leaves
// them hidden.
void cGlobalAssaultPage::ShowOnly(int32_t level, int32_t kind) {
  for (auto& row : mpSlots) {
    for (cDisplayObject* slot : row) {
      if (slot != nullptr) slot->SetVisible(false);
    }
  }
  // Returning before the assignments keeps the last shown level and kind, so PlaceSlot and
  // StepFire still index the arrays with valid values while nothing is visible.
  if (level < 0 || level >= kLevels || kind < 0 || kind >= kKinds) return;
  mShownLevel = level;
  mShownKind = kind;
  if (mpSlots[level][kind] != nullptr) mpSlots[level][kind]->SetVisible(true);
}

// Moves the counter one step a frame between 0 and kBobTop and returns true on the frame it turns.
// mBobDown has changed by then, so a caller can tell the ends apart: 1 means it just reached the
// top, 0 the bottom.
bool cGlobalAssaultPage::StepBob() {
  if (mBobDown == 0) {
    if (++mBobCounter >= kBobTop) {
      mBobCounter = kBobTop;
      mBobDown = 1;
      return true;
    }
  } else if (--mBobCounter <= 0) {
    mBobCounter = 0;
    mBobDown = 0;
    return true;
  }
  return false;
}

void cGlobalAssaultPage::PlaceSlot(float shift, float b) {
  cDisplayObject* slot = mpSlots[mShownLevel][mShownKind];
  if (slot == nullptr) return;
  const cRect& kept = mRects[mShownLevel][mShownKind == kOpenCity ? 0 : 1];
  slot->SetPosition(kept.x + shift + kept.w * b, kept.y + kept.h * b);
  slot->SetSize(kept.w - 2.0f * kept.w * b, kept.h - 2.0f * kept.h * b);
}

// Hides the fires and shows the one on the current marker. A locked marker has none showing, and
// its timer stands still.
void cGlobalAssaultPage::StepFire(float dt) {
  for (auto& row : mpFires) {
    for (cDOWidget* fire : row) {
      if (fire != nullptr) fire->SetVisible(false);
    }
  }
  if (mShownKind == kLocked) return;
  cDOWidget* fire = mpFires[mShownLevel][mShownKind];
  if (fire != nullptr) fire->SetVisible(true);
  mFireTimer -= dt;
  if (mFireTimer > 0.0f) return;
  // The timer restarts at the full interval and drops any overshoot. At 60 frames a second, 0.075
  // s therefore means a new picture every 5 frames.
  mFireTimer = kFireFrameTime;
  mFireFrame = (mFireFrame + 1) % kFireFrames;
  const bool burning = mShownKind == kOpenCity || mShownKind == kOpenRace;
  // Frames run from 0 to 7 but atlas names from 1 to 8. Open missions use the fire frames and
  // finished ones the smoulder frames.
  std::snprintf(mFrameName, sizeof mFrameName, burning ? "fire%d" : "smoulder%d", int(mFireFrame + 1));
  if (fire != nullptr && fire->mpSprite != nullptr) fire->mpSprite->SetAtlasFrame(mFrameName);
}

// Cycles through half a second of rising, half a second of falling and a random pause. This runs
// on dt, unlike the marker's bob, which counts frames.
void cGlobalAssaultPage::StepGlow(float dt) {
  switch (mGlowState) {
    case 0:
      mGlowValue += dt;
      if (mGlowValue >= kGlowTop) {
        mGlowValue = kGlowTop;
        mGlowState = 1;
      }
      break;
    case 1:
      mGlowValue -= dt;
      if (mGlowValue <= 0.0f) {
        mGlowValue = 0.0f;
        mGlowWait = GetGuiRandom().GetFloat(kGlowWaitMax);
        mGlowState = 2;
      }
      break;
    default:
      mGlowWait -= dt;
      if (mGlowWait <= 0.0f) {
        mGlowWait = 0.0f;
        mGlowState = 0;
      }
      break;
  }
  // The value peaks at 0.5, so doubling it gives an alpha from 0 to 1.
  if (mpGlow != nullptr) mpGlow->mAlpha = 2.0f * mGlowValue;
}

// Works from the mission alone and ignores the profile, because the reveal first shows a mission
// as open that the profile already counts as finished.
int32_t cGlobalAssaultPage::RevealKind(int32_t level, int32_t mission, bool done) const {
  const bool race = level == maptext::LevelCount() - 1 || mission > 0;
  if (done) return race ? kDoneRace : kDoneCity;
  return race ? kOpenRace : kOpenCity;
}

// Handles the ending and pending unlock notices once the delay has passed, then runs either the
// reveal or the normal page. The credits path returns early and skips both.
UpdateResult cGlobalAssaultPage::Update(float dt) {
  const float time = mPageTime + dt;
  if (time > kEndingDelay) {
    if (mbEnding != 0) {
      // Once: the flag goes before the modal save, so that nothing after it
      // asks again or sends a second hand-over.
      mbEnding = 0;
      if (GameDataManager* profiles = GetGameDataManager()) profiles->AutoSave();
      maptext::Send(this, kCodeCredits);
      return cFrontEndPage::Update(dt);
    }
    // Waits for the transition doors to be open before showing a notice.
    if (GetTransitionDoors().mDoorsOpen != 0) UnlockManager::Get().ShowPendingNotice();
  }
  if (mbRevealActive != 0) {
    RevealUpdate(dt);
  } else {
    NormalUpdate(dt);
  }
  return cFrontEndPage::Update(dt);
}

// The carousel owns the selection; it is read back first so that everything below uses the same
// entry.
void cGlobalAssaultPage::NormalUpdate(float dt) {
  if (mpCarousel != nullptr) mSelection = mpCarousel->mCurrentIndex;
  if (mSelection < 0 || mSelection >= EntryCount()) mSelection = 0;
  StepGlow(dt);
  if (mDetailsTimer > 0.0f) {
    mDetailsTimer -= kDetailsStep;
  }
  // The state changes before the shift is worked out, so the frame on which the timer ends already
  // uses the exact final position.
  if (mDetailsTimer <= 0.0f) {
    mDetailsTimer = 0.0f;
    if (mDetailsState == kOpening) {
      mDetailsState = kOpen;
      // Started now because the entry may have changed since the text was last laid out.
      StartTicker();
      if (mpDescription != nullptr) mpDescription->SetVisible(true);
    } else if (mDetailsState == kClosing) {
      mDetailsState = kClosed;
      if (mpCarousel != nullptr) mpCarousel->SetVisible(true);
    }
  }
  int32_t level = 0;
  int32_t mission = 0;
  EntryToMission(mSelection, &level, &mission);
  const int32_t kind = KindOf(mSelection);
  // The page's flag for an entry that may be opened: set for every kind except locked.
  mbSelectionOpen = kind != kLocked ? 1u : 0u;
  ShowOnly(level, kind);
  const float shift = level >= 0 && level < kLevels ? kLevelShift[level] : 0.0f;
  float s = 0.0f;
  // Opening moves s from 0 to -shift and closing brings it back. For level 0 the shift is
  // -0.309375, so the map moves 0.309375 to the right, which is 99 of 640 pixels.
  switch (mDetailsState) {
    case kOpening: s = -shift * (kDetailsTime - mDetailsTimer) / kDetailsTime; break;
    case kOpen: s = -shift; break;
    case kClosing: s = -shift * mDetailsTimer / kDetailsTime; break;
    default: break;
  }
  StepBob();
  // The bob insets the marker by up to a tenth on each side. The marker gets the same s as the
  // map, so it stays on its place.
  PlaceSlot(s, float(mBobCounter) * (1.0f / float(kBobTop)) * 0.1f);
  const struct {
    cDOWidget* mWidget;
    cRect mRect;
  } pieces[] = {{mpLeftTile, maptext::Pixels(-174, 69, 256, 256)},
                {mpMap, maptext::Pixels(50, 69, 512, 256)},
                {mpGlow, maptext::Pixels(50, 69, 512, 256)},
                {mpRightTile, maptext::Pixels(530, 69, 256, 256)}};
  // Positions are computed from the resting pixels each frame and not from the current position,
  // so the pieces return exactly and no error builds up.
  for (const auto& piece : pieces) {
    if (piece.mWidget != nullptr) piece.mWidget->SetPosition(piece.mRect.x + s, piece.mRect.y);
  }
  // A finished pass starts over, so the description repeats for as long as the details are open.
  if (mpTicker != nullptr && mpTicker->mProgress >= 1.0f) {
    mpTicker->mProgress = 0.0f;
    mpTicker->mAlphaFactor = 1.0f;
    mpTicker->mTriggered = 1;
  }
  if (mpLegend != nullptr) {
    if (cDOWidget* icon = mpLegend->GetEntryIcon(13)) icon->SetVisible(mDetailsState != kOpen);
  }
  StepFire(dt);
}

// Three stages: the finished mission pulses as open, pulses as done and shrinks away, and then the
// next one grows in. At one counter step a frame with a top of 30, that takes 60 + 90 + 30 + 30 =
// 210 frames, plus any wait for the carousel.
void cGlobalAssaultPage::RevealUpdate(float dt) {
  if (mpCarousel != nullptr) mpCarousel->SetVisible(true);
  StepGlow(dt);
  int32_t level = 0;
  int32_t mission = 0;
  switch (mRevealStage) {
    case 0: {
      EntryToMission(mSelection, &level, &mission);
      ShowOnly(level, RevealKind(level, mission, false));
      // Down to 0 and up to 30 again: one pulse.
      if (StepBob() && mBobDown == 1) {
        mPulseCount = 1;
        mRevealStage = 1;
      }
      PlaceSlot(0.0f, float(mBobCounter) * (1.0f / float(kBobTop)) * 0.1f);
      break;
    }
    case 1: {
      EntryToMission(mSelection, &level, &mission);
      ShowOnly(level, RevealKind(level, mission, true));
      if (mPulseCount < 3) {
        // Two more pulses: 30 to 0, to 30, to 0.
        if (StepBob() && mBobDown == 0) ++mPulseCount;
        PlaceSlot(0.0f, float(mBobCounter) * (1.0f / float(kBobTop)) * 0.1f);
        if (mPulseCount == 3) {
          // Starts the shrink from full size and makes sure the counter runs upwards from 0.
          mBobCounter = 0;
          mBobDown = 0;
        }
      } else {
        // It shrinks to nothing over 30 frames.
        ++mBobCounter;
        // The factor 0.5 lets the inset reach half the width on each side: at 15 of 30 the marker
        // is half size, at 30 it is gone.
        const float b = float(mBobCounter) * (1.0f / float(kBobTop)) * 0.5f;
        PlaceSlot(0.0f, b);
        if (mBobCounter >= kBobTop) {
          ShowOnly(-1, kLocked);
          mRevealStage = 2;
          // Leaves the next marker fully shrunk, so stage 2 can grow it by counting down.
          mBobCounter = kBobTop;
          mBobDown = 1;
        }
      }
      break;
    }
    default: {
      if (mbCarouselAdvance != 0) {
        // The flag is cleared as it is used, so the carousel moves on by one entry and not by one
        // each frame.
        mbCarouselAdvance = 0;
        if (mpCarousel != nullptr) mpCarousel->StepForward(0);
      }
      if (mpCarousel != nullptr) mSelection = mpCarousel->mCurrentIndex;
      if (mSelection < 0 || mSelection >= EntryCount()) mSelection = 0;
      EntryToMission(mSelection, &level, &mission);
      int32_t kind = RevealKind(level, mission, false);
      // In a level with several missions the saved story position decides between city and race,
      // not the entry's own mission number.
      if (maptext::MissionCount(level) > 1) {
        const ProfileRecord* profile = CurrentProfile();
        kind = profile != nullptr && Word(profile->mStoryMission) >= 1 ? kOpenRace : kOpenCity;
      }
      ShowOnly(level, kind);
      if (mBobCounter > 0) --mBobCounter;
      PlaceSlot(0.0f, float(mBobCounter) * (1.0f / float(kBobTop)) * 0.5f);
      // Both movements have to finish, as the carousel may still be sliding when the marker has
      // reached full size.
      if (mBobCounter == 0 && (mpCarousel == nullptr || mpCarousel->mSliding == 0)) {
        mbRevealActive = 0;
        mBobDown = 0;
        // The setup still holds the entry the page was built with; this brings it up to the one
        // now selected.
        WriteSetup();
      }
      break;
    }
  }
  StepFire(dt);
}

void cGlobalAssaultPage::Render(const cDisplayContext& context) {
  cFrontEndPage::Render(context);
  if (mpLegend != nullptr) mpLegend->Layout();
}

// Accepts presses from active ports only. An action that gets through the switch also stores the
// selection in the profile, whether or not the details state let it do something.
bool cGlobalAssaultPage::HandleInput(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  // The first event after a movie is swallowed, whatever it is, so the press that ended the movie
  // does not also act on the map.
  if (MoviePlayedFlag != 0) {
    MoviePlayedFlag = 0;
    return false;
  }
  if (!ControllerPortManager::Get().IsPortActive(event.mPlayer) || event.mPressed == 0) return false;
  if (mbRevealActive != 0) {
    // Stopped where it stands; the carousel stays where the reveal left it.
    mbRevealActive = 0;
    mBobCounter = 0;
    mBobDown = 0;
    return false;
  }
  // Statistics and the trick editor are available only while the details are not moving.
  const bool still = mDetailsState == kClosed || mDetailsState == kOpen;
  switch (event.mAction) {
    case kActionSelect: {
      const bool handled = OnAccept(event);
      StoreSelection();
      return handled;
    }
    case kActionCancel:
      // Back leaves the page when the details are closed and closes them when they are open. While
      // they are moving it does neither.
      if (mDetailsState == kClosed) {
        if (mpCarousel != nullptr) mpCarousel->DisableSlides();
        maptext::Send(this, kCodeBack);
      } else if (mDetailsState == kOpen) {
        DebugTrace("World map: entry %d's details closed with B\n", int(mSelection));
        PlayCue("UIbikeLeave");
        mDetailsState = kClosing;
        mDetailsTimer = kDetailsTime;
        for (cDisplayObject* hidden : {static_cast<cDisplayObject*>(mpPaper), static_cast<cDisplayObject*>(mpPicture),
                                       static_cast<cDisplayObject*>(mpDescription)}) {
          if (hidden != nullptr) hidden->SetVisible(false);
        }
        PaperEmbers(false);
        StopTicker();
      }
      break;
    case kActionCircleRed:
      if (still) {
        WriteSetup();
        int32_t level = 0;
        int32_t mission = 0;
        EntryToMission(mSelection, &level, &mission);
        if (mpCarousel != nullptr) mpCarousel->DisableSlides();
        maptext::Send(this, kCodeStatistics, uint32_t(level), uint32_t(mission));
      }
      break;
    case kActionSquareBlue:
      if (still && mbVedarOdid == 0) {
        if (mpCarousel != nullptr) mpCarousel->DisableSlides();
        maptext::Send(this, kCodeTrickEditor, 2);
      }
      break;
    case kActionLeft:
    case kActionRight:
      // The entry can change only while the details are closed, so picture, description and map
      // shift keep belonging to the same one.
      if (mDetailsState == kClosed) {
        PlayMenuNavigate();
        if (mpCarousel != nullptr) {
          if (event.mAction == kActionLeft) {
            mpCarousel->StepBack(0);
          } else {
            mpCarousel->StepForward(0);
          }
          mSelection = mpCarousel->mCurrentIndex;
        } else {
          const int32_t count = EntryCount();
          // Stands in for the carousel when there is none. Adding count - 1 steps back without
          // going negative: with 11 entries, left from 0 gives 10.
          mSelection = (mSelection + (event.mAction == kActionLeft ? count - 1 : 1)) % count;
        }
        WriteSetup();
      }
      break;
    default: return true;
  }
  StoreSelection();
  return true;
}

// The first accept opens the details of an unlocked entry and the second starts its mission. While
// the details are moving it returns false and does nothing.
bool cGlobalAssaultPage::OnAccept(const InputEvent& event) {
  if (mDetailsState == kClosed) {
    if (KindOf(mSelection) == kLocked) {
      PlayMenuCancel();
      return true;
    }
    PlayCue("UIbikeArrive");
    if (mpPicture != nullptr) {
      if (mpPicture->mpSprite != nullptr) mpPicture->mpSprite->SetTextureByName(PictureOf(mSelection));
      mpPicture->SetVisible(true);
    }
    if (mpPaper != nullptr) mpPaper->SetVisible(true);
    PaperEmbers(true);
    mDetailsState = kOpening;
    mDetailsTimer = kDetailsTime;
    // Hidden while the details are open; NormalUpdate shows it again once they have closed.
    if (mpCarousel != nullptr) mpCarousel->SetVisible(false);
    return true;
  }
  if (mDetailsState != kOpen) return false;
  WriteSetup();
  GameSetup& setup = GetGameSetup();
  char script[GameSession::kMissionScriptBytes] = "";
  if (mbVedarOdid != 0) {
    const LevelInfo* info = GameDataManager::GetLevelInfo(setup.mLevel);
    if (info != nullptr) {
      // The precision limits each name to its field size, so a name that fills the field without a
      // terminator is not read past its end.
      std::snprintf(script, sizeof script, "LEVELS\\%.*s\\MissionScripts\\%.*s_DevilRush.lua",
                    int(MissionInfo::kNameBytes), info->mName, int(MissionInfo::kNameBytes), info->mName);
    }
    setup.mMissionType = 18;
  } else {
    maptext::FormatMissionScript(setup.mLevel, setup.mMissionSlot, script, sizeof script);
    setup.mMissionType = 1;
    if (const ProfileRecord* profile = CurrentProfile()) {
      PlayerSelection& rider = setup.mSelections[0];
      rider.mRiderIndex = profile->mRider;
      char folder[32];
      // Builds the character folder from the saved rider number: rider 3 gives "zorvexs/rider3".
      std::snprintf(folder, sizeof folder, "zorvexs/rider%d", int(profile->mRider));
      rider.SetCharacterName(folder);
    }
  }
  // Still empty when the level has no info or no script path was written. The mission is refused
  // before the script is set or the state is told.
  if (script[0] == '\0') {
    DebugPrintf("World map: entry %d has no mission script; not started\n", int(mSelection));
    PlayMenuCancel();
    return true;
  }
  SetMissionScript(script);
  if (mpCarousel != nullptr) mpCarousel->DisableSlides();
  maptext::Send(this, kCodeAccept);
  (void)event;
  return true;
}
