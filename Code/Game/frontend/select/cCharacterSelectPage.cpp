// The character select page: rider list, rider preview, stats and the
// players' turns.
#include "frontend/select/cCharacterSelectPage.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "Platform/GraphicsTypes.h"
#include "anim/AnimClipLibrary.h"
#include "anim/RiderPreviewAnimManager.h"
#include "audio/GameSoundSystem.h"
#include "core/files/Files.h"
#include "core/shell/Shell.h"
#include "frontend/select/SelectText.h"
#include "frontend/select/cCharacterStatsWindow.h"
#include "frontend/spine/Spine.h"
#include "game/controls/Controls.h"
#include "game/objectives/Objectives.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "gui/scene/Scene.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "render/device/Device.h"
#include "render/model/Model.h"
#include "render/shader/Shader.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kSpinRate = 12.566371f;  // radians a second: two turns
constexpr float kSlideSeconds = 0.5f;
constexpr float kBannerSlideSeconds = 0.25f;
constexpr float kLegendFade = 0.5f;
constexpr uint32_t kInstanceFlagHidden = 8;
constexpr uint32_t kInstanceFlagLit = 16;
constexpr uint32_t kAlphaReference = 6;
// Action codes.
constexpr uint32_t kAccept = 0;
constexpr uint32_t kBack = 1;
constexpr uint32_t kPrevious = 5;
constexpr uint32_t kNext = 6;

const cARGB kTextColour{0.949f, 0.863f, 0.663f, 1.0f};
const cARGB kHighlightColour{1.0f, 0.757f, 0.0118f, 1.0f};
const cARGB kUnavailableColour{0.51f, 0.506f, 0.506f, 1.0f};
// Indexed by controller port, not by turn, like the two name tables below. ShowPlayer bounds its
// index to 0..3, so each of the three needs four entries.
const cARGB kPadColours[4] = {{0.8f, 0.8f, 0.8f, 1.0f},
                              {0.7882353f, 0.007843138f, 0.007843138f, 1.0f},
                              {0.9490196f, 0.45490196f, 0.0f, 1.0f},
                              {1.0f, 0.7372549f, 0.0f, 1.0f}};
const char* const kPlayerNames[4] = {"MP_PLAYER1", "MP_PLAYER2", "MP_PLAYER3", "MP_PLAYER4"};
const char* const kSkullFrames[4] = {"player 1", "player 2", "player 3", "player 4"};

// The intro clip by rider list index.
constexpr int32_t kIntroClips[cCharacterSelectPage::kMaxRiders] = {246, 247, 244, 245, 248, 249, 250, 251,
                                                                   252, 253, 254, 255, 256, 257, 258, 259};
// Each id in kIntroClips has its entry here, but the ids do not run in list order: rider 0 plays
// 246 and rider 2 plays 244. A new rider needs both tables extended.
const ClipRequest kClips[] = {
    {241, "Animations\\FrontEnd\\FrontEnd_Idle_Bored.bac"},
    {242, "Animations\\FrontEnd\\FrontEnd_Idle_Breathe.bac"},
    {243, "Animations\\FrontEnd\\FrontEnd_Idle_Taunt.bac"},
    {244, "Animations\\FrontEnd\\FrontEnd_Intro_Heskett.bac"},
    {245, "Animations\\FrontEnd\\FrontEnd_Intro_Morcar.bac"},
    {246, "Animations\\FrontEnd\\FrontEnd_Intro_Quilo.bac"},
    {247, "Animations\\FrontEnd\\FrontEnd_Intro_Vellum.bac"},
    {248, "Animations\\FrontEnd\\FrontEnd_Intro_Dravholme.bac"},
    {249, "Animations\\FrontEnd\\FrontEnd_Intro_QZ9.bac"},
    {250, "Animations\\FrontEnd\\FrontEnd_Intro_Quint.bac"},
    {251, "Animations\\FrontEnd\\FrontEnd_Intro_Tobin.bac"},
    {252, "Animations\\FrontEnd\\FrontEnd_Intro_Wexby.bac"},
    {253, "Animations\\FrontEnd\\FrontEnd_Intro_Tyq.bac"},
    {254, "Animations\\FrontEnd\\FrontEnd_Intro_Wendel.bac"},
    {255, "Animations\\FrontEnd\\FrontEnd_Intro_Brannick.bac"},
    {256, "Animations\\FrontEnd\\FrontEnd_Intro_Garrow.bac"},
    {257, "Animations\\FrontEnd\\FrontEnd_Intro_Osterlund.bac"},
    {258, "Animations\\FrontEnd\\FrontEnd_Intro_Olav.bac"},
    {259, "Animations\\FrontEnd\\FrontEnd_Intro_Devil.bac"},
};

// ---- The program's loader -------------------------------------------------------------------

RiderModelJobs sProgramJobs;
RiderModelJobs* sJobs = &sProgramJobs;

RiderModelJobs& Jobs() { return *sJobs; }

// ---- Small helpers --------------------------------------------------------------------------

const char* StringByName(const char* name) {
  // Null when there is no string table. Build relies on CopyTextBounded to turn that into an empty
  // name.
  StringTable* table = GetStringTable();
  return table != nullptr ? table->GetString(table->FindIndexByName(name)) : nullptr;
}

int32_t StringIdByName(const char* name) {
  StringTable* table = GetStringTable();
  return table != nullptr ? table->FindIndexByName(name) : -1;
}

cRect PixelRect(float x, float y, float w, float h) {
  cRect rect(x, y, w, h);
  PixelRectToScreenRect(&rect, kLayoutWidth, kLayoutHeight);
  return rect;
}

// Adds the child or deletes it; the pointer is null when it did not join.
template <typename T>
T* Adopt(cDisplayObject* parent, T* child, uint32_t flags = 0) {
  if (child == nullptr) return nullptr;
  // AddChild's result decides who owns the child: on true the parent has it, on false it is
  // deleted here. Callers must store the returned pointer in place of their own, or they keep one
  // to a deleted object.
  if (parent->AddChild(child, flags)) return child;
  delete child;
  return nullptr;
}

