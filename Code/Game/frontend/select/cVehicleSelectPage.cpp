// The vehicle select page: the list, the lock test, the choice into the
// game setup, and the frame's change states and animations.
#include "frontend/select/cVehicleSelectPage.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/cRandom.h"
#include "audio/GameSoundSystem.h"
#include "core/files/Files.h"
#include "frontend/menus/Menus.h"
#include "frontend/select/cVehiclePreview3D.h"
#include "frontend/select/cVehicleStatsWindow.h"
#include "game/controls/Controls.h"
#include "game/objectives/Objectives.h"
#include "game/profiles/Profiles.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "render/model/Model.h"
#include "render/shader/Shader.h"
#include "render/texstore/Texstore.h"

namespace {

// The display names are string names; the table's ids come from the names.
struct EntryName {
  const char* mpName;
};
// Indexed by table entry, in step with VehicleSelectTable and not with a mission's list:
// UpdateVehicleName looks up kEntryNames[mpVehicles[mCursor]]. A new vehicle needs its row at the
// same position in both arrays.
const char* const kEntryNames[kVehicleSelectEntries] = {
    "VEHSELECT_RAVEN",
    "VEHSELECT_WIDOWMAKER",
    "VEHSELECT_LINEBACKER",
    "VEHSELECT_FIREFLY",
    "VEHSELECT_FRACTURE",
    "VEHSELECT_LAWBREAKER",
    "VEHSELECT_COBRA",
    "VEHSELECT_BUTCHER",
    "VEHSELECT_TOXIC",
    "VEHSELECT_HELLFIRE",
    "VEHSELECT_HERETIC",
    "VEHSELECT_ARSONIST",
    "VEHSELECT_DEPTHCHARGE",
    "VEHSELECT_HAMMERHEAD",
    "VEHICLE_CHANGE_ICE_CREAM_VAN",
    "VEHICLE_CHANGE_MINI_CAR",
    "VEHICLE_CHANGE_GOLF_CART",
    "VEHICLE_CHANGE_BEACH_BUGGY",
    "VEHICLE_CHANGE_VOVIV_TRUCK",
    "VEHSELECT_STINGER",
    "VEHICLE_CHANGE_LAWN_MOWER",
    "VEHICLE_CHANGE_GO_KART",
    "VEHICLE_CHANGE_MINI_MOTO",
    "VEHICLE_CHANGE_TRIKE",
    "EXTRAS_DEVIL_BIKE",
};

// The vehicle lists by mission type.
const int32_t kStoryDirt[] = {0, 1, 2, 3, 4, 5, 6};
// Entry 24, the devil bike, stands last here and in the two lists below. VehicleList leaves it out
// by returning a count one shorter, so it must stay the last element.
const int32_t kMotorbikes[] = {7, 8, 9, 10, 11, 12, 13, 24};
const int32_t kEverything[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                               13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
// Without the devil bike 17 entries count: 0 to 14, then 22 and 23.
const int32_t kCrashGrab[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 22, 23, 24};

constexpr uint32_t kIconTextureFlags = 0x8000;
constexpr float kFade = 0.5f;  // seconds
constexpr int32_t kLegendUpDown = 12;
constexpr int32_t kLegendPad = 14;
constexpr int32_t kLegendSelect = 7;
constexpr int32_t kLegendBack = 6;
constexpr int32_t kLegendStrip = 0;
// Indexed by mSlideDirection: for 0 the eye's z rises past 6.5, for 1 it falls past -5.5.
constexpr float kSlideOutLimits[2] = {6.5f, -5.5f};
// Equal to kRestEye.z, so a vehicle that slides in stops at the same z as one that drops in.
constexpr float kSlideBackLimit = 0.5f;
const cVector3 kRestEye{6.0f, 1.2f, 0.5f};
const cARGB kTextColour{0.949f, 0.863f, 0.663f, 1.0f};
const cARGB kHighlightColour{1.0f, 0.757f, 0.0118f, 1.0f};
const cARGB kPlayerColours[4] = {{0.8f, 0.8f, 0.8f, 1.0f},
                                 {201.0f / 255.0f, 2.0f / 255.0f, 2.0f / 255.0f, 1.0f},
                                 {242.0f / 255.0f, 116.0f / 255.0f, 0.0f, 1.0f},
                                 {1.0f, 188.0f / 255.0f, 0.0f, 1.0f}};
const char* const kPlayerTexts[4] = {"MP_PLAYER1", "MP_PLAYER2", "MP_PLAYER3", "MP_PLAYER4"};

// Indexed by mBase - 1, so the order must follow the bases in VehicleSelectTable: the ice cream
// van has base 2 and takes kCarNames[1]. The kart and trike names work the same way.
const char* const kCarNames[] = {"Voviv_Truck", "Icecream_Van", "Mini_Car", "Mower", "Golf_Kart"};
const char* const kKartNames[] = {"Beech_Buggy", "QX_Kart_1"};
const char* const kTrikeNames[] = {"QX_Trike_1"};

// Can be null, which is why the callers test the result before they play a sound.
GameSoundSystem* Sound() { return GameSoundSystem::Existing(); }

// Hands a new widget to the page. When the page refuses it the widget is deleted here and null
// comes back, so callers store the result in place of the pointer they passed and can't keep a
// dangling one.
cDOWidget* AddWidget(cDisplayObject* page, cDOWidget* widget, bool shown) {
  if (widget == nullptr) return nullptr;
  if (!page->AddChild(widget, 0)) {
    delete widget;
    return nullptr;
  }
  widget->SetVisible(shown);
  return widget;
}

bool UnlockedAnywhere(int32_t item, bool currentOnly) { return UnlockManager::Get().IsUnlocked(item, currentOnly); }

}  // namespace

// clang-format off
const VehicleSelectEntry VehicleSelectTable[kVehicleSelectEntries] = {
    {2, 0, "gui/icons_raven", 2, 1, {45, 46}},       {2, 0, "gui/icons_widowmaker", 2, 3, {47, 48}},
    {2, 0, "gui/icons_linebacker", 2, 5, {49, 50}},  {2, 0, "gui/icons_firefly", 2, 7, {51, 52}},
    {2, 0, "gui/icons_fracture", 2, 9, {53, 54}},    {2, 0, "gui/icons_lawbreaker", 2, 11, {55, 56}},
    {2, 0, "gui/icons_cobra", 2, 13, {57, 58}},      {2, 0, "gui/icons_butcher", 1, 1, {59, 60}},
    {2, 0, "gui/icons_toxic", 1, 3, {61, 62}},       {2, 0, "gui/icons_hellfire", 1, 5, {63, 64}},
    {2, 0, "gui/icons_heretic", 1, 7, {65, 66}},     {2, 0, "gui/icons_arsonist", 1, 9, {67, 68}},
    {2, 0, "gui/icons_depthcharge", 1, 11, {69, 70}}, {2, 0, "gui/icons_hammerhead", 1, 13, {71, 72}},
    {1, 0, "gui/icons_icecreamvan", 3, 2, {74, 74}}, {1, 0, "gui/icons_minicar", 3, 3, {75, 75}},
    {1, 0, "gui/icons_golfkart", 3, 5, {76, 76}},    {1, 0, "gui/icons_beachbuggy", 4, 1, {77, 77}},
    {1, 0, "gui/icons_bubbatruck", 3, 1, {78, 78}},  {1, 0, "gui/icons_stinger", 0, 1, {79, 79}},
    {1, 0, "gui/icons_lawnmower", 3, 4, {80, 80}},   {1, 0, "gui/icons_gokart", 4, 2, {81, 81}},
    {1, 0, "gui/icons_minimoto", 1, 16, {82, 82}},   {1, 0, "gui/icons_trike", 5, 1, {83, 83}},
    {1, 0, "gui/icons_devil", 1, 15, {73, 73}},
};
// clang-format on

// ---- The list ----

const int32_t* cVehicleSelectPage::VehicleList(int32_t missionType, bool devilBike, bool motorbikeMission,
                                               int32_t* count) {
  // Added to the count only; the list pointer is the same with or without the devil bike.
  const int32_t extra = devilBike ? 1 : 0;
  const int32_t* list = nullptr;
  int32_t n = 0;
  // An unknown mission type gives a null list and a count of 0. The page then still builds, and
  // CurrentEntry returns null throughout.
  if (missionType < kMissionTypeFirst || missionType > kMissionTypeLast) {
    list = nullptr;
  } else if ((missionType == kMissionTypeStory && motorbikeMission) || missionType == kMissionTypeRace) {
    list = kMotorbikes;
    n = 7 + extra;
  } else if (missionType == kMissionTypeStory || missionType == kMissionTypeRush) {
    list = kStoryDirt;
    n = 7;
  } else if (missionType == kMissionTypeCrashGrab) {
    list = kCrashGrab;
    n = 17 + extra;
  } else {
    // Takes the valid mission types that no branch above has claimed.
    list = kEverything;
    n = 24 + extra;
  }
  if (count != nullptr) *count = n;
  return list;
}

// Says no for anything that can't be looked up: no level chosen, no level data, or a mission slot
// outside the record's array. The story list then falls back to the dirt bikes.
bool cVehicleSelectPage::UsesMotorbikeList() {
  const GameSetup& setup = GetGameSetup();
  if (setup.mLevel <= 0) return false;
  const LevelInfo* level = GameDataManager::GetLevelInfo(setup.mLevel);
  if (level == nullptr || setup.mMissionSlot < 0 || setup.mMissionSlot >= LevelInfo::kMissionCapacity) return false;
  // The mission record's first number: below 1 rides the motorbikes.
  return level->mMissions[setup.mMissionSlot].mDeportationObjectivesRequired < 1;
}

// Builds the vehicle's internal name from its family and number. The variant is 0 or 1, so entry 3
// (base 7) gives "QX_Dirt_7" or "QX_Dirt_8". Returns false for a bad entry, a family or base
// without a name, or a buffer too small; in the last case out holds the cut text, otherwise it is
// empty.
bool cVehicleSelectPage::FormatVehicleName(int32_t entry, int32_t variant, char* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return false;
  out[0] = '\0';
  if (entry < 0 || entry >= kVehicleSelectEntries) return false;
  const VehicleSelectEntry& e = VehicleSelectTable[entry];
  // Two-variant entries take two numbers each, which is why their bases in the table go up in
  // steps of two.
  const int32_t number = int32_t(e.mBase) + variant;  // 1-based
  int written = -1;
  switch (e.mFamily) {
    case kFamilyATV: written = std::snprintf(out, size_t(capacity), "%s%d", "QX_ATV_", number); break;
    case kFamilyDirtBike: written = std::snprintf(out, size_t(capacity), "%s%d", "QX_Dirt_", number); break;
    case kFamilyMotorbike:
      // Motorbike numbers 1 to 15 are numbered names, the devil bike (base 15) among them. Number
      // 16 is the mini moto, whose name carries no number.
      written = number - 1 < 15 ? std::snprintf(out, size_t(capacity), "%s%d", "QX_Moto_", number)
                                : std::snprintf(out, size_t(capacity), "%s", "Mini_Moto");
      break;
    case kFamilyCar:
      if (e.mBase >= 1 && e.mBase <= 5) written = std::snprintf(out, size_t(capacity), "%s", kCarNames[e.mBase - 1]);
      break;
    case kFamilyKart:
      if (e.mBase >= 1 && e.mBase <= 2) written = std::snprintf(out, size_t(capacity), "%s", kKartNames[e.mBase - 1]);
      break;
    case kFamilyTrike:
      if (e.mBase == 1) written = std::snprintf(out, size_t(capacity), "%s", kTrikeNames[0]);
      break;
    default: break;
  }
  // snprintf returns the length the full text needs, so a result equal to capacity already means
  // the last character was lost. The initial -1 marks a family or base that produced no name.
  return written >= 0 && written < capacity;
}

// Dirt bikes and motorbikes are separate families here but one class for the game setup. An
// unknown family gives 0.
uint32_t cVehicleSelectPage::VehicleClass(uint32_t family) {
  switch (family) {
    case kFamilyATV: return kVehicleClassATV;
    case kFamilyMotorbike:
    case kFamilyDirtBike: return kVehicleClassMotorbike;
    case kFamilyKart: return kVehicleClassKart;
    case kFamilyTrike: return kVehicleClassTrike;
    case kFamilyCar: return kVehicleClassCar;
    default: return 0;
  }
}

// Sets mpVehicles and mCount together, and the rest of the page relies on that pairing: a null
// list comes with a count of 0.
int32_t cVehicleSelectPage::BuildVehicleList() {
  const GameSetup& setup = GetGameSetup();
  // The devil bike counts when any profile has it.
  const bool devil = UnlockedAnywhere(kDevilBikeItem, false);
  const bool motorbikes = setup.mMissionType == 1 && UsesMotorbikeList();
  mpVehicles = VehicleList(setup.mMissionType, devil, motorbikes, &mCount);
  if (mpVehicles == nullptr) {
    DebugPrintf("Vehicle select: no vehicle list for mission type %d; the page only backs out\n",
                int(setup.mMissionType));
  }
  return mCount;
}

// The one guarded way from the cursor to the table. The cursor is a position in the mission's
// list, and the list holds the table index: with the motorbike list, cursor 0 is table entry 7.
const VehicleSelectEntry* cVehicleSelectPage::CurrentEntry() const {
  if (mpVehicles == nullptr || mCursor < 0 || mCursor >= mCount) return nullptr;
  return &VehicleSelectTable[mpVehicles[mCursor]];
}

// With no current entry the answer is locked, so OnAccept can't choose from an empty list and
// SetIcon shows the locked picture.
bool cVehicleSelectPage::IsLocked() const {
  const VehicleSelectEntry* entry = CurrentEntry();
  if (entry == nullptr) return true;
  // Each variant has its own unlock item; single-variant entries repeat the same item twice. In
  // game mode 0 the current-only test is asked for, in other modes the wider one.
  return !UnlockedAnywhere(entry->mItems[mVariant != 0 ? 1 : 0], CurrentGameMode == 0);
}

// 0-based number within the family, as SetVehicle wants it, while FormatVehicleName counts from 1:
// base 13 with variant 1 gives 13 here and "QX_Dirt_14" there. With no entry it returns 0, which
// is also a real vehicle's number, so test CurrentEntry first.
int32_t cVehicleSelectPage::VehicleNumber() const {
  const VehicleSelectEntry* entry = CurrentEntry();
  return entry != nullptr ? int32_t(entry->mBase) + mVariant - 1 : 0;
}

// ---- Building ----

cVehicleSelectPage::cVehicleSelectPage(const cRect& rect, const char* id, int32_t, int32_t)
    : cFrontEndPage(rect, id, true) {
  Build();
}

void cVehicleSelectPage::Build() {
  // The landing shake in AnimatePreview moves mRect about this copy and puts it back from here.
  mKeptRect = mRect;
  mCursor = 0;
  mVariant = 0;
  // Must come before the icons, the list rows and the first lock test, which all read mpVehicles
  // and mCount.
  BuildVehicleList();
  const GameSetup& setup = GetGameSetup();
  mSlot = 0;
  // Held between 1 and kMaxPlayers, so a setup without players still lets one choose.
  mPlayers = setup.mPlayerCount < 1 ? 1 : (setup.mPlayerCount > kMaxPlayers ? kMaxPlayers : setup.mPlayerCount);
  mPad = int32_t(setup.mSelections[0].mPort & 3);

  cTextureManager* textures = GetTextureManager();
  for (int32_t i = 0; i < mCount && textures != nullptr; ++i) {
    // Icons are stored by list position, not by table entry, which is how SetIcon reads them back
    // with mCursor.
    mpIcons[i] = textures->LoadTexture(VehicleSelectTable[mpVehicles[i]].mpIcon, 0, 1, kIconTextureFlags, -1);
  }
  // The extra search path is there only while the page builds its pictures and is taken away again
  // near the end of Build. A return added in between would leave it behind.
  if (textures != nullptr) textures->GetSearchPaths().AddPath("FrontEnd/GUI");

  SetBackground("GUI/bground_texture2");
  mpLicencePlate = CreateSpriteWidget(300.0f, 92.0f, 340.0f, 54.0f, "ID_LICENSEPLATE", "GUI/license_plate", nullptr);
  cRect full{0.0f, 0.0f, 640.0f, 480.0f};
  PixelRectToScreenRect(&full, kLayoutWidth, kLayoutHeight);
  mpPreview = new (std::nothrow) cVehiclePreview3D(full, "ID_3DMODEL");
  if (mpPreview != nullptr) mpPreview->mYaw = kStartYaw;

  mpIconTag = CreateSpriteWidget(445.0f, 125.0f, 179.0f, 179.0f, "ID_VEHICLEICON", "gui/icons_locked", nullptr);
  if (mpIconTag != nullptr && mpIconTag->mpSprite != nullptr) {
    // The tag turns about this off-centre point, so a change of angle swings it rather than
    // spinning it in place.
    mpIconTag->mpSprite->SetRotationCentre(0.687151f, 0.955307f);
    mpIconTag->mpSprite->mRotation = kSwingOut;
    if (mCount > 0 && mpIcons[0] != nullptr) mpIconTag->mpSprite->SetTexture(mpIcons[0], false);
  }
  mpLoader = CreateSpriteWidget(88.0f, 146.0f, 128.0f, 128.0f, "ID_LOADER", "gui/vehicle_loading", nullptr);
  mpShadow = CreateSpriteWidget(0.0f, 0.0f, 640.0f, 410.0f, "ID_SHADOWFALLOFF", "gui/shadow_mask", nullptr);
  // The floor spans the screen's height on a square screen.
  const cRect floorRect{-1.0f, -1.0f, 2.6666667f, 2.0f};
  mpFloor = new (std::nothrow) cDOFloorModel("gui/vfloor.rom", floorRect, "ID_FLOORMODEL", 0.0f, 0.0f, 0.0f, 0);
  if (mpFloor != nullptr) {
    mpFloor->mSpin = 0;
    mpFloor->SetMode(0);
  }

  // Once added, a child belongs to the page, and the destructor deletes none of them. A refused
  // child is deleted here and its pointer cleared, since later code tests the pointers before use.
  if (mpPreview != nullptr && !AddChild(mpPreview, 0)) {
    delete mpPreview;
    mpPreview = nullptr;
  }
  if (mpFloor != nullptr && !AddChild(mpFloor, 0)) {
    delete mpFloor;
    mpFloor = nullptr;
  }
  mpLoader = AddWidget(this, mpLoader, false);
  mpShadow = AddWidget(this, mpShadow, true);
  const int32_t title = MenuStringId("VEHSELECT_TITLE");
  if (title >= 0) SetTitle(uint32_t(title), 0);
  mpIconTag = AddWidget(this, mpIconTag, true);
  mpLicencePlate = AddWidget(this, mpLicencePlate, true);

  // With one player there is no banner, and the banner pointers are tested wherever they are used.
  if (mPlayers >= 2) {
    cRect wrap{-1.0f, -1.0f, 2.0f, 2.0f};
    mpBanner = new (std::nothrow) cDisplayObject(wrap, "ID_MP_WRAPPER");
    cRect text{20.0f, 400.0f, 300.0f, 30.0f};
    PixelRectToScreenRect(&text, kLayoutWidth, kLayoutHeight);
    mpBannerText = new (std::nothrow) cDOLabel(text, "ID_MP_PLAYERTEXT", 0.55f, 16);
    if (mpBanner != nullptr && !AddChild(mpBanner, 0)) {
      delete mpBanner;
      mpBanner = nullptr;
    }
    if (mpBanner != nullptr && mpBannerText != nullptr && !mpBanner->AddChild(mpBannerText, 0)) {
      delete mpBannerText;
      mpBannerText = nullptr;
    }
    if (mpBannerText != nullptr) {
      mpBannerString = MenuString(kPlayerTexts[mPad]);
      mpBannerText->SetText(mpBannerString);
      if (mpBannerText->mpTextStrategy != nullptr) {
        mpBannerText->mpTextStrategy->mTopColour = mpBannerText->mpTextStrategy->mBottomColour = kPlayerColours[mPad];
      }
    }
    if (mpBanner != nullptr) {
      // Moves only when triggered: by change state 3 for the first player's banner, and by
      // OnAccept when the turn passes to the next player.
      mpBannerSlide = new (std::nothrow) cDSSlide(-2.6125f, -1.0f, 0, 0.25f, cDSSlide::kSlideWhenTriggered, 0.0f);
      if (mpBannerSlide != nullptr && !mpBanner->AddStrategy(mpBannerSlide, 0)) {
        delete mpBannerSlide;
        mpBannerSlide = nullptr;
      }
    }
  }

  const cRect listRect{-0.1f, 0.4096389f, 1.1f, 0.222222f};
  // An empty list still asks for one row, so the list object is never made with zero rows.
  const int32_t rows = mCount > 0 ? mCount : 1;
  mpList = new (std::nothrow) cMenuList(0, listRect, rows, 0, 0.66f, 1, 0.75f);
  if (mpList != nullptr && mCount > 0 && mpList->Build("Init\\White", mCount, 0.0f, 256.0f, 16.0f, rows)) {
    // The item pictures are a plain white strip a third as tall as a label:
    // drawn, they strike through the selected text. Only the captions show.
    mpList->mOpaqueSprite = 1;
    mpList->mSpacing = 3.0f;
    // UpdateVehicleName writes the caption of the entry under the cursor, so the cursor is walked
    // over the whole list to fill each one and then set back to 0. mVariant is 0 here, so
    // two-variant entries start with the first suffix.
    for (int32_t i = 0; i < mCount; ++i) {
      mNames[i][0] = '\0';
      mCursor = i;
      UpdateVehicleName();
      mpList->SetItemState(i, 1);
    }
    mCursor = 0;
    mpList->SetItemColours(kTextColour.r, kTextColour.g, kTextColour.b, 1.0f, kTextColour.r, kTextColour.g,
                           kTextColour.b, 1.0f);
    mpList->SetItemColours(kHighlightColour.r, kHighlightColour.g, kHighlightColour.b, 1.0f, kHighlightColour.r,
                           kHighlightColour.g, kHighlightColour.b, 1.0f);
    mpList->SetOtherItemColours(kTextColour.r, kTextColour.g, kTextColour.b, 1.0f, kTextColour.r, kTextColour.g,
                                kTextColour.b, 1.0f);
  }
  if (mpList != nullptr && !AddChild(mpList, cDisplayObjectList::kAddWithFocus)) {
    delete mpList;
    mpList = nullptr;
  }
  if (mpList != nullptr && mCount > 0) mpList->SetSelection(0);

  const char* arrowIDs[2] = {"ID_VS_L_ARROW", "ID_VS_R_ARROW"};
  const char* lightIDs[2] = {"ID_VS_L_ARROW_HILITE", "ID_VS_R_ARROW_HILITE"};
  const float arrowX[2] = {347.0f, 600.0f};
  for (int32_t side = 0; side < 2; ++side) {
    mpArrows[side] = CreateSpriteWidget(arrowX[side], 111.0f, 16.0f, 16.0f, arrowIDs[side], "gui/fe_arrow", nullptr);
    mpArrowLights[side] =
        CreateSpriteWidget(arrowX[side], 111.0f, 16.0f, 16.0f, lightIDs[side], "gui/arrow_hilight", nullptr);
    if (side == 1) {
      // Both sides use the same picture; the right one is mirrored.
      if (mpArrows[side] != nullptr) mpArrows[side]->FlipHorizontal();
      if (mpArrowLights[side] != nullptr) mpArrowLights[side]->FlipHorizontal();
    }
  }
  if (mpPreview != nullptr) mpPreview->mLocked = IsLocked() ? 1u : 0u;

  if (mpList != nullptr) {
    mpListSlide = new (std::nothrow) cDSSlide(-0.1f, 1.222222f, 1, 0.5f, cDSSlide::kSlideIn, 0.0f);
    if (mpListSlide != nullptr && !mpList->AddStrategy(mpListSlide, 0)) {
      delete mpListSlide;
      mpListSlide = nullptr;
    }
  }
  if (mpLicencePlate != nullptr) {
    mpPlateZoom = new (std::nothrow) cDSSlideAndZoom(0.5f, 0.0f, 0.0f, 0.001f, cDSSlideAndZoom::kScaleBoth);
    if (mpPlateZoom != nullptr && !mpLicencePlate->AddStrategy(mpPlateZoom, cDisplayObject::kStrategyAtFront)) {
      delete mpPlateZoom;
      mpPlateZoom = nullptr;
    }
  }
  mZedOffset = kZedOffset;

  for (int32_t side = 0; side < 2; ++side) {
    mpArrows[side] = AddWidget(this, mpArrows[side], true);
    mpArrowLights[side] = AddWidget(this, mpArrowLights[side], false);
  }
  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr) {
    // The entries are set up once here so that their icons and texts can be given the fade.
    // ShowArrows below then decides between the up/down and the pad entry for the first vehicle.
    mpLegend->SetEntry(kLegendUpDown, -1, true);
    mpLegend->SetEntry(kLegendSelect, MenuStringId("SELECT"), true);
    mpLegend->SetEntry(kLegendBack, MenuStringId("BACK"), true);
    mpLegend->SetEntry(kLegendPad, -1, true);
    mpLegend->SetEntry(kLegendStrip, -1, true);
    for (int32_t entry : {kLegendUpDown, kLegendPad, kLegendSelect, kLegendBack}) {
      if (cDOWidget* icon = mpLegend->GetEntryIcon(entry)) icon->SetAlphaFade(kFade);
    }
    for (int32_t entry : {kLegendSelect, kLegendBack}) {
      if (cDOLabel* text = mpLegend->GetEntryText(entry)) text->SetAlphaFade(kFade);
    }
    mpLegend->SetEntry(kLegendUpDown, -1, false);
    if (!AddChild(mpLegend, 0)) {
      delete mpLegend;
      mpLegend = nullptr;
    }
  }
  const VehicleSelectEntry* first = CurrentEntry();
  ShowArrows(first != nullptr && first->mVariants == 2);

