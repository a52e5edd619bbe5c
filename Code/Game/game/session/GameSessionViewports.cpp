// The session's HUD control: the multiplayer viewports, every HUD at once,
// the per-viewport values, the radar and its markers, the task list, the
// modal boxes, the results table and the effect render targets.
#include <cstdio>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "core/shell/Shell.h"
#include "game/controls/Controls.h"
#include "game/modes/Modes.h"
#include "game/race/Race.h"
#include "game/session/GameSession.h"
#include "game/session/GameSessionResults.h"
#include "game/session/SessionViewports.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "gui/display/Display.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "render/camera/Camera.h"
#include "vehicles/Rider.h"
#include "vehicles/Vehicle.h"
#include "world/mapentity/MapEntities.h"
#include "worldfx/cameras/cCameraDirector.h"
#include "worldfx/impostors/Impostors.h"
#include "worldfx/view/Viewport.h"

namespace {

// Guards the setters, which report a refused viewport. The getters test the same range themselves
// and return a default without a message.
bool ValueViewport(int32_t viewport, const char* call) {
  if (viewport >= 0 && viewport < SessionViewports::kValueViewports) return true;
  DebugPrintf("%s: viewport %d refused (0 or 1)\n", call, static_cast<int>(viewport));
  return false;
}

// The frozen scene behind a box is drawn from every viewport's camera.
void RefreshImpostors() {
  ImpostorList* impostors = GetImpostorList();
  if (impostors == nullptr) return;
  GameSession& session = GetGameSession();
  // A viewport that lacks a director or a camera is skipped, and the others are still updated
  // under their own index.
  for (int32_t i = 0; i < session.GetViewportCount(); ++i) {
    const Viewport* viewport = session.GetViewport(i);
    const cCameraDirector* director = viewport != nullptr ? viewport->GetCameraDirector() : nullptr;
    const RenderCamera* camera = director != nullptr ? director->GetRenderCamera() : nullptr;
    if (camera != nullptr) impostors->UpdateForCamera(*camera, i, ImpostorList::kGameNearCount);
  }
}

// Null for an id the loaded table lacks, or without a table.
const char* TextOf(int32_t id) {
  const StringTable* table = GetStringTable();
  // The range test lets callers pass -1 for "no text", as ShowMessageBox does for a notice's body.
  return table != nullptr && table->IsLoaded() && id >= 0 && id < table->GetCount() ? table->GetString(id) : nullptr;
}

// A name that is not found comes back as a negative index, which TextOf turns into null.
const char* TextNamed(const char* name) {
  const StringTable* table = GetStringTable();
  return table != nullptr && table->IsLoaded() ? TextOf(table->FindIndexByName(name)) : nullptr;
}

// What the results read of the players, from what the game has built.
class SessionResultsSource final : public ResultsSource {
 public:
  int32_t GetPlayerCount() override { return GetGameSession().GetLocalPlayerCount(); }
  // The table names and marks a player by its number (0 for player 1), not
  // by the pad it plays on: two players on pads 1 and 3 read "Player 1" and
  // "Player 2".
  int32_t GetPort(int32_t i) override { return i; }
  // The local player who plays on the pad; -1 for none.
  static int32_t NumberOfPort(int32_t port) {
    // Turns a pad port into a player's place among the local players, the number the table uses.
    // With players on ports 0 and 2, port 2 gives 1 and port 1 gives -1.
    GameSession& session = GetGameSession();
    for (int32_t i = 0; i < session.GetLocalPlayerCount(); ++i) {
      Player* player = session.GetLocalPlayer(i);
      if (player == nullptr) continue;
      const int32_t slot = player->mPlayerNumber;
      int32_t own = player->GetPadPort();
      // The setup's selection for the player's slot decides the port when it has a controller;
      // otherwise the player's own pad port stands. The slot is checked first because it indexes
      // the selections.
      if (slot >= 0 && slot < GameSetup::kSelectionCount &&
          GetGameSetup().mSelections[slot].mControllerType != kControllerNone) {
        own = static_cast<int32_t>(GetGameSetup().mSelections[slot].mPort);
      }
      if (own == port) return i;
    }
    return -1;
  }
  int32_t GetMissionScore(int32_t i) override {
    const Player* player = GetGameSession().GetLocalPlayer(i);
    return player != nullptr ? player->mMissionScore : 0;
  }
  static RaceTracker* TrackerOf(int32_t i) {
    // Null for a missing player as well as for one without a tracker, so each caller needs just
    // one test.
    Player* player = GetGameSession().GetLocalPlayer(i);
    return player != nullptr ? player->mpRaceTracker : nullptr;
  }
  // The score the crash grab ranks by.
  int32_t GetModeScore(int32_t i) override {
    const Player* player = GetGameSession().GetLocalPlayer(i);
    return player != nullptr ? player->mScore : 0;
  }
  // The place the timed modes gave; without one, the mission score ranks
  // the players.
  int32_t GetRank(int32_t i) override {
    const Player* player = GetGameSession().GetLocalPlayer(i);
    if (player != nullptr && player->mPosition > 0) return player->mPosition;
    // The rank is one more than the number of players with a higher score: 50, 80, 50 rank 2, 1,
    // 2. FillRanked then separates the tie by player order.
    const int32_t mine = GetMissionScore(i);
    int32_t rank = 1;
    for (int32_t j = 0; j < GetPlayerCount(); ++j) {
      if (GetMissionScore(j) > mine) ++rank;
    }
    return rank;
  }
  int32_t GetFinishPlace(int32_t i) override {
    const RaceTracker* tracker = TrackerOf(i);
    // FillRace takes a place below 1 as unfinished, so a player without a tracker lands in its
    // second pass.
    return tracker != nullptr ? tracker->mFinalPosition : -1;
  }
  float GetRaceTime(int32_t i) override {
    const RaceTracker* tracker = TrackerOf(i);
    // The finish time is read only once the tracker is in its finished state; until then the
    // result is 0.
    return tracker != nullptr && tracker->mState == RaceTracker::kStateFinished ? tracker->mFinishTime : 0.0f;
  }
  // The smallest time of the laps finished; 0 without one.
  float GetBestLap(int32_t i) override {
    RaceTracker* tracker = TrackerOf(i);
    float best = 0.0f;
    // The tracker is tested in the loop condition, so a player without one skips the loop and gets
    // 0.
    for (int32_t lap = 0; tracker != nullptr && lap < RaceTracker::kMaxLaps; ++lap) {
      const LapRecord* record = tracker->GetLapRecord(lap);
      // A negative start or end marks a lap that has no full time, and it must not count as the
      // best.
      if (record == nullptr || record->mStart < 0.0f || record->mEnd < 0.0f) continue;
      const float time = record->GetTime();
      // A best of 0 means no lap has been taken yet, so the first one always enters: 62.5, 60.1,
      // 61.0 end at 60.1.
      if (best == 0.0f || time < best) best = time;
    }
    return best;
  }
  // The tag game's ranked records; a record without a player gives none.
  bool GetParticipant(int32_t i, int32_t* port, float* seconds) override {
    const TagMode* game = TagMode::GetCurrentGame();
    if (game == nullptr || i < 0 || i >= TagMode::kRecords) return false;
    const TagMode::Record& record = game->GetRecord(i);
    // The record stores the port plus one, so port 2 is held as 3 and 0 is left to mean no player.
    if (record.mPortPlusOne <= 0) return false;
    // The record knows the pad, but the table wants the player's number. If no local player is on
    // that pad, the port itself is used.
    const int32_t number = NumberOfPort(record.mPortPlusOne - 1);
    *port = number >= 0 ? number : record.mPortPlusOne - 1;
    *seconds = record.mTime;
    return true;
  }
};

// The results table reached through the HUD's hooks.
class HudResultsTable final : public ResultsTable {
 public:
  // The mission type is kept because the hook takes it with every cell; it must be the type whose
  // table is shown afterwards.
  explicit HudResultsTable(int32_t missionType) : mType(missionType) {}
  void SetCell(int32_t column, int32_t row, float value, const char* text, int32_t port) override {
    GetHudHooks().SetResultsCell(mType, column, row, value, text, port);
  }
  int32_t mType;
};

}  // namespace

