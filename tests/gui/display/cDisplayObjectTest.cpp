// The display object on its own: rectangles and screen mapping, the base
// queries, the life-state guards, the focus fade, properties and messages
// sent up without a parent.
#include "gui/display/cDisplayObject.h"

#include <cmath>

#include <gtest/gtest.h>

#include "gui/GuiTestSupport.h"
#include "gui/base/Base.h"

namespace {

using guitest::ExpectRect;
using guitest::tObject;

TEST(DisplayObject, ScreenRectsAndCentredResizes) {
  // Without a parent there is nothing to map into, so the rectangle comes back exactly as given.
  tObject lone("LONE", cRect(0.5f, 0.5f, 0.5f, 0.5f));
  cRect r;
  lone.GetScreenRect(&r);
  ExpectRect(r, cRect(0.5f, 0.5f, 0.5f, 0.5f));

  tObject parent("PARENT", cRect(0.0f, 0.0f, 1.0f, 1.0f));
  tObject* full = new tObject("FULL");
  tObject* quarter = new tObject("QUARTER", cRect(0.0f, 0.0f, 1.0f, 1.0f));
  parent.AddChild(full, 0);
  parent.AddChild(quarter, 0);
  // A child's rectangle is measured in a space running from -1 to 1 across its parent. For (0, 0,
  // 1, 1) the origin is the parent's middle, 0.5, and a size of 1 out of 2 is half the parent,
  // which gives (0.5, 0.5, 0.5, 0.5). The default rectangle covers the whole parent.
  full->GetScreenRect(&r);
  ExpectRect(r, cRect(0.0f, 0.0f, 1.0f, 1.0f));
  quarter->GetScreenRect(&r);
  ExpectRect(r, cRect(0.5f, 0.5f, 0.5f, 0.5f));

  // The axis number picks a different side in the two calls: axis 0 halves the height but doubles
  // the width, and axis 1 the reverse. The centre stays put: halving a height of 2 that starts at
  // -1 gives 1 starting at -0.5, still centred on 0.
  struct Case {
    cRect start;
    bool doubling;
    uint32_t axis;
    cRect expected;
  };
  const Case cases[] = {
      {{-1.0f, -1.0f, 2.0f, 2.0f}, false, 0, {-1.0f, -0.5f, 2.0f, 1.0f}},
      {{-1.0f, -1.0f, 2.0f, 2.0f}, false, 1, {-0.5f, -1.0f, 1.0f, 2.0f}},
      {{0.0f, 0.0f, 1.0f, 1.0f}, true, 0, {-0.5f, 0.0f, 2.0f, 1.0f}},
      {{0.0f, 0.0f, 1.0f, 1.0f}, true, 1, {0.0f, -0.5f, 1.0f, 2.0f}},
  };
  for (const Case& c : cases) {
    tObject o("R", c.start);
    if (c.doubling) {
      o.DoubleSizeCentred(c.axis);
    } else {
      o.HalveSizeCentred(c.axis);
    }
    ExpectRect(o.mRect, c.expected);
  }
}

TEST(DisplayObject, BaseQueriesAndDefaults) {
  // A null ID is replaced by the text "ID_NONE", so GetID can still be read as a string.
  tObject o(nullptr);
  EXPECT_STREQ(o.GetID(), "ID_NONE");
  EXPECT_TRUE(o.AreChildrenDone());
  EXPECT_EQ(o.mAvailable, 1u);
  EXPECT_FALSE(o.IsSelectable());
  // Being available is not enough to be selectable: the object must also have left its initial
  // state. The transition in already counts, although the object is not fully on yet.
  o.SetState(cDisplayObject::TRANSITION_IN);
  EXPECT_TRUE(o.IsSelectable());
  EXPECT_TRUE(o.IsNotFullyOn());

  // The four flags stand for pads 0 to 3. Pad 32 lies outside them and is still accepted.
  o.SetInputPads(1, 0, 1, 0);
  EXPECT_TRUE(o.TakesInputFrom(0));
  EXPECT_FALSE(o.TakesInputFrom(1));
  EXPECT_TRUE(o.TakesInputFrom(2));
  EXPECT_TRUE(o.TakesInputFrom(32));

  // Declining its own message with no parent: nowhere to go.
  const cDisplayMessage message("LONE", 5, 0, 0, 0, 0.0f, "");
  EXPECT_FALSE(o.SendMessage(message, 0));
  // The object is offered the message before it would go up to a parent, so the 5 is recorded even
  // though the send reports false.
  EXPECT_EQ(o.mMessages, std::vector<uint32_t>{5});
}

// The base back runs the base accept's test only: a derived accept (a page
// taking its choice) must not run when the player backs out.
TEST(DisplayObject, BaseBackNeverRunsADerivedAccept) {
  // Counts the calls that reach the override, then hands on to the base so that the result stays
  // the base's own.
  struct tAccepting : tObject {
    tAccepting() : tObject("ACCEPTING") {}
    bool OnAccept(const InputEvent& event) override {
      ++mAccepts;
      return cDisplayObject::OnAccept(event);
    }
    int mAccepts = 0;
  };
  tAccepting page;
  InputEvent back;
  back.mAction = 1;
  // The qualified name only fixes which OnBack runs. A plain OnAccept call inside it would still
  // dispatch to the override and raise the count.
  EXPECT_TRUE(page.cDisplayObject::OnBack(back));
  EXPECT_EQ(page.mAccepts, 0);
}

TEST(DisplayObject, AnObjectOnItsWayOutCannotBeRevived) {
  tObject o("GOING");
  // Flagging hides the object and makes it unavailable at once, with no update in between.
  o.FlagForDestruction();
  EXPECT_EQ(o.mLifeState, cDisplayObject::LIFE_FLAGGED);
  EXPECT_EQ(o.mVisible, 0u);
  EXPECT_EQ(o.mAvailable, 0u);
  // Each setter must refuse a flagged object by itself. If one got through, an object due for
  // deletion could be drawn or take input again.
  o.SetVisible(true);
  o.SetAvailable(true);
  o.SetEnabled(true);
  EXPECT_EQ(o.mVisible, 0u);
  EXPECT_EQ(o.mAvailable, 0u);
  EXPECT_EQ(o.mLifeState, cDisplayObject::LIFE_FLAGGED);
  EXPECT_TRUE(o.IsDisabled());
}

TEST(DisplayObject, FocusFadesTakeTheFocusTimeAndZeroTakesOneUpdate) {
  tObject o("FADER");
  o.Focus();
  EXPECT_EQ(o.mFocusState, cDisplayObject::GAINING_FOCUS);
  // A quarter second brings the amount to 0.5, so the default focus time is half a second and the
  // second equal step ends the fade exactly at 1.
  o.Update(0.25f);
  EXPECT_FLOAT_EQ(o.mFocusAmount, 0.5f);
  EXPECT_EQ(o.mFocusState, cDisplayObject::GAINING_FOCUS);
  o.Update(0.25f);
  EXPECT_EQ(o.mFocusState, cDisplayObject::FOCUSED);
  EXPECT_FLOAT_EQ(o.mFocusAmount, 1.0f);

  // A modal loop hands out frames of time 0: a zero fade still completes.
  o.mFocusTime = 0.0f;
  o.Unfocus();
  o.Update(0.0f);
  EXPECT_EQ(o.mFocusState, cDisplayObject::UNFOCUSED);
  EXPECT_EQ(o.mFocusAmount, 0.0f);
  o.Focus();
  o.Update(0.0f);
  EXPECT_EQ(o.mFocusState, cDisplayObject::FOCUSED);
  // With a fade time of 0 and a frame of 0, dividing one by the other would give NaN, which then
  // spoils whatever is computed from the amount.
  EXPECT_FALSE(std::isnan(o.mFocusAmount));
}

TEST(DisplayObject, PropertiesReadAndWriteTheMembers) {
  tObject o("PROPS");
  // The count, the names and their order are all pinned here, so adding or moving a property means
  // changing this list too. An index past the end gives null.
  ASSERT_EQ(o.mProperties.Count(), 7u);
  const char* names[] = {"mID", "mRect", "mVisible", "mAlpha", "mZedOffset", "mAvailable", "mFocusTime"};
  for (uint32_t i = 0; i < 7; ++i) EXPECT_STREQ(o.mProperties.GetAt(i)->mpName, names[i]);
  EXPECT_EQ(o.mProperties.GetAt(7), nullptr);

  // The second argument asks for an exact match of case: "malpha" finds mAlpha only when it is
  // false.
  EXPECT_EQ(o.mProperties.Find("malpha", true), nullptr);
  cPropertyList::Entry* alpha = o.mProperties.Find("malpha", false);
  ASSERT_NE(alpha, nullptr);
  float half = 0.5f;
  cVariant value;
  value.SetType(cVariant::kF32, &half, false);
  o.SetProperty(alpha, value);
  EXPECT_EQ(o.mAlpha, 0.5f);
  EXPECT_EQ(o.mProperties.Find(nullptr, false), nullptr);
}

TEST(DisplayObject, DisplayMessagesBoundTheirText) {
  // 48 ASCII bytes and a two-byte character that would end on byte 50.
  const std::string text = std::string(48, 'a') + "\xC3\xA9" + "tail";
  // The two-byte character takes bytes 49 and 50 and does not fit whole, so the text is cut before
  // it, at 48. Keeping its first byte alone would leave invalid UTF-8 at the end.
  const cDisplayMessage message("S", 1, 0, 0, 0, 0.0f, text.c_str());
  EXPECT_EQ(std::string(message.mStringData), std::string(48, 'a'));
  // Copying replaces the sender and the player but keeps the text, here the already shortened one.
  const cDisplayMessage copy("T", 2, message);
  EXPECT_STREQ(copy.mStringData, message.mStringData);
  EXPECT_STREQ(copy.mpSenderID, "T");
  EXPECT_EQ(copy.mPlayer, 2u);
}

// Keeps a running total, so a second call gives a result that depends on the first having reached
// the same object.
struct tCounter {
  int Add(int a, int b) {
    mTotal += a + b;
    return mTotal;
  }
  int mTotal = 0;
};

TEST(MethodDelegate, CallsTheBoundMemberWithTheCallersArguments) {
  tCounter counter;
  MethodDelegate<int(int, int)>* delegate = MakeDelegate(&counter, &tCounter::Add);
  ASSERT_NE(delegate, nullptr);
  EXPECT_EQ(delegate->Invoke(2, 3), 5);
  // 5 from the first call plus 1 + 1 gives 7, which shows that the delegate works on the counter
  // itself and not on a copy.
  EXPECT_EQ(delegate->Invoke(1, 1), 7);
  // The caller owns the delegate. Deleting it leaves the bound object alone.
  delete delegate;
  EXPECT_EQ(counter.mTotal, 7);
}

}  // namespace