  CreateStatsWindow();
  if (mpFloor != nullptr) {
    // Same eye position as kRestEye, so the floor and a landed vehicle are seen from one point.
    PreviewCameraLookAt(mpFloor, 6.0f, 1.2f, 0.5f);
    PreviewCameraDefaults(mpFloor);
  }
  if (textures != nullptr) textures->GetSearchPaths().RemovePath("FrontEnd/GUI");

  // The loader waits until the page has run a few frames.
  HoldLoader();
  mFinished = 0;
  // State 2 loads the first vehicle at once, skipping state 1, which waits for the icon to swing
  // out. With an empty list state 0 leaves nothing to load.
  mChangeState = mCount > 0 ? 2 : 0;
  // Update counts down while this is 0 or more: 3, 2, 1 and 0 take four updates, and the fifth
  // lets the loader go. The first vehicle's jobs are queued in the first update and wait until
  // then.
  mStartCountdown = 3;
  mbInputReady = 1;
}

cVehicleSelectPage::~cVehicleSelectPage() {
  // A page that dies while it holds its pause would otherwise leave the loader stopped for whoever
  // comes next.
  ReleaseLoader();
  cTextureManager* textures = GetTextureManager();
  for (cTexture*& icon : mpIcons) {
    if (icon != nullptr && textures != nullptr) textures->FreeTexture(icon);
    icon = nullptr;
  }
  // The tag's sprite may still show one of the icons just freed, so it is made to let go of its
  // texture.
  if (mpIconTag != nullptr && mpIconTag->mpSprite != nullptr) mpIconTag->mpSprite->SetTexture(nullptr, false);
}

