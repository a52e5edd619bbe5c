// SessionViewports: the session's screens: the viewports of the level, the
// HUD's switches and per-viewport values, the radar and its markers, the
// task list page, the modal boxes and the results. The session owns one
// (GameSession::Viewports()).
//
// Rules:
// - A viewport count outside 1..4 is refused, and a level makes its
//   viewports once; the display manager owns them.
// - The values live for viewports 0 and 1 only: another index is refused
//   with a message and reads its default.
// - 25 markers at most; with all in use a new id names no marker.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

class GameSession;
class Viewport;

class SessionViewports {
 public:
  static constexpr int32_t kMaxViewports = 4;
  static constexpr int32_t kValueViewports = 2;
  static constexpr int32_t kMaxMarkers = 25;

  explicit SessionViewports(GameSession& session) : mSession(session) {}
  SessionViewports(const SessionViewports&) = delete;
  SessionViewports& operator=(const SessionViewports&) = delete;

  // count 1..4; false (nothing made) otherwise.
  bool CreateViewports(int32_t count);
  // The multiplayer viewports from the game setup: one for the bonus and
  // elimination games, else one per player with the screen filter off; a
  // black filler over the quarter three viewports leave uncovered.
  bool CreateMPViewports();
  int32_t GetViewportCount() const { return mViewportCount; }
  Viewport* GetViewport(int32_t index) const;
  uint32_t GetSplitKind() const { return mSplitKind; }
  // The level's viewports are let go (the display manager deletes them).
  void ForgetViewports();

  void HideAllHud();
  void ShowAllHud();
  bool SetViewportFlag(int32_t viewport, uint8_t flag);
  uint8_t GetViewportFlag(int32_t viewport) const;
  bool SetViewportValueA(int32_t viewport, int32_t value);
  bool SetViewportValueB(int32_t viewport, int32_t value);
  int32_t GetViewportValueA(int32_t viewport) const;
  int32_t GetViewportValueB(int32_t viewport) const;
  // Flags, values and the radar back to their start.
  void ResetValues();
  void SetRadarEnabled(uint8_t enabled);
  void SetRadarFlag(uint8_t flag);
  bool IsRadarEnabled() const { return mRadarEnabled != 0; }
  uint8_t GetRadarFlag() const { return mRadarFlag; }

  uint32_t AllocateMarkerId(const cVector3& position);
  void RemoveMarker(uint32_t id);
  void SetMarkerKind(uint32_t id, bool flag);
  void SetMarkerPosition(uint32_t id, const cVector3& position);
  int32_t GetMarkerCount() const { return mMarkerCount; }
  // Each marker, newest first, to the sink; then the sink's finish.
  class MarkerSink {
   public:
    virtual ~MarkerSink();
    virtual void AddTarget(const cVector3& position, uint32_t kind, int32_t argument) = 0;
    virtual void FinishTargets() = 0;
  };
  void DrawMarkers(MarkerSink& radar, int32_t argument) const;
  void ClearMarkers();

  void CreateDeportationList();
  void ShowDeportationList(bool show);
  // Modal boxes; the impostors are refreshed for every viewport first.
  int32_t ShowNotice(int32_t titleId, int32_t bodyId, const char* text);
  int32_t ShowMessageBox(bool listMode, int32_t titleId, const char* text, int32_t optionCount,
                         const int32_t* optionIds);
  void ShowEndMissionNotice();
  // The string name of the race-end title of a level; null for none.
  static const char* GetEndMissionTitle(int32_t level);
  // Fills the results table by mission type and shows it.
  void ShowModeResults();

 private:
  struct Marker {
    uint32_t mInUse = 0;
    cVector3 mPosition{0.0f, 0.0f, 0.0f};
    uint32_t mId = 0;
    uint32_t mKind = 0;
    Marker* mpNext = nullptr;
  };

  GameSession& mSession;
  int32_t mViewportCount = 0;
  Viewport* mpViewports[kMaxViewports] = {};
  uint32_t mSplitKind = 0;
  uint8_t mViewportFlag[kValueViewports] = {};
  int32_t mViewportValueA[kValueViewports] = {-1, -1};
  int32_t mViewportValueB[kValueViewports] = {-1, -1};
  uint8_t mRadarEnabled = 1;
  uint8_t mRadarFlag = 0;
  Marker mMarkers[kMaxMarkers];
  Marker* mpMarkerHead = nullptr;
  int32_t mMarkerCount = 0;
  uint32_t mNextMarkerId = 0;
};
