// DisplayManager: construction and teardown of the display tree, the frame's
// update and drawing, the death list, broadcasts and the pad translators.
#include "gui/display/DisplayManager.h"

#include <cstdio>
#include <new>

#include "Kiln/DebugOutput.h"
#include "gui/base/Base.h"
#include "gui/display/DebugInspector.h"
#include "gui/display/cDSUnsafeRegion.h"
#include "gui/display/cDisplayMessage.h"
#include "gui/display/cDisplayObject.h"
#include "gui/display/cDisplayStrategy.h"
#include "gui/display/cNavigationInput.h"
#include "gui/display/cTopLevelPage.h"
#include "render/frame/Frame.h"
#include "render/view/View.h"

namespace {

// The current manager, which Get returns. The newest one constructed takes this place.
DisplayManager* sManager = nullptr;

constexpr float kAspectRatios[2] = {4.0f / 3.0f, 16.0f / 9.0f};

// Valid only for nodes that are an object's own sibling link, which is what the death list holds.
cDisplayObject* ObjectOf(cIntrusiveNode* node) { return static_cast<cDisplayObjectLink*>(node)->mpObject; }

// Walks depth first: the object's own strategies, then each child with everything under it.
void SetAspectModeBelow(cDisplayObject* object, uint32_t mode) {
  for (cIntrusiveNode* node = object->GetStrategies().Head(); node != object->GetStrategies().End();
       node = node->mpNext) {
    static_cast<cStrategyLink*>(node)->mpStrategy->SetAspectMode(mode);
  }
  for (cDisplayObject* c = object->mChildList.GetFirst(); c != nullptr; c = object->mChildList.GetNext(c)) {
    SetAspectModeBelow(c, mode);
  }
}

// The renderer's way to the inspector.
int32_t ShowPageHook(void* object, DebugFieldReader reader, const char* name) {
  // Answers 1 when the record has a row, whether new or listed before, and 0 when there is no
  // manager or no row could be given.
  DisplayManager* manager = DisplayManager::Get();
  return manager != nullptr && manager->ShowDebugPage(reader, object, name, 0) != nullptr ? 1 : 0;
}

void ClosePageHook(void* object) {
  if (DisplayManager* manager = DisplayManager::Get()) manager->CloseDebugPage(object);
}

// Climbs from the object through the owners of its parent lists. An object counts as below itself,
// and a null top matches nothing.
bool IsBelow(const cDisplayObject* object, const cDisplayObject* top) {
  for (const cDisplayObject* above = object; above != nullptr;
       above = above->mpParentList != nullptr ? above->mpParentList->GetOwner() : nullptr) {
    if (above == top) return true;
  }
  return false;
}

}  // namespace

DisplayManager* DisplayManager::Get() { return sManager; }

