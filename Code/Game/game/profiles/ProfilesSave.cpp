// The "Profiles" save game: writing, checking, loading and deleting it, and
// the save dialog's state machine. See ProfilesSave.h for the rules.
#include "game/profiles/ProfilesSave.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/cOwnedArray.h"
#include "Platform/SaveGames.h"
#include "audio/GameSoundSystem.h"
#include "core/shell/Shell.h"
#include "game/profiles/GameDataManager.h"

namespace {

// Not owned here. It stays null until SetProfilesDialogBox is called, and RunDialog refuses to
// open a dialog without it.
ProfilesDialogBox* gpBox = nullptr;
// State shared by every dialog run. Closed is both the end and the start: OnProfilesDialogResult
// takes it as the sign of a new dialog, so a run has to leave it Closed for the next one to start
// properly.
int32_t gDialogState = kDialogClosed;
// Seconds the current message still stays up before OnProfilesDialogResult acts on the state; 0
// lets it act at once.
float gDialogDelay = 0.0f;

// The file is three parts back to back: the length word at 0, the image at 4 and the signature
// right behind the image. BuildProfilesFile and CheckProfilesFile go by these offsets, while
// WriteProfilesSave gets the same layout from the order of its three writes, so a change here must
// be made there too.
constexpr uint32_t kLengthOffset = 0;
constexpr uint32_t kImageOffset = 4;
constexpr uint32_t kSignatureOffset = kImageOffset + kProfilesImageLengthWord;
// The image is copied to and from the manager with kProfilesImageLengthWord as the size, so the
// two constants must agree or a copy would run past the image or cut it short.
static_assert(GameDataManager::kImageBytes == kProfilesImageLengthWord);
static_assert(kProfilesFileBytes == 240972);

// Writes and reads that count only when every byte moved.
bool WriteExact(Platform::FileHandle file, const void* buffer, uint32_t size) {
  uint32_t written = 0;
  return Platform::WriteFile(file, buffer, size, &written) && written == size;
}

bool ReadExact(Platform::FileHandle file, void* buffer, uint32_t size) {
  uint32_t read = 0;
  return Platform::ReadFile(file, buffer, size, &read) && read == size;
}

// Signs the length word first and the image second. Writing and checking both come through here,
// so the order and sizes always agree; changing either makes existing saves fail the comparison in
// CheckProfilesFile. The signature buffer must hold Platform::kSignatureBytes.
bool Sign(const uint8_t* lengthWord, const uint8_t* image, uint8_t* signature) {
  Platform::SignatureContext context;
  if (!Platform::SignatureBegin(0, &context)) return false;
  Platform::SignatureUpdate(&context, lengthWord, 4);
  Platform::SignatureUpdate(&context, image, kProfilesImageLengthWord);
  return Platform::SignatureEnd(&context, signature);
}

// Copies the bytes instead of casting the pointer, so the word may lie at any alignment in the
// buffer.
uint32_t ReadWord(const uint8_t* bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

// Reads the whole save file once into file (kProfilesFileBytes) and checks
// it; false with a message when it cannot be read or is damaged.
bool ReadProfilesFile(const char* path, uint8_t* file) {
  Platform::FileHandle handle = Platform::OpenFile(path, Platform::kAccessRead, Platform::kOpenExisting);
  if (!handle) {
    DebugPrintf("Profiles: %s cannot be opened (error %u)\n", path, unsigned(Platform::LastFileError()));
    return false;
  }
  uint64_t size = 0;
  bool read = Platform::FileSize(handle, &size);
  // The size first: a short file is never read past its end, a long one
  // never taken for a save.
  if (read && size != kProfilesFileBytes) {
    DebugPrintf("Profiles: %s holds %llu bytes, a save holds %u; it is damaged\n", path,
                static_cast<unsigned long long>(size), unsigned(kProfilesFileBytes));
    Platform::CloseFile(handle);
    return false;
  }
  // A failed size query skips the read but still reaches the close below.
  read = read && ReadExact(handle, file, kProfilesFileBytes);
  Platform::CloseFile(handle);
  if (!read) {
    DebugPrintf("Profiles: %s could not be read whole\n", path);
    return false;
  }
  // No image is asked for: the callers keep the whole file buffer and take the image out of it
  // themselves.
  return CheckProfilesFile(file, kProfilesFileBytes, nullptr);
}

// ---- Dialog helpers ----

const char* StateText(int32_t state) {
  switch (state) {
    case kDialogChecking: return "LOADSAVE_XBX_CHECKING";
    case kDialogCreating:
    case kDialogWriting: return "LOADSAVE_XBX_SAVING";
    case kDialogLoading: return "LOADSAVE_XBX_LOADING";
    case kDialogDeleting: return "LOADSAVE_XBX_DELETING";
    case kDialogNoRoom: return "LOADSAVE_XBX_CREATE_ROOM";
    case kDialogCreateProfile: return "LOADSAVE_XBX_CREATE_PROFILE";
    case kDialogDamaged: return "LOADSAVE_XBX_DELETE_PROFILE";
    case kDialogRetrySave: return "LOADSAVE_XBX_RETRY_SAVE";
    case kDialogRetryLoad: return "LOADSAVE_XBX_RETRY_LOAD";
    case kDialogRetryDelete: return "LOADSAVE_XBX_RETRY_DELETE";
    case kDialogDisableWarning: return "LOADSAVE_DISABLE_WARNING";
    case kDialogAutoQuestion: return "LOADSAVE_XBX_AUTO";
    case kDialogSaveQuestion: return "LOADSAVE_XBX_SAVE";
    default: return "LOADSAVE_XBX_CHECKING";
  }
}

// States below 6 are progress messages that move on by themselves. Damaged waits for a press too,
// but offers no Yes or No, so it is left out here and OnProfilesDialogResult tests for it
// separately.
bool IsQuestion(int32_t state) { return state >= 6 && state != kDialogDamaged && state != kDialogClosed; }

// Blocks still to free for the save: never divides by a cluster size of 0.
int32_t BlocksToFree() {
  int32_t clusters = 0;
  const int32_t needed = GetProfilesSaveSize(&clusters);
  const uint32_t cluster = Platform::GetDiskClusterSize(kSaveDrive);
  if (needed < 0 || cluster == 0) return 0;
  uint64_t freeBytes = 0;
  // An unknown free space counts as none, so the number shown is then the whole size of the save.
  if (!Platform::GetDiskFreeSpace(kSaveDrive, &freeBytes)) freeBytes = 0;
  if (freeBytes >= uint64_t(needed)) return 0;
  const uint64_t missing = uint64_t(needed) - freeBytes;
  // Rounded up to whole clusters. With 16384-byte clusters the save needs 294912 bytes; with
  // 200000 free, 94912 are missing, and (94912 + 16383) / 16384 gives 6 blocks.
  return int32_t((missing + cluster - 1) / cluster);
}

// Goes back to the checking message for one second, after which the drive is looked at afresh.
// Unlike SetProfilesDialogState it leaves the box's position and pulse as they are.
void Restart(ProfilesDialogBox* box) {
  box->SetMessage("LOADSAVE_XBX_CHECKING");
  box->ShowYesNo(false, true);
  gDialogDelay = 1.0f;
  gDialogState = kDialogChecking;
}

// Each question and message the player must answer, by its string name,
// so that a run's log shows what was asked.
void LogShown(const char* text) { DebugPrintf("Save dialog: %s\n", text); }

// Turns the open box into a Yes/No question with No highlighted. The delay is cleared so that an
// answer is taken from the next frame on.
void AskQuestion(ProfilesDialogBox* box, const char* text, int32_t state) {
  LogShown(text);
  box->SetMessage(text);
  box->ShowYesNo(true, true);
  gDialogDelay = 0.0f;
  gDialogState = state;
}

// Returns true, the callback's word for done, so that a state can end the dialog with "return
// Close()".
bool Close() {
  gDialogState = kDialogClosed;
  return true;
}

// Handles a No that leaves the player without a save. With auto-save off the dialog simply closes;
// with it on, the box stays open (false) and asks whether to turn auto-save off, since it would
// otherwise run into the same problem again.
bool Decline(ProfilesDialogBox* box) {
  GameDataManager* manager = GetGameDataManager();
  if (manager == nullptr || !manager->IsAutoSaveOn()) return Close();
  LogShown("LOADSAVE_DISABLE_WARNING");
  box->SetMessage("LOADSAVE_DISABLE_WARNING");
  box->SetTitle(nullptr);
  box->ShowYesNo(true, true);
  gDialogDelay = 0.0f;
  gDialogState = kDialogDisableWarning;
  return false;
}

void SetAutoSave(bool on) {
  if (GameDataManager* manager = GetGameDataManager()) manager->SetAutoSave(on);
}

// Yes in states 9 and 17.
void ShowSaveTarget(ProfilesDialogBox* box) { SetProfilesDialogState(box, ChooseProfilesDialogState(2)); }

void LaunchDashboard() {
  int32_t clusters = 0;
  // The size itself is not needed, only the cluster count, which is -1 when the cluster size is
  // unknown and is then passed on as 0.
  GetProfilesSaveSize(&clusters);
  const int32_t blocks = BlocksToFree();
  Platform::LaunchDashboard(2, 'U', clusters > 0 ? uint32_t(clusters) : 0);
  DebugPrintf("Profiles: free %d blocks on U: for the save; the game ends for the dashboard\n", int(blocks));
  GameStateMachine::RequestState(nullptr);
}

// Whether the save game folder holds no file at all (listed ones; what a
// killed save left is settled before).
bool IsEmptySaveGame(const char* directory) {
  // The directory must end in its separator, since the pattern is built by plain joining. A
  // pattern that does not fit answers false, so nothing gets deleted on a cut path.
  char pattern[Platform::kMaxPathBytes + 1];
  const int written = std::snprintf(pattern, sizeof(pattern), "%s*", directory);
  if (written <= 0 || size_t(written) >= sizeof(pattern)) return false;
  Platform::FindData data;
  Platform::FindHandle find = Platform::FindFirst(pattern, &data);
  // Only a definite "file not found" counts as empty. Any other error answers false, because
  // SettleProfilesSave deletes the save game on true.
  if (!find) return Platform::LastFileError() == Platform::kErrorFileNotFound;
  Platform::FindClose(find);
  return false;
}

// The drive's answer when no save game is found: kErrorNoMoreFiles when it
// holds none, else why the drive cannot be used.
uint32_t SaveDriveError() {
  Platform::SaveGameInfo info;
  const uint32_t result = Platform::FindFirstSaveGame(kSaveDrive, &info);
  // Success means the drive can be read, which is all the caller asks; it can occur here because
  // GetProfilesSavePath also fails when the path does not fit.
  return result == Platform::kErrorSuccess ? Platform::kErrorNoMoreFiles : result;
}

}  // namespace

// ---- The box ----

ProfilesDialogBox::~ProfilesDialogBox() = default;
void SetProfilesDialogBox(ProfilesDialogBox* box) { gpBox = box; }
ProfilesDialogBox* GetProfilesDialogBox() { return gpBox; }

// ---- The file ----

bool BuildProfilesFile(const uint8_t* image, uint8_t* out) {
  // out must hold kProfilesFileBytes. The signature is made from the bytes already copied into
  // out, so the copies come first; on false, out holds the length and image without a valid
  // signature.
  const uint32_t length = kProfilesImageLengthWord;
  std::memcpy(out + kLengthOffset, &length, 4);
  std::memcpy(out + kImageOffset, image, kProfilesImageLengthWord);
  return Sign(out + kLengthOffset, out + kImageOffset, out + kSignatureOffset);
}

// Checks from the cheapest and most basic fact to the deepest: size, length word, signature, then
// the fields. The size has to come first because the later steps read at fixed offsets. The image
// is copied out only after everything has passed, so a false result leaves the caller's buffer
// untouched; null asks for the check alone.
bool CheckProfilesFile(const uint8_t* file, size_t bytes, uint8_t* image) {
  if (file == nullptr || bytes != kProfilesFileBytes) {
    DebugPrintf("Profiles: the save holds %zu bytes, not %u; it is damaged\n", bytes, unsigned(kProfilesFileBytes));
    return false;
  }
  if (ReadWord(file + kLengthOffset) != kProfilesImageLengthWord) {
    DebugPrintf("Profiles: the save's length word is %u, not %u; it is damaged\n",
                unsigned(ReadWord(file + kLengthOffset)), unsigned(kProfilesImageLengthWord));
    return false;
  }
  uint8_t signature[Platform::kSignatureBytes];
  if (!Sign(file + kLengthOffset, file + kImageOffset, signature)) {
    DebugPrintf("Profiles: the save's signature cannot be checked\n");
    return false;
  }
  if (std::memcmp(signature, file + kSignatureOffset, sizeof(signature)) != 0) {
    DebugPrintf("Profiles: the save's signature does not match; it is damaged\n");
    return false;
  }
  // An image of another version is loaded only to be reset: its fields follow
  // another layout and are not checked.
  const uint32_t version = ReadWord(file + kImageOffset);
  if (version == GameDataManager::kDataVersion &&
      !GameDataManager::ValidateImage(file + kImageOffset, kProfilesImageLengthWord)) {
    DebugPrintf("Profiles: the save's image is damaged\n");
    return false;
  }
  if (image != nullptr) std::memcpy(image, file + kImageOffset, kProfilesImageLengthWord);
  return true;
}

// Takes the first save game found on the drive and joins its directory with the file name. False
// means there is no save game or the path does not fit; out may then hold a cut path and must not
// be used.
bool GetProfilesSavePath(char* out, size_t capacity) {
  Platform::SaveGameInfo info;
  if (Platform::FindFirstSaveGame(kSaveDrive, &info) != Platform::kErrorSuccess) return false;
  const int written = std::snprintf(out, capacity, "%s%s", info.directory, kProfilesSaveName);
  return written > 0 && size_t(written) < capacity;
}

int32_t GetProfilesSaveSize(int32_t* clusters) {
  const uint32_t cluster = Platform::GetDiskClusterSize(kSaveDrive);
  if (cluster == 0) {
    if (clusters != nullptr) *clusters = -1;
    return -1;
  }
  // The file's size rounded up to whole clusters, plus 3 more. With 16384-byte clusters: (240971 +
  // 16384) / 16384 = 15, plus 3 makes 18 clusters or 294912 bytes.
  const uint64_t count = (uint64_t(kProfilesFileBytes - 1) + cluster) / cluster + 3;
  const uint64_t bytes = count * cluster;
  if (clusters != nullptr) *clusters = int32_t(count);
  // A signed 32-bit size, as the drive check reads it; huge clusters give a
  // size below 1 and count as no room.
  return bytes > uint64_t(INT32_MAX) ? -1 : int32_t(bytes);
}

bool HasRoomForProfilesSave() {
  if (Platform::GetDiskClusterSize(kSaveDrive) == 0) return false;
  const int32_t needed = GetProfilesSaveSize(nullptr);
  // Catches the -1 that GetProfilesSaveSize gives for a size beyond 31 bits, which would turn into
  // a huge number in the unsigned comparison below.
  if (needed < 1) return false;
  uint64_t freeBytes = 0;
  if (!Platform::GetDiskFreeSpace(kSaveDrive, &freeBytes)) return false;
  return freeBytes >= uint64_t(needed);
}

bool CreateProfilesSave() {
  // Create-new fails if the save game already exists. If the creation works but the write after it
  // fails, the save game stays behind, and a later save finds it and goes to the writing state
  // instead of this one.
  const uint32_t result = Platform::CreateSaveGame(kSaveDrive, kProfilesSaveName, Platform::kSaveCreateNew, nullptr, 0);
  if (result != Platform::kErrorSuccess) {
    DebugPrintf("Profiles: the save game cannot be created on U: (error %u)\n", unsigned(result));
    return false;
  }
  return WriteProfilesSave();
}

bool WriteProfilesSave() {
  GameDataManager* manager = GetGameDataManager();
  char path[Platform::kMaxPathBytes + 1];
  if (manager == nullptr || !GetProfilesSavePath(path, sizeof(path))) {
    DebugPrintf("Profiles: there is no save game to write to\n");
    return false;
  }
  // A replacement: the old save stays until every byte of the new one is on
  // the drive.
  Platform::FileHandle file = Platform::OpenReplacement(path, Platform::kAccessWrite, false);
  if (!file) {
    DebugPrintf("Profiles: %s cannot be opened for writing (error %u)\n", path, unsigned(Platform::LastFileError()));
    return false;
  }
  const uint32_t length = kProfilesImageLengthWord;
  uint8_t signature[Platform::kSignatureBytes];
  // Signed before the first byte is written, from the manager's own image, so no second copy of
  // the whole file is needed. The image must not change between here and the last write, or the
  // signature will not match it.
  bool written = Sign(reinterpret_cast<const uint8_t*>(&length), manager->GetImage(), signature);
  if (!written) DebugPrintf("Profiles: the save cannot be signed; nothing is written\n");
  // Each step runs only if the one before it succeeded, and the order gives the file its layout.
  written = written && WriteExact(file, &length, 4);
  written = written && WriteExact(file, manager->GetImage(), kProfilesImageLengthWord);
  written = written && WriteExact(file, signature, sizeof(signature));
  if (!written) {
    // Taken before the close, which may change the last error.
    const uint32_t error = Platform::LastFileError();
    Platform::CloseFile(file);  // discards the replacement
    DebugPrintf("Profiles: %s was not written (error %u); the last save stays\n", path, unsigned(error));
    return false;
  }
  // Only the commit puts the new file in the old one's place; until then the previous save is the
  // one on the drive.
  if (!Platform::CommitFile(file)) {
    DebugPrintf("Profiles: %s could not be completed (error %u); the last save stays\n", path,
                unsigned(Platform::LastFileError()));
    return false;
  }
  DebugPrintf("Profiles: saved to %s\n", path);
  return true;
}

// Reads and checks the save without touching the manager, so it can be called just to choose what
// the dialog shows next.
bool VerifyProfilesSave() {
  char path[Platform::kMaxPathBytes + 1];
  if (!GetProfilesSavePath(path, sizeof(path))) return false;
  cOwnedArray<uint8_t> file;
  if (!file.Allocate(kProfilesFileBytes)) {
    DebugPrintf("Profiles: no memory to check the save\n");
    return false;
  }
  return ReadProfilesFile(path, file.Get());
}

bool LoadProfilesSave() {
  GameDataManager* manager = GetGameDataManager();
  char path[Platform::kMaxPathBytes + 1];
  if (manager == nullptr || !GetProfilesSavePath(path, sizeof(path))) return false;
  cOwnedArray<uint8_t> file;
  if (!file.Allocate(kProfilesFileBytes)) {
    DebugPrintf("Profiles: no memory to load the save\n");
    return false;
  }
  // Everything is read and checked in a separate buffer first, so a damaged file leaves the
  // profiles in memory as they were.
  if (!ReadProfilesFile(path, file.Get())) return false;
  const uint8_t* image = file.Get() + kImageOffset;
  const uint32_t version = ReadWord(image);
  if (version != GameDataManager::kDataVersion) {
    DebugPrintf("Profiles: %s holds data version %u, not %u; the profiles are reset\n", path, unsigned(version),
                unsigned(GameDataManager::kDataVersion));
    // The one failure that changes the profiles: they go back to their defaults, and the false
    // result makes the dialog offer a retry.
    manager->Reset(GameDataManager::kDataVersion);
    return false;
  }
  std::memcpy(manager->GetImage(), image, kProfilesImageLengthWord);
  DebugPrintf("Profiles: loaded from %s\n", path);
  return true;
}

// Finishes or clears what an interrupted save left on the drive; it has to run before anyone looks
// for the save, since it can change what is found. Loading passes true for removeEmpty, so that an
// empty save game counts as no save. Saving passes false and writes into the existing folder.
void SettleProfilesSave(bool removeEmpty) {
  Platform::SaveGameInfo info;
  if (Platform::FindFirstSaveGame(kSaveDrive, &info) != Platform::kErrorSuccess) return;
  char path[Platform::kMaxPathBytes + 1];
  const int written = std::snprintf(path, sizeof(path), "%s%s", info.directory, kProfilesSaveName);
  if (written <= 0 || size_t(written) >= sizeof(path)) return;
  Platform::Settled settled = Platform::Settled::Nothing;
  if (!Platform::SettleReplacements(path, kProfilesFileBytes, &settled)) {
    DebugPrintf("Profiles: what an unfinished save left beside %s cannot be cleared (error %u)\n", path,
                unsigned(Platform::LastFileError()));
    return;
  }
  if (settled == Platform::Settled::Finished) {
    DebugPrintf("Profiles: a save that was stopped before its last step was completed at %s\n", path);
  } else if (settled == Platform::Settled::Cleared) {
    DebugPrintf("Profiles: what an unfinished save left beside %s was cleared; the last save stays\n", path);
  }
  // A save stopped before its first whole file leaves a folder with none:
  // that is no save, not a damaged one.
  if (removeEmpty && IsEmptySaveGame(info.directory)) {
    const uint32_t result = Platform::DeleteSaveGame(kSaveDrive, info.name);
    if (result == Platform::kErrorSuccess) {
      DebugPrintf("Profiles: the save game %s held no save and was removed\n", info.directory);
    } else {
      DebugPrintf("Profiles: the empty save game %s cannot be removed (error %u)\n", info.directory, unsigned(result));
    }
  }
}

// True means the save game may now be deleted: its file was moved aside, or there was no file to
// keep. False stops DeleteProfilesSave, so that the only copy is not lost.
bool KeepDamagedProfilesSave() {
  char path[Platform::kMaxPathBytes + 1];
  if (!GetProfilesSavePath(path, sizeof(path))) return true;
  // A rename needs no room on the drive, and the copy kept is the newest
  // damaged one.
  if (Platform::RenameFile(path, kDamagedProfilesPath, true)) {
    DebugPrintf("Profiles: the damaged save is kept as %s\n", kDamagedProfilesPath);
    return true;
  }
  // Kept before the log call, and needed to tell a missing file from a failed rename.
  const uint32_t error = Platform::LastFileError();
  if (error == Platform::kErrorFileNotFound) return true;
  DebugPrintf("Profiles: the damaged save %s cannot be set aside as %s (error %u); it is not deleted\n", path,
              kDamagedProfilesPath, unsigned(error));
  return false;
}

bool DeleteProfilesSave() {
  // Settled first, so that the file set aside is the finished one and not one still waiting for
  // its last step.
  SettleProfilesSave(false);
  if (!KeepDamagedProfilesSave()) return false;
  const uint32_t result = Platform::DeleteSaveGame(kSaveDrive, kProfilesSaveName);
  if (result != Platform::kErrorSuccess) {
    DebugPrintf("Profiles: the save game cannot be deleted (error %u)\n", unsigned(result));
    return false;
  }
  return true;
}

// Fills outcome on every path and returns true only when the save is in use. The file is read
// twice, once to verify and once to load, so that a damaged save can be told from one that was
// sound but not loaded, such as one of another data version. Nothing is deleted for being damaged
// here; that is left to the dialog.
bool LoadProfilesAtStartup(char* outcome, size_t capacity) {
  SettleProfilesSave(true);
  char path[Platform::kMaxPathBytes + 1];
  const char* result = nullptr;
  bool loaded = false;
  if (!GetProfilesSavePath(path, sizeof(path))) {
    std::snprintf(outcome, capacity, "no save on U:, the profiles start new");
    return false;
  }
  if (!VerifyProfilesSave()) {
    // Reported as a warning of its own: the player's save is not used.
    DebugPrintf("Profiles: warning: the save at %s is damaged; it is left as it is and the profiles start new\n", path);
    result = "is damaged and left as it is";
  } else if (!LoadProfilesSave()) {
    DebugPrintf("Profiles: warning: the save at %s was not loaded\n", path);
    result = "was not loaded";
  } else {
    result = "loaded";
    loaded = true;
  }
  std::snprintf(outcome, capacity, "the save at %s %s", path, result);
  return loaded;
}

// ---- The dialog ----

int32_t GetProfilesDialogState() { return gDialogState; }

// Makes the next callback start a new dialog, and drops a delay left over from one that ended
// midway.
void ResetProfilesDialog() {
  gDialogState = kDialogClosed;
  gDialogDelay = 0.0f;
}

// Decides from the drive what the dialog does next: which 1 is a load, other values a save. It is
// not a pure query, as it first settles unfinished saves. A load goes to loading, damaged, the
// offer to create or no room; a save goes to writing, the auto-save question or no room.
int32_t ChooseProfilesDialogState(int32_t which) {
  SettleProfilesSave(which == 1);
  char path[Platform::kMaxPathBytes + 1];
  const bool found = GetProfilesSavePath(path, sizeof(path));
  // A drive that cannot be used at all (its folder cannot be made or read)
  // is no full drive: the player is told the save or load failed.
  const uint32_t driveError = found ? Platform::kErrorNoMoreFiles : SaveDriveError();
  if (driveError != Platform::kErrorNoMoreFiles) {
    DebugPrintf("Profiles: the save drive U: cannot be used (error %u); nothing is %s\n", unsigned(driveError),
                which == 1 ? "loaded" : "saved");
    return which == 1 ? kDialogRetryLoad : kDialogRetrySave;
  }
  if (which == 1) {
    if (found) return VerifyProfilesSave() ? kDialogLoading : kDialogDamaged;
    return HasRoomForProfilesSave() ? kDialogCreateProfile : kDialogNoRoom;
  }
  if (found) return kDialogWriting;
  return HasRoomForProfilesSave() ? kDialogAutoQuestion : kDialogNoRoom;
}

// Sets up the box for a state and records it. The work of the state is not done here but in
// OnProfilesDialogResult, once the delay has run out. Closed, or a missing box, only changes the
// recorded state.
void SetProfilesDialogState(ProfilesDialogBox* box, int32_t state) {
  if (state == kDialogClosed || box == nullptr) {
    gDialogState = state;
    return;
  }
  box->SetMidPosition();
  box->SetPulse(0.6f);
  if (state == kDialogNoRoom) {
    const int32_t blocks = BlocksToFree();
    DebugPrintf("Profiles: there is no room on U: for the save; %d more blocks are needed\n", int(blocks));
    box->SetLowPosition();
    box->SetMessageFormatted(StateText(state), blocks);
    box->SetPulse(0.1f);
  } else if (state == kDialogAutoQuestion) {
    box->SetLowPosition();
    box->SetMessage(StateText(state));
    box->SetTitle(nullptr);
  } else if (state == kDialogDisableWarning) {
    box->SetMessage(StateText(state));
    box->SetTitle(nullptr);
  } else {
    box->SetMessage(StateText(state));
  }
  // Progress states show no answers.
  if (state < 6) {
    box->ShowYesNo(false, true);
  } else if (state == kDialogNoRoom) {
    box->SetYesNo(true, true, "LOADSAVE_XBX_DASHBOARD", "LOADSAVE_XBX_CONTINUE");
  } else if (state == kDialogDamaged) {
    box->ShowYesNo(false, true);
    box->SetWaitForPress(true);
  } else {
    // The offers open on No, as they always have: the answer A takes is the
    // highlighted one, so a player sees what A does.
    box->ShowYesNo(true, true);
  }
  if (state >= 6) LogShown(StateText(state));
  gDialogState = state;
  // Checking stays up for 1 second and the other progress states for 3, so that the player can
  // read the message even when the work takes an instant. Questions have no delay and wait for a
  // press instead.
  gDialogDelay = state == kDialogChecking ? 1.0f : (state >= 1 && state <= 5 ? 3.0f : 0.0f);
}

// The box calls this each frame; false keeps the box open and true ends it. A call starts a new
// dialog if the state is Closed, waits out the delay, waits for a press where one is needed, and
// then carries out the current state once. That usually sets the next state, which is handled from
// the next frame on.
bool OnProfilesDialogResult(ProfilesDialogBox* box, float frameSeconds, void* contextWord) {
  auto* context = static_cast<ProfilesDialogContext*>(contextWord);
  if (box == nullptr || context == nullptr) return true;
  // Worked out anew each frame from the context, so a load dialog that restarts after a failed
  // create goes through the load choice again.
  const int32_t which = context->mLoad != 0 ? 1 : 2;
  if (gDialogState == kDialogClosed) {
    // No request means no opening question: the dialog goes straight to checking. This frame
    // already counts towards the one second.
    if (context->mRequest == 0) {
      box->SetMessage("LOADSAVE_XBX_CHECKING");
      box->ShowYesNo(false, true);
      gDialogDelay = 1.0f - frameSeconds;
      gDialogState = kDialogChecking;
      return false;
    }
    SetProfilesDialogState(box, context->mLoad != 0 ? kDialogChecking : kDialogSaveQuestion);
    // The save question opens on Yes, since the player asked to save; SetProfilesDialogState has
    // just put it on No.
    if (IsQuestion(gDialogState)) box->ShowYesNo(true, false);
    context->mRequest = 0;
  }
  // The frame that uses up the delay still returns, so the work starts on the call after it, with
  // the message already on screen.
  if (gDialogDelay > 0.0f) {
    gDialogDelay -= frameSeconds;
    return false;
  }
  if (IsQuestion(gDialogState) || gDialogState == kDialogDamaged) {
    // Taking the press also uses it up, so one press cannot answer two questions in a row.
    if (!box->WasConfirmPressed()) return false;
  }
  // Means something only in the question states; the others do not look at it.
  const bool yes = box->IsFirstAnswerSelected();
  switch (gDialogState) {
    case kDialogChecking: SetProfilesDialogState(box, ChooseProfilesDialogState(which)); return false;
    case kDialogCreating:
    case kDialogWriting:
      if (gDialogState == kDialogCreating ? CreateProfilesSave() : WriteProfilesSave()) return Close();
      DebugPrintf("Profiles: the save failed; the player is asked to try again\n");
      AskQuestion(box, "LOADSAVE_XBX_RETRY_SAVE", kDialogRetrySave);
      return false;
    case kDialogLoading:
      if (LoadProfilesSave()) return Close();
      AskQuestion(box, "LOADSAVE_XBX_RETRY_LOAD", kDialogRetryLoad);
      return false;
    case kDialogDeleting:
      if (DeleteProfilesSave()) {
        // With the damaged save gone, the new check finds no save and can offer to create one.
        Restart(box);
      } else {
        AskQuestion(box, "LOADSAVE_XBX_RETRY_DELETE", kDialogRetryDelete);
      }
      return false;
    case kDialogNoRoom:
      if (yes) {
        LaunchDashboard();
        return Close();
      }
      return Decline(box);
    case kDialogCreateProfile:
    case kDialogSaveQuestion:
      if (yes) {
        ShowSaveTarget(box);
        return false;
      }
      // Refusing to create a save may lead to the auto-save warning; refusing a save the player
      // asked for just closes.
      return gDialogState == kDialogCreateProfile ? Decline(box) : Close();
    case kDialogDamaged:
      box->SetWaitForPress(false);
      SetProfilesDialogState(box, kDialogDeleting);
      return false;
    case kDialogRetrySave:
      if (yes) {
        Restart(box);
        return false;
      }
      return Decline(box);
    case kDialogRetryLoad:
      if (yes) {
        SetProfilesDialogState(box, kDialogChecking);
        return false;
      }
      return Close();
    case kDialogRetryDelete:
      if (yes) {
        SetProfilesDialogState(box, kDialogDeleting);
        return false;
      }
      return Close();
    case kDialogDisableWarning:
      if (yes) {
        SetAutoSave(false);
        return Close();
      }
      // No keeps auto-save on, so the drive is checked again and the player meets the same choice
      // until there is a save or auto-save is off.
      SetProfilesDialogState(box, kDialogChecking);
      return false;
    case kDialogAutoQuestion:
      // Yes turns auto-save off and No turns it on; either answer goes on to create the save.
      SetAutoSave(!yes);
      DebugPrintf("Save dialog: auto-save %s\n", yes ? "off" : "on");
      SetProfilesDialogState(box, kDialogCreating);
      return false;
    default:
      // A state the dialog never shows: close rather than hang the box.
      DebugPrintf("Profiles: the save dialog reached state %d; it closes\n", int(gDialogState));
      return Close();
  }
}

// ---- Opening ----

namespace {

// The result says whether the dialog was shown, not whether anything was saved or loaded:
// ProfilesPopupBox gives true however the dialog ended.
bool RunDialog(const char* title, uint32_t load, uint32_t request) {
  ProfilesDialogBox* box = GetProfilesDialogBox();
  if (box == nullptr) {
    DebugPrintf("Profiles: there is no message box for the %s dialog; nothing %s\n", load != 0 ? "load" : "save",
                load != 0 ? "loaded" : "saved");
    return false;
  }
  // Lives on this stack frame, so a box's RunModal must not return before its last callback.
  ProfilesDialogContext context{load, request};
  return box->RunModal(title, &OnProfilesDialogResult, &context);
}

// The options the player meets, from the save or the defaults, to the sound
// system.
void ApplyStoredOptions(const GameDataManager& manager) {
  const ProfileSettings& settings = manager.mSettings;
  DebugPrintf("Profiles: options: effects volume %.2f, music volume %.2f, speech volume %.2f, vibration %s\n",
              double(settings.mEffectsVolume), double(settings.mMusicVolume), double(settings.mSpeechVolume),
              manager.IsVibrationEnabled() ? "on" : "off");
  if (GameSoundSystem* sound = GetGameSoundSystem()) {
    sound->SetEffectsVolume(settings.mEffectsVolume);
    sound->SetMusicVolume(settings.mMusicVolume);
    sound->SetSpeechVolume(settings.mSpeechVolume);
  }
}

}  // namespace

bool LoadProfilesAtStartupAndApply(char* outcome, size_t capacity) {
  const bool loaded = LoadProfilesAtStartup(outcome, capacity);
  // Applied whether or not a save was loaded, so that the defaults reach the sound system too.
  if (GameDataManager* manager = GetGameDataManager()) ApplyStoredOptions(*manager);
  return loaded;
}

bool GameDataManager::OpenLoadDialog(uint32_t request) {
  const bool result = RunDialog("LOAD_TITLE", 1, request);
  // Applied even on a false result or a failed load, since a save of another version resets the
  // profiles on the way.
  ApplyStoredOptions(*this);
  return result;
}

bool GameDataManager::OpenSaveDialog(uint32_t request, bool force) {
  if (mSavingEnabled == 0 && !force) return false;
  // The player's current volumes live in the sound system. They are copied into the settings
  // before the dialog runs, because the file is written while it is open.
  if (GameSoundSystem* sound = GetGameSoundSystem()) {
    mSettings.mEffectsVolume = sound->GetEffectsVolume();
    mSettings.mMusicVolume = sound->GetMusicVolume();
    mSettings.mSpeechVolume = sound->GetSpeechVolume();
  }
  return RunDialog("SAVE_TITLE", 0, request);
}

// With auto-save on, the request is 0 and no question comes first: checking for 1 second, writing
// for 3, then the save and the close, if a save game exists. With it off, the request is 1 and the
// player is asked whether to save. Without force, nothing happens while saving is disabled.
bool GameDataManager::AutoSave() { return OpenSaveDialog(mAutoSave == 0 ? 1 : 0, false); }
