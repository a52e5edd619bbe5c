// The loading-screen thread: start, stop, the frame and the page's draw.
#include "frontend/loading/cLoadingScreen.h"

#include <algorithm>
#include <new>
#include <thread>

#include "Kiln/DebugOutput.h"
#include "Kiln/DrawThreadGuard.h"
#include "Kiln/HeapTrace.h"
#include "Kiln/Stopwatch.h"
#include "game/controls/Controls.h"
#include "gui/display/Display.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"

namespace {

constexpr float kRootZed = -1.0f;
constexpr uint32_t kAddOnWithFocus = 0x30;

LoadingScreenServices sServices;
cLoadingScreen* sScreen = nullptr;

// The screen whose thread draws now, for the guard of state the main thread
// shares with it; set by Start before the thread runs, cleared by Stop once
// the thread's frame is over.
std::atomic<cLoadingScreen*> sDrawing{nullptr};
thread_local bool tOnScreenThread = false;
thread_local cLoadingScreen* tpHeld = nullptr;
LoadingScreenHost sHost;

}  // namespace

LoadingScreenServices::~LoadingScreenServices() = default;

void LoadingScreenServices::Run(LoadingScreenCall call) {
  switch (call) {
    case LoadingScreenCall::kInitDeviceStates: Renderer::InitDeviceStates(); return;
    case LoadingScreenCall::kSetPresentFlag: Renderer::SetFramePresentFlag(); return;
    case LoadingScreenCall::kClearPresentFlag: Renderer::ClearFramePresentFlag(); return;
    case LoadingScreenCall::kRestartStopwatch:
      if (Stopwatch* frame = Renderer::GetFrameStopwatch()) frame->Restart();
      return;
    case LoadingScreenCall::kPollPads: {
      int32_t state = 0;
      if (PadManager* pads = GetPadManager()) pads->Poll(&state);
      return;
    }
    case LoadingScreenCall::kPresent: Renderer::Present(); return;
    case LoadingScreenCall::kResetRenderStates: Renderer::ResetRenderStates(); return;
    case LoadingScreenCall::kCallFrameHook: Renderer::CallFrameHook(); return;
    case LoadingScreenCall::kUnbindTextures: Renderer::UnbindAllTextures(); return;
    case LoadingScreenCall::kResetPadIdle:
      if (PadManager* pads = GetPadManager()) pads->ResetIdleTime();
      return;
    case LoadingScreenCall::kCount: return;
  }
}

float LoadingScreenServices::TickStopwatch() {
  Stopwatch* frame = Renderer::GetFrameStopwatch();
  return frame != nullptr ? frame->Update() : 0.0f;
}

uint32_t LoadingScreenServices::GetTickCount() {
  const Stopwatch* frame = Renderer::GetFrameStopwatch();
  return frame != nullptr ? frame->GetTickCount() : 0u;
}

void LoadingScreenServices::SetTickCount(uint32_t count) {
  if (Stopwatch* frame = Renderer::GetFrameStopwatch()) frame->SetTickCount(count);
}

void LoadingScreenServices::DrawView(cLoadingScreen* screen, const RenderCamera& camera) {
  Renderer::BeginView(camera, screen->GetDrawCallback(), Renderer::GetBackBufferTexture(), cLoadingScreen::kClearFlags);
}

void cLoadingScreen::SetHost(const LoadingScreenHost* host) { sHost = host != nullptr ? *host : LoadingScreenHost{}; }

bool cLoadingScreen::FrameDue() {
  if (mbHostDone.load(std::memory_order_acquire) != 0) return false;
  if (sHost.fixedFrames != 0 && mStartFrames.load(std::memory_order_acquire) >= sHost.fixedFrames) return false;
  if (sHost.frameDue != nullptr && !sHost.frameDue()) {
    mbHostDone.store(1, std::memory_order_release);
    return false;
  }
  return true;
}