void cVehicleSelectPage::CreateStatsWindow() {
  mpStats = new (std::nothrow) cVehicleStatsWindow(6, 8, "ID_CHARACTER_STATS");
  if (mpStats == nullptr) return;
  mpStats->Build();
  // A window without its file is not kept: the page goes on without one.
  if (!mpStats->Load(cVehicleStatsWindow::kFileName)) {
    DebugPrintf("Vehicle select: no vehicle stats from %s; the page shows none\n", cVehicleStatsWindow::kFileName);
    delete mpStats;
    mpStats = nullptr;
    return;
  }
  // Filled before it joins the page; this also sets mStatsShown, which decides below whether the
  // window is visible.
  UpdateStatsWindow();
  if (!AddChild(mpStats, 0)) {
    delete mpStats;
    mpStats = nullptr;
    return;
  }
  mpStats->SetVisible(mStatsShown != 0);
}

// ---- Changes ----

void cVehicleSelectPage::ShowArrows(bool twoVariants) {
  // Called with true when the current entry has two variants. The side arrows and the pad legend
  // then show; otherwise the up/down legend takes the pad legend's place.
  for (cDOWidget* arrow : mpArrows) {
    if (arrow != nullptr) arrow->SetVisible(twoVariants);
  }
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(kLegendPad, -1, twoVariants);
    mpLegend->SetEntry(kLegendUpDown, -1, !twoVariants);
  }
}

