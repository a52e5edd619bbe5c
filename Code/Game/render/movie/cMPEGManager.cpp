// The movie player: slots by name, the per-frame update and the full-screen
// loop with its subtitles.
#include "render/movie/cMPEGManager.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Platform/GraphicsDevice.h"
#include "Platform/MovieDecoder.h"
#include "Platform/System.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/image/Image.h"
#include "render/immediate/Immediate.h"
#include "render/movie/SubtitlePlayer.h"

namespace {

// Set from outside through SetMPEGManager; the destructor clears it only if it points to the
// manager being destroyed.
cMPEGManager* gpMPEGManager = nullptr;

PadPollHook gPadPoll = nullptr;
PadPressedHook gPadPressed = nullptr;

bool SameName(const MovieSlot& slot, const char* name) { return name && std::strcmp(slot.mName, name) == 0; }

}  // namespace

cMPEGManager* GetMPEGManager() { return gpMPEGManager; }

void SetMPEGManager(cMPEGManager* manager) { gpMPEGManager = manager; }

void SetMoviePadHooks(PadPollHook poll, PadPressedHook pressed) {
  gPadPoll = poll;
  gPadPressed = pressed;
}

// The count is capped at kMaxSlots. It becomes 0 when there is no slot array, so the loops over
// the slots then do nothing.
cMPEGManager::cMPEGManager(int32_t slotCount) {
  DebugTrace("Constructing MPEGManager\n");
  if (slotCount > kMaxSlots) {
    DebugPrintf("cMPEGManager: %d movie slots asked for, %d made\n", slotCount, kMaxSlots);
    slotCount = kMaxSlots;
  }
  if (slotCount > 0) mpSlots = new (std::nothrow) MovieSlot[size_t(slotCount)];
  mSlotCount = mpSlots ? slotCount : 0;
}

cMPEGManager::~cMPEGManager() {
  DebugTrace("Destroying MPEGManager\n");
  // Slots are stopped from last to first; the slot destructors run by delete[] then find nothing
  // in use and return at once.
  for (int32_t i = mSlotCount; i-- > 0;) mpSlots[i].Stop();
  delete[] mpSlots;
  if (gpMPEGManager == this) gpMPEGManager = nullptr;
}

// Looks for a slot already bearing the name before taking a free one, so a movie stored by
// CacheMovie plays from its copy instead of being streamed through another slot.
bool cMPEGManager::StartMovie(const char* name, cTexture* target, uint32_t flags, int32_t spare, int32_t* outSlot) {
  int32_t chosen = -1;
  for (int32_t i = 0; i < mSlotCount && chosen < 0; ++i)
    if (SameName(mpSlots[i], name)) chosen = i;
  for (int32_t i = 0; i < mSlotCount && chosen < 0; ++i)
    if (!mpSlots[i].mInUse) chosen = i;
  if (chosen < 0) {
    DebugPrintf("Could not find free slot for movie\n");
    return false;
  }
  if (mpSlots[chosen].mPlaying) {
    // Starting it again would drop the decoder and textures it holds.
    DebugPrintf("Movie %s is already playing\n", name);
    return false;
  }
  // Written before the start is tried, so the index is set even when the start fails; rely on the
  // return value.
  if (outSlot) *outSlot = chosen;
  return mpSlots[chosen].Start(name, target, flags, spare);
}

// On false, whether no slot is free or SetCachedData refuses, the data still belongs to the
// caller.
bool cMPEGManager::CacheMovie(const char* name, uint8_t* data, uint32_t bytes) {
  for (int32_t i = 0; i < mSlotCount; ++i)
    if (!mpSlots[i].mInUse) return mpSlots[i].SetCachedData(name, data, bytes);
  DebugPrintf("Could not find free slot for movie\n");
  return false;
}

void cMPEGManager::Update() {
  for (int32_t i = 0; i < mSlotCount; ++i)
    if (mpSlots[i].mPlaying) mpSlots[i].Update();
}

// Stopping a cached movie also deletes its copy, so it must be cached again before it can next
// play from memory.
void cMPEGManager::StopMovie(const char* name) {
  for (int32_t i = 0; i < mSlotCount; ++i) {
    if (SameName(mpSlots[i], name)) {
      DebugPrintf("Stopping Movie %s\n", name);
      mpSlots[i].Stop();
      return;
    }
  }
  DebugPrintf("Could not find movie %s to stop\n", name ? name : "");
}

// Works on a movie that is playing too: Stop closes the decoder before the copy it reads from is
// deleted.
void cMPEGManager::UncacheMovie(const char* name) {
  for (int32_t i = 0; i < mSlotCount; ++i) {
    if (SameName(mpSlots[i], name) && mpSlots[i].mInUse && mpSlots[i].mpCachedData) {
      mpSlots[i].Stop();
      return;
    }
  }
  DebugPrintf("Attempt to uncache a movie file that was not cached [%s]\n", name ? name : "");
}