// Builds two pages, the top-level page for the game's objects and a layer for the debug page, and
// hangs both on the root list. Allocation failures do not stop it: the pointer stays null and the
// other methods test for it.
DisplayManager::DisplayManager(uint32_t playerCount, uint32_t modeWord) : mModeWord(modeWord) {
  if (sManager != nullptr) DebugPrintf("DisplayManager: a second manager replaces the first as the current one\n");
  sManager = this;
  if (playerCount > kMaxPlayers) {
    DebugPrintf("DisplayManager: %u players asked for; %u controller ports serve %u\n", playerCount, kMaxPlayers,
                kMaxPlayers);
    playerCount = kMaxPlayers;
  }
  mPlayerCount = playerCount;
  mBlankTextureName.Assign(kDefaultBlankTexture);

  mpTopLevelPage = new (std::nothrow) cTopLevelPage();
  mpDebugLayer = new (std::nothrow) cTopLevelPage();
  if (mpDebugLayer != nullptr) mpDebugLayer->mZedOffset = -0.5f;
  mpDebugPage = GetDebugInspector().MakeRootPage(kDebugPageName, this);
  if (mpDebugPage != nullptr) {
    if (mpDebugLayer != nullptr && mpDebugLayer->AddChild(mpDebugPage, 0)) {
      mpDebugPage->SetPosition(-0.8f, 0.3f);
      mpDebugPage->SetSize(1.5f, 0.6f);
      mpDebugPage->SetVisible(false);
    } else {
      // Without a layer that took it the page has no owner, so it is deleted here and the null
      // pointer turns the debug page calls into no-ops.
      delete mpDebugPage;
      mpDebugPage = nullptr;
    }
  }

  mAspectMode = 0;
  for (uint32_t p = 0; p < mPlayerCount; ++p) {
    mpNavigationInputs[p] = new (std::nothrow) cNavigationInput(static_cast<uint8_t>(p));
  }
  mpKeyboardInput = new (std::nothrow) cKeyboardInput();

  mCamera.mFogColour = cARGB(0.0f, 0.0f, 0.0f, 1.0f);

  mpUnsafeRegion = new (std::nothrow) cDSUnsafeRegion();
  // Once added, the strategy belongs to the page and mpUnsafeRegion only borrows it. If it was not
  // added it is deleted at once, so the pointer never outlives its object here.
  if (mpUnsafeRegion != nullptr && (mpTopLevelPage == nullptr || !mpTopLevelPage->AddStrategy(mpUnsafeRegion, 0))) {
    delete mpUnsafeRegion;
    mpUnsafeRegion = nullptr;
  }

  // Scale 1 and offset 0 give the whole screen: x and y -1, width and height 2.
  SetScreenScale(1.0f, 1.0f, 0.0f, 0.0f);

  mpRootList = new (std::nothrow) cDisplayObjectList();
  if (mpRootList != nullptr) {
    mpRootList->AddChild(mpTopLevelPage, 0);
    mpRootList->AddChild(mpDebugLayer, 0);
    mpRootList->SetFocus(mpTopLevelPage, 0);
  }
  if (mpTopLevelPage == nullptr || mpDebugLayer == nullptr || mpRootList == nullptr || mpKeyboardInput == nullptr) {
    DebugPrintf("DisplayManager: out of memory while starting; the GUI draws nothing\n");
  }
  // Installed last, so a record that the renderer reports finds the debug page already in place.
  SetDebugPageHooks(&ShowPageHook, &ClosePageHook);
}

// Tears down from the outside in: hooks, inputs, debug page, the pages, then the death list and
// the listeners. The death list comes after the pages because deleting them may still queue
// objects.
DisplayManager::~DisplayManager() {
  // Makes CloseDebugPage return at once, so records that close during the teardown do not reach
  // into a page being deleted.
  mbDestroying = true;
  // A manager that has been replaced must leave the hooks alone, as they now serve the newer one.
  if (sManager == this) SetDebugPageHooks(nullptr, nullptr);
  delete mpKeyboardInput;
  mpKeyboardInput = nullptr;
  for (cNavigationInput*& input : mpNavigationInputs) {
    delete input;
    input = nullptr;
  }
  if (mpDebugPage != nullptr && mpDebugLayer != nullptr) {
    mpDebugLayer->RemoveChild(mpDebugPage, cDisplayObjectList::kRemoveDestroy);
  }
  mpDebugPage = nullptr;
  // The root list takes both pages with it; they are deleted one by one only when there was no
  // list to own them.
  if (mpRootList != nullptr) {
    delete mpRootList;
  } else {
    delete mpTopLevelPage;
    delete mpDebugLayer;
  }
  mpRootList = nullptr;
  mpTopLevelPage = nullptr;
  mpDebugLayer = nullptr;
  mpUnsafeRegion = nullptr;
  // Objects still waiting to be deleted go now rather than being lost.
  DeleteDeathList();
  // Listeners outliving the manager must not reach into its list.
  while (!mListeners.Empty()) mListeners.Remove(mListeners.Head());
  if (sManager == this) sManager = nullptr;
}

