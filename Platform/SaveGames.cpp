// Save games as folders on the save drive, the keyed content signature and
// the dashboard launch. See SaveGames.h for the rules.
#include "Platform/SaveGames.h"

#include <sys/random.h>

#include <cstdio>
#include <cstring>

#include "Platform/System.h"

#if defined(__clang__)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#endif
#endif

namespace Platform {

namespace {

// ---- Names ----

bool IsSaveName(const char* name) {
  // The length limit matches SaveGameInfo::name, which holds kMaxNameBytes and the terminator, so
  // FindFirstSaveGame can copy an accepted name without cutting it.
  if (name == nullptr || name[0] == '\0' || std::strlen(name) > kMaxNameBytes) return false;
  // Either of these would point DeleteSaveGame at the drive's own folder or its parent instead of
  // a save game.
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (const char* c = name; *c != '\0'; ++c) {
    const unsigned char ch = static_cast<unsigned char>(*c);
    // The cast to unsigned matters where char is signed: a byte such as 0xC3 would be negative
    // there, count as below 0x20 and be refused.
    if (ch < 0x20 || std::strchr("\\/<>:\"|?*", ch) != nullptr) return false;
  }
  return true;
}

// "U:" or "U:\" and a name into "U:\name" (+ suffix); false when it does not fit.
bool JoinPath(const char* drive, const char* name, const char* suffix, char* out, size_t capacity) {
  if (drive == nullptr || drive[0] == '\0') return false;
  const size_t driveLength = std::strlen(drive);
  const bool separated = drive[driveLength - 1] == '\\' || drive[driveLength - 1] == '/';
  // snprintf returns the length it wanted to write, so a cut path shows as written >= capacity.
  // "U:\" with name "A" and suffix "\" gives 5 characters and needs a capacity of 6; on false, out
  // may hold a cut path.
  const int written = std::snprintf(out, capacity, "%s%s%s%s", drive, separated ? "" : "\\", name, suffix);
  return written > 0 && size_t(written) < capacity;
}

// ---- SHA-1 ----

// The hash's rounds teach a fuzzer nothing about the save's checks and cost
// it most of its time when instrumented: they are left out of coverage, and
// the block function out of the address checks too (its caller checks each
// range it hashes as a whole, once).
#if defined(__clang__)
#define ZORVEX_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#define ZORVEX_NO_ADDRESS_CHECKS __attribute__((no_sanitize("address")))
#if __has_feature(address_sanitizer)
#define ZORVEX_CHECK_RANGE 1
#endif
#else
#define ZORVEX_NO_COVERAGE
#define ZORVEX_NO_ADDRESS_CHECKS
#endif
// Inlined even at -O1, where a call per round doubled the hash's cost.
#define ZORVEX_INLINE __attribute__((always_inline))

// bits must lie between 1 and 31: at 0 the right shift would be by 32, which is undefined for a
// 32-bit value. The callers pass 1, 5 and 30.
ZORVEX_NO_COVERAGE ZORVEX_INLINE inline uint32_t Rotate(uint32_t value, int bits) {
  return (value << bits) | (value >> (32 - bits));
}

// Leaves mOuterPad and mOpen alone: SignatureBegin fills the outer pad before it calls this, and
// the pad must survive until SignatureEnd.
void Sha1Start(SignatureContext* c) {
  c->mState[0] = 0x67452301u;
  c->mState[1] = 0xEFCDAB89u;
  c->mState[2] = 0x98BADCFEu;
  c->mState[3] = 0x10325476u;
  c->mState[4] = 0xC3D2E1F0u;
  c->mLength = 0;
  c->mBlockBytes = 0;
}

ZORVEX_NO_COVERAGE ZORVEX_NO_ADDRESS_CHECKS void Sha1Block(SignatureContext* c, const uint8_t* block) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i) {
    // Bytes are joined high byte first whatever the host's byte order: 01 02 03 04 becomes
    // 0x01020304. The casts come before the shifts so that a byte of 0x80 or more does not shift
    // into an int's sign bit.
    w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 | uint32_t(block[4 * i + 2]) << 8 |
           uint32_t(block[4 * i + 3]);
  }
  for (int i = 16; i < 80; ++i) w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = c->mState[0], b = c->mState[1], cc = c->mState[2], d = c->mState[3], e = c->mState[4];
  // One loop per round kind keeps the round's choice out of the inner loop.
  auto round = [&](uint32_t f, uint32_t k, uint32_t word) ZORVEX_INLINE {
    const uint32_t t = Rotate(a, 5) + f + e + k + word;
    e = d;
    d = cc;
    cc = Rotate(b, 30);
    b = a;
    a = t;
  };
  for (int i = 0; i < 20; ++i) round((b & cc) | (~b & d), 0x5A827999u, w[i]);
  for (int i = 20; i < 40; ++i) round(b ^ cc ^ d, 0x6ED9EBA1u, w[i]);
  for (int i = 40; i < 60; ++i) round((b & cc) | (b & d) | (cc & d), 0x8F1BBCDCu, w[i]);
  for (int i = 60; i < 80; ++i) round(b ^ cc ^ d, 0xCA62C1D6u, w[i]);
  c->mState[0] += a;
  c->mState[1] += b;
  c->mState[2] += cc;
  c->mState[3] += d;
  c->mState[4] += e;
}

