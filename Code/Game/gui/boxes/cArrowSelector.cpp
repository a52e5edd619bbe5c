// The arrow selector: build, steps, slides and the queued presses.
#include "gui/boxes/cArrowSelector.h"

#include "Kiln/DebugOutput.h"
#include "core/shell/Shell.h"
#include "gui/boxes/ModalLoop.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

// Builds a row of three texts between two arrows and moves it one option at a time. Three slots
// show the previous, current and next option, and a fourth, hidden at rest, carries the option
// that slides in. A step retargets the four slides and changes mCurrentIndex at once. Update then
// resizes the texts while the centre slide runs, and when it ends it refreshes the texts and
// replays a queued press or returns to rest. mSliding (0 at rest, 1 forward, 2 back) and the
// signed mQueued link the steps to Update.
constexpr float kSide[4] = {1.0f, 0.757f, 0.0118f, 1.0f};
constexpr float kCentre[4] = {0.847f, 0.886f, 0.886f, 1.0f};
// Equals kSideSize + kSizeGrowth, the size at which Update starts shrinking the old centre text
// and at which the incoming one ends.
constexpr float kCentreSize = 0.65f;
constexpr float kSideSize = 0.45f;
constexpr float kSizeGrowth = 0.2f;

// The steps' slide targets are these slots in screen units: 200 px gives 200 / 640 * 2 - 1 =
// -0.375, the middle position. Moving a slot means changing the targets in StepForward and
// StepBack too.
cRect Pixels(float x, float y, float w, float h) {
  cRect rect(x, y, w, h);
  PixelRectToScreenRect(&rect, 640.0f, 480.0f);
  return rect;
}

}  // namespace

cArrowSelector::cArrowSelector(const char* id, int32_t count) : cDisplayObject(id) { Build(count); }

cArrowSelector::~cArrowSelector() {
  ReleaseGuiTexture(mpArrowTexture);
  ReleaseGuiTexture(mpPressedTexture);
}

void cArrowSelector::Build(int32_t count) {
  mArrowTimer = 0.0f;
  mCurrentIndex = mSliding = mQueued = 0;
  mRefreshPending = 1;
  mSpeed = 1.0f;
  // The count is clamped rather than rejected, so Wrap can't produce an index beyond mEntries.
  if (count > kMaxEntries || count < 0) {
    DebugPrintf("cArrowSelector: %d entries refused; %d taken\n", int(count), count < 0 ? 0 : int(kMaxEntries));
    count = count < 0 ? 0 : kMaxEntries;
  }
  mCount = count;
  const cRect slots[kSlots] = {Pixels(0.0f, 332.0f, 240.0f, 38.0f), Pixels(200.0f, 332.0f, 240.0f, 38.0f),
                               Pixels(400.0f, 332.0f, 240.0f, 38.0f), cRect(1.0f, kRowY, 0.75f, 0.15833333f)};
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    cDisplayObject* container = new (std::nothrow) cDisplayObject(slots[slot], nullptr);
    // A failed allocation leaves this slot's pointers null, which is why later code tests each one
    // before use.
    if (container == nullptr) continue;
    mpContainers[slot] = container;
    cDOLabel* label =
        new (std::nothrow) cDOLabel(cRect(-1.0f, -1.0f, 2.0f, 2.0f), "na", slot == 1 ? kCentreSize : kSideSize, 0);
    if (label != nullptr) {
      label->SetText(BoxString("TEST1"));
      if (label->mpTextStrategy != nullptr) {
        label->mpTextStrategy->SetFontRegister(1);
        label->mpTextStrategy->mLayout = 0x11;
      }
      container->AddChild(label, 0);
      mpLabels[slot] = label;
      Colour(slot, slot == 1);
    }
    cDSSlide* slide = new (std::nothrow) cDSSlide(0.0f, 0.0f, 1, kSlideTime, cDSSlide::kSlideWhenTriggered, 0.0f);
    if (slide != nullptr) {
      // The slide starts untriggered; Restart sets it going when a step is made.
      slide->mTriggered = 0;
      slide->mProgress = 0.0f;
      slide->mAlphaFactor = 1.0f;
      container->AddStrategy(slide, 0);
      mpSlides[slot] = slide;
    }
    AddChild(container, 0);
  }
  // The fourth text is shown just for the length of a slide.
  if (mpLabels[3] != nullptr) mpLabels[3]->SetVisible(false);
  mpArrowTexture = LoadGuiTexture("gui/arrow_hilight");
  mpPressedTexture = LoadGuiTexture("gui/fe_arrow");
  mpLeftArrow = new (std::nothrow)
      cDOWidget(Pixels(24.0f, 344.0f, 16.0f, 16.0f), "NAMING_SPRITES_IS_POINTLESS", nullptr, nullptr, 1.0f);
  mpRightArrow = new (std::nothrow)
      cDOWidget(Pixels(600.0f, 344.0f, 16.0f, 16.0f), "NAMING_SPRITES_IS_LAME", nullptr, nullptr, 1.0f);
  ArrowTextures(mpArrowTexture, mpArrowTexture);
  // Both arrows share one texture, so the right one is mirrored.
  if (mpRightArrow != nullptr) mpRightArrow->FlipHorizontal();
  if (mpLeftArrow != nullptr) AddChild(mpLeftArrow, 0);
  if (mpRightArrow != nullptr) AddChild(mpRightArrow, 0);
  mZedOffset = -0.1f;
}