// ---- The tree --------------------------------------------------------------------------------------

bool DisplayManager::AddObject(cDisplayObject* object, uint32_t flags) {
  // The manager takes ownership. With no page to hold the object it is deleted here, so the
  // caller's pointer is dead after this false.
  if (mpTopLevelPage == nullptr) {
    delete object;
    return false;
  }
  return mpTopLevelPage->AddChild(object, flags);
}

bool DisplayManager::RemoveObject(cDisplayObject* object, uint32_t mode) {
  // Only an object in the ACTIVE state is removed; in another state it stays where it is and the
  // call returns false.
  if (mpTopLevelPage == nullptr || object == nullptr || object->mDisplayState != cDisplayObject::ACTIVE) {
    return false;
  }
  return mpTopLevelPage->mChildList.RemoveChild(mode, object);
}

bool DisplayManager::RemoveObjectByID(const char* id, uint32_t mode) {
  return mpTopLevelPage != nullptr && mpTopLevelPage->RemoveChildByID(id, mode);
}

void DisplayManager::BringToFront(cDisplayObject* object) {
  if (mpTopLevelPage != nullptr) mpTopLevelPage->mChildList.SwapWithLast(object);
}

cDisplayObject* DisplayManager::FindObject(const char* id) const {
  return mpTopLevelPage != nullptr ? mpTopLevelPage->mChildList.FindByID(id, true) : nullptr;
}

void DisplayManager::FocusByID(const char* id) {
  if (mpTopLevelPage != nullptr) mpTopLevelPage->FocusChildByID(id, 1);
}

void DisplayManager::SetFocus(cDisplayObject* object) {
  if (mpTopLevelPage != nullptr) mpTopLevelPage->mChildList.SetFocus(object, 1);
}

bool DisplayManager::Contains(const cDisplayObject* object) const {
  // Both the game's page and the debug layer count. An object on the death list has no parent
  // list, so it is not contained although it still exists.
  return object != nullptr && (IsBelow(object, mpTopLevelPage) || IsBelow(object, mpDebugLayer));
}

// ---- The frame ---------------------------------------------------------------------------------------

bool DisplayManager::Update(float dt) {
  // Idle time grows every frame and falls back to 0 when a pad's input was processed. Keyboard
  // input does not reset it; that is what the return value reports.
  mIdleTime += dt;
  if (mpTopLevelPage != nullptr) mpTopLevelPage->Update(dt);
  if (mpDebugLayer != nullptr) mpDebugLayer->Update(dt);
  // Chosen after the pages' update, which may have changed the debug page's state. While that page
  // is on it receives all pad and keyboard input, and the top-level page gets none.
  cDisplayObject* target = IsDebugPageOn() ? mpDebugPage : mpTopLevelPage;
  for (uint32_t p = 0; p < mPlayerCount; ++p) {
    if (mpNavigationInputs[p] != nullptr && mpNavigationInputs[p]->Process(target, dt)) mIdleTime = 0.0f;
  }
  return mpKeyboardInput != nullptr && mpKeyboardInput->Process(target, dt);
}

void DisplayManager::Render() {
  // Each drawn frame ages the waiting objects by one pass before the tree is drawn.
  ProcessDeathList();
  if (mpRootList != nullptr) mpRootList->Render(mRootContext);
}

bool DisplayManager::IsBusy() {
  // This is not a plain query: it runs a pass over the death list as Render does, so polling it
  // brings deletions closer. It stays true while objects wait there or flagged ones remain in the
  // tree.
  ProcessDeathList();
  if (!mDeathList.Empty()) return true;
  if (mpTopLevelPage == nullptr) return false;
  return mpTopLevelPage->mLifeState == cDisplayObject::LIFE_FLAGGED ||
         mpTopLevelPage->mChildList.HasFlaggedDescendant();
}