ZORVEX_NO_COVERAGE void Sha1Update(SignatureContext* c, const uint8_t* data, size_t bytes) {
#if defined(ZORVEX_CHECK_RANGE)
  // Reading the first bad byte here makes the sanitizer report it.
  if (const void* bad = __asan_region_is_poisoned(const_cast<uint8_t*>(data), bytes))
    (void)*static_cast<const volatile uint8_t*>(bad);
#endif
  // Counts padding too, which is why Sha1End saves the length before it pads.
  c->mLength += bytes;
  while (bytes > 0) {
    // Direct hashing needs an empty buffer, or these bytes would overtake the ones waiting in
    // mBlock. With 40 bytes waiting and 100 arriving, 24 complete the buffered block, 64 are
    // hashed straight from data and 12 are left in mBlock.
    if (c->mBlockBytes == 0 && bytes >= 64) {
      Sha1Block(c, data);  // whole blocks need no copy
      data += 64;
      bytes -= 64;
      continue;
    }
    const size_t take = bytes < 64 - c->mBlockBytes ? bytes : 64 - c->mBlockBytes;
    std::memcpy(c->mBlock + c->mBlockBytes, data, take);
    c->mBlockBytes += uint32_t(take);
    data += take;
    bytes -= take;
    if (c->mBlockBytes == 64) {
      Sha1Block(c, c->mBlock);
      c->mBlockBytes = 0;
    }
  }
}

void Sha1End(SignatureContext* c, uint8_t* out) {
  const uint64_t bits = c->mLength * 8;
  const uint8_t one = 0x80;
  // The marker byte, zeros up to 56 and the 8 length bytes end exactly on a block. A 3-byte
  // message takes 52 zeros; one with 60 bytes left in its block has 61 after the marker, fills
  // that block with 3 zeros and pads 56 more in a further one.
  Sha1Update(c, &one, 1);
  const uint8_t zero = 0;
  while (c->mBlockBytes != 56) Sha1Update(c, &zero, 1);
  uint8_t length[8];
  for (int i = 0; i < 8; ++i) length[i] = uint8_t(bits >> (56 - 8 * i));
  Sha1Update(c, length, 8);
  for (int i = 0; i < 5; ++i) {
    out[4 * i] = uint8_t(c->mState[i] >> 24);
    out[4 * i + 1] = uint8_t(c->mState[i] >> 16);
    out[4 * i + 2] = uint8_t(c->mState[i] >> 8);
    out[4 * i + 3] = uint8_t(c->mState[i]);
  }
}

// ---- The key ----

uint8_t gKey[64];
size_t gKeyBytes = 0;
int gFailBegins = 0;
int64_t gClusterBytes = kHostClusterBytes;

bool ReadStoredKey() {
  FileHandle file = OpenFile(kSignatureKeyPath, kAccessRead, kOpenExisting);
  if (!file) return false;
  uint8_t key[kSignatureKeyBytes];
  uint32_t read = 0;
  const bool whole = ReadFile(file, key, sizeof(key), &read) && read == sizeof(key);
  CloseFile(file);
  if (!whole) {
    DebugOutput("Save games: the signature key in the user data folder is damaged; saves made with it are refused\n");
    return false;
  }
  std::memcpy(gKey, key, sizeof(key));
  gKeyBytes = sizeof(key);
  return true;
}