// The same contract for strategies. A missing owner also deletes the strategy, so callers can
// create it inside the call without testing either one first.
template <typename T>
T* AddStrategyOrDelete(cDisplayObject* owner, T* strategy, uint32_t flags) {
  if (owner == nullptr || strategy == nullptr) {
    delete strategy;
    return nullptr;
  }
  if (owner->AddStrategy(strategy, flags)) return strategy;
  delete strategy;
  return nullptr;
}

// Rewinds a slide and starts it at once. Progress must go back to 0 because UpdateBanner takes 1
// as the end of a slide; Accept passes 0 for the first half and UpdateBanner passes 1 for the
// second.
void RestartSlide(cDSSlide* slide, int32_t towardsRect) {
  if (slide == nullptr) return;
  slide->mFromTarget = towardsRect;
  slide->mProgress = 0.0f;
  slide->mAlphaFactor = 1.0f;
  slide->mTriggered = 1;
}

GameSoundSystem* Sound() { return GetGameSoundSystem(); }

cVector3 Normalised(cVector3 v) {
  // A zero vector comes back unchanged instead of being divided by zero.
  const float length = v.Length();
  return length > 0.0f ? v * (1.0f / length) : v;
}

// Builds the camera's rows from a view direction, which must have unit length because up is not
// normalised again. Direction (0, 0, -1) gives right (-1, 0, 0) and up (0, 1, 0). A vertical
// direction gives a zero right row, and with it a zero up row.
cMatrix33 LookRows(const cVector3& direction) {
  const cVector3 right = Normalised(cVector3(0.0f, 1.0f, 0.0f).Cross(direction));
  const cVector3 up = direction.Cross(right);
  return cMatrix33(right, up, direction);
}

}  // namespace

// ---- RiderModelJobs: the program's loader and model manager ---------------------------------

uint32_t RiderModelJobs::QueueModelLoad(void** result, uint32_t* state, const char* fileName, uint32_t flags,
                                        const char* searchPath) {
  BackgroundLoader* loader = GetBackgroundLoader();
  // Without a loader the request counts as finished with no model, so UpdateRiderLoad takes its
  // failed-load branch instead of waiting for a delivery that cannot come.
  if (loader == nullptr) {
    *result = nullptr;
    *state = BackgroundLoader::kStateDone;
    return BackgroundLoader::kNoJob;
  }
  const float origin[3] = {0.0f, 0.0f, 0.0f};
  return loader->QueueModelLoad(result, state, fileName, flags, 0xFFFFFFFFu, origin, searchPath, nullptr);
}

// False means the job could not be taken back, and also that there is no loader. DropPendingLoad
// then hands a model already delivered to QueueModelRelease.
bool RiderModelJobs::CancelJob(uint32_t id) {
  BackgroundLoader* loader = GetBackgroundLoader();
  return loader != nullptr && loader->CancelJob(id);
}

bool RiderModelJobs::QueueModelRelease(void* model) {
  BackgroundLoader* loader = GetBackgroundLoader();
  return loader != nullptr && loader->QueueModelRelease(model);
}

void RiderModelJobs::Pause() {
  if (BackgroundLoader* loader = GetBackgroundLoader()) loader->Pause();
}

void RiderModelJobs::Unpause() {
  if (BackgroundLoader* loader = GetBackgroundLoader()) loader->Unpause(true);
}

uint32_t RiderModelJobs::ReadState(const uint32_t* state) { return BackgroundLoader::ReadState(state); }

void RiderModelJobs::ReleaseModel(cModel* model) {
  if (ModelManager* models = GetModelManager(); models != nullptr && model != nullptr) models->ReleaseModel(model);
}

// Null brings back the program's own jobs, which is why Jobs() can dereference the pointer
// untested. A replacement is borrowed: nothing here deletes it, so it must outlive its use by the
// page.
void SetRiderModelJobs(RiderModelJobs* jobs) { sJobs = jobs != nullptr ? jobs : &sProgramJobs; }

// ---- Build ----------------------------------------------------------------------------------

cCharacterSelectPage::cCharacterSelectPage(const cRect& rect, const char* id) : cFrontEndPage(rect, id, true) {
  Build();
}

cCharacterSelectPage::~cCharacterSelectPage() {
  // A page deleted without leaving through accept or back still gives its
  // models and its loader pause back.
  if (!mbFinished) ReleaseEverything();
  // Build keeps the legend by pointer without adopting it as a child, so the page deletes it
  // itself.
  delete mpLegend;
  mpLegend = nullptr;
  // The view still exists at this point and refers to the callback, so the override is cleared
  // before the callback is deleted.
  if (mPreview.mpView != nullptr) mPreview.mpView->SetSceneOverride(nullptr);
  delete mpDrawCallback;
  mpDrawCallback = nullptr;
}

int32_t cCharacterSelectPage::RiderCount() {
  // The lockable rider has the last index, so leaving it out shortens the list without moving the
  // others. Build stores the result, and an open page keeps that count.
  return UnlockManager::Get().IsUnlocked(kDevilItem, CurrentGameMode == 0) ? kMaxRiders : kMaxRiders - 1;
}

const char* cCharacterSelectPage::GetRiderName(int32_t index) const {
  return index >= 0 && index < kNameBuffers ? mNames[index] : "";
}

cModel* cCharacterSelectPage::GetCachedModel(int32_t rider) const {
  return rider >= 0 && rider < kMaxRiders ? mModelCache[rider] : nullptr;
}

