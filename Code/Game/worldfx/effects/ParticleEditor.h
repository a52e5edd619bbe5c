// ParticleEditor: the in-game tool that places particle systems in a level
// with a controller (port 1) and saves the placements in the world particle
// file format ("Settings\ParticleEditor.tpd"). The systems it offers are
// those of its template file ("Settings\ParticleEditor.tpl"), which replace
// the game's particle descriptions while it previews.
//
// Rules:
// - At most kMaxEntries entries (placed ones and the working one after
//   them) and kMaxNames names: a longer file or template is clamped, with a
//   message; placing into a full table is refused.
// - The orbit camera's pitch is held within kMaxPitch, so the flattened
//   forward row of the camera frame never has length 0.
// - Press controls (place, next system, mode, preview) act once per press.
// - Files go through the file layer; a missing file loads nothing.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cFieldLayout.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "particles/ParticleManager.h"

class cDOLabel;
class cDisplayObject;
class cSerialiser;

class ParticleEditor {
 public:
  static constexpr int32_t kMaxEntries = 120;
  static constexpr int32_t kMaxNames = 120;
  static constexpr int32_t kEntryNameBytes = 64;
  static constexpr int32_t kNameBytes = 128;
  static constexpr int32_t kTextBytes = 64;
  static constexpr int32_t kControlCount = 19;
  static constexpr int32_t kPort = 1;
  static constexpr float kPickRadiusSquared = 0.09f;  // 0.3 world units
  static constexpr float kMaxPitch = 1.5f;            // radians
  static constexpr const char* kPlacementFile = "Settings\\ParticleEditor.tpd";
  static constexpr const char* kTemplateFile = "Settings\\ParticleEditor.tpl";

  enum Mode : int32_t { kModeTranslate = 0, kModeRotate = 1, kModeScale = 2 };

  struct Entry {
    char mName[kEntryNameBytes] = {};
    int32_t mValid = 0;
    cVector3 mPosition{0.0f, 0.0f, 0.0f};
    cMatrix33 mFrame = kMatrix33Identity;
    float mSpeed = 1.0f;
    int32_t mIndex = -1;
    ParticleHandle mSystem;
    cFieldLayout::Handle mVelocityChannel;
    cFieldLayout::Handle mPositionChannel;
  };

  // The controls: port 1 and a pad code (bit 31 and a button mask in the
  // low 16 bits, or bit 30 and an analog mask in the third byte).
  static const uint32_t kControlCodes[kControlCount];

  ParticleEditor();
  virtual ~ParticleEditor();
  ParticleEditor(const ParticleEditor&) = delete;
  ParticleEditor& operator=(const ParticleEditor&) = delete;

  void ResetView();
  // One editor frame (dt in seconds).
  void Update(float dt);
  // Makes the three labels on the parent (the current viewport).
  void DrawInfo(cDisplayObject* parent);
  // The game's own particle descriptions again.
  void ReloadSystems();
  bool Save();
  bool Load();
  // The template's systems and names; rebinds the entries and removes the
  // placed ones whose system is missing.
  void Reload(bool bindWorkingFirst);
  // Reads the template's names; the count read.
  int32_t LoadSystemNames();
  // The names of the "ParticleSystem" elements of an open description
  // file, up to the stop entry and at most capacity; the count.
  static int32_t ReadSystemNames(cSerialiser* serialiser, char (*names)[kNameBytes], int32_t capacity);
  void BindEntry(const char* name, int32_t slot);
  // The index of the name in the name list (exact, with case), or -1.
  int32_t FindNameIndex(const char* name) const;
  // The first placed entry within 0.3 of the working entry, or -1.
  int32_t FindEntryNearCursor() const;

  // Value 0..1 of a control (through the pad of port 1).
  virtual float ReadControl(int32_t control);

  // ---- State (read by the editor camera and tests) ----
  cVector3 mCursor{0.0f, 0.0f, 0.0f};
  cMatrix33 mCursorFrame = kMatrix33Identity;
  float mScale[2] = {0.5f, 0.5f};
  float mPitch = 0.0f;
  float mYaw = 0.0f;
  float mDistance = 3.0f;
  cVector3 mCameraPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mCameraFrame = kMatrix33Identity;
  int32_t mMode = kModeTranslate;
  int32_t mLatch[4] = {1, 1, 1, 1};  // place, next system, mode, preview
  int32_t mPreview = 0;
  Entry mEntries[kMaxEntries];  // placed 0..count-1, then the working one
  int32_t mCount = 0;
  char mNames[kMaxNames][kNameBytes] = {};
  int32_t mNameCount = 0;
  cDOLabel* mpLabels[3] = {};
  char mNameText[kEntryNameBytes] = {};  // the labels keep their text's address
  char mVelocityText[kTextBytes] = {};
  char mInfoText[kTextBytes] = {};

 private:
  // True once per press of a press control (index 0..3 of the latches).
  bool Pressed(int32_t latch, int32_t control);
  Entry& Working() { return mEntries[mCount]; }
  void MoveCursor(float dt);
  void RotateCursor(float dt);
  void ScaleCursor(float dt);
  void AdjustSpeed(float dt);
  void PlaceEntry();
  void DeleteEntry(int32_t slot);
  void PickUpEntry(int32_t slot);
  void EmitAll();
  void NextSystem();
  void UpdateInfoText();
  void UpdateOrbitCamera(float dt);
  void SetLabel(int32_t label, const char* text);
};

// Lets the particle-editor cameras make their editors (start-up).
void InstallParticleEditorMaker();
