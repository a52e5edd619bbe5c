// cMPEGManager: the movie player. Five slots (at start-up) each decode one
// movie into a caller's YUY2 texture; PlayFullScreen plays one movie over the
// whole screen with its subtitles until it ends, fails, or a pad presses A or
// START. The front end's frame calls Update once per frame.
//
// Rules:
// - Pads belong to the game's pad manager, which installs the two pad hooks;
//   without them no pad is pressed.
// - PlayFullScreen does not wait: it polls the decoder, which answers a new
//   frame only when the movie's time (the performance counter) has come. A
//   movie that fails ends it, like the end of the file.
// - Slots are a fixed array made once; a request that finds no slot is
//   refused with its message.
// - Main thread only.
#pragma once

#include <cstdint>

#include "render/movie/MovieSlot.h"

class cTexture;

// A pad request: a port (0 to 3) and the pad manager's button code.
struct PadQuery {
  uint32_t mPort = 0;
  uint32_t mButtonCode = 0;
};
// The pad manager's Poll and IsPressed (1 when that port's pad has one of
// the coded buttons pressed; 0 for a port without a pad).
using PadPollHook = void (*)();
using PadPressedHook = int32_t (*)(const PadQuery& query);
void SetMoviePadHooks(PadPollHook poll, PadPressedHook pressed);

class cMPEGManager {
 public:
  static constexpr int32_t kStartupSlots = 5;
  static constexpr int32_t kMaxSlots = 16;
  static constexpr int32_t kPadPorts = 4;
  // The pad manager's code for A (0x10) or START (0x2).
  static constexpr uint32_t kSkipButtons = 0x80000012u;
  static constexpr uint32_t kScreenWidth = 640;
  static constexpr uint32_t kScreenHeight = 480;

  explicit cMPEGManager(int32_t slotCount);
  virtual ~cMPEGManager();
  cMPEGManager(const cMPEGManager&) = delete;
  cMPEGManager& operator=(const cMPEGManager&) = delete;

  // The slot of that name (a cached movie), else the first free one;
  // outSlot (when given) receives its index. spare is not used.
  bool StartMovie(const char* name, cTexture* target, uint32_t flags, int32_t spare, int32_t* outSlot);
  // The first free slot takes the whole file (bytes of it, allocated with
  // new[]); a later StartMovie of the name plays it from memory.
  bool CacheMovie(const char* name, uint8_t* data, uint32_t bytes);
  void Update();
  void StopMovie(const char* name);
  void UncacheMovie(const char* name);
  void StopAllMovies();
  // The movie (a file path) over the whole screen; returns when it has
  // ended, failed, or a pad asked to skip it.
  void PlayFullScreen(const char* name, int32_t spare);
  static void BeginYuvDraw();
  static void EndYuvDraw();

  void SetPadQuery(uint32_t port, uint32_t buttonCode) { mPadQuery = {port, buttonCode}; }
  int32_t GetSlotCount() const { return mSlotCount; }
  MovieSlot* GetSlot(int32_t i) { return i >= 0 && i < mSlotCount ? &mpSlots[i] : nullptr; }

 private:
  bool AnyPadPressed() const;

  PadQuery mPadQuery;
  MovieSlot* mpSlots = nullptr;
  int32_t mSlotCount = 0;
};

// The player made at start-up, or null.
cMPEGManager* GetMPEGManager();
// Installs the player (null removes it); a player removes itself when destroyed.
void SetMPEGManager(cMPEGManager* manager);
