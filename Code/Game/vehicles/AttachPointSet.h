// AttachPointSet: how the physical parts of a trick-vehicle kind sit on it
// (body, exhaust, and on the motorbike handlebars, forks, swing arm and the
// rest), with the kind's steering and suspension constants that turn its
// animated parts. Each kind builds its set in its load from its part table
// and point file and hands each record to the part it describes.
//
// Rules:
// - The constants and the records' defaults depend only on the kind (and,
//   for the kart, on the game mode); the records come in two classes, the
//   motorbike's and the four-wheelers'.
// - Text buffers are bounded; a folder name that does not fit is cut.
// - Main thread only; nothing here allocates.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

enum class AttachPointKind : int32_t { kATV, kMotorbike, kCar, kKart, kTrike };

// The two record classes.
enum class AttachRecordClass : int32_t { kFourWheel, kMotorbike };

struct AttachHinge {
  cVector3 mOffset;  // attach offset: centre − pivot (or − third point)
  cVector3 mAxis;
  float mMinAngle;  // radians
  float mMaxAngle;
};

struct AttachRecord {
  static constexpr int32_t kTuningCount = 9;
  static constexpr int32_t kMaxHinges = 2;

  // The defaults, then the variant of the record class and index.
  void Init(AttachRecordClass recordClass, int32_t index);
  // Clears the hinges and the pivoted flag; with a centre, each of pivot and
  // third point (in this order, either may be null) adds a hinge whose
  // attach offset is centre − that point and sets the pivoted flag.
  void SetPoints(const cVector3* centre, const cVector3* pivot, const cVector3* third);

  uint32_t mbPresent;  // the part's model file exists (set by the kind)
  uint32_t mbPivoted;  // at least one attach offset
  const char* mpModelFile;
  cVector3 mLocalPosition;
  float mTuning[kTuningCount];
  float mColour[3];
  int32_t mHingeCount;  // 0..2
  AttachHinge mHinges[kMaxHinges];
  uint32_t mTrailing[2];
};

class AttachPointSet {
 public:
  static constexpr int32_t kTextBuffers = 5;
  static constexpr int32_t kTextBytes = 256;
  static constexpr int32_t kMaxConstants = 8;
  static constexpr int32_t kMaxRecords = 7;
  // The game mode whose kart uses its second set of suspension constants.
  static constexpr int32_t kKartAlternateGameMode = 3;

  // The kind's constants and records; empty text buffers.
  explicit AttachPointSet(AttachPointKind kind, int32_t gameMode = 0);

  // Writes the folder (cut to fit) into the first text buffer.
  void SetFolder(const char* folder);

  AttachPointKind GetKind() const { return mKind; }
  AttachRecordClass GetRecordClass() const {
    return mKind == AttachPointKind::kMotorbike ? AttachRecordClass::kMotorbike : AttachRecordClass::kFourWheel;
  }
  int32_t GetConstantCount() const { return mConstantCount; }
  // The kind constant at index (the first is the steering-angle limit in
  // degrees), 0 outside the kind's constants.
  float GetConstant(int32_t index) const;
  int32_t GetRecordCount() const { return mRecordCount; }
  // The record at index, null outside the kind's records.
  AttachRecord* GetRecord(int32_t index);

  char mText[kTextBuffers][kTextBytes];
  // Two vectors the parts read: (0, 1.08, -0.3) and zero.
  cVector3 mVectorA;
  cVector3 mVectorB;
  float mConstants[kMaxConstants];
  AttachRecord mRecords[kMaxRecords];

 private:
  AttachPointKind mKind;
  int32_t mConstantCount;
  int32_t mRecordCount;
};

// Names of the ATV's constants.
enum ATVAttachConstant : int32_t {
  kATVSteerLimit = 0,
  kATVFrontSuspensionGain = 1,
  kATVFrontSuspensionOffset = 2,
  kATVRearSuspensionGain = 3,
  kATVRearSuspensionOffset = 4,
  kATVShockStretchGain = 5,
  kATVShockStretchOffset = 6,
  kATVShockTilt = 7,
};
