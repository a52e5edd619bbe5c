// The rush task box: its build from the caller's tasks and its modal run.
#include "gui/boxes/cRushMessageBox.h"

#include <initializer_list>

#include "Kiln/DebugOutput.h"
#include "core/shell/Shell.h"
#include "gui/boxes/ModalHooks.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

constexpr float kGold[4] = {0.933f, 0.706f, 0.012f, 1.0f};
constexpr float kPaleGrey[4] = {0.847f, 0.886f, 0.886f, 1.0f};
constexpr float kAmber[4] = {1.0f, 0.757f, 0.0118f, 1.0f};
constexpr float kGreen[4] = {0.1412f, 0.7412f, 0.0235f, 1.0f};
constexpr uint32_t kAcceptCode = 0x80000012u;
// Distance between task rows on the 480-high layout: row 0's name starts at 105 and row 6's at 105
// + 6 * 42 = 357, above the bottom bar at 390.
constexpr float kRowStep = 42.0f;

cRect Pixels(float x, float y, float w, float h) {
  cRect rect(x, y, w, h);
  PixelRectToScreenRect(&rect, 640.0f, 480.0f);
  return rect;
}

// Returns null when the allocation fails, so a caller checks the result before it touches the
// widget.
cDOWidget* Sprite(cDisplayObject* owner, const cRect& rect, const char* texture) {
  cDOWidget* widget = new (std::nothrow) cDOWidget(rect, "ID_", texture, nullptr, 1.0f);
  if (widget != nullptr) owner->AddChild(widget, 0);
  return widget;
}

// The high half of the reference picks the table and the low half the string: 0x00030005 is string
// 5 of table 3. Table 0 means the current one, and a missing table gives an empty text instead of
// a null pointer.
const char* LookUp(uint32_t stringRef) {
  const uint16_t tableId = uint16_t(stringRef >> 16);
  StringTable* table = tableId == 0 ? GetStringTable() : StringTable::FindById(tableId);
  return table != nullptr ? table->GetString(int32_t(stringRef & 0xFFFFu)) : "";
}

}  // namespace

cRushMessageBox::cRushMessageBox(const RushTask* tasks, int32_t count) : cDisplayObject(nullptr) {
  SetID(kID);
  if (DisplayManager* manager = DisplayManager::Get()) manager->AddObject(this, cDisplayObjectList::kAddImmediately);
  mClosed = 0;
  mpTopBar = Sprite(this, Pixels(125.0f, 0.0f, 404.0f, 90.0f), "gui/tatbar");
  mpBottomBar = Sprite(this, Pixels(125.0f, 390.0f, 404.0f, 90.0f), "gui/tatbar");
  if (mpBottomBar != nullptr) mpBottomBar->FlipVertical();
  mpBackground = Sprite(this, Pixels(125.0f, 90.0f, 404.0f, 300.0f), "gui/dr_menu_bground");
  StringTable* strings = GetStringTable();
  // A name that is not found gives -1, and the mask below turns it into id 0xFFFF. Without the
  // mask the high bits would select a table too.
  const int32_t titleId = strings != nullptr ? strings->FindIndexByName("PAUSE_DEVILRUSH") : -1;
  mpTitle = CreateRowLabel(Pixels(152.0f, 64.0f, 346.0f, 28.0f), 0.6f, uint32_t(titleId) & 0xFFFFu, kGold);
  if (mpTitle != nullptr && mpTitle->mpTextStrategy != nullptr) mpTitle->mpTextStrategy->mLayout = 0x11;
  // With no tasks the loop makes no rows. Unfilled rows keep their null pointers, which is why
  // RunModal tests each part before hiding it.
  if (tasks == nullptr || count < 0) count = 0;
  for (int32_t i = 0; i < count && i < kRows; ++i) {
    const RushTask& task = tasks[i];
    const float dy = kRowStep * float(i);
    const uint32_t table = uint32_t(task.mTableId) << 16;
    Row& row = mRows[i];
    row.mpTask = CreateRowLabel(Pixels(141.0f, 105.0f + dy, 332.0f, 19.0f), 0.5f, table | task.mNameId,
                                task.mDone != 0 ? kGreen : kPaleGrey);
    row.mpDetail = CreateRowLabel(Pixels(159.0f, 126.0f + dy, 314.0f, 19.0f), 0.5f, table | task.mDetailId,
                                  task.mDone != 0 ? kGreen : kAmber);
    row.mpBox = Sprite(this, Pixels(483.0f, 99.0f + dy, 32.0f, 32.0f), "gui/box");
    row.mpTick = Sprite(this, Pixels(483.0f, 99.0f + dy, 32.0f, 32.0f), "gui/tick");
    // The tick shares the box's rectangle and is created for open tasks as well, then hidden.
    if (row.mpTick != nullptr && task.mDone == 0) row.mpTick->SetVisible(false);
  }
  // Built here and not through CreateRowLabel, which passes no text flags, while this text needs
  // kMarkup.
  mpPrompt = new (std::nothrow) cDOLabel(Pixels(160.0f, 410.0f, 333.0f, 35.0f), "ID_", 0.5f, cDSText::kMarkup);
  if (mpPrompt != nullptr) {
    mpPrompt->SetText(BoxString("SELECT_BUTTON"));
    if (cDSText* text = mpPrompt->mpTextStrategy) {
      text->SetTextSize(0.5f);
      text->SetFontRegister(1);
      text->mLayout = 0x11;
      text->mTopColour = text->mBottomColour = cARGB(kPaleGrey[0], kPaleGrey[1], kPaleGrey[2], kPaleGrey[3]);
    }
    AddChild(mpPrompt, 0);
  }
}