// Makes the widgets first and adopts them afterwards. Strategies are added to the list and the
// highlight after adoption, because a widget that fails to join the page is already deleted by
// then.
void cCharacterSelectPage::Build() {
  if (AnimClipLibrary* clips = AnimClipLibrary::Instance()) {
    clips->LoadClips(kClips, static_cast<int32_t>(sizeof kClips / sizeof kClips[0]));
  }

  GameSetup& setup = GetGameSetup();
  mPlayers = setup.mPlayerCount;
  mSlot = 0;
  mPad = static_cast<int32_t>(setup.mSelections[0].mPort);
  // mChosen is indexed by port: -1 for a port that is not playing, 0 for a player still to choose,
  // 1 once Accept has run for that port. Players on ports 0 and 2 start the array as 0, -1, 0.
  for (int32_t pad = 0; pad < kMaxPads; ++pad) mChosen[pad] = -1;
  for (int32_t slot = 0; slot < mPlayers && slot < GameSetup::kSelectionCount; ++slot) {
    const uint32_t port = setup.mSelections[slot].mPort;
    // A port outside the array is skipped; the unsigned comparison also rejects negative values
    // stored as large numbers.
    if (port < uint32_t(kMaxPads)) mChosen[port] = 0;
  }
  mRiderCount = RiderCount();

  for (int32_t i = 0; i < mRiderCount; ++i) {
    char name[24];
    // List indices start at 0, while string names, model folders and stats keys start at 1: index
    // 0 is CHARACTER1 and rider1.
    snprintf(name, sizeof name, "CHARACTER%d", static_cast<int>(i + 1));
    // Texts from the string table can be of any length: cut to the buffer.
    if (!CopyTextBounded(mNames[i], kNameBytes, StringByName(name))) {
      DebugPrintf("Character select: the name of %s is cut to %d bytes\n", name, kNameBytes - 1);
    }
    strupper(mNames[i]);
  }

  SetBackground("gui/bground_texture2");

  mpList = new (std::nothrow) cMenuList(0, PixelRect(225.0f, 168.0f, 287.0f, 57.0f), 3, 0, 0.66f, 1, 0.85f);
  if (mpList != nullptr) {
    mpList->SetID("ID_SCROLLING_PIC");
    if (mpList->Build("Init\\White", mRiderCount, 0.0f, 256.0f, 16.0f, 3)) {
      // The item pictures are a plain white strip a third as tall as a label:
      // drawn, they strike through the selected text. Only the captions show.
      mpList->mOpaqueSprite = 1;
      for (int32_t i = 0; i < mRiderCount; ++i) {
        mpList->SetItemString(mNames[i], i);
        mpList->SetItemState(i, 1);
      }
      mpList->mSpacing = 1.0f;
      // The list's selection and mSelectedRider are separate and kept in step by hand: both go to
      // 0 here and in Accept, and HandleInput moves them together.
      mpList->SetSelection(0);
      mpList->SetItemColours(kHighlightColour.r, kHighlightColour.g, kHighlightColour.b, kHighlightColour.a,
                             kHighlightColour.r, kHighlightColour.g, kHighlightColour.b, kHighlightColour.a);
      mpList->SetOtherItemColours(kTextColour.r, kTextColour.g, kTextColour.b, kTextColour.a, kTextColour.r,
                                  kTextColour.g, kTextColour.b, kTextColour.a);
      mpList->SetItemOffsets(kUnavailableColour.r, kUnavailableColour.g, kUnavailableColour.b, kUnavailableColour.a);
      mpList->FitTextScale();
    }
  }

  mpHighlight = CreateSpriteWidget(281.0f, 170.0f, 360.0f, 36.0f, "ID_OPTHILIGHT", "GUI/menu_bar2", nullptr);
  if (mpHighlight != nullptr) mpHighlight->mAlpha = 1.0f;

  mpFloor = new (std::nothrow)
      cDOFloorModel("gui/floor.rom", PixelRect(0.0f, 280.0f, 640.0f, 140.0f), "ID_FLOORMODEL", -0.2f, 1.0f, -3.1f, 1);
  if (mpFloor != nullptr) {
    mpFloor->mSpin = 0;
    mpFloor->mCamera.mFocalLength = 1.5f;
  }
  mpLoadingIcon = CreateSpriteWidget(88.0f, 146.0f, 128.0f, 128.0f, "ID_LOADER", "gui/character_loading", nullptr);
  mpShadow = CreateSpriteWidget(0.0f, 0.0f, 640.0f, 410.0f, "ID_SHADOWFALLOFF", "gui/shadow_mask", nullptr);

  // From here on a null pointer means the widget was not created or did not join the page, so
  // later code tests each one before use.
  mpFloor = Adopt(this, mpFloor);
  if (mpFloor != nullptr) mpFloor->SetVisible(true);
  mpLoadingIcon = Adopt(this, mpLoadingIcon);
  // Adopt's result is tested but not stored, so the else branch has to clear the member: the
  // sprite behind it has been deleted.
  if (Adopt(this, mpShadow) != nullptr) {
    mpShadow->SetVisible(true);
  } else {
    mpShadow = nullptr;
  }
  const int32_t title = StringIdByName("CHARSELECT_TITLE");
  // The id is tested before the cast, since -1 would turn into a huge unsigned string index.
  if (title >= 0) SetTitle(uint32_t(title), 18);
  if ((mpHighlight = Adopt(this, mpHighlight)) != nullptr) mpHighlight->SetVisible(true);
  mpList = Adopt(this, mpList, cDisplayObjectList::kAddWithFocus);

  cDisplayObject3D* view =
      new (std::nothrow) cDisplayObject3D(PixelRect(0.0f, 0.0f, 370.0f, 480.0f), "ID_3DRECT_CUSTCHAR01", 4);
  if (view != nullptr) {
    // The page owns this callback, not the view. It is kept in a member so that the destructor can
    // detach and delete it.
    mpDrawCallback = MakeDelegate(this, &cCharacterSelectPage::DrawRider);
    view->SetSceneOverride(mpDrawCallback);
    mPreview.mpView = Adopt(this, view);
    // The view is gone, so nothing would call the callback any more.
    if (mPreview.mpView == nullptr) {
      delete mpDrawCallback;
      mpDrawCallback = nullptr;
    }
  }
  mPreview.mbSetUp = 1;

  if (mPlayers >= 2) BuildBanner();

  if (mpList != nullptr) {
    // The slide starts at the list's own x, but at its height plus 1 in y. The page's rectangle
    // runs from -1 to 1, so the list begins beyond the edge and moves to its place.
    cRect listRect;
    mpList->GetRect(&listRect);
    mpListSlide = AddStrategyOrDelete(
        mpList, new (std::nothrow) cDSSlide(listRect.x, listRect.h + 1.0f, 1, kSlideSeconds, cDSSlide::kSlideIn, 0.0f),
        0);
  }
  if (mpHighlight != nullptr) {
    mpHighlightZoom = AddStrategyOrDelete(
        mpHighlight, new (std::nothrow) cDSSlideAndZoom(kSlideSeconds, 0.0f, 0.0f, 0.001f, cDSSlideAndZoom::kScaleBoth),
        cDisplayObject::kStrategyAtFront);
  }

  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(7, StringIdByName("SELECT"), true);
    mpLegend->SetEntry(6, StringIdByName("BACK"), true);
    mpLegend->SetEntry(12, -1, true);
    mpLegend->SetEntry(0, -1, true);
    // Entry 12 was given string id -1, so it gets the fade on its icon alone.
    for (int32_t entry : {7, 6, 12}) {
      if (cDOWidget* icon = mpLegend->GetEntryIcon(entry)) icon->SetAlphaFade(kLegendFade);
      if (entry == 12) continue;
      if (cDOLabel* text = mpLegend->GetEntryText(entry)) text->SetAlphaFade(kLegendFade);
    }
  }

  CreateStatsWindow();

  mIdleTimer = kIdleSeconds;
  mbIdleTaunt = false;
  mbSlideActive = false;
  mSlidePhase = 0;
  mbFinished = false;
  mStartCountdown = kStartCountdown;
}