SessionViewports::MarkerSink::~MarkerSink() = default;

// ---- Viewports -----------------------------------------------------------------------------

bool SessionViewports::CreateViewports(int32_t count) {
  if (count < 1 || count > kMaxViewports) {
    DebugPrintf("CreateViewports: %d viewports refused (1 to %d)\n", static_cast<int>(count), kMaxViewports);
    return false;
  }
  DisplayManager* display = DisplayManager::Get();
  if (display == nullptr) {
    DebugPrintf("CreateViewports: no display manager; no viewports made\n");
    return false;
  }
  // Viewports are made once per level. ForgetViewports has to reset the count before another call
  // can succeed, and that also holds after a call that made only some of them.
  if (mViewportCount != 0) {
    DebugPrintf("CreateViewports: the level has its viewports already; none made\n");
    return false;
  }
  const bool horizontal = GetGameSetup().mHorizontalSplit != 0;
  static constexpr uint32_t kSplitKinds[kMaxViewports] = {0, 2, 3, 4};
  // One, three and four viewports give kinds 0, 3 and 4. Two give 1 when split horizontally and 2
  // when side by side. The count was checked above, so the index stays inside the table.
  mSplitKind = count == 2 && horizontal ? 1 : kSplitKinds[count - 1];
  for (int32_t i = 0; i < count; ++i) {
    // A rect is left, bottom, width and height in a space from -1 to 1, so this one covers the
    // whole screen and serves a single viewport.
    cRect rect(-1.0f, -1.0f, 2.0f, 2.0f);
    if (count == 2) {
      rect = horizontal ? cRect(-1.0f, i == 0 ? 0.0f : -1.0f, 2.0f, 1.0f)
                        : cRect(i == 0 ? -1.0f : 0.0f, -1.0f, 1.0f, 2.0f);
    } else if (count > 2) {
      // Three and four viewports share the quarter layout: indexes 0 to 3 start at (-1, 0), (0,
      // 0), (-1, -1) and (0, -1).
      rect = cRect(static_cast<float>(i % 2) - 1.0f, -static_cast<float>(i / 2), 1.0f, 1.0f);
    }
    Viewport* viewport = new (std::nothrow) Viewport(nullptr, i);
    if (viewport == nullptr) {
      DebugPrintf("CreateViewports: no memory for viewport %d\n", static_cast<int>(i));
      break;
    }
    // A viewport the display manager refuses is still owned here and must be deleted; one it
    // accepts is not deleted by this class.
    if (!display->AddObject(viewport, 0)) {
      DebugPrintf("CreateViewports: the display manager took no viewport %d\n", static_cast<int>(i));
      delete viewport;
      break;
    }
    viewport->SetRect(rect);
    mpViewports[i] = viewport;
    // The count grows with each stored viewport, so after an early break it covers exactly the
    // entries that were filled.
    mViewportCount = i + 1;
  }
  // The message is made even if only some viewports were; the return value tells the caller
  // whether all of them exist.
  if (mViewportCount > 0) GetHudHooks().CreateCentreMessage();
  return mViewportCount == count;
}