void DisplayManager::DeleteAllObjects() {
  // Objects that clearing puts on the death list are deleted straight away, without the usual
  // wait, so no pointer to them may be in use when this is called.
  if (mpTopLevelPage != nullptr) mpTopLevelPage->mChildList.Clear();
  DeleteDeathList();
}

// ---- The death list ------------------------------------------------------------------------------

void DisplayManager::QueueForDeletion(cDisplayObject* object) {
  if (object == nullptr) return;
  // The sibling link serves the child lists and the death list alike, so an object can be in only
  // one of them. The test refuses one still in a parent's list and also one queued already;
  // queueing it again would corrupt the list.
  if (object->mpParentList != nullptr || object->mSiblingLink.mpNext != nullptr) {
    DebugPrintf("DisplayManager: '%s' is still listed; not queued for deletion\n", object->GetID());
    return;
  }
  object->MarkOnDeathList();
  mDeathList.PushBack(&object->mSiblingLink);
}

void DisplayManager::ForgetDeletion(cDisplayObject* object) {
  // With a parent, the link belongs to that parent's child list, and removing it here would take
  // the object out of the wrong list.
  if (object != nullptr && object->mpParentList == nullptr) mDeathList.Remove(&object->mSiblingLink);
}

void DisplayManager::ProcessDeathList() {
  // Only the objects queued before this pass: one queued by a destructor
  // below waits for passes of its own.
  uint32_t count = mDeathList.Count();
  cIntrusiveNode* node = mDeathList.Head();
  while (count-- > 0 && node != mDeathList.End()) {
    cDisplayObject* object = ObjectOf(node);
    // Advance before the delete below, which frees the link that node points to.
    node = node->mpNext;
    // An object whose count starts at 0 survives two passes and is deleted in the third, which
    // leaves time for pointers to it to be dropped.
    if (object->GetDeathFrames() >= 2) {
      mDeathList.Remove(&object->mSiblingLink);
      delete object;
    } else {
      object->IncrementDeathFrames();
    }
  }
}

void DisplayManager::DeleteDeathList() {
  // Reads the head afresh each round, so objects queued by the destructors it runs are deleted
  // too, unlike in ProcessDeathList.
  while (!mDeathList.Empty()) {
    cDisplayObject* object = ObjectOf(mDeathList.Head());
    mDeathList.Remove(&object->mSiblingLink);
    delete object;
  }
}

// ---- Messages ------------------------------------------------------------------------------------------

void DisplayManager::AddListener(cMessageListener* listener) {
  // A link with a next node is already listed, so adding a listener twice does nothing.
  if (listener == nullptr || listener->mLink.mpNext != nullptr) return;
  mListeners.PushBack(&listener->mLink);
}

void DisplayManager::RemoveListener(cMessageListener* listener) {
  if (listener == nullptr || listener->mLink.mpNext == nullptr) return;
  // Lets a handler remove listeners during a broadcast. With A, B and C listed and A being called,
  // the cursor stands on B; if A removes B the cursor moves to C. Every broadcast in progress has
  // its own cursor, so all of them are corrected.
  for (BroadcastCursor* cursor = mpBroadcasts; cursor != nullptr; cursor = cursor->mpOuter) {
    if (cursor->mpNext == &listener->mLink) cursor->mpNext = listener->mLink.mpNext;
  }
  mListeners.Remove(&listener->mLink);
}

