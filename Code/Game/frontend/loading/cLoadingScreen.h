// cLoadingScreen: the second thread that keeps the screen alive while the
// main thread does long work (a level load, the next front-end state behind
// the doors, a vehicle change): frame after frame it updates and draws one
// display object, the page, and presents it.
//
// Rules:
// - One render lock (a semaphore of one unit) serialises the graphics
//   device: the main thread holds it except between Start and Stop; the
//   thread takes it for each whole frame. The constructing thread is the
//   main thread and takes the lock at once.
// - Start, Stop, SetPage and destruction belong to the main thread. The page
//   is not owned; it must stay alive until Stop has returned, and the main
//   thread touches it meanwhile only through RunLocked.
// - The thread draws only the page, outside the display manager's pass.
// - While the thread runs, DrawThreadGuard scopes of other threads take its
//   render lock: the pads, the render state cache and the text renderer
//   that both threads reach are changed between its frames.
// - A start and a stop log one line each; the frame count of a run is not
//   logged (it depends on timing).
// - The host may count the thread's frames as its own (LoadingScreenHost):
//   on its virtual clock each start then draws a fixed number of frames,
//   unpaced, so that a run shows the same pictures at the same frames
//   whatever the load's real length.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "Kiln/ThreadSystem.h"
#include "Kiln/cThread.h"
#include "gui/text/Text.h"
#include "render/camera/Camera.h"
#include "render/view/View.h"

class cDisplayObject;
class cLoadingScreen;

// The device calls of the loading screen, in one place so that tests can
// run it on a real thread without a device (the default makes the real
// calls).
enum class LoadingScreenCall : int32_t {
  kInitDeviceStates,  // Renderer::InitDeviceStates
  kSetPresentFlag,
  kClearPresentFlag,
  kRestartStopwatch,
  kPollPads,  // the pad manager's poll into a local state
  kPresent,
  kResetRenderStates,
  kCallFrameHook,
  kUnbindTextures,
  kResetPadIdle,
  kCount,
};

class LoadingScreenServices {
 public:
  virtual ~LoadingScreenServices();
  virtual void Run(LoadingScreenCall call);
  // One tick of the frame stopwatch: seconds since the last.
  virtual float TickStopwatch();
  // The frame stopwatch's tick count, read as the thread starts and put back
  // as it stops (its frames follow the real clock).
  virtual uint32_t GetTickCount();
  virtual void SetTickCount(uint32_t count);
  // One view with the camera into the back buffer, cleared by the flags 7,
  // calling the screen's DrawPage.
  virtual void DrawView(cLoadingScreen* screen, const RenderCamera& camera);
};

// The host's part of the thread's frames; installed once at start-up, before
// any start.
struct LoadingScreenHost {
  // Frames each start draws, unpaced, with one display refresh period as
  // each frame's time; a stop waits for them. 0: the thread paces itself by
  // the real clock and draws until stopped.
  uint32_t fixedFrames = 0;
  // On the thread, under the render lock, before a frame's present: false
  // when the host takes no more frames (the thread then draws none until the
  // next start).
  bool (*frameDue)() = nullptr;
  // On the thread, under the render lock, right after the present.
  void (*framePresented)() = nullptr;
  // On the main thread, once a stop has the lock back.
  void (*stopped)() = nullptr;
};

class cLoadingScreen : public cThread {
 public:
  // Null removes the host (the hooks are copied).
  static void SetHost(const LoadingScreenHost* host);

  static constexpr uint32_t kStackBytes = 16384;
  static constexpr int32_t kPriority = 1;
  static constexpr uint32_t kClearFlags = 7;
  // The thread's frames start one display refresh apart at most: the
  // device's present does not wait for the refresh, and a thread drawing
  // unpaced took half a core from the load it stands beside. The wait is in
  // real time and outside the lock.
  static constexpr std::chrono::microseconds kRefreshPeriod{16667};

  // services: null gives the real device calls (kept, not owned).
  explicit cLoadingScreen(LoadingScreenServices* services = nullptr);
  ~cLoadingScreen() override;