Viewport* SessionViewports::GetViewport(int32_t index) const {
  return index >= 0 && index < mViewportCount ? mpViewports[index] : nullptr;
}

// Clears the pointers without deleting the viewports, so nothing here touches them afterwards. The
// zero count makes GetViewport return null and lets CreateViewports run again.
void SessionViewports::ForgetViewports() {
  std::memset(mpViewports, 0, sizeof mpViewports);
  mViewportCount = 0;
}

bool SessionViewports::CreateMPViewports() {
  const GameSetup& setup = GetGameSetup();
  const int32_t type = setup.mMissionType;
  // These types get a single full-screen viewport whatever the player count, and its filter
  // setting is left alone.
  if (type == 9 || type == 11 || type == 13 || type == 14) return CreateViewports(1);
  if (!CreateViewports(setup.mPlayerCount)) return false;
  for (int32_t i = 0; i < mViewportCount; ++i) mpViewports[i]->SetFilterEnabled(false);
  if (mViewportCount != 3) return true;
  // The quarter no viewport covers stays black over everything.
  DisplayManager* display = DisplayManager::Get();
  auto* filler = new (std::nothrow)
      cDOWidget(cRect(0.0f, -1.0f, 1.0f, 1.0f), "BLANK_VIEWPORT_FILLER", "init\\white", nullptr, 1.0f);
  // Without the filler the viewports themselves are still good, so the failures from here on
  // return true.
  if (filler == nullptr) {
    DebugPrintf("CreateMPViewports: no memory for the filler of the fourth quarter\n");
    return true;
  }
  // The filler's rect is the one index 3 would get in CreateViewports, x from 0 to 1 and y from -1
  // to 0; the two must change together.
  filler->mZedOffset = -1.0f;
  if (filler->mpSprite != nullptr) filler->mpSprite->SetColour(0.0f, 0.0f, 0.0f, 1.0f);
  if (!display->AddObject(filler, 0)) {
    delete filler;
    return true;
  }
  // Reached only once the manager holds the filler; it has to be in the list before it can be
  // moved to the front.
  display->BringToFront(filler);
  return true;
}