void cCharacterSelectPage::BuildBanner() {
  // The port indexes kSkullFrames below, so one outside 0..3 falls back to the first.
  const int32_t pad = mPad >= 0 && mPad < 4 ? mPad : 0;
  mpPlayerText = new (std::nothrow) cDOLabel(PixelRect(27.0f, 360.0f, 57.0f, 19.0f), "ID_PLAYERTEXT", 0.55f, 0);
  if (mpPlayerText != nullptr && mpPlayerText->mpTextStrategy != nullptr) {
    mpPlayerText->mpTextStrategy->mLayout = 16;
  }
  mpBannerHighlight = CreateSpriteWidget(-109.0f, 355.0f, 256.0f, 32.0f, "ID_MP_HIGHLITE", "gui/menu_bar4", nullptr);
  // The left edge at 124 of 640 pixels is 124 / 320 - 1 = -0.6125 in units from -1 to 1. Less 2,
  // that gives the slide's start of -2.6125 below; moving the skull means changing that number
  // too.
  mpSkulls = CreateSpriteWidget(124.0f, 344.0f, 52.0f, 52.0f, "ID_MP_SKULLS", "gui/mp_skulls", kSkullFrames[pad]);
  // One parent for the text, bar and skull, so that a single slide moves all three together.
  mpWrapper = new (std::nothrow) cDisplayObject(cRect(-1.0f, -1.0f, 2.0f, 2.0f), "ID_WRAPPER");
  // Nothing owns the three parts yet, so without a wrapper they are deleted here.
  if (mpWrapper == nullptr) {
    delete mpPlayerText;
    delete mpBannerHighlight;
    delete mpSkulls;
    mpPlayerText = nullptr;
    mpBannerHighlight = nullptr;
    mpSkulls = nullptr;
    return;
  }
  if ((mpBannerHighlight = Adopt(mpWrapper, mpBannerHighlight)) != nullptr) mpBannerHighlight->SetVisible(true);
  if ((mpPlayerText = Adopt(mpWrapper, mpPlayerText)) != nullptr) mpPlayerText->SetVisible(true);
  if ((mpSkulls = Adopt(mpWrapper, mpSkulls)) != nullptr) mpSkulls->SetVisible(true);
  ShowPlayer(pad);
  // Start point: the skull's left edge in display units, less 2.
  mpBannerSlide = AddStrategyOrDelete(
      mpWrapper,
      new (std::nothrow) cDSSlide(-2.6125f, -1.0f, 1, kBannerSlideSeconds, cDSSlide::kSlideWhenTriggered, 0.0f), 0);
  // The slide waits at its start untriggered; UpdateRiderLoad sets it off when a rider is
  // delivered.
  if (mpBannerSlide != nullptr) {
    mpBannerSlide->mProgress = 0.0f;
    mpBannerSlide->mAlphaFactor = 1.0f;
    mpBannerSlide->mTriggered = 0;
  }
  mpWrapper = Adopt(this, mpWrapper);
  // The parts and the slide belonged to the wrapper that Adopt has just deleted, so the pointers
  // to them are dropped as well.
  if (mpWrapper == nullptr) {
    mpPlayerText = nullptr;
    mpBannerHighlight = nullptr;
    mpSkulls = nullptr;
    mpBannerSlide = nullptr;
  }
}

void cCharacterSelectPage::CreateStatsWindow() {
  cCharacterStatsWindow* stats = new (std::nothrow) cCharacterStatsWindow(4, 8, "ID_CHARACTER_STATS");
  if (stats == nullptr) return;
  stats->Build();
  // A window without its file is not kept: it would never be shown.
  if (!stats->Load(cCharacterStatsWindow::kFileName)) {
    delete stats;
    return;
  }
  // The key is the name of an entry in the stats file, counted from 1: rider index 0 looks up
  // rider1.
  snprintf(mStatsKey, sizeof mStatsKey, "rider%d", static_cast<int>(mSelectedRider + 1));
  stats->SetStats(mStatsKey);
  mpStats = Adopt(this, stats);
  if (mpStats != nullptr) mpStats->SetVisible(true);
}

