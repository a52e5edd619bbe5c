// WorldParticles: the particle systems a level places at fixed points of its
// world, read from its placement file (".wpd"), each emitting one particle a
// frame at its place, turned by its frame and scaled in speed. The same file
// format holds the particle editor's placements; both sides read and write
// it through the functions here.
//
// The file (binary serialiser, text log, version 1.0): "mNumParticleSystems"
// (int32), then per entry "Name" (64 bytes), "Index" (int32, the editor's),
// "Mat" (three rows right, up, forward), "Pos" (cVector3) and "Vel" (the
// speed factor).
//
// Rules:
// - Outside data: a count below 0, beyond kMaxPlacements or beyond what the
//   file's bytes can hold is refused with a message (nothing is loaded);
//   a name is cut at byte 63; a field the entry lacks reads as zero; an
//   entry with a non-finite number is dropped with a message.
// - A placement naming a system the manager does not hold is dropped at
//   load, silently; the others keep their handles and channels for the
//   life of the level.
// - Main thread only; Emit allocates nothing.
#pragma once

#include <cstdint>

#include "Kiln/cFieldLayout.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cOwnedArray.h"
#include "Kiln/cVector.h"
#include "particles/ParticleManager.h"

class cStream;

class WorldParticles {
 public:
  static constexpr int32_t kNameBytes = 64;
  // More placements than any level uses; a larger count is refused.
  static constexpr int32_t kMaxPlacements = 1024;
  // The bytes one whole entry takes: its fields, and in keyed files the key
  // before each. A count of more entries than the file's bytes hold is
  // refused (a keyed read would otherwise wrap round and read the same
  // entries again).
  static constexpr int32_t kEntryBytes = kNameBytes + 4 + 36 + 12 + 4;
  // Keyed: the keys, and the frame and place kept as objects of their rows.
  static constexpr int32_t kKeyedEntryBytes = 240;
  static constexpr float kFileVersion = 1.0f;

  // One entry of the file as read or written.
  struct FileEntry {
    char mName[kNameBytes];
    int32_t mIndex;
    cMatrix33 mFrame;
    cVector3 mPosition;
    float mSpeed;
  };

  // One placed system.
  struct Placement {
    cVector3 mPosition;
    cMatrix33 mFrame;
    float mSpeed = 0.0f;
    ParticleHandle mSystem;
    cFieldLayout::Handle mPositionChannel;
    cFieldLayout::Handle mVelocityChannel;
  };

  WorldParticles() = default;
  ~WorldParticles() { Free(); }
  WorldParticles(const WorldParticles&) = delete;
  WorldParticles& operator=(const WorldParticles&) = delete;

  // levelFolder ("Levels\" and the level's path) + "\World\" + levelName +
  // ".wpd" into out; false (out empty) when it does not fit.
  static bool MakeFileName(const char* levelFolder, const char* levelName, char* out, int32_t outBytes);

  // Count 0, no records.
  void Clear();
  // Reads the placement file (a missing file loads nothing, quietly). The
  // number of placements kept.
  int32_t Load(const char* fileName);
  // One particle for every placement.
  void Emit();
  void Free();

  int32_t GetCount() const { return mCount; }
  // The entries the last Load read from its file, kept or not.
  int32_t GetFileCount() const { return mFileCount; }
  const Placement& GetPlacement(int32_t index) const { return mRecords[index]; }

  // Reads the entries of an open file stream into out (room for capacity
  // entries); the count read, or -1 when the file is refused (with a
  // message naming it). A count beyond the room is refused, or with clamp
  // set only the first capacity entries are read. Closes the stream.
  static int32_t ReadEntries(cStream* stream, FileEntry* out, int32_t capacity, bool clamp = false);
  // Opens fileName and reads it as above; -1 when it does not open (quiet).
  static int32_t ReadFile(const char* fileName, FileEntry* out, int32_t capacity, bool clamp = false);
  // Writes the entries through the file layer; false with a message when
  // the file cannot be written.
  static bool WriteFile(const char* fileName, const FileEntry* entries, int32_t count);

  // Turns the record's channels as a placement does: position + offset ×
  // frame, (velocity × speed) × frame. Shared with the particle editor.
  static void Place(char* record, const cFieldLayout::Handle& positionChannel,
                    const cFieldLayout::Handle& velocityChannel, const cVector3& position, const cMatrix33& frame,
                    float speed);

 private:
  cOwnedArray<Placement> mRecords;
  int32_t mCount = 0;
  int32_t mFileCount = 0;
};
