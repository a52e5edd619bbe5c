// The save dialog's box on the GUI popup: the dialog's calls reach the popup
// only while it runs, a confirm press is taken once and the popup stays
// open for the next question, and the answer follows the highlight.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/profiles/ProfilesPopupBox.h"
#include "tests/gui/boxes/BoxTestSupport.h"

namespace {

class ProfilesPopupBoxTest : public boxtest::BoxTest {
 protected:
  struct Dialog {
    int questions = 0;
    std::vector<bool> answers;
  };
  // Two questions, No first selected: each waits for a press.
  static bool TwoQuestions(ProfilesDialogBox* box, float, void* context) {
    Dialog* dialog = static_cast<Dialog*>(context);
    if (dialog->questions == 0) {
      box->SetMessage("TEST1");
      box->ShowYesNo(true, true);
      dialog->questions = 1;
      return false;
    }
    if (!box->WasConfirmPressed()) return false;
    EXPECT_FALSE(box->WasConfirmPressed()) << "a press is taken once";
    dialog->answers.push_back(box->IsFirstAnswerSelected());
    if (dialog->questions == 2) return true;
    box->ShowYesNo(true, true);
    dialog->questions = 2;
    return false;
  }
};

TEST_F(ProfilesPopupBoxTest, TwoQuestionsInOnePopupFollowTheHighlight) {
  ProfilesPopupBox box;
  box.SetMessage("TEST1");  // no popup yet: nothing happens
  EXPECT_FALSE(box.WasConfirmPressed());
  EXPECT_FALSE(box.IsFirstAnswerSelected());

  Tap(20, "A");
  Tap(30, "UP");
  Tap(40, "A");
  Dialog dialog;
  EXPECT_TRUE(box.RunModal("SAVE_TITLE", &TwoQuestions, &dialog));
  EXPECT_EQ(dialog.answers, (std::vector<bool>{false, true})) << "No as shown, then Yes after up";
  EXPECT_FALSE(box.WasConfirmPressed()) << "the popup is gone after the run";
}

TEST_F(ProfilesPopupBoxTest, AHostQuitEndsTheDialogAsDone) {
  ProfilesPopupBox box;
  mQuitAt = 30;
  Dialog dialog;
  EXPECT_TRUE(box.RunModal("SAVE_TITLE", &TwoQuestions, &dialog));
  EXPECT_TRUE(dialog.answers.empty());
}

}  // namespace