// Offers the message to the listeners in the order they were added until one returns true, and to
// the top-level page only if none did. A message without a sender ID is refused.
bool DisplayManager::BroadcastMessage(const cDisplayMessage& message) {
  if (message.mpSenderID == nullptr || message.mpSenderID[0] == 0) return false;
  // A handler may broadcast in turn; this limit stops handlers that answer each other from
  // exhausting the stack.
  if (mBroadcastDepth >= kMaxBroadcastDepth) {
    DebugPrintf("DisplayManager: broadcasts nest deeper than %d; message %u from '%s' dropped\n", kMaxBroadcastDepth,
                message.mMessageID, message.mpSenderID);
    return false;
  }
  ++mBroadcastDepth;
  // Lives on the stack and is chained to the broadcast it interrupts, so RemoveListener can find
  // it. It must be unchained before this function returns.
  BroadcastCursor cursor;
  cursor.mpNext = mListeners.Head();
  cursor.mpOuter = mpBroadcasts;
  mpBroadcasts = &cursor;
  bool taken = false;
  while (!taken && cursor.mpNext != mListeners.End()) {
    cMessageListener* listener = static_cast<cMessageListener::Link*>(cursor.mpNext)->mpListener;
    // Step on before the call: the handler may remove its own listener, and its link would then
    // lead nowhere.
    cursor.mpNext = cursor.mpNext->mpNext;
    taken = listener->HandleMessage(message);
  }
  mpBroadcasts = cursor.mpOuter;
  if (!taken && mpTopLevelPage != nullptr) taken = mpTopLevelPage->SendMessage(message, 1);
  --mBroadcastDepth;
  return taken;
}

// ---- Views and screen ------------------------------------------------------------------------------

bool DisplayManager::ClearTarget(uint32_t flags) { return ClearTarget(nullptr, nullptr, flags); }

bool DisplayManager::ClearTarget(const RenderCamera* camera, cTexture* target, uint32_t flags) {
  // The manager's target is the back buffer.
  if (target == nullptr) target = Renderer::GetBackBufferTexture();
  // A null camera means the manager's own. The kViewTellWorldEye flag is stripped whatever the
  // caller passes.
  Renderer::BeginView(camera != nullptr ? *camera : mCamera, nullptr, target, flags & ~Renderer::kViewTellWorldEye);
  return false;
}

// An unknown mode falls back to 4:3 here, while SetAspectMode refuses it and keeps the present
// mode.
float DisplayManager::GetAspectRatio(uint32_t mode) const {
  if (mode >= 2) {
    DebugPrintf("DisplayManager: aspect mode %u is unknown; 4:3 used\n", mode);
    return kAspectRatios[0];
  }
  return kAspectRatios[mode];
}

void DisplayManager::SetAspectMode(uint32_t mode) {
  if (mode >= 2) {
    DebugPrintf("DisplayManager: aspect mode %u is unknown; not set\n", mode);
    return;
  }
  // Setting the same mode again walks nothing, so strategies added since the last change are not
  // told of it by this call.
  if (mode == mAspectMode) return;
  mAspectMode = mode;
  if (mpTopLevelPage != nullptr) SetAspectModeBelow(mpTopLevelPage, mode);
}

// Sets the rectangle the whole tree is drawn in. The x formula reduces to -sx * (1 + ox): scale
// 0.5 with offset 0 gives x -0.5 and width 1, a centred half-size picture, and offset 0.1 moves x
// to -0.55.
void DisplayManager::SetScreenScale(float sx, float sy, float ox, float oy) {
  mScreenScaleX = sx;
  mScreenScaleY = sy;
  mScreenOffsetX = ox;
  mScreenOffsetY = oy;
  if (sx != 0.0f && sy != 0.0f) {
    mRootContext.x = -((ox - 1.0f / sx + 1.0f) * sx) - 1.0f;
    mRootContext.y = -((oy - 1.0f / sy + 1.0f) * sy) - 1.0f;
    mRootContext.w = 2.0f * sx;
    mRootContext.h = 2.0f * sy;
  } else {
    // The formulas above divide by the scales, so if either is 0 the picture shrinks to a tiny
    // rectangle whose size is still not zero.
    mRootContext.x = ox;
    mRootContext.y = oy;
    mRootContext.w = 0.000001f;
    mRootContext.h = 0.000001f;
  }
}

void DisplayManager::GetRootRect(cRect* rect) const {
  if (rect != nullptr) *rect = mRootContext.GetRect();
}

