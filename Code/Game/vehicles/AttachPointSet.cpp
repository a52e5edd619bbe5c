// AttachPointSet: the kinds' constants and the two record classes.
#include "vehicles/AttachPointSet.h"

#include <cstring>
#include <initializer_list>

#include "Kiln/Utf8.h"

namespace {

constexpr float kTuningDefaults[AttachRecord::kTuningCount] = {0.01f, 0.5f, 0.2f, 0.5f, 0.5f, 0.2f, 0.01f, 1.0f, 0.2f};

// 15 degrees in radians.
constexpr float kBarAngle = 0.2617994f;

// The part of a record that differs by variant. Init copies it over the shared defaults, with the
// angles in radians and the two tuning values going to mTuning[1] and mTuning[2].
struct RecordVariant {
  cVector3 mAxis;
  float mMinAngle;
  float mMaxAngle;
  float mTuning2;  // the second and third tuning values
  float mTuning3;
};

// Records 1 to 6 of the motorbike; record 1 of the four-wheelers is the
// motorbike's record 6.
constexpr RecordVariant kMotorbikeVariants[6] = {
    {{0.9f, 0.0f, 0.0f}, -0.55f, 0.4f, 0.5f, 0.8f},
    {{0.707f, 0.0f, 0.707f}, -kBarAngle, kBarAngle, 0.6f, 0.8f},
    {{-0.707f, 0.0f, 0.707f}, -kBarAngle, kBarAngle, 0.5f, 0.5f},
    {{0.707f, 0.0f, 0.707f}, -kBarAngle, kBarAngle, 0.4f, 0.7f},
    {{-0.707f, 0.0f, 0.707f}, -kBarAngle, kBarAngle, 0.6f, 0.3f},
    {{0.9f, 0.0f, 0.0f}, -0.7f, 0.25f, 0.7f, 0.9f},
};

// mCount separates real constants from padding: the ATV's last two zeros are constants, while the
// car's seven unlisted values are only zero fill.
struct KindConstants {
  int32_t mCount;
  float mValues[AttachPointSet::kMaxConstants];
};

// Atv.h repeats these numbers as its own named constants, so a change here has to be made there
// too.
constexpr KindConstants kATVConstants = {8, {20.0f, 37.5f, -7.0f, -100.0f, 22.5f, 1.0f, 0.0f, 0.0f}};
constexpr KindConstants kMotorbikeConstants = {5, {40.0f, 130.0f, 20.0f, 120.0f, 22.0f}};
constexpr KindConstants kCarConstants = {1, {90.0f}};
constexpr KindConstants kKartConstants = {8, {20.0f, 100.0f, -7.0f, 90.0f, 0.0f, 1.0f, 0.0f, 0.0f}};
constexpr KindConstants kKartAlternateConstants = {8, {20.0f, 37.5f, -7.0f, 20.0f, 0.0f, 1.0f, 0.0f, 0.0f}};
constexpr KindConstants kTrikeConstants = {6, {20.0f, 60.0f, -15.0f, 1.0f, 0.0f, 0.0f}};

// The game mode matters only to the kart. The return after the switch gives a kind value outside
// the enum the car's set, so the reference is always valid.
const KindConstants& ConstantsOf(AttachPointKind kind, int32_t gameMode) {
  switch (kind) {
    case AttachPointKind::kATV: return kATVConstants;
    case AttachPointKind::kMotorbike: return kMotorbikeConstants;
    case AttachPointKind::kCar: return kCarConstants;
    case AttachPointKind::kKart:
      return gameMode == AttachPointSet::kKartAlternateGameMode ? kKartAlternateConstants : kKartConstants;
    case AttachPointKind::kTrike: return kTrikeConstants;
  }
  return kCarConstants;
}

}  // namespace

// Writes every field, so it can also be run on a record already in use. Hinge 0 alone receives a
// variant's axis and limits; hinge 1 stays zero.
void AttachRecord::Init(AttachRecordClass recordClass, int32_t index) {
  const cVector3 zero(0.0f, 0.0f, 0.0f);
  mbPresent = 0;
  mbPivoted = 1;
  mpModelFile = nullptr;
  mLocalPosition = zero;
  for (int32_t i = 0; i < kTuningCount; ++i) mTuning[i] = kTuningDefaults[i];
  mColour[0] = mColour[1] = mColour[2] = 1.0f;
  mHingeCount = 0;
  for (AttachHinge& hinge : mHinges) hinge = AttachHinge{zero, zero, 0.0f, 0.0f};
  mTrailing[0] = mTrailing[1] = 0;

  if (index == 0) {
    mbPivoted = 0;
    return;
  }
  // Maps the index to a row of the variant table. Motorbike record 6 and four-wheel record 1 both
  // reach row 5, with limits -0.7 to 0.25 and tuning 0.7 and 0.9. Other four-wheel indices become
  // -1 and keep the defaults.
  const int32_t variant = recordClass == AttachRecordClass::kMotorbike ? index - 1 : (index == 1 ? 5 : -1);
  if (variant < 0 || variant >= 6) return;
  const RecordVariant& v = kMotorbikeVariants[variant];
  mHinges[0].mAxis = v.mAxis;
  mHinges[0].mMinAngle = v.mMinAngle;
  mHinges[0].mMaxAngle = v.mMaxAngle;
  mTuning[1] = v.mTuning2;
  mTuning[2] = v.mTuning3;
}

// Run this after Init, never before: it rewrites the offsets and leaves each hinge's axis and
// limits alone, whereas Init would zero the offsets and the count.
void AttachRecord::SetPoints(const cVector3* centre, const cVector3* pivot, const cVector3* third) {
  mHingeCount = 0;
  mbPivoted = 0;
  if (centre == nullptr) return;
  for (const cVector3* point : {pivot, third}) {
    if (point == nullptr) continue;
    // Hinges are filled without gaps, so a third point given without a pivot lands in hinge 0 and
    // takes that hinge's axis.
    mHinges[mHingeCount++].mOffset = *centre - *point;
    mbPivoted = 1;
  }
}

AttachPointSet::AttachPointSet(AttachPointKind kind, int32_t gameMode)
    : mVectorA(0.0f, 1.08f, -0.3f), mVectorB(0.0f, 0.0f, 0.0f), mConstants{}, mKind(kind) {
  std::memset(mText, 0, sizeof mText);
  const KindConstants& constants = ConstantsOf(kind, gameMode);
  mConstantCount = constants.mCount;
  for (int32_t i = 0; i < kMaxConstants; ++i) mConstants[i] = i < constants.mCount ? constants.mValues[i] : 0.0f;
  mRecordCount = kind == AttachPointKind::kMotorbike ? kMaxRecords : 2;
  // All seven records are initialised, even when the kind uses two. The spare ones are set up as
  // index 0, unpivoted, and GetRecord does not hand them out.
  for (int32_t i = 0; i < kMaxRecords; ++i) mRecords[i].Init(GetRecordClass(), i < mRecordCount ? i : 0);
}

void AttachPointSet::SetFolder(const char* folder) {
  // A null folder is stored as empty text.
  strncopyz(mText[0], folder != nullptr ? folder : "", kTextBytes - 1);
}

float AttachPointSet::GetConstant(int32_t index) const {
  return index >= 0 && index < mConstantCount ? mConstants[index] : 0.0f;
}

AttachRecord* AttachPointSet::GetRecord(int32_t index) {
  // The pointer leads into this set, so it must not outlive it.
  return index >= 0 && index < mRecordCount ? &mRecords[index] : nullptr;
}