  // One frame of the thread: takes the lock, draws the page unless stopped,
  // releases the lock.
  void Step() override;
  // True when the thread runs. False when it could not be resumed: the lock
  // then stays with the caller, which must not think the thread draws.
  virtual bool Start();
  // True when stopped. Waits for a frame in progress; the main thread holds
  // the lock again when it returns (even when the suspend failed).
  virtual bool Stop();
  // The draw callback of the view: the page over the whole screen.
  virtual void DrawPage();
  virtual bool HasPage() const { return mpPage != nullptr; }

  // The page to draw (not owned); set before Start.
  void SetPage(cDisplayObject* page) { mpPage = page; }
  cDisplayObject* GetPage() const { return mpPage; }
  bool IsRunning() const { return mbRunning.load(std::memory_order_acquire) != 0; }
  // Steps 2 to 8 of a frame (no lock): the stopwatch, the pads, the present,
  // the page's update and its view. Tests and benchmarks call it on their
  // own thread while the screen is stopped.
  void DrawFrame();
  // Runs work on the page's fields from the main thread: under the render
  // lock while the thread runs, directly otherwise.
  template <typename Work>
  void RunLocked(Work&& work) {
    if (!IsRunning()) {
      work();
      return;
    }
    // On the host's fixed frames the change lands after them, so each frame
    // shows the same page whatever the work's real length.
    WaitForFixedFrames();
    mSharedWaiters.fetch_add(1, std::memory_order_acq_rel);
    ThreadSystem::Get()->Lock(mpRenderLock);
    mSharedWaiters.fetch_sub(1, std::memory_order_acq_rel);
    work();
    ThreadSystem::Get()->Unlock(mpRenderLock);
  }
  RenderScene* GetDrawCallback() { return &mDrawCallback; }
  // Frames drawn since construction (read by tests once stopped).
  uint32_t GetFrameCount() const { return mFrameCount.load(std::memory_order_acquire); }

 private:
  // The draw callback: the view calls back DrawPage.
  class PageScene : public RenderScene {
   public:
    explicit PageScene(cLoadingScreen* screen) : mpScreen(screen) {}
    void DrawScene(const RenderCamera&) override { mpScreen->DrawPage(); }

   private:
    cLoadingScreen* mpScreen;
  };

  void Run(LoadingScreenCall call) { mpServices->Run(call); }
  // Whether the thread draws another frame of this start.
  bool FrameDue();
  // Main thread: returns once this start's fixed frames are drawn (at once
  // without them).
  void WaitForFixedFrames();
  // Waits until the next frame is due, or the screen stops.
  void WaitForRefresh();
  // The hooks of DrawThreadGuard: the running screen's render lock, taken by
  // any thread but the screen's own.
  static bool EnterShared();
  static void LeaveShared();

  RenderCamera mView;
  PageScene mDrawCallback{this};
  LockHolder* mpRenderLock = nullptr;
  std::atomic<uint32_t> mbRunning{0};
  cDisplayObject* mpPage = nullptr;
  LoadingScreenServices* mpServices = nullptr;
  std::atomic<uint32_t> mFrameCount{0};
  // Frames drawn since the last start, and whether the host took no more.
  std::atomic<uint32_t> mStartFrames{0};
  std::atomic<uint32_t> mbHostDone{0};
  uint32_t mGameTickCount = 0;
  // Main-thread guards and RunLocked calls waiting for the render lock. The
  // lock is not fair and a frame as long as the refresh leaves no pause, so
  // the thread lets them in before it takes the lock again.
  std::atomic<int32_t> mSharedWaiters{0};
  // When the thread's next frame is due (its own clock; game state never
  // reads it).
  std::chrono::steady_clock::time_point mNextFrame{};
  // The thread's own text drawing state, taken from the shared renderer at
  // each start; used only when there was one.
  cTextRenderer mText;
  bool mbOwnText = false;
};

namespace LoadingScreen {
// The one loading screen, made on the first call (from the main thread).
cLoadingScreen* Get();
// The one loading screen, or null when none was made yet.
cLoadingScreen* Existing();
// Ends the thread and deletes the screen (the program's shutdown).
void Destroy();
// Sets the page, makes it available and visible, adds it to the display
// with the flags 0x30 and starts the screen. A failed start takes the page
// off the display again (deleted) and says so: the work then runs without a
// loading page. False then.
bool ShowPage(cDisplayObject* page);
}  // namespace LoadingScreen