bool DisplayManager::SetBlankTextureName(const char* name) {
  // Null drops the present name and puts no other in its place.
  if (name == nullptr) {
    mBlankTextureName.Free();
  } else if (!mBlankTextureName.Assign(name)) {
    DebugPrintf("DisplayManager: no memory for the blank texture name '%s'\n", name);
  }
  return true;
}

void DisplayManager::SetUnsafeRegionSize(float side, float band) {
  if (mpUnsafeRegion == nullptr) return;
  mpUnsafeRegion->mSideWidth = side;
  mpUnsafeRegion->mBandHeight = band;
}

void DisplayManager::SetUnsafeRegionEnabled(bool enabled) {
  if (mpUnsafeRegion != nullptr) mpUnsafeRegion->SetEnabled(enabled);
}

// ---- Debug page and players ----------------------------------------------------------------------

void DisplayManager::FormatDebugPageID(const void* record, char (&id)[kDebugPageIDBytes]) {
  // The ID is the record's address in upper-case hex, so 0x1A2B becomes "1A2B". A record must be
  // closed before its memory is reused, or a new one at that address would find the old row.
  std::snprintf(id, sizeof id, "%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(record)));
}

cDisplayObject* DisplayManager::ShowDebugPage(DebugFieldReader reader, void* record, const char* name, uint32_t) {
  if (mpDebugPage == nullptr || record == nullptr) return nullptr;
  char id[kDebugPageIDBytes];
  FormatDebugPageID(record, id);
  // A record listed before gets its existing row back; the reader and name of this call are then
  // ignored.
  if (cDisplayObject* found = mpDebugPage->mChildList.FindByID(id, true)) return found;
  // The number goes up before the row is known to exist, so a failed row leaves a gap in the
  // numbering.
  cDisplayObject* row = GetDebugInspector().MakeRecordRow(reader, record, name, ++mDebugRecordsListed);
  if (row == nullptr) {
    DebugPrintf("DisplayManager: no memory for the inspector row of '%s'\n", name != nullptr ? name : id);
    return nullptr;
  }
  if (!mpDebugPage->AddChild(row, 0)) return nullptr;
  DebugTrace("Inspector: '%s' listed on the debug page\n", name != nullptr ? name : "");
  return row;
}

void DisplayManager::CloseDebugPage(const void* record) {
  // The debug page itself is refused as a record, and nothing is closed while the manager is being
  // destroyed.
  if (mbDestroying || mpDebugPage == nullptr || record == nullptr || record == mpDebugPage) return;
  GetDebugInspector().CloseRecord(mpDebugPage, record);
}

DebugPage* DisplayManager::GetDebugPage() const { return GetDebugInspector().AsDebugPage(mpDebugPage); }

bool DisplayManager::IsDebugPageOn() const {
  // Every state but INACTIVE counts as on, and Update sends the input to the page accordingly.
  return mpDebugPage != nullptr && mpDebugPage->mDisplayState != cDisplayObject::INACTIVE;
}

void DisplayManager::ClearDebugPage() {
  if (mpDebugPage != nullptr) GetDebugInspector().ClearRows(mpDebugPage);
}

void DisplayManager::ClearTopPage() {
  // Unlike DeleteAllObjects this leaves the death list alone, so objects queued by the clearing
  // wait for their passes.
  if (mpTopLevelPage != nullptr) mpTopLevelPage->mChildList.Clear();
}

uint32_t DisplayManager::CountTopLevelObjects() const {
  return mpTopLevelPage != nullptr ? mpTopLevelPage->mChildList.Count() : 0;
}

bool DisplayManager::IsPlayerConnected(uint32_t player) const { return ReadPortState(player) == kPortPresent; }

cNavigationInput* DisplayManager::GetNavigationInput(uint32_t player) const {
  // A valid player can still get null, since the constructor goes on when an input could not be
  // allocated.
  return player < kMaxPlayers ? mpNavigationInputs[player] : nullptr;
}
