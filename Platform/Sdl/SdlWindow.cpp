// The windowed host's window (see SdlWindow.h).
#include "Platform/Sdl/SdlWindow.h"

#include <chrono>
#include <cstdlib>

#include "Platform/DisplayPicture.h"
#include "Platform/GraphicsResources.h"
#include "Platform/Sdl/SdlLibrary.h"
#include "Platform/Sdl/SdlLocal.h"

namespace Platform {

using SdlLocal::Report;

namespace {
// Upper limit for the computed window width, which an extreme display shape could otherwise push
// past what an int holds.
constexpr uint64_t kMaxWindowSide = 65535;
}  // namespace

// Builds window, then renderer, then the shared state, and opens to Show last. A failure on the
// way undoes what was made and returns false.
bool SdlWindow::Create(const SdlHostSettings& settings) {
  // Scale pictures tall, as wide as the shape makes that (SDL refuses sizes
  // past what the display takes). A scale the screen cannot hold comes down
  // to the largest that fits, never below 1.
  uint32_t scale = settings.scale;
  // Returns the height and stores the width, rounded to the nearest pixel by doubling both sides
  // and adding half the divisor. For 480 lines at 16:9 that is (480 * 16 * 2 + 9) / 18 = 853. The
  // products are 64-bit so large settings do not wrap.
  const auto sizeAt = [&](uint32_t s, uint64_t* wideOut) {
    const uint64_t t = uint64_t(settings.height) * s;
    *wideOut = (t * settings.shapeWidth * 2 + settings.shapeHeight) / (uint64_t(settings.shapeHeight) * 2);
    return t;
  };
  SDL_Rect screen;
  // Usable bounds leave out areas such as task bars. If SDL cannot give them, the requested scale
  // is used as it stands. For a 640x480 picture at 4:3 on a usable 1920x1040, scale 3 needs 1440
  // lines and comes down to 2, which is 1280x960.
  if (SdlLocal::Sdl().GetDisplayUsableBounds(0, &screen) == 0 && screen.w > 0 && screen.h > 0) {
    uint64_t w = 0;
    while (scale > 1 && (sizeAt(scale, &w) > uint64_t(screen.h) || w > uint64_t(screen.w))) --scale;
    if (scale != settings.scale) {
      Report("Window: scale %u does not fit the screen's %dx%d; scale %u is used\n", settings.scale, screen.w, screen.h,
             scale);
    }
  }
  uint64_t wide = 0;
  const uint64_t tall = sizeAt(scale, &wide);
  const int height = int(tall), width = int(wide < 1 ? 1 : wide > kMaxWindowSide ? kMaxWindowSide : wide);
  mpWindow = SdlLocal::Sdl().CreateWindow(settings.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_RESIZABLE);
  if (mpWindow == nullptr) {
    Report("Window: the window could not be made (%s); the game runs without one\n", SdlLocal::Sdl().GetError());
    return false;
  }
  // Vertical sync where the renderer offers it, else without.
  mpRenderer = SdlLocal::Sdl().CreateRenderer(mpWindow, -1, SDL_RENDERER_PRESENTVSYNC);
  // A null renderer here means the vertical sync request was refused, not that drawing is
  // impossible.
  if (mpRenderer == nullptr) mpRenderer = SdlLocal::Sdl().CreateRenderer(mpWindow, -1, 0);
  if (mpRenderer == nullptr) {
    Report("Window: no renderer for the window (%s); the game runs without one\n", SdlLocal::Sdl().GetError());
    SdlLocal::Sdl().DestroyWindow(mpWindow);
    mpWindow = nullptr;
    return false;
  }
  SDL_RendererInfo info;
  SdlLocal::Sdl().GetRendererInfo(mpRenderer, &info);
  Report(
      "Window: %dx%d (the %ux%u picture at scale %u, shown %u:%u) on SDL's '%s' renderer, vertical sync %s; F11 "
      "switches full screen\n",
      width, height, settings.width, settings.height, scale, settings.shapeWidth, settings.shapeHeight, info.name,
      (info.flags & SDL_RENDERER_PRESENTVSYNC) ? "on" : "off");
  mShapeWidth = settings.shapeWidth;
  mShapeHeight = settings.shapeHeight;
  mTextureWidth = mTextureHeight = 0;
  mbUpload = false;
  // No slot is taken, so the first Show may use slot 0. Serials restart at 0, which stands for no
  // frame yet; real frames count from 1.
  mShowing = mReady = kNoSlot;
  mSerial = 0;
  mRead = ReadRequest();
  mFramesShown.store(0);
  mFramesSkipped.store(0);
  mbDamaged = true;  // black until the first frame
  // Set after all the fields above, because Show and ReadPicture go by IsOpen and may run on other
  // threads from here on.
  mbOpen.store(true, std::memory_order_release);
  return true;
}

// Closes the door to other threads first, then frees SDL's objects, which only the host thread
// touches.
void SdlWindow::Destroy() {
  {
    // Taken before mLock, the same order as in Show; the reverse could deadlock the two. Waiting
    // here lets a picture being written finish.
    std::lock_guard<std::mutex> writer(mWriter);  // no Show is half way
    std::lock_guard<std::mutex> lock(mLock);
    mbOpen.store(false, std::memory_order_release);
    // Releases a reader blocked in ReadPicture at once. Its request was not marked done, so it
    // returns false instead of sitting out its timeout.
    mRead.pending = false;
    mReadDone.notify_all();
  }
  // Destroyed in reverse order of creation: a renderer takes its textures with it, so freeing the
  // texture afterwards would touch a dead object.
  if (mpTexture != nullptr) SdlLocal::Sdl().DestroyTexture(mpTexture);
  if (mpRenderer != nullptr) SdlLocal::Sdl().DestroyRenderer(mpRenderer);
  if (mpWindow != nullptr) SdlLocal::Sdl().DestroyWindow(mpWindow);
  mpTexture = nullptr;
  mpRenderer = nullptr;
  mpWindow = nullptr;
}

void SdlWindow::HandleEvent(const SDL_Event& event) {
  if (mpWindow == nullptr) return;
  if (event.type == SDL_WINDOWEVENT && event.window.windowID == SdlLocal::Sdl().GetWindowID(mpWindow)) {
    switch (event.window.event) {
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_RESTORED:
      // The window's contents may be lost or the wrong size, so the next Draw repaints even
      // without a new frame, using the texture it already has.
      case SDL_WINDOWEVENT_SIZE_CHANGED: mbDamaged = true; break;
      default: break;
    }
  } else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F11 && event.key.repeat == 0) {
    ToggleFullscreen();
  }
}

