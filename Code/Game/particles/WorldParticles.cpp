// WorldParticles: the placement file's reader and writer, and the placed
// systems' emission.
#include "particles/WorldParticles.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "particles/ParticleChannels.h"
#include "particles/cParticleSystem.h"

namespace {

constexpr const char kCountField[] = "mNumParticleSystems";

bool IsFinite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Covers every floating-point field of an entry: the three matrix rows, the position and the
// speed.
bool IsFinite(const WorldParticles::FileEntry& e) {
  return IsFinite(e.mFrame.row[0]) && IsFinite(e.mFrame.row[1]) && IsFinite(e.mFrame.row[2]) && IsFinite(e.mPosition) &&
         std::isfinite(e.mSpeed);
}

}  // namespace

bool WorldParticles::MakeFileName(const char* levelFolder, const char* levelName, char* out, int32_t outBytes) {
  if (out == nullptr || outBytes < 1) return false;
  // Cleared before the other checks, so a caller that ignores a false result finds an empty string
  // rather than old text.
  out[0] = '\0';
  if (levelFolder == nullptr || levelName == nullptr) return false;
  const int written = std::snprintf(out, static_cast<size_t>(outBytes), "%s\\World\\%s.wpd", levelFolder, levelName);
  // snprintf returns the length the full path needs without its terminator. Folder "L1" and name
  // "A" make 14 characters, so a 14-byte buffer is refused and 15 bytes are enough. A cut path
  // could name another file.
  if (written < 0 || written >= outBytes) {
    out[0] = '\0';
    return false;
  }
  return true;
}

void WorldParticles::Clear() {
  mRecords.Reset();
  mCount = 0;
  mFileCount = 0;
}

void WorldParticles::Free() { Clear(); }

// Returns the number of entries stored in out, or -1 when the file is refused. Zero is a valid
// result for a file that has no usable placements.
int32_t WorldParticles::ReadEntries(cStream* stream, FileEntry* out, int32_t capacity, bool clamp) {
  if (stream == nullptr || out == nullptr) return -1;
  // Measured before the serialiser opens, so bytes used by a file header are counted too and the
  // limit can only err on the high side.
  const int64_t bytes = stream->GetRemaining();
  cBinSerialiser serialiser(stream, cSerialiser::TextLog, kFileVersion);
  if (!serialiser.Open()) {
    DebugPrintf("WorldParticles: '%s' is not a placement file; nothing loaded\n", serialiser.GetFileName());
    serialiser.Close();
    return -1;
  }
  int32_t count = 0;
  const bool hasCount = serialiser.Serialise(kCountField, &count, INT32_MIN, INT32_MAX);
  // A count the bytes cannot hold, or one beyond the room, is refused:
  // it would otherwise size the records as read.
  const int64_t fits = bytes > 0 ? bytes / (serialiser.IsKeyed() ? kKeyedEntryBytes : kEntryBytes) : 0;
  // Clamping applies only to a count the bytes can hold. With room for 10 and bytes for 20, a
  // count of 12 becomes 10, while a count of 1000 is left alone and refused below.
  if (hasCount && clamp && count > capacity && count <= fits) {
    DebugPrintf("WorldParticles: '%s' gives %d placements; the first %d are read\n", serialiser.GetFileName(),
                static_cast<int>(count), static_cast<int>(capacity));
    count = capacity;
  }
  if (!hasCount || count < 0 || count > capacity || count > fits) {
    DebugPrintf("WorldParticles: '%s' gives %d placements (room for %d, bytes for %lld); nothing loaded\n",
                serialiser.GetFileName(), static_cast<int>(count), static_cast<int>(capacity),
                static_cast<long long>(fits));
    serialiser.Close();
    return -1;
  }
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Indexed by kept, not i, so the next entry overwrites a dropped one and the result has no
    // gaps. If the second of three entries is bad, the third lands in out[1] and 2 is returned.
    FileEntry& e = out[kept];
    // Fields the entry lacks read as zero rather than as the last entry's.
    std::memset(&e, 0, sizeof e);
    // WriteFile writes the same fields in the same order; change both together.
    serialiser.SerialiseRaw("Name", e.mName, kNameBytes);
    // The name is raw bytes from the file and may lack a terminator, which the message below and
    // the lookup in Load rely on.
    e.mName[kNameBytes - 1] = '\0';
    serialiser.Serialise("Index", &e.mIndex, INT32_MIN, INT32_MAX);
    serialiser.Serialise("Mat", &e.mFrame);
    serialiser.Serialise("Pos", &e.mPosition);
    serialiser.Serialise("Vel", &e.mSpeed, -cSerialiser::kFloatLimit, cSerialiser::kFloatLimit);
    // Place would carry such a value into the position or velocity of each particle emitted here.
    if (!IsFinite(e)) {
      DebugPrintf("WorldParticles: '%s' entry %d ('%s') holds a number that is not finite; dropped\n",
                  serialiser.GetFileName(), static_cast<int>(i), e.mName);
      continue;
    }
    ++kept;
  }
  serialiser.Close();
  return kept;
}