// Cached movies that are not playing keep their slot and data; one that is playing loses its copy.
void cMPEGManager::StopAllMovies() {
  DebugPrintf("cMPEGManager::StopAllMovies() called\n");
  for (int32_t i = 0; i < mSlotCount; ++i)
    if (mpSlots[i].mPlaying) mpSlots[i].Stop();
}

// Clamps the two axes the picture uses and passes the cached third one back unchanged. Pair with
// EndYuvDraw, or later draws would go through the YUV conversion as well.
void cMPEGManager::BeginYuvDraw() {
  Renderer::SetTextureAddress(0, Platform::kAddressClamp, Platform::kAddressClamp,
                              Renderer::gRenderer.cache.stages[0].addressW);
  if (Platform::GraphicsDevice* device = Renderer::GetDevice())
    device->SetRenderState(Platform::RenderState::YuvEnable, Platform::kTrue);
}

void cMPEGManager::EndYuvDraw() {
  if (Platform::GraphicsDevice* device = Renderer::GetDevice())
    device->SetRenderState(Platform::RenderState::YuvEnable, Platform::kFalse);
}

// Polls once, then queries the ports. Without a pressed hook the answer is false, so the movie
// cannot be skipped.
bool cMPEGManager::AnyPadPressed() const {
  if (gPadPoll) gPadPoll();
  bool pressed = false;
  // Every port is asked, as the pad manager expects one query a port.
  for (uint32_t port = 0; port < uint32_t(kPadPorts); ++port)
    if (gPadPressed && gPadPressed(PadQuery{port, mPadQuery.mButtonCode}) == 1) pressed = true;
  return pressed;
}

// Blocks until the movie ends, fails or a pad is pressed. Each pass updates the slots, reads this
// slot's frame result and then draws, or waits when there is no frame yet. It returns without
// playing if the texture or the start fails.
void cMPEGManager::PlayFullScreen(const char* name, int32_t spare) {
  (void)spare;
  cTexture* texture = new (std::nothrow) cTexture;
  if (!texture) return;
  int32_t slot = -1;
  // The flags are 0, so the decoder is not asked to loop and the end result can finish the loop
  // below.
  if (!texture->CreateInVRAM(cTexture::kModeRenderTarget, kScreenWidth, kScreenHeight, kImageFormatYUY2, false) ||
      !StartMovie(name, texture, 0, 30, &slot)) {
    delete texture;
    return;
  }
  // The name must be set before Load looks it up. If the player cannot be allocated, the movie
  // runs without subtitles.
  SubtitlePlayer::SetMovieName(name);
  SubtitlePlayer* subtitles = new (std::nothrow) SubtitlePlayer;
  if (subtitles) subtitles->Load();
  mpSlots[slot].EnableAudio();
  if (subtitles) subtitles->Start();
  Renderer::InitDeviceStates();
  Renderer::SetFramePresentFlag();
  if (Platform::GraphicsDevice* device = Renderer::GetDevice())
    device->Clear(0, nullptr, Platform::kClearTarget | Platform::kClearZBuffer | Platform::kClearStencil, 0xFF000000u,
                  1.0f, 0);

  uint32_t white;
  PackColour(&white, 255, 255, 255, 255);
  bool done = false;
  while (!done) {
    // Updates every playing slot, so other movies keep moving while this one holds the screen.
    Update();
    // A press ends the loop only after this pass, so a new frame already fetched is still shown.
    if (AnyPadPressed()) done = true;
    const uint32_t result = mpSlots[slot].mFrameResult;
    // A failed movie would otherwise keep the loop spinning.
    if (result == Platform::kMovieFrameEnd || result == Platform::kMovieFrameFailed) done = true;
    if (result == Platform::kMovieFrameNew) {
      Renderer::ResetRenderStates();
      Renderer::SetTexture(0, texture);
      BeginYuvDraw();
      Renderer::DrawScreenQuad(-1.0f, 1.0f, 2.0f, -2.0f, 0.0f, 0.0f, float(texture->GetWidth()),
                               float(texture->GetHeight()), white, -1.0f);
      // The conversion is switched off before the subtitles, whose colour is plain ARGB.
      EndYuvDraw();
      if (subtitles) subtitles->Draw();
      Renderer::Present();
    } else if (result == Platform::kMovieFrameNone && mpSlots[slot].mpDecoder) {
      // Nothing to show yet: sleep until the next frame is due rather than
      // asking again at once, but look at the pads at least every 20 ms.
      Platform::WaitForCounter(mpSlots[slot].mpDecoder->NextFrameDue(), 20);
    }
  }
  if (subtitles) subtitles->Clear();
  delete subtitles;
  // The slot must be stopped before the texture is deleted, because it still holds a surface of it
  // and the decoder.
  StopMovie(name);
  delete texture;
}