void cArrowSelector::ArrowTextures(cTexture* left, cTexture* right) {
  if (mpLeftArrow != nullptr && mpLeftArrow->mpSprite != nullptr) mpLeftArrow->mpSprite->SetTexture(left, false);
  if (mpRightArrow != nullptr && mpRightArrow->mpSprite != nullptr) mpRightArrow->mpSprite->SetTexture(right, false);
}

void cArrowSelector::Colour(int32_t slot, bool centre) {
  cDOLabel* label = mpLabels[slot];
  if (label == nullptr || label->mpTextStrategy == nullptr) return;
  const float* c = centre ? kCentre : kSide;
  // Equal top and bottom colours give a flat text without a gradient.
  label->mpTextStrategy->mTopColour = label->mpTextStrategy->mBottomColour = cARGB(c[0], c[1], c[2], c[3]);
}

// C++ keeps the sign of the dividend in %, so a negative remainder is lifted by the count: with 5
// entries, -1 becomes 4 and 6 becomes 1.
int32_t cArrowSelector::Wrap(int32_t index) const {
  if (mCount <= 0) return 0;
  const int32_t wrapped = index % mCount;
  return wrapped < 0 ? wrapped + mCount : wrapped;
}

// The index is checked against the array and not against mCount, so an entry past the count is
// stored but not reached through Wrap. The labels keep their old texts until RefreshTexts runs.
bool cArrowSelector::SetEntry(uint32_t packed, int32_t index) {
  if (index < 0 || index >= kMaxEntries) {
    DebugPrintf("cArrowSelector::SetEntry: entry %d refused (0 to %d)\n", int(index), int(kMaxEntries - 1));
    return false;
  }
  mEntries[index].mStringId = uint16_t(packed & 0xFFFFu);
  mEntries[index].mTableId = uint16_t(packed >> 16);
  return true;
}

// Moves without a slide and leaves the labels as they are; after the first Update the caller has
// to run RefreshTexts to show the change.
void cArrowSelector::SetIndex(int32_t index) { mCurrentIndex = Wrap(index); }

const char* cArrowSelector::GetEntryText(int32_t index) const {
  if (mCount <= 0) return "";
  const Entry& entry = mEntries[Wrap(index)];
  // 0xFFFF is the default of an entry that was not set, so it shows as empty text.
  if (entry.mStringId == 0xFFFF) return "";
  // Table id 0 stands for the general string table; other ids are looked up.
  StringTable* table = entry.mTableId == 0 ? GetStringTable() : StringTable::FindById(entry.mTableId);
  const char* text = table != nullptr ? table->GetString(entry.mStringId) : nullptr;
  return text != nullptr ? text : "";
}

void cArrowSelector::RefreshTexts() {
  // Slot 0 gets the entry before the current one, slot 1 the current one and slot 2 the one after.
  for (int32_t slot = 0; slot < 3; ++slot)
    if (mpLabels[slot] != nullptr) mpLabels[slot]->SetText(GetEntryText(mCurrentIndex - 1 + slot));
}

void cArrowSelector::Restart(int32_t slot, float x) {
  cDSSlide* slide = mpSlides[slot];
  if (slide == nullptr) return;
  slide->mTargetX = x;
  slide->mTargetY = kRowY;
  slide->mFromTarget = 0;
  slide->mTriggered = 1;
  slide->mProgress = 0.0f;
  slide->mAlphaFactor = 1.0f;
}

// Every text moves one place left: slot 0 leaves the screen, slot 1 takes the left place, slot 2
// the middle, and slot 3 enters from the right edge.
int32_t cArrowSelector::StepForward(int32_t replay) {
  if (mCount <= 0) return 0;
  // A press during a slide is counted, negative for forward, so a press the other way cancels it.
  // A replay must skip this test because mSliding is still set then, and the step would queue
  // itself again.
  if (mSliding != 0 && replay == 0) {
    --mQueued;
    mSpeed += 1.0f;
    return mCurrentIndex;
  }
  mSliding = 1;
  Restart(0, -1.75f);
  Restart(1, -1.0f);
  Restart(2, -0.375f);
  // The fourth container is put back outside the right edge before its slide starts, as the last
  // step left it elsewhere.
  if (mpContainers[3] != nullptr) mpContainers[3]->SetPosition(1.0f, kRowY);
  if (mpLabels[3] != nullptr) {
    mpLabels[3]->SetVisible(true);
    // Read before mCurrentIndex changes: from entry 3 the row shows 2, 3, 4 and the incoming text
    // is 5, the right neighbour once 4 is current.
    mpLabels[3]->SetText(GetEntryText(mCurrentIndex + 2));
  }
  Restart(3, 0.25f);
  ArrowTextures(mpArrowTexture, mpPressedTexture);
  mCurrentIndex = Wrap(mCurrentIndex + 1);
  mArrowTimer = kSlideTime;
  Colour(0, false);
  Colour(1, false);
  Colour(2, true);
  return mCurrentIndex;
}