// Rewrites the caption of the current entry from the cursor and the variant, so it must run after
// both have been changed. mNames is indexed by list position, kEntryNames by table entry.
void cVehicleSelectPage::UpdateVehicleName() {
  const VehicleSelectEntry* entry = CurrentEntry();
  if (entry == nullptr) return;
  char* out = mNames[mCursor];
  const char* text = MenuString(kEntryNames[mpVehicles[mCursor]]);
  // Bounded: a long text with its suffix is cut, never run past the buffer.
  if (entry->mVariants == 2) {
    const char* suffix = MenuString(mVariant == 0 ? "VEHSELECT_MK1" : "VEHSELECT_MK2");
    // A missing string is replaced by an empty one, because passing null for %s is undefined.
    std::snprintf(out, kNameBytes, "%s %s", text != nullptr ? text : "", suffix != nullptr ? suffix : "");
  } else {
    std::snprintf(out, kNameBytes, "%s", text != nullptr ? text : "");
  }
  if (mpList != nullptr) mpList->SetItemString(out, mCursor);
}

// Follows the cursor, the variant and the lock state, so callers change those first. The key is
// the same internal name the game setup receives, and the window hides when SetStats reports
// nothing to show.
void cVehicleSelectPage::UpdateStatsWindow() {
  const VehicleSelectEntry* entry = CurrentEntry();
  if (entry == nullptr) return;
  FormatVehicleName(mpVehicles[mCursor], mVariant, mStatsKey, kNameBytes);
  if (mpStats == nullptr) return;
  mStatsShown = mpStats->SetStats(mStatsKey, IsLocked()) ? 1u : 0u;
  mpStats->SetVisible(mStatsShown != 0);
}

