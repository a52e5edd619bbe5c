// DisplayManager: the one owner of everything the GUI draws. It holds the
// top-level page that pages, message boxes and viewports are added to, the
// debug layer above it with the debug page, the death list of objects waiting
// to be deleted, the message listeners, one pad translator per player and the
// root render context. Each frame the front end or the in-game state calls
// Update and then Render.
//
// Rules:
// - One manager at a time, reached through Get (set by the constructor,
//   cleared by the destructor). Main thread only; modal loops call Update and
//   Render from inside their own loops.
// - An object removed while visible runs its transition out and then waits on
//   the death list: it is deleted on the third death-list pass (Render or
//   IsBusy) after it was queued, so that nothing it drew is still in use.
// - Broadcasts go to the listeners in registration order, the first that
//   takes the message ends it; a listener may remove itself or others
//   meanwhile. Messages without a sender text are dropped.
// - Destruction deletes the whole tree and every object on the death list;
//   once it has begun, the tree's destructors close no inspector pages.
// - The manager installs the renderer's debug-page hooks while it exists, so
//   that RenderCamera::RegisterSettings and UnregisterSettings reach its
//   inspector.
// - The inspector's pages and rows stand above the display tree: the manager
//   holds its root page as a display object and reaches the rest through
//   DebugInspector.
#pragma once

#include <cstdint>

#include "Kiln/cGenString.h"
#include "Kiln/cIntrusiveList.h"
#include "gui/base/Base.h"
#include "gui/display/cDisplayContext.h"
#include "render/camera/Camera.h"

class cDisplayMessage;
class cDisplayObject;
class cDisplayObjectList;
class cDisplayObjectBase;
class cDSUnsafeRegion;
class DebugPage;
class cKeyboardInput;
class cMessageListener;
class cNavigationInput;
class cTexture;
class cTopLevelPage;

class DisplayManager {
 public:
  // Players with a pad translator: one per controller port.
  static constexpr uint32_t kMaxPlayers = 4;
  // Broadcasts nest at most this deep (a listener that broadcasts again).
  static constexpr int kMaxBroadcastDepth = 16;
  static constexpr const char* kDebugPageName = "Display manager";
  static constexpr const char* kDefaultBlankTexture = "Init\\White";

  // Start-up makes it with 4 players and mode word 0. More than kMaxPlayers
  // players are refused down to kMaxPlayers with a message.
  DisplayManager(uint32_t playerCount, uint32_t modeWord);
  ~DisplayManager();
  DisplayManager(const DisplayManager&) = delete;
  DisplayManager& operator=(const DisplayManager&) = delete;

  static DisplayManager* Get();

  // flags of cDisplayObjectList::AddChild (callers use 0, 0x10 and 0x30).
  bool AddObject(cDisplayObject* object, uint32_t flags);
  // Only an ACTIVE object of the top-level page.
  bool RemoveObject(cDisplayObject* object, uint32_t mode);
  bool RemoveObjectByID(const char* id, uint32_t mode);
  // Exchanges the object's place with the last child's, so it draws on top.
  void BringToFront(cDisplayObject* object);
  cDisplayObject* FindObject(const char* id) const;
  void FocusByID(const char* id);
  void SetFocus(cDisplayObject* object);
  // Whether the object is in the tree (the top-level page, the debug layer or
  // below them), by address only.
  bool Contains(const cDisplayObject* object) const;

  // dt in seconds; whether the keyboard input sent text.
  bool Update(float dt);
  void Render();
  bool IsBusy();
  void DeleteAllObjects();
  bool BroadcastMessage(const cDisplayMessage& message);
  void QueueForDeletion(cDisplayObject* object);
  // Unlinks an object from the death list without deleting it (an object
  // deleted by someone else).
  void ForgetDeletion(cDisplayObject* object);
  void AddListener(cMessageListener* listener);
  void RemoveListener(cMessageListener* listener);