void SessionViewports::HideAllHud() { GetHudHooks().SetHudOn(false); }
void SessionViewports::ShowAllHud() { GetHudHooks().SetHudOn(true); }

// ---- Viewport flags and values -------------------------------------------------------------

bool SessionViewports::SetViewportFlag(int32_t viewport, uint8_t flag) {
  if (!ValueViewport(viewport, "SetViewportFlag")) return false;
  mViewportFlag[viewport] = flag;
  // The flag is held twice, here for GetViewportFlag and in the HUD switches. Both are set before
  // Notify so that a listener reads the new value from either.
  GetHudSwitches().mViewportFlags[viewport] = flag;
  mSession.Notify(kViewportFlagChanged, viewport);
  return true;
}

uint8_t SessionViewports::GetViewportFlag(int32_t viewport) const {
  return viewport >= 0 && viewport < kValueViewports ? mViewportFlag[viewport] : 0;
}

bool SessionViewports::SetViewportValueA(int32_t viewport, int32_t value) {
  if (!ValueViewport(viewport, "SetViewportValueA")) return false;
  mViewportValueA[viewport] = value;
  // The event carries 0, not the viewport, and value B sends the same one, so a listener has to
  // read the values again to find the change.
  mSession.Notify(kViewportValuesChanged, 0);
  return true;
}

bool SessionViewports::SetViewportValueB(int32_t viewport, int32_t value) {
  if (!ValueViewport(viewport, "SetViewportValueB")) return false;
  mViewportValueB[viewport] = value;
  mSession.Notify(kViewportValuesChanged, 0);
  return true;
}

int32_t SessionViewports::GetViewportValueA(int32_t viewport) const {
  // An unknown viewport reads as -1, the same as a value that was reset.
  return viewport >= 0 && viewport < kValueViewports ? mViewportValueA[viewport] : -1;
}
int32_t SessionViewports::GetViewportValueB(int32_t viewport) const {
  return viewport >= 0 && viewport < kValueViewports ? mViewportValueB[viewport] : -1;
}

// Puts flags, values and radar back to their starting state and keeps the HUD switches in step. It
// sends no event, and it leaves the markers and the viewports as they are.
void SessionViewports::ResetValues() {
  for (int32_t v = 0; v < kValueViewports; ++v) {
    mViewportFlag[v] = 0;
    mViewportValueA[v] = -1;
    mViewportValueB[v] = -1;
  }
  mRadarEnabled = 1;
  mRadarFlag = 0;
  HudSwitches& switches = GetHudSwitches();
  switches.mRadarEnabled = 1;
  for (int32_t v = 0; v < kValueViewports; ++v) switches.mViewportFlags[v] = 0;
}

// ---- Radar and markers ---------------------------------------------------------------------

void SessionViewports::SetRadarEnabled(uint8_t enabled) {
  mRadarEnabled = enabled;
  GetHudSwitches().mRadarEnabled = enabled;
  // Switching off ends here: the radar flag keeps its value and no event is sent. Switching on
  // also copies the value to the flag and notifies.
  if (enabled == 0) return;
  mRadarFlag = enabled;
  mSession.Notify(kRadarChanged, 0);
}

void SessionViewports::SetRadarFlag(uint8_t flag) {
  mRadarFlag = flag;
  mSession.Notify(kRadarChanged, 0);
}

uint32_t SessionViewports::AllocateMarkerId(const cVector3& position) {
  uint32_t id = ++mNextMarkerId;
  // Each clash takes the next number and walks the list again from the head, because the new id
  // may belong to a marker already passed. The loop ends after one full walk without a match.
  for (bool taken = true; taken;) {
    taken = false;
    for (const Marker* m = mpMarkerHead; m != nullptr; m = m->mpNext) {
      if (m->mId == id) {
        id = ++mNextMarkerId;
        taken = true;
        break;
      }
    }
  }
  // Takes the first free record and links it at the head, so the list runs from the newest marker
  // to the oldest. Records never move, which keeps the links between them valid.
  for (Marker& marker : mMarkers) {
    if (marker.mInUse != 0) continue;
    marker.mInUse = 1;
    marker.mPosition = position;
    marker.mId = id;
    marker.mKind = 0;
    marker.mpNext = mpMarkerHead;
    mpMarkerHead = &marker;
    ++mMarkerCount;
    return id;
  }
  // A full table: the id names nothing, and what is done with it finds nothing.
  return id;
}

