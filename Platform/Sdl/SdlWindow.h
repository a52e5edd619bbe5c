// The window of the windowed host: a display backend that any thread may
// show frames on, drawn by the host thread (see SdlHost.h).
//
// Rules:
// - `Show` turns the front buffer into the displayed picture (through the
//   gamma ramp) in a slot of its own and hands it over; it never waits for
//   the host thread. Three slots: the one the host thread shows, the newest
//   handed over, and the one being written. A frame handed over before the
//   host thread took the previous one replaces it (counted as skipped).
// - Create, Destroy, HandleEvent and Draw run on the host thread only.
// - Slot memory comes from the C heap, not the game's own heap: it is filled
//   and read on threads the own heap's lock does not know about.
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "Platform/GraphicsDevice.h"
#include "Platform/Sdl/SdlHost.h"

namespace Platform {

class SdlWindow final : public DisplayBackend {
 public:
  // Host thread.
  bool Create(const SdlHostSettings& settings);
  void Destroy();
  void HandleEvent(const SDL_Event& event);
  // Draws when a new frame came, the window needs repainting or a read-back
  // waits.
  void Draw();

  // Any thread.
  void Show(const Surface& front, const GammaRamp& gamma) override;
  bool IsOpen() const { return mbOpen.load(std::memory_order_acquire); }
  bool ReadPicture(uint32_t* pixels, uint32_t capacity, uint32_t* width, uint32_t* height, uint32_t timeoutMs);
  uint64_t FramesShown() const { return mFramesShown.load(std::memory_order_relaxed); }
  uint64_t FramesSkipped() const { return mFramesSkipped.load(std::memory_order_relaxed); }

 private:
  struct Slot {
    uint32_t* pixels = nullptr;
    uint32_t capacity = 0;  // pixels
    uint32_t width = 0, height = 0;
    uint64_t serial = 0;  // the frame's number
  };
  struct ReadRequest {
    bool pending = false;
    bool done = false;
    uint64_t serial = 0;  // the frame to read back, or a later one
    uint32_t* pixels = nullptr;
    uint32_t capacity = 0;
    uint32_t width = 0, height = 0;
  };
  static constexpr int kNoSlot = -1;

  void ToggleFullscreen();
  // Host thread, with mLock held: the read-back of the picture just drawn.
  void ReadBack(const SDL_Rect& picture, uint64_t serial);

  std::atomic<bool> mbOpen{false};
  SDL_Window* mpWindow = nullptr;
  SDL_Renderer* mpRenderer = nullptr;
  SDL_Texture* mpTexture = nullptr;
  uint32_t mShapeWidth = 4, mShapeHeight = 3;  // of the picture in the window
  uint32_t mTextureWidth = 0, mTextureHeight = 0;
  bool mbDamaged = false;  // the window needs drawing again
  bool mbUpload = false;   // the showing slot is not in the texture yet

  std::mutex mWriter;  // one Show at a time
  std::mutex mLock;    // the slot indices and the read request
  std::condition_variable mReadDone;
  Slot mSlots[3];
  int mShowing = kNoSlot;  // host thread's
  int mReady = kNoSlot;    // handed over, not yet taken
  uint64_t mSerial = 0;    // frames handed over
  ReadRequest mRead;
  std::atomic<uint64_t> mFramesShown{0}, mFramesSkipped{0};
};

}  // namespace Platform