void cLoadingScreen::WaitForFixedFrames() {
  while (sHost.fixedFrames != 0 && mStartFrames.load(std::memory_order_acquire) < sHost.fixedFrames &&
         mbHostDone.load(std::memory_order_acquire) == 0 && IsRunning()) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

bool cLoadingScreen::EnterShared() {
  if (tOnScreenThread || tpHeld != nullptr) return false;
  cLoadingScreen* screen = sDrawing.load(std::memory_order_acquire);
  if (screen == nullptr) return false;
  screen->mSharedWaiters.fetch_add(1, std::memory_order_acq_rel);
  ThreadSystem::Get()->Lock(screen->mpRenderLock);
  screen->mSharedWaiters.fetch_sub(1, std::memory_order_acq_rel);
  tpHeld = screen;
  return true;
}

void cLoadingScreen::LeaveShared() {
  cLoadingScreen* screen = tpHeld;
  tpHeld = nullptr;
  if (screen != nullptr) ThreadSystem::Get()->Unlock(screen->mpRenderLock);
}

cLoadingScreen::cLoadingScreen(LoadingScreenServices* services)
    : cThread(kModeCreateSuspended, kStackBytes, kPriority), mpServices(services != nullptr ? services : &sServices) {
  DrawThreadGuard::Install(&EnterShared, &LeaveShared);
  mpRenderLock = ThreadSystem::Get()->CreateLock();
  // The constructing thread is the main thread: it holds the lock while the
  // screen does not run.
  if (mpRenderLock != nullptr) ThreadSystem::Get()->Lock(mpRenderLock);
}

cLoadingScreen::~cLoadingScreen() {
  if (IsRunning()) Stop();
  // The thread may wait for the lock the main thread holds: it gets it, sees
  // the screen stopped and ends.
  if (mpRenderLock != nullptr) ThreadSystem::Get()->Unlock(mpRenderLock);
  cThread::Stop();
  ThreadSystem::Get()->DestroyLock(mpRenderLock);
  mpRenderLock = nullptr;
}

void cLoadingScreen::Step() {
  tOnScreenThread = true;
  while (mSharedWaiters.load(std::memory_order_acquire) > 0) ThreadSystem::Get()->Yield();
  ThreadSystem::Get()->Lock(mpRenderLock);
  SetThreadTextRenderer(mbOwnText ? &mText : nullptr);
  // A stop that came while this frame waited for the lock draws nothing.
  const bool drew = IsRunning() && !IsStopRequested() && FrameDue();
  if (drew) {
    // The frame starts with its present: the next one is due a refresh later.
    mNextFrame = std::chrono::steady_clock::now() + kRefreshPeriod;
    DrawFrame();
  }
  ThreadSystem::Get()->Unlock(mpRenderLock);
  if (drew && sHost.fixedFrames == 0) {
    WaitForRefresh();
  } else if (!drew) {
    // Its frames done, the thread waits for the stop without taking a core.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  cThread::Step();
}

void cLoadingScreen::WaitForRefresh() {
  // Short naps, so that a stop and a new start are not kept waiting.
  constexpr std::chrono::milliseconds kNap{1};
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= mNextFrame || !IsRunning() || IsStopRequested()) return;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(mNextFrame - now, kNap));
  }
}

void cLoadingScreen::DrawFrame() {
  const float dt =
      sHost.fixedFrames != 0 ? 1.0f / static_cast<float>(Stopwatch::GetRefreshRate()) : mpServices->TickStopwatch();
  Run(LoadingScreenCall::kPollPads);
  Run(LoadingScreenCall::kPresent);
  mStartFrames.fetch_add(1, std::memory_order_acq_rel);
  if (sHost.framePresented != nullptr) sHost.framePresented();
  if (mpPage != nullptr) mpPage->Update(dt);
  Run(LoadingScreenCall::kResetRenderStates);
  mpServices->DrawView(this, mView);
  Run(LoadingScreenCall::kCallFrameHook);
  mFrameCount.fetch_add(1, std::memory_order_acq_rel);
}