void SessionViewports::RemoveMarker(uint32_t id) {
  // The link is the pointer that leads to the marker, either the head or the previous marker's
  // mpNext, so removing the first needs no special case. The marker is unlinked before it is
  // reset, since the reset wipes its mpNext. An unknown id changes nothing.
  for (Marker** link = &mpMarkerHead; *link != nullptr; link = &(*link)->mpNext) {
    Marker* marker = *link;
    if (marker->mId != id) continue;
    *link = marker->mpNext;
    *marker = Marker();
    --mMarkerCount;
    return;
  }
}

void SessionViewports::SetMarkerKind(uint32_t id, bool flag) {
  for (Marker* m = mpMarkerHead; m != nullptr; m = m->mpNext) {
    if (m->mId == id) m->mKind = flag ? 1 : 0;
  }
}

void SessionViewports::SetMarkerPosition(uint32_t id, const cVector3& position) {
  for (Marker* m = mpMarkerHead; m != nullptr; m = m->mpNext) {
    if (m->mId != id) continue;
    m->mPosition = position;
    return;
  }
}

void SessionViewports::DrawMarkers(MarkerSink& radar, int32_t argument) const {
  // Markers go to the sink newest first. FinishTargets follows even when the list is empty, so the
  // sink always gets its closing call.
  for (const Marker* m = mpMarkerHead; m != nullptr; m = m->mpNext) radar.AddTarget(m->mPosition, m->mKind, argument);
  radar.FinishTargets();
}

void SessionViewports::ClearMarkers() {
  // The records are reset along with the head and the count, or AllocateMarkerId would still see
  // them as in use. The id counter keeps running, so an id from before the clear is not handed out
  // again straight away.
  for (Marker& marker : mMarkers) marker = Marker();
  mpMarkerHead = nullptr;
  mMarkerCount = 0;
}

// ---- Pages and boxes -----------------------------------------------------------------------

void SessionViewports::CreateDeportationList() {
  if (!GetHudHooks().CreateTaskList()) DebugTrace("Game session: no task list page was made\n");
}

void SessionViewports::ShowDeportationList(bool show) { GetHudHooks().ShowTaskList(show); }

int32_t SessionViewports::ShowNotice(int32_t titleId, int32_t bodyId, const char* text) {
  // The impostors are updated before the box opens, as they form the scene drawn behind it.
  RefreshImpostors();
  // A text that is not empty wins over the body id; if neither gives anything, the box gets an
  // empty body.
  const char* body = text != nullptr && text[0] != '\0' ? text : TextOf(bodyId);
  return ShowNoticeBox(TextOf(titleId), body != nullptr ? body : "", nullptr);
}

int32_t SessionViewports::ShowMessageBox(bool listMode, int32_t titleId, const char* text, int32_t optionCount,
                                         const int32_t* optionIds) {
  constexpr int32_t kMaxOptions = 8;
  // The upper limit is the size of the answers array below. A null id list is accepted only when
  // there are no options.
  if (optionCount < 0 || optionCount > kMaxOptions || (optionCount > 0 && optionIds == nullptr)) {
    DebugPrintf("ShowMessageBox: %d options refused (0 to %d)\n", static_cast<int>(optionCount), kMaxOptions);
    return -1;
  }
  RefreshImpostors();
  // Without options there is nothing to choose, so the text is shown as a notice; the -1 makes
  // sure no table text takes the body's place.
  if (optionCount == 0) return ShowNotice(titleId, -1, text);
  const char* answers[kMaxOptions] = {};
  for (int32_t i = 0; i < optionCount; ++i) {
    const char* answer = TextOf(optionIds[i]);
    // An option without text stays as a blank answer, so each answer keeps the index of its option
    // id.
    answers[i] = answer != nullptr ? answer : "";
  }
  // A list of two still shows as a list: the box's own two-answer form is
  // its yes/no question.
  (void)listMode;
  return ShowQuestionBox(TextOf(titleId), answers, optionCount, true);
}

// Gives a name in the string table, not text to show; the caller looks it up with TextNamed. Level
// 5 and the levels past 6 have no title and give null.
const char* SessionViewports::GetEndMissionTitle(int32_t level) {
  switch (level) {
    case 1: return "MISSNAME_NEWYORK_RACE";
    case 2: return "MISSNAME_CANCUN_MISSION_RACE";
    case 3: return "MISSNAME_AMS_MISSION_RACE";
    case 4: return "MISSNAME_RIO_MISSION_RACE";
    case 6: return "MISSNAME_CALIFORNIA_FINALRACE";
    default: return nullptr;
  }
}