// Puts the key in gKey only after it is committed to the drive: a signature made with a key that
// was never stored could not be checked in a later run.
bool MakeKey() {
  uint8_t key[kSignatureKeyBytes];
  if (getrandom(key, sizeof(key), 0) != ssize_t(sizeof(key))) {
    DebugOutput("Save games: the system's random source gave no signature key; nothing is signed\n");
    return false;
  }
  // Written whole or not at all: a half key would orphan every later save.
  FileHandle file = OpenReplacement(kSignatureKeyPath, kAccessWrite, false);
  uint32_t written = 0;
  bool stored = false;
  if (file) {
    if (WriteFile(file, key, sizeof(key), &written) && written == sizeof(key)) {
      stored = CommitFile(file);  // releases the handle in every case
    } else {
      CloseFile(file);  // discards the replacement
    }
  }
  if (!stored) {
    DebugOutput("Save games: the signature key could not be stored in the user data folder; nothing is signed\n");
    return false;
  }
  std::memcpy(gKey, key, sizeof(key));
  gKeyBytes = sizeof(key);
  DebugOutput("Save games: a new signature key was made and stored in the user data folder\n");
  return true;
}

// A loaded key wins, so one installed through SetSignatureKey keeps the key file from being read
// or made. Otherwise the stored file is read, and a new key is made when no file is found.
bool HaveKey() {
  if (gKeyBytes != 0) return true;
  // A damaged key file is left as it is: replacing it would orphan saves.
  if (GetAttributes(kSignatureKeyPath) != kInvalidAttributes) return ReadStoredKey();
  return MakeKey();
}

}  // namespace

// ---- Save games ----

uint32_t FindFirstSaveGame(const char* drive, SaveGameInfo* out) {
  char pattern[kMaxPathBytes + 1];
  if (out == nullptr || !JoinPath(drive, "*", "", pattern, sizeof(pattern))) return kErrorInvalidParameter;
  FindData data;
  FindHandle find = FindFirst(pattern, &data);
  if (!find) {
    const uint32_t error = LastFileError();
    return error == kErrorFileNotFound ? kErrorNoMoreFiles : error;
  }
  uint32_t result = kErrorNoMoreFiles;
  do {
    // continue goes to the FindNext test, so a skipped entry still moves the search on. Plain
    // files such as the signature key on the same drive are passed over here.
    if ((data.attributes & kAttributeDirectory) == 0 || !IsSaveName(data.name)) continue;
    if (!JoinPath(drive, data.name, "\\", out->directory, sizeof(out->directory))) continue;
    std::snprintf(out->name, sizeof(out->name), "%s", data.name);
    result = kErrorSuccess;
    break;
  } while (FindNext(find, &data));
  FindClose(find);
  return result;
}

uint32_t CreateSaveGame(const char* drive, const char* name, uint32_t disposition, char* directory, size_t capacity) {
  char path[kMaxPathBytes + 1];
  if (!IsSaveName(name)) return kErrorInvalidName;
  if (!JoinPath(drive, name, "", path, sizeof(path))) return kErrorFilenameTooLong;
  if (disposition != kSaveCreateNew && disposition != kSaveOpenAlways) return kErrorInvalidParameter;
  if (!CreateDirectory(path)) {
    const uint32_t error = LastFileError();
    if (error != kErrorAlreadyExists || disposition == kSaveCreateNew) return error;
    // The name may be taken by a plain file, which kSaveOpenAlways cannot open as a save game.
    if ((GetAttributes(path) & kAttributeDirectory) == 0) return kErrorAlreadyExists;
  }
  if (directory != nullptr && !JoinPath(drive, name, "\\", directory, capacity)) return kErrorFilenameTooLong;
  return kErrorSuccess;
}

uint32_t DeleteSaveGame(const char* drive, const char* name) {
  char path[kMaxPathBytes + 1];
  char pattern[kMaxPathBytes + 1];
  if (!IsSaveName(name)) return kErrorInvalidName;
  // Both paths are built before anything is removed, so a name that is too long leaves the save
  // game whole.
  if (!JoinPath(drive, name, "", path, sizeof(path)) || !JoinPath(drive, name, "\\*", pattern, sizeof(pattern))) {
    return kErrorFilenameTooLong;
  }
  if (GetAttributes(path) == kInvalidAttributes) return LastFileError();
  // A replacement that a killed save left is no listed file, yet it would
  // keep the folder from being removed.
  if (!ClearEndedReplacements(path)) return LastFileError();
  FindData data;
  FindHandle find = FindFirst(pattern, &data);
  if (find) {
    do {
      char file[kMaxPathBytes + 1];
      if ((data.attributes & kAttributeDirectory) != 0) continue;
      if (!JoinPath(path, data.name, "", file, sizeof(file)) || !DeleteFile(file)) {
        const uint32_t error = LastFileError();
        FindClose(find);
        return error != kErrorSuccess ? error : kErrorFilenameTooLong;
      }
    } while (FindNext(find, &data));
    FindClose(find);
  } else if (LastFileError() != kErrorFileNotFound) {
    // An empty folder is no failure: there is nothing to delete and the folder itself goes next.
    return LastFileError();
  }
  return RemoveDirectory(path) ? kErrorSuccess : LastFileError();
}