// Shows the port's identity, not the turn number: a second player holding port 2 sees MP_PLAYER3
// with the third colour and skull. A port outside 0..3 is shown as the first.
void cCharacterSelectPage::ShowPlayer(int32_t pad) {
  if (pad < 0 || pad >= 4) pad = 0;
  if (mpPlayerText != nullptr) {
    mpPlayerText->SetText(StringByName(kPlayerNames[pad]));
    if (mpPlayerText->mpTextStrategy != nullptr) {
      // Top and bottom get the same colour, so the text has no gradient.
      mpPlayerText->mpTextStrategy->mTopColour = mpPlayerText->mpTextStrategy->mBottomColour = kPadColours[pad];
    }
  }
  if (mpSkulls != nullptr && mpSkulls->mpSprite != nullptr) mpSkulls->mpSprite->SetAtlasFrame(kSkullFrames[pad]);
}

// ---- Update ---------------------------------------------------------------------------------

UpdateResult cCharacterSelectPage::Update(float dt) {
  // The loader stays paused for the page's first updates. A count of 3 takes four updates to reach
  // -1, the fifth unpauses the loader, and -2 marks that as done so that it happens once.
  if (mStartCountdown >= 0) {
    --mStartCountdown;
  } else if (mStartCountdown == -1) {
    Jobs().Unpause();
    mbLoaderRunning = true;
    mStartCountdown = -2;
  }
  // After Accept or Back the models are released, so the page's own steps stop here; otherwise
  // UpdateRiderLoad could ask for a rider again.
  if (mbFinished) return cDisplayObject::Update(dt);

  UpdateIdle(dt);
  UpdateRiderLoad();
  // While a load is queued or running, the window keeps the figures it had, and catches up once
  // the load is done or dropped.
  if (mpPreview->mLoadState == kLoadIdle || mpPreview->mLoadState == kLoadDone) UpdateStatsWindow();
  if (mpPreview->mLoadState != kLoadIdle) {
    mSpinAngle += dt * kSpinRate;
    // Half a second is one full turn, so a single subtraction is enough for shorter frames. At 30
    // frames a second the step is about 0.42 radians.
    if (mSpinAngle > kTwoPi) mSpinAngle -= kTwoPi;
    if (mpLoadingIcon != nullptr && mpLoadingIcon->mpSprite != nullptr) {
      mpLoadingIcon->mpSprite->mRotation = -mSpinAngle;
    }
  }
  UpdateBanner();
  // HandleInput refuses everything until one update has reached this line.
  mbInputReady = 1;
  return cDisplayObject::Update(dt);
}

void cCharacterSelectPage::UpdateIdle(float dt) {
  RiderPreviewAnimManager* anim = mpPreview->mpAnim;
  // There is no animation manager while no rider stands on the floor, so the idle timer rests too.
  if (anim == nullptr) return;
  // The timer has two meanings. From 0 up it counts down to the next bored or taunt clip, which
  // take turns; below 0 it says that a one-off clip is running. Code that sets it to -1 therefore
  // asks for breathing as soon as the current clip ends.
  if (mIdleTimer >= 0.0f) {
    mIdleTimer -= dt;
    if (mIdleTimer < 0.0f) {
      anim->QueueAnimation(mbIdleTaunt ? kClipTaunt : kClipBored, 0, 1.0f, 0);
      mbIdleTaunt = !mbIdleTaunt;
    }
  }
  if (mIdleTimer < 0.0f && anim->mbPlaying == 0) {
    // The one-off clip has ended: breathing takes over and the countdown starts again.
    mIdleTimer = kIdleSeconds;
    anim->QueueAnimation(kClipBreathe, 0, 1.0f, 1);
  }
}

void cCharacterSelectPage::DropPendingLoad() {
  // Leaves the slot idle whatever it held. A finished load gives its model back unless the cache
  // holds it, a queued or running one is cancelled or handed to the loader, and an idle slot needs
  // nothing.
  const uint32_t state = Jobs().ReadState(&mpPreview->mLoadState);
  if (state == kLoadDone) {
    // Delivered but never placed (the cursor moved on first): a model the
    // cache does not hold would keep its reference for ever.
    cModel* delivered = static_cast<cModel*>(mpDeliveredModel);
    // The delivered pointer may come straight from the cache, when UpdateRiderLoad found the rider
    // there. Such a model belongs to the cache and is released in ReleaseEverything; releasing it
    // here as well would give its reference back twice.
    bool cached = false;
    for (cModel* model : mModelCache) cached = cached || model == delivered;
    if (delivered != nullptr && !cached) Jobs().ReleaseModel(delivered);
    mpDeliveredModel = nullptr;
    mpPreview->mLoadState = kLoadIdle;
    return;
  }
  if (state != kLoadQueued && state != kLoadRunning) return;
  // A job that already runs cannot be cancelled: the loader releases its
  // model when it finishes.
  if (!Jobs().CancelJob(mJobId) && mpDeliveredModel != nullptr) Jobs().QueueModelRelease(mpDeliveredModel);
  mpDeliveredModel = nullptr;
  mpPreview->mLoadState = kLoadIdle;
}