bool cLoadingScreen::Start() {
  if (IsRunning()) {
    DebugPrintf("Loading screen: started while it runs; it goes on with its page\n");
    return true;
  }
  if (mpRenderLock == nullptr) {
    DebugPrintf("Loading screen: no render lock; the thread does not start\n");
    return false;
  }
  mbRunning.store(1, std::memory_order_release);
  mStartFrames.store(0, std::memory_order_release);
  mbHostDone.store(0, std::memory_order_release);
  // The main thread holds the lock: the shared renderer stands still.
  const cTextRenderer* shared = GetTextRenderer();
  mbOwnText = shared != nullptr;
  if (shared != nullptr) mText.CopyState(*shared);
  if (mpPage != nullptr) mpPage->SetVisible(true);
  Run(LoadingScreenCall::kInitDeviceStates);
  Run(LoadingScreenCall::kSetPresentFlag);
  // The thread's first frame counts as one display refresh.
  mGameTickCount = mpServices->GetTickCount();
  Run(LoadingScreenCall::kRestartStopwatch);
  if (!cThread::Resume()) {
    // The lock stays with the caller, which goes on drawing.
    mbRunning.store(0, std::memory_order_release);
    return false;
  }
  HeapTrace::Mark(HeapTrace::kLoadBegin);
  sDrawing.store(this, std::memory_order_release);
  ThreadSystem::Get()->Unlock(mpRenderLock);
  DebugPrintf("Loading screen: thread started, drawing %s\n", mpPage != nullptr ? mpPage->GetID() : "no page");
  return true;
}

bool cLoadingScreen::Stop() {
  // Not running: the main thread holds the lock already.
  if (!IsRunning()) return true;
  // On the host's fixed frames a start always shows all of them, however
  // soon the work was done.
  WaitForFixedFrames();
  mbRunning.store(0, std::memory_order_release);
  // Waits for the frame in progress.
  ThreadSystem::Get()->Lock(mpRenderLock);
  sDrawing.store(nullptr, std::memory_order_release);
  HeapTrace::Mark(HeapTrace::kLoadEnd);
  Run(LoadingScreenCall::kUnbindTextures);
  Run(LoadingScreenCall::kClearPresentFlag);
  Run(LoadingScreenCall::kInitDeviceStates);
  Run(LoadingScreenCall::kResetPadIdle);
  mpServices->SetTickCount(mGameTickCount);
  if (!cThread::Suspend()) {
    DebugPrintf("Loading screen: the thread could not be suspended\n");
    return false;
  }
  if (sHost.stopped != nullptr) sHost.stopped();
  DebugPrintf("Loading screen: thread stopped\n");
  return true;
}

void cLoadingScreen::DrawPage() {
  Renderer::DisableZWrite();
  RenderState::DisableAlphaBlend();
  cDisplayContext root(-1.0f, -1.0f, 2.0f, 2.0f, 1.0f, 0.0f, 3, 3);
  root.zed = kRootZed;
  if (mpPage != nullptr) mpPage->Render(root);
}

namespace LoadingScreen {

cLoadingScreen* Get() {
  if (sScreen == nullptr) {
    sScreen = new (std::nothrow) cLoadingScreen();
    if (sScreen == nullptr) DebugPrintf("Loading screen: no memory for it; loading runs without a loading page\n");
  }
  return sScreen;
}

cLoadingScreen* Existing() { return sScreen; }

void Destroy() {
  delete sScreen;
  sScreen = nullptr;
}

bool ShowPage(cDisplayObject* page) {
  if (page == nullptr) return false;
  page->SetAvailable(true);
  page->SetVisible(true);
  DisplayManager* display = DisplayManager::Get();
  if (display == nullptr) {
    DebugPrintf("Loading screen: no display for the page %s; no loading page\n", page->GetID());
    delete page;
    return false;
  }
  // A refused page is deleted by the display.
  if (!display->AddObject(page, kAddOnWithFocus)) {
    DebugPrintf("Loading screen: the display did not take a loading page\n");
    return false;
  }
  cLoadingScreen* screen = Get();
  if (screen != nullptr) {
    screen->SetPage(page);
    if (screen->Start()) return true;
    screen->SetPage(nullptr);
  }
  DebugPrintf("Loading screen: the thread did not start; %s is taken off and the work runs without it\n",
              page->GetID());
  display->RemoveObject(page, 0);
  return false;
}

}  // namespace LoadingScreen