int32_t WorldParticles::ReadFile(const char* fileName, FileEntry* out, int32_t capacity, bool clamp) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* stream = files != nullptr && fileName != nullptr ? files->Open(fileName, kOpenRead, 0) : nullptr;
  // The same -1 as for a refused file, so a caller cannot tell the two apart by the result.
  if (stream == nullptr) return -1;
  return ReadEntries(stream, out, capacity, clamp);
}

bool WorldParticles::WriteFile(const char* fileName, const FileEntry* entries, int32_t count) {
  // Checked before the file is opened for writing, so a bad call does not touch an existing file.
  if (count < 0 || count > kMaxPlacements || (count > 0 && entries == nullptr)) {
    DebugPrintf("WorldParticles: %d placements cannot be written\n", static_cast<int>(count));
    return false;
  }
  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* stream = files != nullptr && fileName != nullptr ? files->Open(fileName, kOpenWrite, 0) : nullptr;
  if (stream == nullptr) {
    DebugPrintf("WorldParticles: cannot write '%s'\n", fileName != nullptr ? fileName : "");
    return false;
  }
  cBinSerialiser serialiser(stream, cSerialiser::TextLog, kFileVersion);
  bool ok = serialiser.Open();
  int32_t n = count;
  // The call stands left of && so that it runs even after an earlier failure, here and in the loop
  // below; ok only gathers the results.
  ok = serialiser.Serialise(kCountField, &n, INT32_MIN, INT32_MAX) && ok;
  for (int32_t i = 0; i < count; ++i) {
    // A copy, because the name is terminated in place and the caller's entries are const.
    FileEntry e = entries[i];
    e.mName[kNameBytes - 1] = '\0';
    ok = serialiser.SerialiseRaw("Name", e.mName, kNameBytes) && ok;
    ok = serialiser.Serialise("Index", &e.mIndex, INT32_MIN, INT32_MAX) && ok;
    ok = serialiser.Serialise("Mat", &e.mFrame) && ok;
    ok = serialiser.Serialise("Pos", &e.mPosition) && ok;
    ok = serialiser.Serialise("Vel", &e.mSpeed, -cSerialiser::kFloatLimit, cSerialiser::kFloatLimit) && ok;
  }
  ok = serialiser.Close() && ok;
  // The file is committed when its stream closes.
  ok = serialiser.CloseStream() == kFileErrorNone && ok;
  if (!ok) DebugPrintf("WorldParticles: writing '%s' failed\n", fileName);
  return ok;
}

