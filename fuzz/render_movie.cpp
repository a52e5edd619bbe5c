// Fuzzes the movie container through the movie player's slots and the
// decoder, both ways a movie plays: streamed from a file (a content file
// held in memory, read through the file systems as a file on the disk is)
// and cached in memory. Any file either fails to start or plays to
// its end or a failure, frame result always one of 0 to 3, without reading
// past a packet, a buffer or the cached copy.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Platform/MovieDecoder.h"
#include "Platform/System.h"
#include "core/files/Files.h"
#include "fuzz/support/MemoryFiles.h"
#include "fuzz/support/RenderFuzzSetup.h"
#include "render/device/Device.h"
#include "render/image/Image.h"
#include "render/movie/Movie.h"

namespace {

constexpr int32_t kMaxRequests = 64;
constexpr const char* kName = "fuzz.xmv";

struct Setup {
  RenderFuzzSetup render;
  cFileSystemManager files;
  fuzzfiles::cMemoryFiles content;
  cTexture target;
  Setup() {
    files.RegisterFileSystem(&content, "HOST");
    Platform::UseVirtualCounter(true, 0);
    target.CreateInVRAM(cTexture::kModeRenderTarget, 32, 16, kImageFormatYUY2, false);
  }
  ~Setup() { target.Free(); }
};

void Play(cMPEGManager& player, cTexture* target) {
  int32_t slot = -1;
  if (!player.StartMovie(kName, target, 0, 30, &slot)) return;
  MovieSlot* s = player.GetSlot(slot);
  s->EnableAudio();
  for (int32_t i = 0; i < kMaxRequests; ++i) {
    Platform::AdvanceVirtualCounter(Platform::kCounterFrequency / 10);
    player.Update();
    if (s->mFrameResult > Platform::kMovieFrameFailed) __builtin_trap();
    if (s->mFrameResult >= Platform::kMovieFrameEnd) break;
  }
  player.StopMovie(kName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (Platform::SetDebugEcho(false), true);
  (void)quiet;
  static Setup setupObject;
  Setup* setup = &setupObject;
  if (size > (1u << 20)) return 0;
  setup->content.Clear();
  setup->content.Put(kName, data, size);
  cMPEGManager player(2);
  Play(player, &setup->target);
  uint8_t* copy = new uint8_t[size ? size : 1];
  std::memcpy(copy, data, size);
  if (player.CacheMovie(kName, copy, uint32_t(size))) {
    Play(player, &setup->target);
    // A cached movie that would not start stays cached.
    if (player.GetSlot(0)->mInUse) player.UncacheMovie(kName);
  } else {
    delete[] copy;
  }
  if (player.GetSlot(0)->mInUse || player.GetSlot(1)->mInUse) __builtin_trap();
  return 0;
}
