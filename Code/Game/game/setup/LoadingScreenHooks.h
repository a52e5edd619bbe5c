// LoadingScreenHooks: what the game session asks of the threaded loading
// screen, which stands a floor above it in the front end. The front end
// installs its hooks at start-up (InstallLoadingScreen); until then, and in
// tests that install none, each call says once that it is missing and
// shows nothing.
//
// Rules:
// - An installed hooks object must outlive its installation; null puts the
//   quiet default back. GetLoadingScreenHooks never returns null.
// - Main thread only. Between a Show and the Stop the loading thread draws
//   the page, and the main thread draws nothing.
#pragma once

#include <cstdint>

class LoadingScreenHooks {
 public:
  virtual ~LoadingScreenHooks();

  // A level loading page "IDLOADER" (background texture name, level index
  // 0..7 or -1 for none) made visible, added to the display with the flags
  // 0x30 and drawn by the loading thread from now on.
  virtual void ShowLevelLoadingPage(const char* background, int32_t level);
  // The vehicle change's loader page "IDLOADER" showing the text of the
  // string named (one of the VEHICLE_CHANGE_ names), drawn the same way.
  virtual void ShowLoaderPage(const char* stringName);
  // Stops the loading thread; the main thread draws again. The caller has
  // broadcast the end-of-loading message and removed "IDLOADER" first.
  virtual void Stop();
  // True between a Show and the Stop.
  virtual bool IsRunning();
};

void SetLoadingScreenHooks(LoadingScreenHooks* hooks);
LoadingScreenHooks* GetLoadingScreenHooks();
