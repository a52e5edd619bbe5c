// The sound options: three volume bars, live changes, keep or restore.
#include "frontend/menus/cGameOptionSelectPage.h"

#include <cmath>
#include <initializer_list>

#include "audio/GameSoundSystem.h"
#include "core/shell/Shell.h"
#include "game/profiles/Profiles.h"
#include "gui/boxes/Boxes.h"
#include "gui/widgets/Widgets.h"

namespace {

// Row 0 is effects, row 1 music, row 2 speech. The same index picks the description, the entries
// of mLevels and mRestoreLevels and the setter in ApplyLevel, so a change of order has to be made
// in all of them.
const char* const kLabels[cGameOptionSelectPage::kRowCount] = {"OPTION_SFX_VOLUME", "OPTION_MUSIC_VOLUME",
                                                               "OPTION_SPEECH_VOLUME"};
const char* const kDescriptions[cGameOptionSelectPage::kRowCount] = {
    "OPTION_SFX_VOLUME_DESC", "OPTION_MUSIC_VOLUME_DESC", "OPTION_SPEECH_VOLUME_DESC"};
constexpr float kFade = 0.5f;  // seconds
constexpr const char* kVolumeTexture = "gui/fevolume";
// Covers the float error of L x 0.1111111 x 9 (at most a few millionths)
// while leaving a genuine half level below the next one.
constexpr float kReadAllowance = 0.001f;
constexpr int32_t kSpeechIntroKind = 8;
constexpr int32_t kSampleRider = 1;
constexpr size_t kSpeechNameBytes = 256;

// Takes the pointer by reference so that a child the page refuses is deleted and its member set to
// null together. The methods that use the signs and lights test for null and carry on without
// them.
template <typename T>
void AddShown(cDisplayObject* page, T*& child) {
  if (child == nullptr) return;
  if (!page->AddChild(child, 0)) {
    delete child;
    child = nullptr;
    return;
  }
  child->SetVisible(true);
}

}  // namespace

float cGameOptionSelectPage::VolumeOfLevel(int32_t level) { return float(level) * kLevelStep; }

int32_t cGameOptionSelectPage::LevelOfVolume(float volume) {
  // NaN and infinity end here, before they can reach the integer cast.
  if (!std::isfinite(volume) || volume <= 0.0f) return 0;
  const float level = volume * 9.0f + kReadAllowance;
  // The bound is tested before the cast, so a volume far above 1 gives 9 and not an out-of-range
  // conversion. Level 7 is written as 0.7777777; times 9 plus the allowance it is just above 7 and
  // truncates to 7.
  return level >= float(kMaxLevel) ? kMaxLevel : int32_t(level);
}

cGameOptionSelectPage::cGameOptionSelectPage(const char* pageID, const cRect& rect)
    : cFrontEndPage(rect, pageID, false) {
  MenuFrameValues values;
  values.mStripID = "ID_BIKECHAIN";
  values.mTitle = "OPTION_SELECT_SOUND";
  values.mListY = -0.0433f;
  values.mItemCount = kRowCount;
  values.mLabels = kLabels;
  values.mFirstDescription = kDescriptions[0];
  values.mSpacing = 1.25f;
  values.mLegend[0] = {6, "BACK", kFade, kFade};
  values.mLegend[1] = {14, nullptr, kFade, 0.0f};
  values.mLegend[2] = {0, nullptr, 0.0f, 0.0f};
  values.mLegend[3] = {7, "SELECT", kFade, kFade};
  values.mLegendCount = 4;
  BuildMenuFrame(this, values, &mFrame);

  mpPlus = CreateSpriteWidget(550.0f, 182.0f, 20.0f, 19.0f, "ID_PLUS", kVolumeTexture, "plus");
  mpMinus = CreateSpriteWidget(360.0f, 189.0f, 21.0f, 8.0f, "ID_MINUS", kVolumeTexture, "minus");
  mpBar = CreateSpriteWidget(347.0f, 202.0f, 293.0f, 69.0f, "ID_VOLUME_BAR", kVolumeTexture, "bar");
  AddShown(this, mpBar);
  AddShown(this, mpPlus);
  AddShown(this, mpMinus);
  for (int32_t i = 0; i < kMaxLevel; ++i) {
    // Lights 20 wide at steps of 24 leave gaps of 4: the first stands at 360, the last at 552. The
    // on and off sprites share each place, and ShowLights makes one of the two visible.
    const float x = 360.0f + 24.0f * float(i);
    mpOn[i] = CreateSpriteWidget(x, 211.0f, 20.0f, 46.0f, "ID_VOLUME_LIGHT_BAR", kVolumeTexture, "on");
    mpOff[i] = CreateSpriteWidget(x, 211.0f, 20.0f, 46.0f, "ID_VOLUME_LIGHT_BAR", kVolumeTexture, "off");
    AddShown(this, mpOn[i]);
    AddShown(this, mpOff[i]);
  }

  // Without a sound system the levels keep their initial zeros, and the page can still be used.
  if (GameSoundSystem* sound = GetGameSoundSystem()) {
    mLevels[0] = LevelOfVolume(sound->GetEffectsVolume());
    mLevels[1] = LevelOfVolume(sound->GetMusicVolume());
    mLevels[2] = LevelOfVolume(sound->GetSpeechVolume());
  }
  // This copy is taken before any input arrives and is not written again; OnBack relies on that.
  for (int32_t row = 0; row < kRowCount; ++row) mRestoreLevels[row] = mLevels[row];
  ShowLights(0);
}

