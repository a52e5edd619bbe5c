// Save games stand-in: the console's save-game services on the save drive.
//
// A save game is a folder directly below "U:\" named after it; its files are
// written through Files.h (replacements, so a failed save keeps the last
// good one). The content signature is a keyed hash (HMAC-SHA-1, 20 bytes)
// whose key is made from the system's random source on first use and kept in
// the user data folder as "U:\SignatureKey" (written through Files.h); no key
// lives in the source. Tests install their own key.
//
// Rules:
// - Save-game names are console names: no separators, wildcards, control
//   characters or ".."; others are refused with kErrorInvalidName.
// - Results are the console's error numbers (Files.h); kErrorSuccess is 0.
// - Listings are in name order, so the first save game never depends on the
//   host's directory order.
// - Main thread only (the key is cached without a lock).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/Files.h"

namespace Platform {

constexpr uint32_t kSignatureBytes = 20;
constexpr uint32_t kSignatureKeyBytes = 32;
constexpr const char* kSignatureKeyPath = "U:\\SignatureKey";

// Creation dispositions of CreateSaveGame, with the console's values.
constexpr uint32_t kSaveCreateNew = 1;
constexpr uint32_t kSaveOpenAlways = 4;

struct SaveGameInfo {
  char directory[kMaxPathBytes + 1] = {};  // "U:\Name\", with the separator
  char name[kMaxNameBytes + 1] = {};
};

// The first save game on the drive ("U:\"): kErrorSuccess and *out filled,
// kErrorNoMoreFiles when there is none, else the drive's error.
uint32_t FindFirstSaveGame(const char* drive, SaveGameInfo* out);
// Makes the save game's folder. kSaveCreateNew fails with kErrorAlreadyExists
// when it is there; kSaveOpenAlways takes it as it is. directory (may be null)
// receives "U:\Name\".
uint32_t CreateSaveGame(const char* drive, const char* name, uint32_t disposition, char* directory, size_t capacity);
// Removes the save game's files and its folder, with the replacements that
// ended processes left in it.
uint32_t DeleteSaveGame(const char* drive, const char* name);
// The drive's cluster size in bytes; 0 when the drive cannot be asked.
uint32_t GetDiskClusterSize(const char* drive);
// Tests: the cluster size every drive reports from now on (0 included);
// kHostClusterBytes returns to the host's.
constexpr int64_t kHostClusterBytes = -1;
void SetClusterBytes(int64_t bytes);
// The bytes the program may still store on the drive.
bool GetDiskFreeSpace(const char* drive, uint64_t* freeBytes);

// ---- Content signature -----------------------------------------------------

struct SignatureContext {
  uint32_t mState[5];
  uint64_t mLength;
  uint8_t mBlock[64];
  uint32_t mBlockBytes;
  uint8_t mOuterPad[64];
  bool mOpen;
};

// Starts a signature (flags 0). False when there is no key (none stored and
// none could be made) or a fault was injected; the context then stays closed.
bool SignatureBegin(uint32_t flags, SignatureContext* context);
bool SignatureUpdate(SignatureContext* context, const void* data, size_t bytes);
// Ends the signature into out (kSignatureBytes); the context closes.
bool SignatureEnd(SignatureContext* context, uint8_t* out);

// Installs a key (tests; bytes up to 64). Null forgets it: the next Begin
// reads or makes the stored key again.
void SetSignatureKey(const uint8_t* key, size_t bytes);
// The next `count` SignatureBegin calls fail (tests).
void FailSignatureBegins(int count);

// ---- Dashboard -------------------------------------------------------------

// The console's dashboard at its memory area (reason 2, the drive letter and
// the save's size in blocks): here it logs them and returns; the caller ends
// the game.
void LaunchDashboard(uint32_t reason, uint32_t driveLetter, uint32_t saveBlocks);

}  // namespace Platform