int32_t WorldParticles::Load(const char* fileName) {
  // Done first, so a load that fails leaves no placements from the previous level.
  Clear();
  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* stream = files != nullptr && fileName != nullptr ? files->Open(fileName, kOpenRead, 0) : nullptr;
  if (stream == nullptr) return 0;
  // The count is checked against the bytes before anything is sized by it.
  const int64_t bytes = stream->GetRemaining();
  // An upper bound taken from the file's size, capped at kMaxPlacements. ReadEntries checks again,
  // using the keyed entry size for keyed files.
  int64_t room = bytes > 0 ? bytes / kEntryBytes : 0;
  if (room > kMaxPlacements) room = kMaxPlacements;
  cOwnedArray<FileEntry> entries;
  if (room > 0 && !entries.Allocate(static_cast<size_t>(room))) {
    DebugPrintf("WorldParticles: no memory for the placements of '%s'\n", fileName);
    stream->Close();
    return 0;
  }
  // ReadEntries refuses a null out, so a file with no room for an entry gets this one instead. It
  // is not written to, because the capacity passed is then 0.
  FileEntry none;
  const int32_t read = ReadEntries(stream, room > 0 ? entries.Get() : &none, static_cast<int32_t>(room));
  if (read <= 0) return 0;
  // Counts the entries read, before their systems are looked up, so it can be larger than mCount.
  mFileCount = read;
  if (!mRecords.Allocate(static_cast<size_t>(read))) {
    DebugPrintf("WorldParticles: no memory for %d placements\n", static_cast<int>(read));
    return 0;
  }
  ParticleManager* manager = ParticleManager::GetInstance();
  for (int32_t i = 0; i < read; ++i) {
    const FileEntry& e = entries[i];
    const ParticleHandle handle = manager != nullptr ? manager->FindSystem(e.mName) : ParticleHandle{};
    cParticleSystem* system = handle.Get();
    // Entries whose system is not registered are skipped and the records stay packed: 5 entries
    // with 2 unknown names give mCount 3. mRecords is sized for all 5.
    if (system == nullptr) continue;
    Placement& p = mRecords[mCount++];
    p.mSystem = handle;
    // Looked up once here so that Emit does not search by name for every particle.
    p.mPositionChannel = system->FindParameter(ParticleChannel::kPosition);
    p.mVelocityChannel = system->FindParameter(ParticleChannel::kVelocity);
    p.mPosition = e.mPosition;
    p.mFrame = e.mFrame;
    p.mSpeed = e.mSpeed;
  }
  return mCount;
}

void WorldParticles::Place(char* record, const cFieldLayout::Handle& positionChannel,
                           const cFieldLayout::Handle& velocityChannel, const cVector3& position,
                           const cMatrix33& frame, float speed) {
  // A negative offset means the system lacks the channel; that part of the placement is then left
  // out.
  if (positionChannel.mOffset >= 0) {
    cVector3& p = cFieldLayout::Field<cVector3>(record, positionChannel);
    // The particle's own position is an offset in the placement's frame: it is turned first, then
    // moved. With an identity frame, position (10, 0, 0) and offset (0, 1, 0) give (10, 1, 0).
    p = position + p * frame;
  }
  if (velocityChannel.mOffset >= 0) {
    cVector3& v = cFieldLayout::Field<cVector3>(record, velocityChannel);
    // A velocity is scaled and turned but not moved. With an identity frame, (0, 2, 0) at speed 3
    // becomes (0, 6, 0).
    v = (v * speed) * frame;
  }
}

void WorldParticles::Emit() {
  for (int32_t i = 0; i < mCount; ++i) {
    const Placement& p = mRecords[i];
    // The handle is resolved on every call, and a placement whose system is gone is passed over.
    cParticleSystem* system = p.mSystem.Get();
    if (system == nullptr) continue;
    // One particle per placement and call. A system that has none to give is skipped for this
    // call, and the others still emit.
    char* record = system->AllocParticle();
    if (record == nullptr) continue;
    // Must come between AllocParticle and EmitParticle: it rewrites the values in the new record
    // from the placement's frame to the world before the particle is emitted.
    Place(record, p.mPositionChannel, p.mVelocityChannel, p.mPosition, p.mFrame, p.mSpeed);
    system->EmitParticle(record);
  }
}