void SessionViewports::ShowEndMissionNotice() {
  RefreshImpostors();
  if (DisplayManager::Get() == nullptr) return;
  auto* window = new (std::nothrow) cWindowFrame(0.2f, "cScalingMessageBox");
  if (window == nullptr) {
    DebugPrintf("ShowEndMissionNotice: no memory for the window\n");
    return;
  }
  const char* titleName = GetEndMissionTitle(GetGameSetup().mLevel);
  const char* title = titleName != nullptr ? TextNamed(titleName) : nullptr;
  // Both a level without a title and a name the table lacks end in an empty title.
  window->SetTitle(title != nullptr ? title : "");
  SessionResultsSource players;
  // The window shows the first local player's place; the -1 of an unfinished race becomes 0 in the
  // next line.
  const int32_t place = players.GetFinishPlace(0);
  window->ShowPosition(place > 0 ? place : 0);
  float seconds = 0.0f;
  const bool timed = GetMapEntityServices().GetRaceTime(&seconds);
  // The time line is set only when the map services have a race time, so an untimed race does not
  // show 0 seconds.
  if (timed) window->SetTimeLine(seconds);
  DebugPrintf("End of race: the result window, place %d, time %.2f s\n", static_cast<int>(place),
              static_cast<double>(timed ? seconds : 0.0f));
  window->RunModal();
  DebugPrintf("End of race: the result window closed\n");
}

void SessionViewports::ShowModeResults() {
  const int32_t type = GetGameSetup().mMissionType;
  // Type 9 shows no table even if the HUD has one for it.
  if (type == 9 || !GetHudHooks().HasResultsTable(type)) return;
  SessionResultsSource players;
  HudResultsTable table(type);
  // The cells are filled before the table is shown, and both steps use the same type so that they
  // reach the same table.
  FillModeResults(type, GetGameSetup().mMinutes, players, table);
  GetHudHooks().ShowResultsTable(type);
}

// ---- Effect render targets (the session's players) -----------------------------------------------------------------

void GameSession::UpdateEffectTargets(int32_t* bestOut, int32_t* secondOut) {
  // Slots without a player or a vehicle keep 0, which ChooseEffectTargets never picks. That is why
  // the drawing loop below can use a chosen slot's player and vehicle without testing them.
  float priorities[kMaxPlayers] = {};
  for (int32_t slot = 0; slot < kMaxPlayers; ++slot) {
    Player* player = mpPlayers[slot];
    Vehicle* vehicle = player != nullptr ? player->GetVehicle() : nullptr;
    if (vehicle == nullptr) continue;
    // Every vehicle is updated before the choice, since this call returns the priority the choice
    // is made from.
    priorities[slot] = vehicle->UpdateEffectTargets();
    if (Rider* rider = player->GetRider()) rider->RefreshBloodTarget();
  }
  int32_t best = -1;
  int32_t second = -1;
  ChooseEffectTargets(priorities, kMaxPlayers, &best, &second);
  // The best slot is drawn first; either may be -1 when fewer than two priorities are above 0.
  for (int32_t slot : {best, second}) {
    if (slot < 0) continue;
    mpPlayers[slot]->GetVehicle()->RenderEffectsTarget();
    if (Rider* rider = mpPlayers[slot]->GetRider()) rider->RenderEffectTarget(0);
  }
  for (int32_t slot = 0; slot < kMaxPlayers; ++slot) {
    Player* player = mpPlayers[slot];
    // The riders not chosen get the call with 1 in place of 0, including those whose player has no
    // vehicle.
    if (player == nullptr || slot == best || slot == second) continue;
    if (Rider* rider = player->GetRider()) rider->RenderEffectTarget(1);
  }
  // A caller that does not need a slot may pass null for it.
  if (bestOut != nullptr) *bestOut = best;
  if (secondOut != nullptr) *secondOut = second;
}

void GameSession::ProjectPlayerShadows() {
  for (Player* player : mpPlayers) {
    if (player == nullptr) continue;
    Vehicle* vehicle = player->GetVehicle();
    // A player without a vehicle gives strength 0, and the rider is still set, so a value from an
    // earlier vehicle does not linger.
    const float strength = vehicle != nullptr ? vehicle->GetLightLevel() : 0.0f;
    if (Rider* rider = player->GetRider()) rider->SetShadowStrength(strength);
  }
}