// The mirror of StepForward: the texts move right, slot 0 takes the middle, and slot 3 enters from
// the left with the entry two before the current one.
int32_t cArrowSelector::StepBack(int32_t replay) {
  if (mCount <= 0) return 0;
  if (mSliding != 0 && replay == 0) {
    ++mQueued;
    mSpeed += 1.0f;
    return mCurrentIndex;
  }
  mSliding = 2;
  Restart(0, -0.375f);
  Restart(1, 0.25f);
  Restart(2, 1.0f);
  if (mpContainers[3] != nullptr) mpContainers[3]->SetPosition(-1.75f, kRowY);
  if (mpLabels[3] != nullptr) {
    mpLabels[3]->SetVisible(true);
    mpLabels[3]->SetText(GetEntryText(mCurrentIndex - 2));
  }
  Restart(3, -1.0f);
  ArrowTextures(mpPressedTexture, mpArrowTexture);
  mCurrentIndex = Wrap(mCurrentIndex - 1);
  mArrowTimer = kSlideTime;
  Colour(0, true);
  Colour(1, false);
  Colour(2, false);
  return mCurrentIndex;
}

void cArrowSelector::EnableSlides() {
  for (cDSSlide* slide : mpSlides)
    if (slide != nullptr) slide->SetEnabled(true);
}

void cArrowSelector::DisableSlides() {
  for (cDSSlide* slide : mpSlides)
    if (slide != nullptr) slide->SetEnabled(false);
}

UpdateResult cArrowSelector::Update(float dt) {
  if (mRefreshPending == 1) {
    RefreshTexts();
    mRefreshPending = 0;
  }
  // Set on each update so that a press also shortens the slide already running: three presses
  // during one slide raise mSpeed to 4, giving 0.7 / 4 = 0.175 s.
  for (int32_t slot = 0; slot < 3; ++slot)
    if (mpSlides[slot] != nullptr) mpSlides[slot]->mDuration = kSlideTime / mSpeed;
  if (mArrowTimer > 0.0f) {
    // The pressed arrow stays lit for about 0.7 * 60 = 42 updates, regardless of mSpeed.
    mArrowTimer -= kArrowStep;
    if (mArrowTimer < 0.0f) {
      ArrowTextures(mpArrowTexture, mpArrowTexture);
      mArrowTimer = 0.0f;
    }
  }
  const cDSSlide* centre = mpSlides[1];
  if (centre != nullptr && centre->mTriggered != 0) {
    const float progress = centre->mProgress;
    if (mpLabels[1] != nullptr && mpLabels[1]->mpTextStrategy != nullptr)
      mpLabels[1]->mpTextStrategy->SetTextSize((1.0f - progress) * kSizeGrowth + kSideSize);
    // Going back, the left text becomes the centre; going forward, the right one does.
    cDOLabel* incoming = mpLabels[mSliding == 2 ? 0 : 2];
    if (incoming != nullptr && incoming->mpTextStrategy != nullptr)
      incoming->mpTextStrategy->SetTextSize(progress * kSizeGrowth + kSideSize);
  } else if (mSliding != 0) {
    // The slide has ended, so the slots take the texts of the new row before a queued step reads
    // the index again.
    RefreshTexts();
    if (mQueued < 0) {
      // The replayed step leaves mQueued alone, so it is moved one towards 0 here. Two forward
      // presses queued as -2 thus play twice before the row rests.
      StepForward(1);
      ++mQueued;
    } else if (mQueued > 0) {
      StepBack(1);
      --mQueued;
    } else {
      mSliding = 0;
      for (int32_t slot = 0; slot < 3; ++slot)
        if (mpSlides[slot] != nullptr) mpSlides[slot]->mFromTarget = 1;
      if (mpLabels[3] != nullptr) mpLabels[3]->SetVisible(false);
      mSpeed = 1.0f;
      for (int32_t slot = 0; slot < 3; ++slot)
        if (mpSlides[slot] != nullptr) mpSlides[slot]->mDuration = kSlideTime;
    }
  }
  // At rest the slots have their fixed roles again, so the colours a step handed to the incoming
  // text go back to slot 1.
  if (mSliding == 0) {
    Colour(0, false);
    Colour(1, true);
    Colour(2, false);
  }
  return cDisplayObject::Update(dt);
}