// Runs from change states 4 and 9, while the tag is swung out, so the picture changes before it
// swings back in.
void cVehicleSelectPage::SetIcon() {
  if (mpIconTag == nullptr || mpIconTag->mpSprite == nullptr) return;
  if (IsLocked() || mCursor >= mCount) {
    mpIconTag->mpSprite->SetTextureByName("gui/icons_locked");
  } else {
    mpIconTag->mpSprite->SetTexture(mpIcons[mCursor], false);
  }
}

// Steps the cursor with wrap-around: in a list of 7, previous from 0 gives (7) - 1 = 6, and next
// from 6 gives 0. Refused during a variant slide, whose later states still need the same entry.
bool cVehicleSelectPage::SelectVehicle(bool previous) {
  if (mMode == kModeSlide) return false;
  if (mCount <= 0) return false;
  if (previous) {
    mCursor = (mCursor < 1 ? mCount : mCursor) - 1;
  } else {
    mCursor = mCursor < mCount - 1 ? mCursor + 1 : 0;
  }
  // A newly chosen entry starts at its first variant. This must precede the arrows and the stats,
  // which read the result.
  mVariant = 0;
  const VehicleSelectEntry* entry = CurrentEntry();
  ShowArrows(entry != nullptr && entry->mVariants == 2);
  UpdateStatsWindow();
  return true;
}

bool cVehicleSelectPage::ChangeVariant(int32_t direction) {
  // Refused while a vehicle loads or drops and while the icon swings out, so a change that has
  // begun runs on undisturbed.
  if (mMode == kModeLoading || mChangeState == 1) return false;
  const VehicleSelectEntry* entry = CurrentEntry();
  if (entry != nullptr && entry->mVariants == 2) {
    mSlideDirection = direction;
    mSlideOut = 1;
    // With two variants left and right both lead to the other one; the direction only picks the
    // side the vehicle leaves by. For a single-variant entry nothing flips, yet the call still
    // returns true.
    mVariant ^= 1;
  }
  UpdateStatsWindow();
  return true;
}

// Reads mMode to decide how the vehicle arrives, so the mode must be set before the call:
// kModeLoading makes it drop in from below, kModeSlide brings it in from a side. The old vehicle
// is released first, as SetVehicle requires.
void cVehicleSelectPage::LoadVehicle() {
  const VehicleSelectEntry* entry = CurrentEntry();
  if (mpPreview == nullptr || entry == nullptr) return;
  mpPreview->ReleaseVehicle();
  uint32_t view = 0;
  // The slide back keeps the direction of the slide out, so the view is picked to bring the new
  // variant in from the opposite side: direction 0 takes view 2, direction 1 view 1.
  if (mMode == kModeSlide) view = mSlideDirection == 0 ? 2u : 1u;
  mpPreview->SetVehicle(entry->mFamily, uint32_t(VehicleNumber()), view);
  mpPreview->mLocked = IsLocked() ? 1u : 0u;
  // A slid-in vehicle counts as landed, which makes AnimatePreview skip the drop. Its bounce clock
  // starts at kNoBounceTime, while a dropped one starts at 0.
  mLanded = mMode == kModeSlide ? 1u : 0u;
  mBounceTime = mMode == kModeLoading ? 0.0f : kNoBounceTime;
  mDropSpeed = 0.0f;
}

void cVehicleSelectPage::CancelLoads() {
  BackgroundLoader* loader = GetBackgroundLoader();
  if (loader == nullptr) return;
  // The wait runs the loader once more: the page's own pause is let go
  // first and taken again by the caller.
  ReleaseLoader();
  loader->CancelAll(true);
}

