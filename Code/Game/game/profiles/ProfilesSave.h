// The "Profiles" save game on the save drive and the save dialog that runs
// its loads and saves inside a modal box.
//
// The file (240972 bytes): the length word 240948, the manager's save image,
// then a 20-byte keyed signature over both.
//
// Rules:
// - A save replaces the old file in one step once every byte is written and
//   flushed; a failed or interrupted save leaves the old file byte for byte.
// - A file is read once into a buffer and checked whole (size, length word,
//   signature, then the image's fields) before any byte reaches the manager;
//   a failed load leaves the manager as it was. Only an image of another data
//   version resets the manager (and the load fails).
// - A damaged save is deleted only after the player has seen state 10 and
//   pressed, and only once it is kept aside as "U:\Profiles.damaged" (the
//   newest one; the box says so).
// - What a save stopped half-way (a kill, a power cut) left beside the file
//   is settled before each check and each delete: a whole new file missing
//   only its rename takes the file's place, any other is removed, and a save
//   game left with no file at all counts as none at the load's check.
// - A save drive that cannot be used at all gets the failure question of the
//   load or the save, never the full drive's.
// - One dialog at a time; its state is global and 19 (closed) at start-up.
// - Main thread only. The box runs its own modal loop.
#pragma once

#include <cstddef>
#include <cstdint>

class GameDataManager;

// The box the dialog runs in. Texts are string names of string table 0 (the
// box resolves them); formatted messages take one integer.
class ProfilesDialogBox {
 public:
  using Callback = bool (*)(ProfilesDialogBox* box, float frameSeconds, void* context);

  virtual ~ProfilesDialogBox();
  // Shows the box with the title and runs it modally: calls callback every
  // frame once fully shown until it returns true; returns that result.
  virtual bool RunModal(const char* title, Callback callback, void* context) = 0;
  // Null: no title.
  virtual void SetTitle(const char* stringName) = 0;
  virtual void SetMessage(const char* stringName) = 0;
  virtual void SetMessageFormatted(const char* stringName, int32_t value) = 0;
  // Shows or hides YES and NO; defaultNo selects the second answer.
  virtual void ShowYesNo(bool enable, bool defaultNo) = 0;
  // The same with answers of its own.
  virtual void SetYesNo(bool enable, bool defaultNo, const char* first, const char* second) = 0;
  // Vertical positions: middle 0.5, lower 0.45.
  virtual void SetMidPosition() = 0;
  virtual void SetLowPosition() = 0;
  // Amplitude of the selected answer's pulse.
  virtual void SetPulse(float amplitude) = 0;
  // Keeps the box open without answers until confirm is pressed.
  virtual void SetWaitForPress(bool wait) = 0;
  virtual bool WasConfirmPressed() = 0;
  virtual bool IsFirstAnswerSelected() = 0;
};

// The box the dialogs open (installed by the GUI; null: none, the dialogs
// then say so and do nothing).
void SetProfilesDialogBox(ProfilesDialogBox* box);
ProfilesDialogBox* GetProfilesDialogBox();

struct ProfilesDialogContext {
  uint32_t mLoad;     // 1 load, 0 save
  uint32_t mRequest;  // 1 the player asked, 0 the game on its own
};

// Dialog states.
enum ProfilesDialogState : int32_t {
  kDialogChecking = 0,
  kDialogCreating = 1,
  kDialogWriting = 2,
  kDialogLoading = 3,
  kDialogDeleting = 5,
  kDialogNoRoom = 8,
  kDialogCreateProfile = 9,
  kDialogDamaged = 10,
  kDialogRetrySave = 11,
  kDialogRetryLoad = 12,
  kDialogRetryDelete = 14,
  kDialogDisableWarning = 15,
  kDialogAutoQuestion = 16,
  kDialogSaveQuestion = 17,
  kDialogClosed = 19,
};

constexpr uint32_t kProfilesImageLengthWord = 240948;
constexpr uint32_t kProfilesFileBytes = 4 + kProfilesImageLengthWord + 20;  // 240972
constexpr const char* kProfilesSaveName = "Profiles";
constexpr const char* kSaveDrive = "U:\\";
constexpr const char* kDamagedProfilesPath = "U:\\Profiles.damaged";

// ---- The dialog ----

bool OnProfilesDialogResult(ProfilesDialogBox* box, float frameSeconds, void* context);
void SetProfilesDialogState(ProfilesDialogBox* box, int32_t state);
// 1 load, 2 save.
int32_t ChooseProfilesDialogState(int32_t which);
int32_t GetProfilesDialogState();
// Back to closed (tests, and a box that was torn down).
void ResetProfilesDialog();

// ---- The save game ----

// The first save game's directory followed by "Profiles"; false when there is
// none (or the path does not fit).
bool GetProfilesSavePath(char* out, size_t capacity);
bool HasRoomForProfilesSave();
// The needed bytes, with the cluster count in *clusters; -1 in both when the
// drive reports a cluster size of 0.
int32_t GetProfilesSaveSize(int32_t* clusters);
bool CreateProfilesSave();
bool WriteProfilesSave();
bool VerifyProfilesSave();
bool LoadProfilesSave();
// Keeps the damaged save aside, then removes the save game.
bool DeleteProfilesSave();
// Renames the save's file to kDamagedProfilesPath (over an older copy); true
// when there was no file.
bool KeepDamagedProfilesSave();
// Completes or clears what a save stopped half-way left; with removeEmpty a
// save game holding no file is removed.
void SettleProfilesSave(bool removeEmpty);

// Until the front end opens the load dialog: loads a valid save without a
// dialog and reports a damaged one, touching nothing. What it found goes
// into outcome ("no save on U:, ...", "the save at ... loaded").
bool LoadProfilesAtStartup(char* outcome, size_t capacity);
// The same, then the stored options (volumes) go to the sound system, as
// after the load dialog: for a start that skips the page that loads.
bool LoadProfilesAtStartupAndApply(char* outcome, size_t capacity);

// The file's bytes for an image (tests, fuzzing and the benchmark): the
// length word, the image and its signature into out (kProfilesFileBytes).
bool BuildProfilesFile(const uint8_t* image, uint8_t* out);
// Checks a whole file held in memory as VerifyProfilesSave checks the file on
// the drive; with image non-null, the checked image is copied there.
bool CheckProfilesFile(const uint8_t* file, size_t bytes, uint8_t* image);