void cCharacterSelectPage::UpdateRiderLoad() {
  // Works over several updates. A changed selection drops the old rider and requests the new one;
  // a later update finds the load done and places the rider with the view hidden; the next one
  // after that shows the view.
  PreviewSlot& slot = *mpPreview;
  if (mSelectedRider != mLoadedRider) {
    // Noted at once, before the model arrives, so that each change of selection makes one request
    // and not one per update.
    mLoadedRider = mSelectedRider;
    const uint32_t state = Jobs().ReadState(&slot.mLoadState);
    // Read before DropPendingLoad, which sets the state to idle. If a load was still pending, the
    // rider before it was already released when that load was requested.
    const bool pending = state == kLoadQueued || state == kLoadRunning;
    DropPendingLoad();
    if (!pending) ReleaseRider();
    if (mLoadedRider >= 0 && mLoadedRider < kMaxRiders && mModelCache[mLoadedRider] != nullptr) {
      // A cached model is presented as a finished load, so the next update places it by the same
      // path as a fresh one. The loader is not asked and the loading icon stays as it is.
      slot.mLoadState = kLoadDone;
      mpDeliveredModel = mModelCache[mLoadedRider];
      mDrawCounter = -1;
      return;
    }
    // Index 4 gives n = 5 and the file characters/zorvexs/rider5/rider5.rom.
    const int n = static_cast<int>((mSelectedRider % mRiderCount) + 1);
    char file[64];
    snprintf(mSearchPath, sizeof mSearchPath, "characters/zorvexs/rider%d", n);
    snprintf(file, sizeof file, "characters/zorvexs/rider%d/rider%d.rom", n, n);
    if (mpLoadingIcon != nullptr) mpLoadingIcon->SetVisible(true);
    mpDeliveredModel = nullptr;
    // The loader fills in the model and the state after this call has returned, so both addresses
    // must stay valid until the job ends or is dropped. That is why they are members and not
    // locals.
    mJobId = Jobs().QueueModelLoad(&mpDeliveredModel, &slot.mLoadState, file, kRiderLoadFlags, mSearchPath);
    return;
  }
  const uint32_t state = Jobs().ReadState(&slot.mLoadState);
  if (state == kLoadDone) {
    slot.mpModel = static_cast<cModel*>(mpDeliveredModel);
    // Back to idle so that the delivery is handled once.
    slot.mLoadState = kLoadIdle;
    if (mpLoadingIcon != nullptr) mpLoadingIcon->SetVisible(false);
    if (slot.mpModel == nullptr) {
      // The loader reports a failed load as finished, with no model: the
      // floor stays empty rather than placing nothing as a rider.
      DebugPrintf("Character select: the model characters/zorvexs/rider%d/rider%d.rom did not load\n",
                  static_cast<int>(mLoadedRider % mRiderCount + 1), static_cast<int>(mLoadedRider % mRiderCount + 1));
      return;
    }
    // The cache keeps the model until the page is left, so returning to this rider needs no second
    // load.
    if (mModelCache[mLoadedRider] == nullptr) mModelCache[mLoadedRider] = slot.mpModel;
    // Must come before the intro clip is queued, because PlaceRider creates the animation manager.
    PlaceRider();
    if (slot.mpAnim != nullptr) slot.mpAnim->QueueAnimation(kIntroClips[mLoadedRider], 0, 1.0f, 0);
    PlayIntroSpeech();
    // A negative timer makes UpdateIdle start breathing once the intro clip has ended.
    mIdleTimer = -1.0f;
    if (slot.mpView != nullptr) slot.mpView->SetVisible(false);
    // The first delivered rider sets off the banner that BuildBanner left waiting.
    if (mPlayers >= 2 && mSlidePhase == 0 && mpBannerSlide != nullptr) mpBannerSlide->mTriggered = 1;
    mbViewHidden = true;
    return;
  }
  // Reached on an update after the rider was placed: the state is idle again and the view can be
  // shown.
  if (state == kLoadIdle && mbViewHidden) {
    if (slot.mpView != nullptr) slot.mpView->SetVisible(true);
    mbViewHidden = false;
  }
}

void cCharacterSelectPage::UpdateStatsWindow() {
  if (mpStats == nullptr) return;
  snprintf(mStatsKey, sizeof mStatsKey, "rider%d", static_cast<int>(mSelectedRider + 1));
  // SetStats's result is used as the visibility, so a failed lookup hides the window instead of
  // leaving the previous rider's figures up.
  mpStats->SetVisible(mpStats->SetStats(mStatsKey));
}

void cCharacterSelectPage::UpdateBanner() {
  // The turn change has two halves, told apart by mSlidePhase. When the first slide reaches 1, the
  // banner is set for the player whose turn it is and a second slide is started the other way;
  // when that one ends, the flag is cleared and this method rests.
  if (!mbSlideActive || mpBannerSlide == nullptr) return;
  if (mpBannerSlide->mProgress < 1.0f) return;
  if (mSlidePhase == 0) {
    ShowPlayer(mPad);
    RestartSlide(mpBannerSlide, 1);
    mSlidePhase = 1;
  } else {
    mbSlideActive = false;
  }
}

// ---- The rider ------------------------------------------------------------------------------

void cCharacterSelectPage::SetCamera() {
  cDisplayObject3D* view = mpPreview->mpView;
  // The page's copies of eye and direction are set even when there is no view to receive them.
  mEye = cVector3(-0.1563f, 0.95f, 3.35f);
  mDirection = cVector3(0.0f, 0.0f, -1.0f);
  if (view == nullptr) return;
  view->mCamera.mEye = mEye;
  view->mCamera.mRotation = LookRows(mDirection);
  view->mCamera.mFocalLength = 1.5f;
  view->mCamera.mNear = 0.05f;
  view->mCameraScaleX = 0.95f;
  // The vertical scale is the horizontal 0.95 times 4/3, about 1.267.
  view->mCameraScaleY = 0.95f * 4.0f / 3.0f;
}