// The page takes at most one pause at a time, recorded in mHoldsLoader, so repeated calls don't
// stack pauses that one ReleaseLoader couldn't undo.
void cVehicleSelectPage::HoldLoader() {
  BackgroundLoader* loader = GetBackgroundLoader();
  if (loader == nullptr || mHoldsLoader != 0) return;
  loader->Pause();
  mHoldsLoader = 1;
}

// Gives back only the pause the page itself took; with none held it does nothing. Pauses made by
// others are dealt with in Update.
void cVehicleSelectPage::ReleaseLoader() {
  BackgroundLoader* loader = GetBackgroundLoader();
  if (loader == nullptr || mHoldsLoader == 0) return;
  mHoldsLoader = 0;
  loader->Unpause(true);
}

void cVehicleSelectPage::Post(uint32_t code) {
  const cGenString sender(GetID());
  SendMessage(cDisplayMessage(sender.Text(), code, 0, 0, 0, 0.0f, GetID()), 0);
}

// ---- Input ----

bool cVehicleSelectPage::HandleInput(const InputEvent& event) {
  // After the page has finished no input gets through, so a choice can't be made twice while the
  // page waits to be replaced.
  if (mbInputReady == 0 || mFinished != 0) return false;
  if (!ControllerPortManager::Get().IsPortActive(event.mPlayer)) return false;
  // With several players only the pad of the one now choosing is heard; with a single player any
  // active port may steer.
  if (mPlayers >= 2 && int32_t(event.mPlayer) != mPad) return false;
  if (event.mPressed == 0) return false;
  switch (event.mAction) {
    case kActionSelect: return OnAccept(event);
    case kActionCancel: return OnBack(event);
    case kActionUp:
    case kActionDown:
      // A refused change still returns true: the press is used up, but no state is restarted and
      // no sound is played.
      if (!SelectVehicle(event.mAction == kActionUp)) return true;
      if (mpList != nullptr) {
        mpList->Step(event.mAction == kActionUp ? -1 : 1);
      }
      break;
    case kActionLeft:
    case kActionRight: {
      if (!ChangeVariant(event.mAction == kActionLeft ? 0 : 1)) return true;
      const VehicleSelectEntry* entry = CurrentEntry();
      if (entry != nullptr && entry->mVariants == 2) {
        // Lights the arrow that was pressed and puts out the other; Update hides both once the
        // timer runs out.
        mArrowTimer = kArrowFlash;
        const int32_t lit = event.mAction == kActionLeft ? 0 : 1;
        for (int32_t side = 0; side < 2; ++side) {
          if (mpArrowLights[side] != nullptr) mpArrowLights[side]->SetVisible(side == lit);
        }
      }
      // Set only after ChangeVariant, which tests the previous mode. Change state 1 later reads it
      // to tell a slide from a list change.
      mMode = kModeSlide;
      break;
    }
    default: return false;
  }
  // Both kinds of change begin the same way: state 1 waits while the icon tag swings out, started
  // by -1 below, and then branches on mMode.
  mChangeState = 1;
  mSwingState = -1;
  if (GameSoundSystem* sound = Sound()) sound->PlayUINavigateBikeOff();
  UpdateVehicleName();
  return true;
}

bool cVehicleSelectPage::OnAccept(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  if (mPad >= 0 && mPad < kMaxPlayers) mChosen[mPad] = 1;
  if (mSlot < mPlayers) {
    const VehicleSelectEntry* entry = CurrentEntry();
    // A locked vehicle, or an empty list, is refused with the cancel sound, and the same player
    // goes on choosing.
    if (entry == nullptr || IsLocked()) {
      if (GameSoundSystem* sound = Sound()) sound->PlayUICancel();
      return false;
    }
    PlayerSelection& selection = GetGameSetup().mSelections[mSlot];
    selection.mControllerType = kControllerPad;
    selection.mVehicleClass = VehicleClass(entry->mFamily);
    FormatVehicleName(mpVehicles[mCursor], mVariant, mSetupName, kSetupNameBytes);
    selection.SetVehicleName(mSetupName);
    if (entry->mFamily == kFamilyMotorbike || entry->mFamily == kFamilyDirtBike) {
      // Receives the 1-based number, hence the + 1 on the 0-based VehicleNumber.
      GetGameSetup().PickSpareMotorbike(VehicleNumber() + 1);
    }
    if (GameSoundSystem* sound = Sound()) sound->PlayUIAccept();
    ControllerPortManager::Get().Assign(mPad, mSlot);
    DebugPrintf("Vehicle select: player %d rides %s\n", int(mSlot), mSetupName);
  }
  // With two players the first accept sees 0 >= 1 and moves on to slot 1; the second sees 1 >= 1
  // and finishes the page. A single player finishes at once.
  if (mSlot >= mPlayers - 1) {
    mFinished = 1;
    // The order matters: CancelLoads lets the page's pause go, because the loader must run for the
    // wait to end, and HoldLoader then stops it again until the page is destroyed.
    CancelLoads();
    HoldLoader();
    if (mpListSlide != nullptr) mpListSlide->SetEnabled(false);
    Post(kCodeAccept);
  } else {
    ++mSlot;
    // From here HandleInput listens to the next player's pad.
    mPad = int32_t(GetGameSetup().mSelections[mSlot].mPort & 3);
    mSwingState = 1;
    if (mpBannerSlide != nullptr) {
      // Starts the banner's first leg, still with the old player's text. Update swaps the text
      // when this leg ends and sends the banner on its second leg, counted by mBannerPhase.
      mpBannerSlide->mFromTarget = 0;
      mpBannerSlide->mProgress = 0.0f;
      mpBannerSlide->mAlphaFactor = 1.0f;
      mpBannerSlide->mTriggered = 1;
    }
    mBannerPhase = 0;
    mBannerActive = 1;
  }
  return cDisplayObject::OnAccept(event);
}

bool cVehicleSelectPage::OnBack(const InputEvent& event) {
  if (mbInputReady != 0) {
    // Same order as in OnAccept: cancel with the loader running, then hold it.
    CancelLoads();
    if (mpListSlide != nullptr) mpListSlide->SetEnabled(false);
    Post(kCodeBack);
    if (GameSoundSystem* sound = Sound()) sound->PlayUICancel();
    mFinished = 1;
    HoldLoader();
  }
  return cDisplayObject::OnBack(event);
}

// ---- The frame ----

void cVehicleSelectPage::SwingIcon(float dt) {
  // Drives the icon tag: -1 swings it out to kSwingOut, 1 swings it back to 0, and 0 means it
  // rests. Both ends are clamped, and the return to 0 is the signal that change states 1, 5 and 6
  // wait for.
  if (mSwingState == -1) {
    mSwingAngle += kSwingRate * dt;
    if (mSwingAngle >= kSwingOut) {
      mSwingAngle = kSwingOut;
      mSwingState = 0;
    }
  } else if (mSwingState == 1) {
    mSwingAngle -= kSwingRate * dt;
    if (mSwingAngle <= 0.0f) {
      mSwingAngle = 0.0f;
      mSwingState = 0;
    }
  }
  if (mpIconTag != nullptr && mpIconTag->mpSprite != nullptr) mpIconTag->mpSprite->mRotation = mSwingAngle;
}