void SetClusterBytes(int64_t bytes) { gClusterBytes = bytes; }

uint32_t GetDiskClusterSize(const char* drive) {
  if (gClusterBytes >= 0) return uint32_t(gClusterBytes);
  DriveSpace space;
  return GetDriveSpace(drive, &space) ? space.clusterBytes : 0;
}

bool GetDiskFreeSpace(const char* drive, uint64_t* freeBytes) {
  DriveSpace space;
  if (freeBytes == nullptr || !GetDriveSpace(drive, &space)) return false;
  *freeBytes = space.freeBytes;
  return true;
}

// ---- Signature ----

void SetSignatureKey(const uint8_t* key, size_t bytes) {
  if (key == nullptr || bytes == 0) {
    gKeyBytes = 0;
    return;
  }
  gKeyBytes = bytes < sizeof(gKey) ? bytes : sizeof(gKey);
  std::memcpy(gKey, key, gKeyBytes);
}

void FailSignatureBegins(int count) { gFailBegins = count > 0 ? count : 0; }

bool SignatureBegin(uint32_t flags, SignatureContext* context) {
  if (context == nullptr) return false;
  // Closed first, so that after any failure below SignatureUpdate and SignatureEnd refuse the
  // context, even if the caller never initialised it.
  context->mOpen = false;
  if (gFailBegins > 0) {
    --gFailBegins;
    return false;
  }
  // Flags are tested first, so a call with wrong flags does not make and store a key.
  if (flags != 0 || !HaveKey()) return false;
  uint8_t innerPad[64];
  for (size_t i = 0; i < 64; ++i) {
    // A key shorter than 64 bytes is filled up with zeros: with 32 bytes, the second half of
    // innerPad is all 0x36 and that of mOuterPad all 0x5C. Keeping the outer pad in the context
    // lets SignatureEnd finish with the key of its Begin even if gKey changes meanwhile.
    const uint8_t k = i < gKeyBytes ? gKey[i] : 0;
    innerPad[i] = k ^ 0x36;
    context->mOuterPad[i] = k ^ 0x5C;
  }
  Sha1Start(context);
  Sha1Update(context, innerPad, sizeof(innerPad));
  context->mOpen = true;
  return true;
}

bool SignatureUpdate(SignatureContext* context, const void* data, size_t bytes) {
  if (context == nullptr || !context->mOpen || (data == nullptr && bytes > 0)) return false;
  Sha1Update(context, static_cast<const uint8_t*>(data), bytes);
  return true;
}

bool SignatureEnd(SignatureContext* context, uint8_t* out) {
  if (context == nullptr || !context->mOpen || out == nullptr) return false;
  uint8_t inner[kSignatureBytes];
  Sha1End(context, inner);
  uint8_t outerPad[64];
  std::memcpy(outerPad, context->mOuterPad, sizeof(outerPad));
  // The context is reused for the second hash, so the first must already be in inner. That second
  // message is 64 + 20 = 84 bytes: one whole block, then 20 bytes that Sha1End pads.
  Sha1Start(context);
  Sha1Update(context, outerPad, sizeof(outerPad));
  Sha1Update(context, inner, sizeof(inner));
  Sha1End(context, out);
  context->mOpen = false;
  return true;
}

// ---- Dashboard ----

void LaunchDashboard(uint32_t reason, uint32_t driveLetter, uint32_t saveBlocks) {
  char line[160];
  // driveLetter is a character code: 85 prints as U:.
  std::snprintf(line, sizeof(line), "Dashboard: memory area of drive %c: (reason %u; the save needs %u blocks)\n",
                char(driveLetter), unsigned(reason), unsigned(saveBlocks));
  DebugOutput(line);
}

}  // namespace Platform
