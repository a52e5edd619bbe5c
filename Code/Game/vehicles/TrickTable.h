// The trick table: every trick's definition by trick id (0 to 142, 0 being
// no trick), every bonus's points by bonus id (0 to 32), the trick-scoring
// values read once from "Settings/Tricks.xml", the animation sets chosen per
// family, and the compiled-in names of tricks and bonuses.
//
// Rules:
// - One table, made by Create at start-up (after the sound set-up) and freed
//   by Destroy at shutdown; Get returns it, null before Create or when memory
//   ran out.
// - Records and scores hold their defaults from Create on; Load reads the
//   file over them. Afterwards they are read-only; only the selected-set
//   arrays change (the animation sets write them when a script chooses one).
// - Ids come from clips and event values too, so every lookup checks them:
//   GetTrick answers null outside 0..142 (callers treat that as no trick)
//   and the name lookups answer their stated "none".
// - The rotation scores multiply in 64 bits and saturate at the 32-bit range.
// - The name lookups need no table: they are plain functions, so that they
//   can be installed as hooks in lower libraries (the animation sets name
//   their tricks through GetTrickName).
// - Main thread only.
#pragma once

#include <cstdint>

class cSerialiser;
class cStream;

inline constexpr const char* kTricksFileName = "Settings/Tricks.xml";

// Trick ids the rest of the game uses by number.
enum TrickId : int32_t {
  kTrickNone = 0,
  kTrickWheelie = 1,
  kTrickStoppie = 2,
  kTrickBicycle = 3,
  kTrickPowerDown = 4,
  kTrickNitro = 5,
  kTrickWallRide = 6,
  kTrickGrind = 83,
};

// Bonus ids scored by number here.
enum BonusId : int32_t {
  kBonusRoadKill = 7,
  kBonusPowerslide = 8,
};

struct TrickRecord {
  int32_t mInitialScore = 0;
  float mMinHoldingTime = 0.5f;  // seconds held before holding points accrue
  int32_t mHoldingScore = 100;   // per quarter second held beyond mMinHoldingTime
  int32_t mMultiplierAffected = 1;
  int32_t mMultiplierIncremented = 1;  // read and kept
  float mIsLandable = 0.0f;            // read and kept
  // The four animation fields are read only when mIsAnimation is non-zero.
  float mSpeed = 0.0f;
  int32_t mLoopEnd = 0;
  int32_t mLoopStart = 0;
  float mLoopSpeed = 0.0f;
  int32_t mIsAnimation = 0;
  int32_t mIsGroundTrick = 0;
  int32_t mIsAirTrick = 0;
  int32_t mIsBailPose = 0;
  int32_t mUseFullCollision = 0;
  int32_t mRestrictedToRider = -1;  // -1: every rider
};

class TrickTable {
 public:
  static constexpr int32_t kTrickCount = 143;
  static constexpr int32_t kBonusCount = 33;
  // The bonus name table holds one pair more: a second CarCrash that a
  // lookup by id never reaches.
  static constexpr int32_t kBonusNamePairs = 34;
  static constexpr int32_t kPoseSetCount = 4;
  static constexpr int32_t kTrickSetCount = 8;
  static constexpr int32_t kBikeTrickSetCount = 4;

  // Makes the one table (defaults in place, no selected sets) or returns the
  // existing one; null with a message when memory runs out.
  static TrickTable* Create();
  static void Destroy();
  static TrickTable* Get();

  TrickTable();

  // Every record, score and scoring value back to its default.
  void SetDefaults();
  // The defaults, then kTricksFileName through the file-system manager.
  // False, silently, when the file cannot be opened (the defaults stand),
  // and false too when its text is no XML (the serialiser says so). Missing
  // values keep their defaults and are no failure.
  bool Load();
  // The defaults, then the file's text from the stream (which a serialiser
  // closes; the stream object stays the caller's). False when the text is
  // no XML.
  bool LoadFromStream(cStream* stream);
  // Reads the root's values, the tricks and the bonuses from an opened
  // serialiser standing on the root element, over what the table holds.
  void Read(cSerialiser& s);

  // The record of a trick id, or null outside 0..142.
  const TrickRecord* GetTrick(int32_t trickId) const;
  // Points of a bonus id; 0 outside 0..32.
  int32_t GetBonusScore(int32_t bonusId) const;
  // mXRotScore × count and mYRotScore × count, saturated to 32 bits.
  int32_t GetXRotScore(int32_t count) const;
  int32_t GetYRotScore(int32_t count) const;

  // The element name of a trick id ("Wheelie"), null for an id the name
  // table does not hold.
  static const char* GetTrickName(int32_t trickId);
  // The string name of its display text: that of ids 1 to 142, and
  // "TRICK_NONE" for every other id.
  static const char* GetTrickDisplayStringName(int32_t trickId);
  // The display text from the text string table.
  static const char* GetTrickDisplayName(int32_t trickId);
  // The element name of a bonus id, null outside 0..32.
  static const char* GetBonusName(int32_t bonusId);

  TrickRecord mTricks[kTrickCount];
  int32_t mBonusScores[kBonusCount];
  int32_t mXRotScore;
  int32_t mYRotScore;
  int32_t mBigAirScore;   // read and kept
  float mBigAirTime;      // read and kept
  float mSafeGroundTime;  // seconds on safe ground before a running combo is banked
  float mZorvexFireMultiplier;
  float mMinGTHoldingScore;
  float mMaxGTHoldingScore;  // read and kept
  float mMinGTSpeed;
  float mGTSpeedMultiplier;  // read and kept
  float mMaxGTSpeed;
  // Name hashes of the chosen animation sets; zero until chosen.
  uint32_t mSelectedPoseSets[kPoseSetCount];
  uint32_t mSelectedTrickSets[kTrickSetCount];
  uint32_t mSelectedBikeTrickSets[kBikeTrickSetCount];
  // The trick list page's ids: four bail poses, eight air tricks (X then Y,
  // each up, right, down, left), four ground tricks; 0 until a loadout
  // writes them.
  static constexpr int32_t kTrickListCount = 16;
  int32_t mTrickList[kTrickListCount] = {};
};