void cGameOptionSelectPage::ShowLights(int32_t row) {
  const bool shown = row >= 0 && row < kRowCount;
  for (cDOWidget* sign : {mpPlus, mpMinus, mpBar}) {
    if (sign != nullptr) sign->SetVisible(shown);
  }
  // Level 4 shows the on sprites 0 to 3 and the off sprites 4 to 8. A row outside the list counts
  // as level 0.
  const int32_t level = shown ? mLevels[row] : 0;
  for (int32_t i = 0; i < kMaxLevel; ++i) {
    if (mpOn[i] != nullptr) mpOn[i]->SetVisible(level > i);
    if (mpOff[i] != nullptr) mpOff[i]->SetVisible(level <= i);
  }
}

int32_t cGameOptionSelectPage::CountLitLights() const {
  int32_t lit = 0;
  // The null test and the visibility test together form the condition, so a light that could not
  // be created counts as unlit.
  for (const cDOWidget* light : mpOn) lit += light != nullptr && light->IsVisible() ? 1 : 0;
  return lit;
}

// The row must be 0 to 2, as it indexes mLevels unchecked. With no sound system the new level
// stays in mLevels alone.
void cGameOptionSelectPage::ApplyLevel(int32_t row) {
  GameSoundSystem* sound = GetGameSoundSystem();
  if (sound == nullptr) return;
  const float volume = VolumeOfLevel(mLevels[row]);
  switch (row) {
    case 0: sound->SetEffectsVolume(volume); break;
    case 1: sound->SetMusicVolume(volume); break;
    default: sound->SetSpeechVolume(volume); break;
  }
}

void cGameOptionSelectPage::PlaySpeechSample() {
  GameSoundSystem* sound = GetGameSoundSystem();
  if (sound == nullptr) return;
  // Stops the sample still running, so quick repeated presses do not leave an earlier one playing.
  sound->StopSpeechStream(false);
  // Starts empty, so that a name left unwritten is seen below as no stream to play.
  char name[kSpeechNameBytes] = "";
  sound->MakeSpeechStreamName(name, sizeof name, kSpeechIntroKind, -1, kSampleRider);
  if (name[0] != '\0') sound->PlaySpeechStream(name, 0, 1, 0);
}

UpdateResult cGameOptionSelectPage::Update(float dt) {
  // Input is refused until the page has been updated once.
  if (mbInputReady == 0) mbInputReady = 1;
  mFrame.LoopTicker();
  return cFrontEndPage::Update(dt);
}

void cGameOptionSelectPage::Render(const cDisplayContext& context) {
  if (mFrame.mpLegend != nullptr) mFrame.mpLegend->Layout();
  cFrontEndPage::Render(context);
}

bool cGameOptionSelectPage::HandleInput(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  const uint32_t action = event.mAction;
  // Releases are consumed here, so one press makes one step.
  if (event.mPressed == 0) return true;
  switch (action) {
    case kActionSelect: return OnAccept(event);
    case kActionCancel: return OnBack(event);
    case kActionUp:
    case kActionDown:
      if (action == kActionUp) {
        // The page keeps its own index beside the list's, so both must move on the same press. Up
        // from row 0 goes to row 2.
        mSelected = mSelected == 0 ? kRowCount - 1 : mSelected - 1;
        if (mFrame.mpList != nullptr) mFrame.mpList->Step(-1);
      } else {
        mSelected = mSelected == kRowCount - 1 ? 0 : mSelected + 1;
        if (mFrame.mpList != nullptr) mFrame.mpList->Step(1);
      }
      mFrame.ShowDescription(kDescriptions[mSelected]);
      ShowLights(mSelected);
      PlayMenuNavigate();
      return true;
    case kActionLeft:
    case kActionRight: {
      // A reference into mLevels, so ShowLights and ApplyLevel below already read the changed
      // level.
      int32_t& level = mLevels[mSelected];
      if (action == kActionLeft && level > 0) --level;
      if (action == kActionRight && level < kMaxLevel) ++level;
      ShowLights(mSelected);
      // Has to come before the speech sample, which is meant to be heard at the new level.
      ApplyLevel(mSelected);
      // Raising the speech volume is heard through the sample alone; lowering it plays the cue and
      // the sample.
      if (mSelected != kSpeechRow || action == kActionLeft) PlayMenuNavigate();
      if (mSelected == kSpeechRow) PlaySpeechSample();
      return true;
    }
    default: return true;
  }
}

bool cGameOptionSelectPage::OnAccept(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  if (event.mPressed != 0) {
    // A marked row swallows the press: no save, no request, no cue.
    if (mFrame.mpList != nullptr && mSelected < mFrame.mpList->mItemCount && mFrame.mpList->mMarks[mSelected] != 0) {
      return true;
    }
    mFrame.StopSlides();
    // ApplyLevel has already passed each change to the sound system, so accepting only has to
    // save.
    if (GameDataManager* profiles = GetGameDataManager()) profiles->AutoSave();
    SendMenuRequest(this, 0, GetID());
  }
  return cDisplayObject::OnAccept(event);
}

bool cGameOptionSelectPage::OnBack(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  // All three rows are put back, whichever was changed, and each is sent to the sound system at
  // once.
  for (int32_t row = 0; row < kRowCount; ++row) {
    mLevels[row] = mRestoreLevels[row];
    ApplyLevel(row);
  }
  SendMenuRequest(this, 1, GetID());
  PlayMenuCancel();
  // The base is named outright: a plain OnAccept call would run this page's accept, with its save
  // and a second request.
  return cDisplayObject::OnAccept(event);
}