void cVehicleSelectPage::AnimatePreview(float dt) {
  // Moves the preview's camera rather than the vehicle. Three cases in turn: the drop until
  // mLanded is set, the bounce and shake in idle mode, and the two halves of a variant slide.
  // Update calls it only once the loads are finished.
  if (mpPreview == nullptr) return;
  const VehicleSelectEntry* entry = CurrentEntry();
  if (mLanded == 0) {
    // The speed starts at 0 and grows by dt x kDropGain on each frame that doesn't land, so the
    // fall accelerates. The second test keeps a frame with no speed yet from counting as a
    // landing.
    if (!mpPreview->MoveCameraTowards(kRestEye, mDropSpeed, dt) || mDropSpeed <= 0.0f) {
      mDropSpeed += dt * kDropGain;
    } else {
      if (GameSoundSystem* sound = Sound()) sound->PlayUINavigateBikeLand();
      int32_t parts = 0;
      for (int32_t slot = 0; slot < cVehiclePreview3D::kPartSlots; ++slot) parts += mpPreview->GetPart(slot) != nullptr;
      DebugPrintf("Vehicle select: %s landed on the turntable, %d parts\n", mpPreview->mVehicleName, int(parts));
      mDropSpeed = 0.0f;
      mLanded = 1;
      // Idle mode is what change state 4 waits for before it brings the icon back.
      mMode = kModeIdle;
      mBounceTime = 0.0f;
      mSlideStep = 0.0f;
      // The bounce is added to this height instead of to the current one, so its offsets don't
      // pile up from frame to frame.
      mBaseEyeHeight = mpPreview->mCamera.mEye.y;
    }
    return;
  }
  if (mMode == kModeIdle) {
    // A damped spring: the sine gives the bounce, the exponential lets it die away. At time 0 the
    // sine is 0, so the motion starts from the resting height without a jump.
    float v = std::sin(kBounceFrequency * mBounceTime) * std::exp(-kBounceDamping * mBounceTime) * kBounceAmplitude;
    // Scales the bounce by vehicle: 0.4 for cars, 0.2 for the mini moto (motorbike base 16) and
    // 0.7 for the rest.
    if (entry != nullptr && entry->mFamily == kFamilyCar) {
      v *= 0.4f;
    } else if (entry != nullptr && entry->mFamily == kFamilyMotorbike && entry->mBase == 16) {
      v *= 0.2f;
    } else {
      v *= 0.7f;
    }
    // Read before the clock moves on, so the frame that crosses one second is caught: at 0.99 with
    // dt 0.03 this is true, the clock reaches 1.02, and the branch below puts the page back once.
    const bool shaking = mBounceTime < 1.0f;
    mpPreview->mCamera.mEye.y = mBaseEyeHeight + v;
    mBounceTime += dt;
    if (mBounceTime > 0.0f && mBounceTime < 1.0f) {
      const float amplitude = std::exp(-kShakeDecay * mBounceTime) * kShakeAmplitude;
      const float a1 = RandomPlusMinus(amplitude);
      const float a2 = RandomPlusMinus(amplitude);
      const float s = RandomPlusMinus(1.0f) <= 0.5f ? 1.0f : -1.0f;
      // Offsets are taken from the kept rectangle, so the random steps can't make the page drift.
      mRect = cRect{mKeptRect.x + s * a2, mKeptRect.y + s * a1, mKeptRect.w, mKeptRect.h};
    } else if (shaking) {
      // The shake has ended: the page goes back to its place.
      mRect = mKeptRect;
    }
    // The suspension gets the opposite of the eye's movement, so the wheels work against the body
    // during the bounce.
    mpPreview->mSuspensionOffset = -v;
    return;
  }
  if (mMode != kModeSlide) return;
  if (mSlideOut != 0) {
    // Speeds up to kSlideCap on the way out; the way back starts at that step and slows down.
    mSlideStep = mSlideStep >= kSlideCap ? kSlideCap : mSlideStep + dt * kSlideRate;
    if (mSlideStep > kSlideCap) mSlideStep = kSlideCap;
    if (mpPreview->SlideCamera(mSlideDirection != 0, mSlideStep, kSlideOutLimits[mSlideDirection != 0 ? 1 : 0], dt)) {
      // Frees change state 6, which loads the other variant at the next update, before this method
      // could begin to slide the old one back.
      mSlideOut = 0;
      mSlideStep = kSlideCap;
    }
    return;
  }
  // The locked look changes only after the slide out has ended.
  mpPreview->mLocked = IsLocked() ? 1u : 0u;
  // State 7 sets this flag. The first call after the new variant has loaded only plays the sound,
  // and the movement begins on the next one.
  if (mpPreview->mFirstMove != 0) {
    mpPreview->mFirstMove = 0;
    if (GameSoundSystem* sound = Sound()) sound->PlayUINavigateBikeOn();
    return;
  }
  // Slows the step down; once it has fallen below 0.01 it is set back to 0.01, so the eye keeps
  // creeping on until it passes the limit.
  mSlideStep = mSlideStep >= 0.01f ? mSlideStep - dt * kSlideRate : 0.01f;
  if (mpPreview->SlideCamera(mSlideDirection != 0, mSlideStep, kSlideBackLimit, dt)) {
    mMode = kModeIdle;
    mSlideStep = 0.0f;
  }
}

void cVehicleSelectPage::TurnFloor() {
  // A turn about y by minus the vehicle's yaw, so the floor turns with it.
  if (mpFloor == nullptr || mpPreview == nullptr) return;
  // A yaw of 1.5 gives about 4.78. A yaw of 0 gives a full turn, which the next line brings back
  // to 0.
  float angle = 6.2831855f - mpPreview->mYaw;
  if (angle >= 6.2831855f) angle -= 6.2831855f;
  mpFloor->mAngle = mpFloor->mTargetAngle = angle;
}