void cCharacterSelectPage::PlaceRider() {
  PreviewSlot& slot = *mpPreview;
  if (slot.mpInstance != nullptr) {
    // Asked for a second instance: the old one goes instead.
    ReleaseRider();
    return;
  }
  // Without a view or a model nothing is created: the slot keeps no instance and no animation
  // manager, so callers test for those.
  if (slot.mpView == nullptr || slot.mpModel == nullptr) return;
  ModelInstance* instance = new (std::nothrow) ModelInstance;
  if (instance == nullptr) return;
  instance->SetModel(slot.mpModel);
  instance->BindModel();
  instance->mPosition = cVector3(0.0f, 0.0f, 0.0f);
  // The new instance takes over the page's present turn angle, so a change of rider does not reset
  // it.
  instance->mMatrix = cMatrix33::RotationY(-mTurnAngle);
  // The view's list refers to the instance, but the page still deletes it in ReleaseRider. If the
  // list cannot take it, it is deleted here before anything else points to it.
  if (!slot.mpView->mModels.Add(instance)) {
    delete instance;
    return;
  }
  slot.mpInstance = instance;
  slot.mpAnim = new (std::nothrow) RiderPreviewAnimManager();
  if (slot.mpAnim != nullptr) slot.mpAnim->Init(instance, 0);
  // 0 starts the count of draws that DrawRider skips for a new rider; -1 would keep it from
  // drawing at all.
  mDrawCounter = 0;
  SetCamera();
  if (ModelInstance* first = slot.mpView->mModels.Get(0)) first->mRenderFlags &= ~kInstanceFlagHidden;
  // The model is now in use and held by the cache, so it must no longer look like a delivery
  // waiting to be placed or dropped.
  mpDeliveredModel = nullptr;
  slot.mbSetUp = 1;
}

void cCharacterSelectPage::ReleaseRider() {
  PreviewSlot& slot = *mpPreview;
  // Stops DrawRider before the instance goes.
  mDrawCounter = -1;
  // The animation manager was initialised with the instance, so it is deleted first. The instance
  // then leaves the view's list before it is deleted, or the list would keep a pointer to freed
  // memory.
  delete slot.mpAnim;
  slot.mpAnim = nullptr;
  if (slot.mpInstance != nullptr) {
    if (slot.mpView != nullptr) slot.mpView->mModels.Remove(slot.mpInstance);
    slot.mpInstance->Release();
    delete slot.mpInstance;
    slot.mpInstance = nullptr;
  }
  // The pointer is dropped without releasing the model: the cache still holds it for the next
  // visit to this rider.
  slot.mpModel = nullptr;
  slot.mbSetUp = 0;
}

void cCharacterSelectPage::ReleaseEverything() {
  // The order matters. DropPendingLoad compares the delivery with the cache, so it must run while
  // the cache is still filled, or a cached model would be released twice. The rider goes next,
  // because its instance uses one of the models released in the loop.
  DropPendingLoad();
  ReleaseRider();
  for (cModel*& model : mModelCache) {
    if (model != nullptr) Jobs().ReleaseModel(model);
    model = nullptr;
  }
  // Comes after ReleaseRider has deleted the animation manager that plays these clips.
  if (AnimClipLibrary* clips = AnimClipLibrary::Instance()) clips->UnloadAll();
  // Pauses the loader if this page had unpaused it, and clears the flag so that a second call does
  // not pause it again.
  if (mbLoaderRunning) {
    Jobs().Pause();
    mbLoaderRunning = false;
  }
}

void cCharacterSelectPage::PlayIntroSpeech() {
  GameSoundSystem* sound = Sound();
  if (sound == nullptr) return;
  // The name is written after what the buffer holds: it must start empty,
  // or whatever the stack held comes first and no line is found.
  char name[64] = "";
  sound->MakeSpeechStreamName(name, sizeof name, 8, -1, mLoadedRider);
  // The previous rider's line is stopped first, so quick browsing does not leave it running into
  // the new one.
  sound->StopSpeechStream(true);
  sound->PlaySpeechStream(name, 0, 1, 0);
}

void cCharacterSelectPage::DrawRider() {
  // -1 means there is nothing to draw and is never counted up. From 0 the counter rises by one per
  // call until it reaches kSkippedDraws: with a value of 2, two calls would draw nothing and the
  // third would draw the rider.
  if (mDrawCounter < kSkippedDraws) {
    if (mDrawCounter != -1) ++mDrawCounter;
    return;
  }
  cDisplayObject3D* view = mpPreview->mpView;
  if (view == nullptr) return;
  // The scene's lights for the rider only: the renderer's are put back after.
  const cARGB sun = Renderer::GetSunColour();
  const cARGB ambient = Renderer::GetAmbientColour();
  Renderer::SetSunColour(0.62f, 0.62f, 0.62f, 1.0f);
  Renderer::SetAmbientColour(cARGB(0.243f, 0.165f, 0.0f, 1.0f));
  Renderer::SetLightConstants(1, 1, 0, nullptr, nullptr, nullptr);
  // The vector's length is about 1.96, so the direction passed on is roughly (-0.61, -0.20,
  // -0.76).
  Renderer::SetLightDirection(Normalised(cVector3(-1.2f, -0.4f, -1.5f)));
  Renderer::SetAlphaTestEnable(true);
  Renderer::SetAlphaRef(kAlphaReference);
  Renderer::SetCullMode(Platform::kCullNone);
  view->RenderModel();
  Renderer::SetAlphaTestEnable(false);
  Renderer::SetSunColour(sun.r, sun.g, sun.b, sun.a);
  Renderer::SetAmbientColour(ambient);
}

void cCharacterSelectPage::Render(const cDisplayContext& context) {
  if (mpPreview->mpInstance != nullptr) {
    // Camera and flags are set again on each render, before the base class draws the children, so
    // the view starts from the page's values.
    SetCamera();
    mpPreview->mpInstance->mRenderFlags |= kInstanceFlagHidden | kInstanceFlagLit;
  }
  cFrontEndPage::Render(context);
  if (mpLegend != nullptr) mpLegend->Layout();
}

// ---- Input ----------------------------------------------------------------------------------

void cCharacterSelectPage::StopSlides() {
  if (mpListSlide != nullptr) mpListSlide->SetEnabled(false);
  if (mpHighlightZoom != nullptr) mpHighlightZoom->SetEnabled(false);
}