// Makes the label, looks its text up and adds it as a child of the box. The layout is set to 0x10,
// so a caller that wants another one, as the title does, changes it afterwards. Returns null when
// the allocation fails.
cDOLabel* cRushMessageBox::CreateRowLabel(const cRect& rect, float textSize, uint32_t stringRef,
                                          const float colour[4]) {
  cDOLabel* label = new (std::nothrow) cDOLabel(rect, "na", textSize, 0);
  if (label == nullptr) return nullptr;
  label->SetText(LookUp(stringRef));
  if (cDSText* text = label->mpTextStrategy) {
    text->SetTextSize(textSize);
    text->SetFontRegister(1);
    text->mLayout = 0x10;
    text->mTopColour = text->mBottomColour = cARGB(colour[0], colour[1], colour[2], colour[3]);
  }
  AddChild(label, 0);
  return label;
}

// Silences streams and vibration and narrows the input to the active ports before the box opens,
// then runs frames until HandlePads or OnHostQuit sets mClosed. The streams come back after
// ModalClose, and nothing after that call uses a member.
int32_t cRushMessageBox::RunModal() {
  ModalMuteStreams();
  ModalStopVibration(-1);
  SetInputMask(ModalActivePortMask());
  ModalOpen();
  while (mClosed == 0) ModalFrame(*this);
  for (cDisplayObject* part : {static_cast<cDisplayObject*>(mpBackground), static_cast<cDisplayObject*>(mpTopBar),
                               static_cast<cDisplayObject*>(mpBottomBar), static_cast<cDisplayObject*>(mpTitle),
                               static_cast<cDisplayObject*>(mpPrompt)})
    if (part != nullptr) part->SetVisible(false);
  // Covers the unused rows too, whose pointers are null.
  for (Row& row : mRows)
    for (cDisplayObject* part : {static_cast<cDisplayObject*>(row.mpTask), static_cast<cDisplayObject*>(row.mpDetail),
                                 static_cast<cDisplayObject*>(row.mpBox), static_cast<cDisplayObject*>(row.mpTick)})
      if (part != nullptr) part->SetVisible(false);
  ModalClose(this);
  ModalRestoreStreams();
  return 1;
}

void cRushMessageBox::OnHostQuit() {
  DebugPrintf("Rush box: closed by the host's quit\n");
  mClosed = 1;
}

void cRushMessageBox::HandlePads(float) {
  if (mClosed != 0) return;
  // The first player's port; without one every active port, or port 0.
  const int32_t first = ModalFirstPlayerPadPort();
  // One bit for each port: a first player on port 2 gives 1 << 2 = 4, so the loop below reads port
  // 2 alone.
  uint32_t ports = first >= 0 && first < 4 ? 1u << first : ModalActivePortMask();
  if (ports == 0) ports = 1;
  for (uint32_t port = 0; port < 4; ++port) {
    if ((ports & (1u << port)) == 0 || ReadButtonState(PadBinding{port, kAcceptCode}) != kButtonPressed) continue;
    PlayModalCue(ModalCue::kAccept);
    mClosed = 1;
    // Leaving at the first press plays the cue once even if two pads press in the same poll.
    return;
  }
}

void cRushMessageBox::UpdateBox(float dt) { cDisplayObject::Update(dt); }

void cRushMessageBox::DrawBox() { ModalDrawBox(this); }