  // Clear flags: 1 colour, 2 depth, 4 stencil (8 is always removed). Begins
  // the manager's full-screen view on the back buffer; always false.
  bool ClearTarget(uint32_t flags);
  // The same with a camera and target (null: the manager's).
  bool ClearTarget(const RenderCamera* camera, cTexture* target, uint32_t flags);
  // 4/3 for mode 0, 16/9 for mode 1 (other modes read as 0, with a message).
  float GetAspectRatio(uint32_t mode) const;
  void SetAspectMode(uint32_t mode);
  uint32_t GetAspectMode() const { return mAspectMode; }
  void SetScreenScale(float sx, float sy, float ox, float oy);
  float GetScreenScaleX() const { return mScreenScaleX; }
  float GetScreenScaleY() const { return mScreenScaleY; }
  void GetRootRect(cRect* rect) const;
  const cDisplayContext& GetRootContext() const { return mRootContext; }
  bool SetBlankTextureName(const char* name);
  const char* GetBlankTextureName() const { return mBlankTextureName.Text(); }
  // Band sizes: side width, top and bottom height (fractions of -1..1).
  void SetUnsafeRegionSize(float side, float band);
  void SetUnsafeRegionEnabled(bool enabled);
  cDSUnsafeRegion* GetUnsafeRegion() const { return mpUnsafeRegion; }
  // The inspector row of the record (its id the record's address), found
  // anywhere under the debug page or made and added to it: reader lists the
  // record's fields when the row is selected. Null without a debug page or
  // when memory runs out. flag is not used.
  cDisplayObject* ShowDebugPage(DebugFieldReader reader, void* record, const char* name, uint32_t flag);
  // Removes (mode 0) the inspector row of the record and every page opened
  // on its fields, whose rows stop pointing into it at once.
  void CloseDebugPage(const void* record);
  bool IsDebugPageOn() const;
  void ClearDebugPage();
  void ClearTopPage();
  uint32_t CountTopLevelObjects() const;
  bool IsPlayerConnected(uint32_t player) const;

  cTopLevelPage* GetTopLevelPage() const { return mpTopLevelPage; }
  cTopLevelPage* GetDebugLayer() const { return mpDebugLayer; }
  DebugPage* GetDebugPage() const;
  cNavigationInput* GetNavigationInput(uint32_t player) const;
  uint32_t GetPlayerCount() const { return mPlayerCount; }
  float GetIdleTime() const { return mIdleTime; }
  uint32_t GetModeWord() const { return mModeWord; }
  // Copied by text strategies when they are made.
  uint32_t GetDefaultTextWord() const { return mDefaultTextWord; }
  const RenderCamera& GetCamera() const { return mCamera; }
  uint32_t CountDeathList() const { return mDeathList.Count(); }

  // The inspector page ID of a record: its whole address in hexadecimal.
  static constexpr int kDebugPageIDBytes = 2 * sizeof(void*) + 1;
  static void FormatDebugPageID(const void* record, char (&id)[kDebugPageIDBytes]);

 private:
  // A broadcast in progress over the listeners; removal moves it on.
  struct BroadcastCursor {
    cIntrusiveNode* mpNext = nullptr;
    BroadcastCursor* mpOuter = nullptr;
  };

  void ProcessDeathList();
  void DeleteDeathList();

  uint32_t mPlayerCount = 0;
  cNavigationInput* mpNavigationInputs[kMaxPlayers] = {};
  cKeyboardInput* mpKeyboardInput = nullptr;
  cTopLevelPage* mpTopLevelPage = nullptr;
  float mIdleTime = 0.0f;
  uint32_t mDefaultTextWord = 0;
  cGenString mBlankTextureName;
  cIntrusiveList mDeathList;
  cIntrusiveList mListeners;
  RenderCamera mCamera;
  cDisplayContext mRootContext;
  cDisplayObject* mpDebugPage = nullptr;
  // Records listed on the debug page so far: the number a row shows.
  uint32_t mDebugRecordsListed = 0;
  cTopLevelPage* mpDebugLayer = nullptr;
  cDisplayObjectList* mpRootList = nullptr;
  cDSUnsafeRegion* mpUnsafeRegion = nullptr;
  uint32_t mAspectMode = 0;
  float mScreenScaleX = 1.0f;
  float mScreenScaleY = 1.0f;
  float mScreenOffsetX = 0.0f;
  float mScreenOffsetY = 0.0f;
  uint32_t mModeWord = 0;
  bool mbDestroying = false;
  BroadcastCursor* mpBroadcasts = nullptr;
  int mBroadcastDepth = 0;
};
