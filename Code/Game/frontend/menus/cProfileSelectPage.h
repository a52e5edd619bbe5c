// cProfileSelectPage: the five profile slots of the save game as a row of
// icons, a window with the highlighted profile's name, completion, play
// time and rider's head, and the choice of a slot (made the current
// profile), the deletion of a profile after a question, or back.
//
// Rules:
// - Writes no save: a deletion resets the record in memory.
// - Completion is done objectives x 100 / all objectives of the level
//   table; a table without objectives shows 0% (never a division by 0).
// - The head shows riders 1 to 16; any other number hides it.
// - Input only from an active port.
#pragma once

#include <cstdint>

#include "gui/pages/Pages.h"

class cButtonLegend;
class cDOLabel;
class cDOWidget;
class cMenuList;
struct ProfileRecord;

// The slot picked last, kept across visits of the page (0 at start-up).
extern int32_t LastProfileSlot;

class cProfileSelectPage : public cFrontEndPage {
 public:
  static constexpr const char* kPageID = "ID_PROFILE_SELECT_PAGE";
  static constexpr int32_t kSlots = 5;
  static constexpr int32_t kTextBytes = 32;
  static constexpr int32_t kRiders = 16;

  cProfileSelectPage(const char* pageID, const cRect& rect);
  ~cProfileSelectPage() override = default;

  const char* GetClassName() const override { return "cProfileSelectPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  // The head frame of a rider number; null outside 1..16.
  static const char* GetHeadFrame(int32_t rider);
  // "%d:%02d:%02d" of whole seconds.
  static void FormatPlayTime(int32_t seconds, char* out, int32_t capacity);
  // The completion in percent (0 when total is not positive).
  static int32_t Completion(int32_t done, int32_t total);
  // Done objectives of a profile over the level table's missions.
  static int32_t CountDoneObjectives(const ProfileRecord& profile);
  // The level table's objectives.
  static int32_t CountTotalObjectives();
  int32_t GetSelectedSlot() const;
  const char* GetText(int32_t i) const { return i >= 0 && i < 5 ? mTexts[i] : nullptr; }

  cButtonLegend* mpLegend = nullptr;
  cMenuList* mpSlots = nullptr;
  cDOWidget* mpChain = nullptr;
  cDOWidget* mpWindow = nullptr;
  cDOWidget* mpHead = nullptr;
  cDOLabel* mpLabels[5] = {};
  char mTexts[5][kTextBytes] = {};
  int32_t mLoggedSlot = -1;  // the full slot last told in the log
  uint32_t mRefresh = 1;
  int32_t mTotalObjectives = 0;
  const char* mpHeadFrame = nullptr;

 private:
  void Refresh();
  bool mFull[kSlots] = {};
};