void SdlWindow::ToggleFullscreen() {
  // The desktop flag contains the plain full-screen bit, so a nonzero result covers either kind.
  const bool full = (SdlLocal::Sdl().GetWindowFlags(mpWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (SdlLocal::Sdl().SetWindowFullscreen(mpWindow, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
    Report("Window: full screen could not be switched (%s)\n", SdlLocal::Sdl().GetError());
  mbDamaged = true;
}

// Hands a frame to the host thread without waiting for the display. One slot may be on show and
// one ready, so a third is always free to write. The slow conversion runs outside mLock, and only
// the hand-over of an index is done under it.
void SdlWindow::Show(const Surface& front, const GammaRamp& gamma) {
  if (!IsOpen()) return;
  std::lock_guard<std::mutex> writer(mWriter);
  // Asked again because Destroy may have closed the window while this call waited for the writer
  // lock; the first test only saves taking it.
  if (!IsOpen()) return;
  int index = 0;
  {
    // Draw may move the ready slot to showing at any moment, so both indices are read together. At
    // most two are taken, so the search ends at index 2 or sooner.
    std::lock_guard<std::mutex> lock(mLock);
    while (index == mShowing || index == mReady) ++index;
  }
  // The slot is this writer's alone until it is handed over.
  Slot& slot = mSlots[index];
  const uint64_t pixels = uint64_t(front.Width()) * front.Height();
  // Buffers only grow, and the old contents are not needed, so nothing is copied. After a failed
  // allocation the capacity is 0 and the next frame in this slot tries again.
  if (pixels > slot.capacity) {
    std::free(slot.pixels);
    slot.pixels = static_cast<uint32_t*>(std::malloc(pixels * sizeof(uint32_t)));
    slot.capacity = slot.pixels != nullptr ? uint32_t(pixels) : 0;
  }
  if (!MakeDisplayPicture(front, gamma, slot.pixels, slot.capacity)) {
    mFramesSkipped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  slot.width = front.Width();
  slot.height = front.Height();
  {
    std::lock_guard<std::mutex> lock(mLock);
    // A ready frame the host thread has not fetched is replaced by the newer one. Its slot becomes
    // free, and the game never queues up behind the window.
    if (mReady != kNoSlot) mFramesSkipped.fetch_add(1, std::memory_order_relaxed);
    slot.serial = ++mSerial;
    mReady = index;
  }
  SdlLocal::WakeHostThread();
}

// One pass of the host thread: fetch the newest frame, upload it if new, repaint, answer a pending
// read and present. The picture is read without mLock because Show avoids the showing slot and
// only this method changes which one that is.
void SdlWindow::Draw() {
  if (mpRenderer == nullptr) return;
  bool reading;
  {
    std::lock_guard<std::mutex> lock(mLock);
    if (mReady != kNoSlot) {
      // The upload flag is still set when an earlier pass fetched a frame but the window was
      // hidden, so that frame is now replaced undrawn.
      if (mbUpload) mFramesSkipped.fetch_add(1, std::memory_order_relaxed);  // never drawn
      mShowing = mReady;
      mReady = kNoSlot;
      mbUpload = true;
    }
    reading = mRead.pending;
  }
  // A wake-up with no new frame, damage or read request costs no drawing and no wait for vertical
  // sync.
  if (!mbUpload && !mbDamaged && !reading) return;
  // A hidden or minimised window draws nothing (some drivers would block in
  // the present); it is drawn again when it comes back.
  if (SdlLocal::Sdl().GetWindowFlags(mpWindow) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) {
    // The upload flag and any read request also stay set, so the first pass after the window
    // returns draws the latest frame.
    mbDamaged = true;
    return;
  }
  const Slot* slot = mShowing != kNoSlot ? &mSlots[mShowing] : nullptr;
  // Remembered before the flag is cleared, so that repaints of an old frame are not counted as
  // shown.
  const bool fresh = mbUpload;
  if (slot != nullptr && mbUpload) {
    mbUpload = false;
    // The texture is kept while the frame size stays the same. One that could not be created is
    // tried again with the next new frame.
    if (mpTexture == nullptr || slot->width != mTextureWidth || slot->height != mTextureHeight) {
      if (mpTexture != nullptr) SdlLocal::Sdl().DestroyTexture(mpTexture);
      mpTexture = SdlLocal::Sdl().CreateTexture(mpRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                                int(slot->width), int(slot->height));
      mTextureWidth = mpTexture != nullptr ? slot->width : 0;
      mTextureHeight = mpTexture != nullptr ? slot->height : 0;
      if (mpTexture == nullptr)
        Report("Window: no texture for a %ux%u frame (%s)\n", slot->width, slot->height, SdlLocal::Sdl().GetError());
    }
    if (mpTexture != nullptr) SdlLocal::Sdl().UpdateTexture(mpTexture, nullptr, slot->pixels, int(slot->width * 4));
  }
  // The whole target is cleared each time, which paints the bars around the picture and gives a
  // black window before the first frame.
  SdlLocal::Sdl().SetRenderDrawColor(mpRenderer, 0, 0, 0, 255);
  SdlLocal::Sdl().RenderClear(mpRenderer);
  SDL_Rect picture = {0, 0, 0, 0};
  if (slot != nullptr && mpTexture != nullptr) {
    int outWidth = 0, outHeight = 0;
    SdlLocal::Sdl().GetRendererOutputSize(mpRenderer, &outWidth, &outHeight);
    const PictureRect fit = FitPicture(uint32_t(outWidth), uint32_t(outHeight), mShapeWidth, mShapeHeight);
    picture = SDL_Rect{fit.x, fit.y, int(fit.width), int(fit.height)};
    // Whole multiples keep every pixel sharp; other sizes are filtered.
    const bool whole = fit.width % slot->width == 0 && fit.height % slot->height == 0;
    SdlLocal::Sdl().SetTextureScaleMode(mpTexture, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SdlLocal::Sdl().RenderCopy(mpRenderer, mpTexture, nullptr, &picture);
  }
  if (reading) {
    // Read before the present: afterwards the back buffer is undefined.
    std::lock_guard<std::mutex> lock(mLock);
    // Serial 0 says that no picture was drawn, which leaves the request pending.
    ReadBack(picture, slot != nullptr && mpTexture != nullptr ? slot->serial : 0);
  }
  SdlLocal::Sdl().RenderPresent(mpRenderer);
  mbDamaged = false;
  if (fresh) mFramesShown.fetch_add(1, std::memory_order_relaxed);
}

// Called with mLock held. The request is checked again because it may have been withdrawn or
// replaced since Draw looked: a request made at frame 7 is not answered by a pass that is drawing
// frame 6.
void SdlWindow::ReadBack(const SDL_Rect& picture, uint64_t serial) {
  if (!mRead.pending || serial < mRead.serial || serial == 0) return;
  const uint64_t pixels = uint64_t(picture.w) * uint64_t(picture.h);
  mRead.done =
      pixels <= mRead.capacity && SdlLocal::Sdl().RenderReadPixels(mpRenderer, &picture, SDL_PIXELFORMAT_ARGB8888,
                                                                   mRead.pixels, picture.w * 4) == 0;
  // Set even when the picture did not fit, so the caller learns the size to allocate. The request
  // counts as answered, and ReadPicture returns false.
  mRead.width = uint32_t(picture.w);
  mRead.height = uint32_t(picture.h);
  mRead.pending = false;
  mReadDone.notify_all();
}

// Leaves a request for the host thread, which alone may use the renderer, and sleeps until Draw
// answers it. Called on the host thread itself it could only time out.
bool SdlWindow::ReadPicture(uint32_t* pixels, uint32_t capacity, uint32_t* width, uint32_t* height,
                            uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mLock);
  if (!IsOpen() || pixels == nullptr || mSerial == 0) return false;
  mRead = ReadRequest();
  mRead.pending = true;
  // The newest frame handed over so far; the answer shows this one or a later one.
  mRead.serial = mSerial;
  mRead.pixels = pixels;
  mRead.capacity = capacity;
  SdlLocal::WakeHostThread();
  // Waiting releases mLock, so Draw can take it to answer. The condition is tested again on every
  // wake-up, so a spurious one does not end the wait.
  const bool answered =
      mReadDone.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !mRead.pending; });
  // Unanswered, the request is withdrawn so that nothing writes to pixels later.
  mRead.pending = false;
  if (!answered) return false;
  if (width != nullptr) *width = mRead.width;
  if (height != nullptr) *height = mRead.height;
  return mRead.done;
}

}  // namespace Platform
