// Attach-point sets per kind: the constants, the records of both classes
// by index, and the hinges SetPoints makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vehicles/AttachPointSet.h"

namespace {

// Each row builds its own set from a kind and a game mode. The kart's three rows show when the
// mode matters: modes 0 and 2 give 100 and 90 at indices 1 and 3, while mode 3 gives 37.5 and 20
// there.
TEST(AttachPointSet, KindConstants) {
  struct Case {
    AttachPointKind mKind;
    int32_t mGameMode;
    int32_t mRecords;
    std::vector<float> mConstants;
  };
  const Case cases[] = {
      {AttachPointKind::kATV, 0, 2, {20.0f, 37.5f, -7.0f, -100.0f, 22.5f, 1.0f, 0.0f, 0.0f}},
      {AttachPointKind::kMotorbike, 0, 7, {40.0f, 130.0f, 20.0f, 120.0f, 22.0f}},
      {AttachPointKind::kCar, 0, 2, {90.0f}},
      {AttachPointKind::kKart, 0, 2, {20.0f, 100.0f, -7.0f, 90.0f, 0.0f, 1.0f, 0.0f, 0.0f}},
      {AttachPointKind::kKart, 3, 2, {20.0f, 37.5f, -7.0f, 20.0f, 0.0f, 1.0f, 0.0f, 0.0f}},
      {AttachPointKind::kKart, 2, 2, {20.0f, 100.0f, -7.0f, 90.0f, 0.0f, 1.0f, 0.0f, 0.0f}},
      {AttachPointKind::kTrike, 0, 2, {20.0f, 60.0f, -15.0f, 1.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    // Puts kind and mode into one number for the failure message: the last digit is the mode, the
    // rest the kind's enum value.
    SCOPED_TRACE(static_cast<int>(c.mKind) * 10 + c.mGameMode);
    AttachPointSet set(c.mKind, c.mGameMode);
    // The count has to be checked apart from the values. An index past the end answers 0, so a set
    // that lacked the ATV row's two closing zeros would still pass the loop below.
    ASSERT_EQ(set.GetConstantCount(), static_cast<int32_t>(c.mConstants.size()));
    for (size_t i = 0; i < c.mConstants.size(); ++i)
      EXPECT_EQ(set.GetConstant(static_cast<int32_t>(i)), c.mConstants[i]);
    EXPECT_EQ(set.GetConstant(-1), 0.0f);
    EXPECT_EQ(set.GetConstant(set.GetConstantCount()), 0.0f);
    EXPECT_EQ(set.GetRecordCount(), c.mRecords);
    EXPECT_EQ(set.GetRecord(c.mRecords), nullptr);
    EXPECT_EQ(set.mText[0][0], 0);
    EXPECT_EQ(set.mVectorA.y, 1.08f);
    EXPECT_EQ(set.mVectorA.z, -0.3f);
  }
  // Only index 3 of the ATV row holds -100, so this ties the named index to that slot, and also
  // covers the constructor without a game mode.
  EXPECT_EQ(AttachPointSet(AttachPointKind::kATV).GetConstant(kATVRearSuspensionGain), -100.0f);
}

TEST(AttachPointSet, RecordsByClassAndIndex) {
  struct Case {
    AttachPointKind mKind;
    int32_t mIndex;
    uint32_t mPivoted;
    cVector3 mAxis;
    float mMin, mMax, mTuning2, mTuning3;
  };
  // Equals pi / 12, which is 15 degrees in radians.
  const float bar = 0.2617994f;
  const Case cases[] = {
      {AttachPointKind::kATV, 0, 0, {0, 0, 0}, 0.0f, 0.0f, 0.5f, 0.2f},
      {AttachPointKind::kATV, 1, 1, {0.9f, 0, 0}, -0.7f, 0.25f, 0.7f, 0.9f},
      {AttachPointKind::kCar, 1, 1, {0.9f, 0, 0}, -0.7f, 0.25f, 0.7f, 0.9f},
      {AttachPointKind::kMotorbike, 0, 0, {0, 0, 0}, 0.0f, 0.0f, 0.5f, 0.2f},
      {AttachPointKind::kMotorbike, 1, 1, {0.9f, 0, 0}, -0.55f, 0.4f, 0.5f, 0.8f},
      {AttachPointKind::kMotorbike, 2, 1, {0.707f, 0, 0.707f}, -bar, bar, 0.6f, 0.8f},
      {AttachPointKind::kMotorbike, 3, 1, {-0.707f, 0, 0.707f}, -bar, bar, 0.5f, 0.5f},
      {AttachPointKind::kMotorbike, 4, 1, {0.707f, 0, 0.707f}, -bar, bar, 0.4f, 0.7f},
      {AttachPointKind::kMotorbike, 5, 1, {-0.707f, 0, 0.707f}, -bar, bar, 0.6f, 0.3f},
      {AttachPointKind::kMotorbike, 6, 1, {0.9f, 0, 0}, -0.7f, 0.25f, 0.7f, 0.9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mKind) * 10 + c.mIndex);
    AttachPointSet set(c.mKind);
    const AttachRecord& r = *set.GetRecord(c.mIndex);
    EXPECT_EQ(r.mbPresent, 0u);
    EXPECT_EQ(r.mbPivoted, c.mPivoted);
    EXPECT_EQ(r.mpModelFile, nullptr);
    // A new record has no hinges even where it is marked pivoted and its first hinge already holds
    // an axis and limits; SetPoints sets the count.
    EXPECT_EQ(r.mHingeCount, 0);
    EXPECT_EQ(r.mHinges[0].mAxis.x, c.mAxis.x);
    EXPECT_EQ(r.mHinges[0].mAxis.z, c.mAxis.z);
    EXPECT_EQ(r.mHinges[0].mMinAngle, c.mMin);
    EXPECT_EQ(r.mHinges[0].mMaxAngle, c.mMax);
    // The row's names count from one: mTuning2 and mTuning3 are entries 1 and 2 of the array, the
    // two that differ between records.
    const float tuning[9] = {0.01f, c.mTuning2, c.mTuning3, 0.5f, 0.5f, 0.2f, 0.01f, 1.0f, 0.2f};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(r.mTuning[i], tuning[i]) << i;
    EXPECT_EQ(r.mColour[2], 1.0f);
    EXPECT_EQ(r.mTrailing[1], 0u);
  }
}

TEST(AttachPointSet, SetPointsMakesAHingePerPointGiven) {
  AttachPointSet set(AttachPointKind::kMotorbike);
  // The calls below share this record, so each must replace what the one before left. It starts
  // out pivoted, as the table above shows for motorbike record 2.
  AttachRecord& r = *set.GetRecord(2);
  const cVector3 centre(1.0f, 2.0f, 3.0f), pivot(1.0f, 1.0f, 1.0f), third(0.0f, 2.0f, 0.0f);

  r.SetPoints(&centre, nullptr, nullptr);  // neither pivot nor third point
  EXPECT_EQ(r.mHingeCount, 0);
  EXPECT_EQ(r.mbPivoted, 0u);

  r.SetPoints(&centre, &pivot, &third);
  EXPECT_EQ(r.mHingeCount, 2);
  EXPECT_EQ(r.mbPivoted, 1u);
  // An offset is the centre minus the point: 3 - 1 = 2 in z for the pivot, and 1 - 0 = 1 in x and
  // 2 - 2 = 0 in y for the third point.
  EXPECT_EQ(r.mHinges[0].mOffset.z, 2.0f);
  EXPECT_EQ(r.mHinges[1].mOffset.x, 1.0f);
  EXPECT_EQ(r.mHinges[1].mOffset.y, 0.0f);

  r.SetPoints(&centre, nullptr, &third);  // a third point alone is the first hinge
  EXPECT_EQ(r.mHingeCount, 1);
  // 3 - 0 = 3 comes from the third point; a pivot hinge left from the last call would give 2.
  EXPECT_EQ(r.mHinges[0].mOffset.z, 3.0f);

  r.SetPoints(nullptr, &pivot, &third);  // no centre: nothing
  EXPECT_EQ(r.mHingeCount, 0);
  EXPECT_EQ(r.mbPivoted, 0u);

  // 300 characters are cut to 255 with the terminator kept, which the read back as a C string
  // relies on.
  set.SetFolder(std::string(300, 'f').c_str());
  EXPECT_EQ(std::string(set.mText[0]).size(), 255u);
  set.SetFolder("vehicles\\ATVs\\Quad");
  EXPECT_STREQ(set.mText[0], "vehicles\\ATVs\\Quad");
}

}  // namespace