UpdateResult cVehicleSelectPage::Update(float dt) {
  // A finished page runs only the base update: no state advances and the loader stays held.
  if (mFinished != 0) return cDisplayObject::Update(dt);
  // Whether the loads are done is read before the loader is let go: read
  // after, the frame the drop starts would follow the loader thread's pace.
  const bool loaded = mpPreview != nullptr && mpPreview->AreLoadsFinished();
  if (mStartCountdown >= 0) {
    // Runs down to -1, and the next update releases the pause taken in Build.
    --mStartCountdown;
  } else if (mHoldsLoader != 0) {
    ReleaseLoader();
  } else if (BackgroundLoader* loader = GetBackgroundLoader(); loader != nullptr && loader->IsPaused()) {
    // The rider page pauses the loader as it leaves, and the front end keeps
    // it paused between the previews: this page lets it run, one step an
    // update, or the vehicle never loads.
    loader->Unpause(true);
  }
  mArrowTimer -= dt;
  if (mArrowTimer <= 0.0f) {
    // The timer restarts itself, so with no press the lights are just hidden again at each
    // interval.
    mArrowTimer = kArrowFlash;
    for (cDOWidget* light : mpArrowLights) {
      if (light != nullptr) light->SetVisible(false);
    }
  }
  if (mpPreview != nullptr) mpPreview->mRotating = 1;
  TurnFloor();
  if (mpPreview != nullptr) mpPreview->mPoseEnabled = 1;

  const VehicleSelectEntry* entry = CurrentEntry();
  // A list change runs 1, 2, 3, 4, 5, 0 and a variant change 1, 6, 7, 8, 9, 5, 0, with at most one
  // step an update. 1 swings the icon out, 2 and 7 start a load, 3 and 8 wait for it, 4 and 9 wait
  // for the vehicle to come to rest, 5 swings the icon in.
  switch (mChangeState) {
    case 1:
      if (mSwingState == 0) {
        if (mMode == kModeSlide) {
          mChangeState = 6;
        } else {
          if (mpLoader != nullptr) mpLoader->SetVisible(true);
          mChangeState = 2;
        }
      }
      break;
    case 2:
      // Must precede LoadVehicle, which picks the view, the drop and the bounce from the mode.
      mMode = kModeLoading;
      LoadVehicle();
      mChangeState = 3;
      break;
    case 3:
      if (loaded) {
        // Brings in the first player's banner. When a change of player is already moving the
        // banner, mBannerActive is set and it is left alone.
        if (mPlayers >= 2 && mBannerPhase == 0 && mpBannerSlide != nullptr && mBannerActive == 0) {
          mpBannerSlide->mTriggered = 1;
        }
        mChangeState = 4;
      }
      break;
    case 4:
      if (mMode == kModeIdle) {
        SetIcon();
        if (mpLoader != nullptr) mpLoader->SetVisible(false);
        mSwingState = 1;
        mChangeState = 5;
      }
      break;
    case 5:
      if (mSwingState == 0) mChangeState = 0;
      break;
    case 6:
      if (mSwingState == 0 && mSlideOut == 0) {
        if (entry != nullptr && entry->mVariants == 2) {
          if (mpLoader != nullptr) mpLoader->SetVisible(true);
          mChangeState = 7;
        } else {
          // A single-variant entry has nothing new to load. State 9 lets AnimatePreview run the
          // slide back, which sets the mode to idle.
          mChangeState = 9;
        }
      }
      break;
    case 7:
      if (mpPreview != nullptr) mpPreview->mFirstMove = 1;
      LoadVehicle();
      mChangeState = 8;
      break;
    case 8:
      if (loaded) {
        if (mpLoader != nullptr) mpLoader->SetVisible(false);
        mChangeState = 9;
      }
      break;
    case 9:
      if (mMode == kModeIdle) {
        SetIcon();
        if (mpLoader != nullptr) mpLoader->SetVisible(false);
        mSwingState = 1;
        mChangeState = 5;
      }
      break;
    default: break;
  }

  // Read again because the switch above may just have queued a new vehicle; the earlier value
  // would still describe the old one.
  const bool nowLoaded = mpPreview != nullptr && mpPreview->AreLoadsFinished();
  // Picks what moves in the new state. State 1 has no case, so the camera holds still while the
  // icon swings out. State 4 does both: the vehicle drops while the loading picture still turns.
  switch (mChangeState) {
    case 0:
    case 5:
    case 6:
    case 9:
      if (nowLoaded) AnimatePreview(dt);
      break;
    case 4:
      if (nowLoaded) AnimatePreview(dt);
      [[fallthrough]];
    case 2:
    case 3:
    case 7:
    case 8:
      mSpinAngle += dt * kSpinRate;
      // Wrapped at a full turn so the angle doesn't grow without end and lose precision.
      if (mSpinAngle > 6.2831855f) mSpinAngle -= 6.2831855f;
      if (mpLoader != nullptr && mpLoader->mpSprite != nullptr) mpLoader->mpSprite->mRotation = -mSpinAngle;
      break;
    default: break;
  }

  if (mBannerActive != 0 && mpBannerSlide != nullptr) {
    // The first leg has ended, so the text and colour change to the new player's before the second
    // leg starts. The progress must be reset, or the next update would take the second leg as
    // finished too.
    if (mBannerPhase == 0 && mpBannerSlide->mProgress >= 1.0f) {
      mpBannerString = MenuString(kPlayerTexts[mPad & 3]);
      if (mpBannerText != nullptr) {
        mpBannerText->SetText(mpBannerString);
        if (mpBannerText->mpTextStrategy != nullptr) {
          mpBannerText->mpTextStrategy->mTopColour = mpBannerText->mpTextStrategy->mBottomColour =
              kPlayerColours[mPad & 3];
        }
      }
      mpBannerSlide->mFromTarget = 1;
      mpBannerSlide->mProgress = 0.0f;
      mpBannerSlide->mAlphaFactor = 1.0f;
      mpBannerSlide->mTriggered = 1;
      mBannerPhase = 1;
    } else if (mBannerPhase == 1 && mpBannerSlide->mProgress >= 1.0f) {
      mBannerActive = 0;
    }
  }

  // Runs after the state switch, so a swing started there moves in the same update, and one that
  // ends here is noticed in the next.
  SwingIcon(dt);
  if (mpIconTag != nullptr) mpIconTag->SetVisible(true);
  return cDisplayObject::Update(dt);
}

void cVehicleSelectPage::Render(const cDisplayContext& context) {
  if (mpFloor != nullptr && mpFloor->mpModel != nullptr) mpFloor->mpModel->mRenderFlags |= 8u | 16u;
  // The light, tint and sun are set before the base class draws, since they apply to what is drawn
  // after them.
  Renderer::SetLightConstants(0, 0, 0, nullptr, nullptr, nullptr);
  Renderer::SetLightDirection(cVector3{-0.536895f, -0.59655f, 0.59655f});
  Renderer::SetTintColour(cARGB{0.1f, 0.1f, 0.1f, 1.0f});
  Renderer::SetSunColour(0.42f, 0.35f, 0.3f, 1.0f);
  if (mpLegend != nullptr) mpLegend->Layout();
  cFrontEndPage::Render(context);
  if (DisplayManager* manager = DisplayManager::Get()) manager->ClearTarget(0);
}

// ---- The page maker ----

namespace {

// Absent numbers become 0, and the page's constructor ignores both. Returns null when memory runs
// out.
cDisplayObject* MakeVehicleSelect(const char* pageID, const int32_t* ints, int32_t count) {
  const int32_t first = count > 0 && ints != nullptr ? ints[0] : 0;
  const int32_t second = count > 1 && ints != nullptr ? ints[1] : 0;
  return new (std::nothrow) cVehicleSelectPage(cRect{-1.0f, -1.0f, 2.0f, 2.0f}, pageID, first, second);
}

}  // namespace

// Must run before the front end first asks for the vehicle select state, which gets its page
// through this maker.
void InstallVehicleSelectPage() { SetFrontEndPageMaker(kFrontEndStateVehicleSelect, &MakeVehicleSelect); }