void cCharacterSelectPage::PostMessage(uint32_t code) {
  // The sender text must outlive the message's travel, which may remove
  // this page. The first integer carries the chosen rider's index.
  const cGenString sender(mID);
  const cDisplayMessage message(sender.Text(), code, uint32_t(mPad), uint32_t(mSelectedRider), 0, 0.0f, GetID());
  SendMessage(message, 0);
}

bool cCharacterSelectPage::HandleInput(const InputEvent& event) {
  // Events are refused before the first update, and after Accept or Back, when the page has
  // already released its models.
  if (mbInputReady == 0 || mbFinished) return false;
  if (!ControllerPortManager::Get().IsPortActive(int32_t(event.mPlayer))) return false;
  if (MoviePlayedFlag != 0) {
    // The press that ended a movie is not a choice.
    MoviePlayedFlag = 0;
    return false;
  }
  // With two or more players, input is taken from the port whose turn it is. A single player may
  // use any active port.
  if (mPlayers >= 2 && int32_t(event.mPlayer) != mPad) return false;
  // Any event that gets this far restarts the wait for the bored and taunt clips, releases
  // included.
  mIdleTimer = kIdleSeconds;
  if (event.mPressed == 0) return cDisplayObject::HandleInput(event);
  // Previous and next change the selection and nothing else; UpdateRiderLoad notices the
  // difference on the next update and fetches the model.
  switch (event.mAction) {
    case kPrevious:
      if (mSelectedRider >= 0) {
        // Wraps by stepping through the count: with 16 riders, index 0 becomes 16 and then 15.
        if (mSelectedRider == 0) mSelectedRider = mRiderCount;
        --mSelectedRider;
        if (mpList != nullptr) mpList->Step(-1);
      }
      if (GameSoundSystem* sound = Sound()) sound->PlayUINavigate();
      return true;
    case kNext:
      if (mSelectedRider <= mRiderCount - 1) {
        // The opposite wrap: with 16 riders, index 15 becomes 16 and is set back to 0.
        if (++mSelectedRider == mRiderCount) mSelectedRider = 0;
        if (mpList != nullptr) mpList->Step(1);
      }
      if (GameSoundSystem* sound = Sound()) sound->PlayUINavigate();
      return true;
    case kAccept: return Accept(event);
    case kBack: return Back(event);
    // Other presses are reported as handled and go no further.
    default: return true;
  }
}

bool cCharacterSelectPage::Accept(const InputEvent& event) {
  GameSoundSystem* sound = Sound();
  if (sound != nullptr) sound->StopSpeechStream(true);
  // Marked by port, as in Build, while the selection below is stored by slot, the player's place
  // in the order of turns.
  if (mPad >= 0 && mPad < kMaxPads) mChosen[mPad] = 1;
  GameSetup& setup = GetGameSetup();
  if (mSlot < mPlayers && mSlot < GameSetup::kSelectionCount) {
    PlayerSelection& selection = setup.mSelections[mSlot];
    // Stored counting from 1, in line with the folder name: list index 0 becomes rider 1 in
    // zorvexs/rider1.
    selection.mRiderIndex = mSelectedRider + 1;
    char folder[32];
    snprintf(folder, sizeof folder, "zorvexs/rider%d", static_cast<int>(mSelectedRider + 1));
    selection.SetCharacterName(folder);
    DebugPrintf("Character select: player %d (port %d) rides rider%d, %s\n", int(mSlot), int(mPad),
                int(mSelectedRider + 1),
                mSelectedRider >= 0 && mSelectedRider < kNameBuffers ? mNames[mSelectedRider] : "");
    if (sound != nullptr) sound->PlayUIAccept();
  }
  // Slots count from 0, so with two players slot 1 is the last and ends the page; a single player
  // ends it at slot 0.
  if (mSlot >= mPlayers - 1) {
    ReleaseEverything();
    StopSlides();
    PostMessage(kCodeAccept);
    mbFinished = true;
    return cDisplayObject::HandleInput(event);
  }
  // Hands the turn to the next player on the same page: the port comes from the setup and the
  // cursor returns to the first rider. If that rider is already on the floor, UpdateRiderLoad sees
  // no change, so there is no reload and no new intro.
  ++mSlot;
  mPad = mSlot < GameSetup::kSelectionCount ? static_cast<int32_t>(setup.mSelections[mSlot].mPort) : 0;
  mSelectedRider = 0;
  if (mpList != nullptr) mpList->SetSelection(0);
  mIdleTimer = -1.0f;
  ShowPlayer(mPad);
  // Starts the first half of the banner's turn change; UpdateBanner carries it on while
  // mbSlideActive is set. Without a banner slide the flag stays false and the turn changes without
  // movement.
  RestartSlide(mpBannerSlide, 0);
  mSlidePhase = 0;
  mbSlideActive = mpBannerSlide != nullptr;
  return true;
}

// Leaves the page whoever's turn it is and does not step back to the previous player. Selections
// that earlier players have accepted stay in the game setup.
bool cCharacterSelectPage::Back(const InputEvent&) {
  if (GameSoundSystem* sound = Sound()) {
    sound->StopSpeechStream(true);
    sound->PlayUICancel();
  }
  ReleaseEverything();
  StopSlides();
  PostMessage(kCodeBack);
  mbFinished = true;
  return true;
}

// ---- The page maker -------------------------------------------------------------------------

namespace {

// The rectangle from -1 to 1 covers the whole screen. The result is null when there is no memory
// for the page.
cDisplayObject* MakeCharacterSelectPage(const char* pageID, const int32_t*, int32_t) {
  return new (std::nothrow) cCharacterSelectPage(cRect(-1.0f, -1.0f, 2.0f, 2.0f), pageID);
}

}  // namespace

// Registers the maker only; the page, with its clips and models, is built when the front end calls
// it.
void InstallCharacterSelectPage() { SetFrontEndPageMaker(kFrontEndStateCharacterSelect, &MakeCharacterSelectPage); }
