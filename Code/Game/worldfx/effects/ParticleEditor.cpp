// ParticleEditor: placing, turning and previewing particle systems with the
// pad, and the placements' file.
#include "worldfx/effects/ParticleEditor.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "particles/ParticleChannels.h"
#include "particles/WorldParticles.h"
#include "particles/cParticleSystem.h"
#include "worldfx/effects/cEffectsManager.h"
#include "worldfx/view/WorldRenderHost.h"

namespace {

// Edits particle placements with the pad. Slots 0 to mCount - 1 of mEntries are placed, and slot
// mCount is the working entry, so placing just raises the count while deleting and picking up
// close the gap. Update applies the pad to the cursor, then handles the buttons and preview, then
// rebuilds the texts and the camera; the cursor therefore moves along the previous call's camera
// frame. Starting the preview and loading a file both go through Reload, which binds entries to
// their systems again by name.
constexpr uint32_t Digital(uint32_t mask) { return 0x80000000u | mask; }
// Shifts the mask to the upper half and sets bit 30, where Digital keeps it low and sets bit 31,
// so equal masks stay distinct: Analog(0x40) is 0x40400000, Digital(0x40) is 0x80000040.
constexpr uint32_t Analog(uint32_t mask) { return 0x40000000u | (mask << 16); }

constexpr const char* kLabelIds[3] = {"ID_PARTICLESYSTEMNAME", "ID_PARTICLESYSTEMVEL", "ID_PARTICLESYSTEMINFO"};
constexpr const char* kModeText[3] = {"T ", "R ", "S "};

void CopyName(char* to, const char* from, size_t bytes) {
  // strncpy adds no terminator when the source fills the space, so the last byte is set by hand;
  // longer names are cut.
  std::strncpy(to, from != nullptr ? from : "", bytes - 1);
  to[bytes - 1] = '\0';
}

// Drops the height and restores length 1, so a tilted camera neither slows nor lifts the cursor:
// (0.6, -0.8, 0) becomes (1, 0, 0). A vertical vector gives zero.
cVector3 Flat(const cVector3& v) {
  cVector3 f(v.x, 0.0f, v.z);
  const float length = f.Length();
  return length > 0.0f ? f * (1.0f / length) : cVector3(0.0f, 0.0f, 0.0f);
}

}  // namespace

// The methods index this table with bare numbers, so its order is fixed: 0 to 3 turn the camera, 4
// and 5 change its distance, 6 to 11 drive the cursor, 12 to 15 are the latched buttons, 16 and 17
// change the speed, and 18 resets or copies.
const uint32_t ParticleEditor::kControlCodes[kControlCount] = {
    Analog(0x40), Analog(0x80),   Analog(0x20),   Analog(0x10),    Digital(0x1000), Digital(0x40), Analog(0x01),
    Analog(0x02), Digital(0x800), Digital(0x400), Analog(0x04),    Analog(0x08),    Digital(0x10), Digital(0x20),
    Digital(0x8), Digital(0x4),   Digital(0x80),  Digital(0x2000), Digital(0x1),
};

ParticleEditor::ParticleEditor() { ResetView(); }

ParticleEditor::~ParticleEditor() = default;

void ParticleEditor::ResetView() {
  mCursor = cVector3(0.0f, 0.0f, 0.0f);
  mCursorFrame = kMatrix33Identity;
  mScale[0] = mScale[1] = 0.5f;
  mPitch = mYaw = 0.0f;
  mDistance = 3.0f;
  mCameraFrame = kMatrix33Identity;
  mMode = kModeTranslate;
  // Latches start armed, so a button already held at the first Update counts as a press.
  for (int32_t& latch : mLatch) latch = 1;
  mPreview = 0;
  // The pointers are dropped, not deleted: DrawInfo handed the labels to their parent.
  for (cDOLabel*& label : mpLabels) label = nullptr;
  mCount = 0;
}

float ParticleEditor::ReadControl(int32_t control) {
  if (control < 0 || control >= kControlCount) return 0.0f;
  return GetWorldRenderHost().ReadPadValue(kPort, kControlCodes[control]);
}

// Turns a held control into one press: readings of 0, 1, 1, 0, 1 return false, true, false, false,
// true. A release is noticed only when this is called during it, and each button needs its own
// latch.
bool ParticleEditor::Pressed(int32_t latch, int32_t control) {
  if (ReadControl(control) == 0.0f) {
    mLatch[latch] = 1;
    return false;
  }
  if (mLatch[latch] == 0) return false;
  mLatch[latch] = 0;
  return true;
}

// ---- The frame ----

void ParticleEditor::Update(float dt) {
  // Cursor, angles and distance accumulate dt, so one NaN would stay in them for good.
  if (!std::isfinite(dt)) return;
  if (mMode == kModeTranslate) MoveCursor(dt);
  if (mMode == kModeRotate) RotateCursor(dt);
  if (mMode == kModeScale) ScaleCursor(dt);
  AdjustSpeed(dt);

  if (Pressed(3, 15)) {
    if (mPreview != 0) {
      mPreview = 0;
    } else {
      // Reload comes before the name is copied, since it may switch the working entry to the first
      // system when its own is gone.
      Reload(false);
      CopyName(mNameText, Working().mName, sizeof mNameText);
      SetLabel(0, mNameText);
      mPreview = 1;
    }
  }

  const int32_t near = FindEntryNearCursor();
  // Both buttons are read before the branches, so their latches follow every release, and one
  // press serves one meaning: away from entries they change mode and place, near one they delete
  // and pick up.
  const bool mode = Pressed(2, 14);
  const bool place = Pressed(0, 12);
  if (near < 0) {
    if (ReadControl(18) != 0.0f) {
      if (mMode == kModeRotate) mCursorFrame = kMatrix33Identity;
      if (mMode == kModeScale) mScale[0] = mScale[1] = 0.5f;
    }
    if (mode) {
      mMode = (mMode + 1) % 3;
      DebugTrace("ParticleEditor: mode %s(scale %.2f, %.2f)\n", kModeText[mMode], static_cast<double>(mScale[0]),
                 static_cast<double>(mScale[1]));
    }
    if (place) PlaceEntry();
  }
  // Uses the result found before placing, so the press that places an entry cannot pick it up
  // again in the same call. Deleting and picking up work only with the preview off.
  if (mPreview != 0) {
    EmitAll();
    if (Pressed(1, 13)) NextSystem();
  } else if (near >= 0) {
    if (ReadControl(18) != 0.0f) {
      // Copies the whole entry, but the cursor takes over only its frame and stays where it is.
      Working() = mEntries[near];
      mCursorFrame = mEntries[near].mFrame;
    }
    if (mode) {
      DeleteEntry(near);
    } else if (place) {
      PickUpEntry(near);
    }
  }
  UpdateInfoText();
  UpdateOrbitCamera(dt);
}

void ParticleEditor::MoveCursor(float dt) {
  // Speed grows with camera distance, from 1 at distance 1 to 5 at distance 20; at the starting
  // distance of 3 it is 1 + 4 * 2 / 19, about 1.42. A control value of 1 then moves the cursor
  // about 14.2 units a second, and half that vertically.
  const float k = 1.0f + 4.0f * (mDistance - 1.0f) / 19.0f;
  const cVector3 right = Flat(mCameraFrame.row[0]);
  const cVector3 forward = Flat(mCameraFrame.row[2]);
  mCursor = mCursor + right * ((ReadControl(6) - ReadControl(7)) * k * dt * 10.0f) +
            forward * ((ReadControl(10) - ReadControl(11)) * k * dt * 10.0f);
  mCursor.y += (ReadControl(8) - ReadControl(9)) * k * dt * 5.0f;
}

void ParticleEditor::RotateCursor(float dt) {
  const float x = (ReadControl(10) - ReadControl(11)) * dt;
  const float y = (ReadControl(8) - ReadControl(9)) * dt;
  const float z = (ReadControl(7) - ReadControl(6)) * dt;
  // With row vectors the left factor acts first, so the small turn is made about the cursor's own
  // axes, not the world's.
  mCursorFrame = cMatrix33::RotationY(y) * cMatrix33::RotationX(x) * cMatrix33::RotationZ(z) * mCursorFrame;
}

void ParticleEditor::ScaleCursor(float dt) {
  mScale[0] += (ReadControl(6) - ReadControl(7)) * dt;
  mScale[1] += (ReadControl(10) - ReadControl(11)) * dt;
  // Applied on each call, so shrinking stops at 0.1; there is no upper limit.
  for (float& scale : mScale) scale = scale < 0.1f ? 0.1f : scale;
}

void ParticleEditor::AdjustSpeed(float dt) {
  float& speed = Working().mSpeed;
  const float up = ReadControl(16) * dt;
  const float down = ReadControl(17) * dt;
  if (up > 0.0f) {
    speed += up;
  } else if (down > 0.0f) {
    speed -= down;
  }
  // Written as a negated test so that NaN becomes 0 as well as negative speeds.
  if (!(speed >= 0.0f)) speed = 0.0f;
}

int32_t ParticleEditor::FindEntryNearCursor() const {
  const cVector3& at = mEntries[mCount].mPosition;
  // Stops before the working slot, which would match itself, and returns the lowest slot in range,
  // not necessarily the nearest.
  for (int32_t i = 0; i < mCount; ++i) {
    if ((mEntries[i].mPosition - at).LengthSquared() < kPickRadiusSquared) return i;
  }
  return -1;
}

void ParticleEditor::PlaceEntry() {
  // The working entry is the last slot: a full table takes no more.
  if (mCount + 1 >= kMaxEntries) {
    DebugPrintf("ParticleEditor: %d entries placed, no room for another\n", static_cast<int>(mCount));
    return;
  }
  char name[kEntryNameBytes];
  CopyName(name, Working().mName, sizeof name);
  const Entry& placed = Working();
  DebugTrace("ParticleEditor: entry %d placed: '%s' at (%.2f, %.2f, %.2f) facing (%.2f, %.2f, %.2f)\n",
             static_cast<int>(mCount), placed.mName, static_cast<double>(placed.mPosition.x),
             static_cast<double>(placed.mPosition.y), static_cast<double>(placed.mPosition.z),
             static_cast<double>(placed.mFrame.row[2].x), static_cast<double>(placed.mFrame.row[2].y),
             static_cast<double>(placed.mFrame.row[2].z));
  // Raising the count is what places the entry: nothing is copied. The next slot becomes the
  // working one, bound to the same system, and EmitAll gives it the cursor's pose.
  ++mCount;
  BindEntry(name, mCount);
  Working().mSpeed = 1.0f;
  mMode = kModeTranslate;
}

void ParticleEditor::DeleteEntry(int32_t slot) {
  if (slot < 0 || slot >= mCount) return;
  // Later placed entries move down; the slot of the last placed entry
  // becomes the working one.
  for (int32_t i = slot; i < mCount - 1; ++i) mEntries[i] = mEntries[i + 1];
  // With three placed and slot 0 deleted, slots 1 and 2 move to 0 and 1, and slot 2 becomes the
  // working entry, still holding the last placed one's data. The former working entry in slot 3 is
  // dropped.
  --mCount;
  DebugTrace("ParticleEditor: entry %d deleted, %d left\n", static_cast<int>(slot), static_cast<int>(mCount));
}

void ParticleEditor::PickUpEntry(int32_t slot) {
  if (slot < 0 || slot >= mCount) return;
  // Taken by value, because the shift below overwrites the slot.
  const Entry picked = mEntries[slot];
  for (int32_t i = slot; i < mCount - 1; ++i) mEntries[i] = mEntries[i + 1];
  --mCount;
  // Must follow the decrement, which decides the slot Working refers to.
  Working() = picked;
  // The cursor takes the entry's pose too; otherwise the next EmitAll would overwrite it with the
  // old cursor.
  mCursor = picked.mPosition;
  mCursorFrame = picked.mFrame;
  DebugTrace("ParticleEditor: entry %d ('%s') picked up, %d left\n", static_cast<int>(slot), picked.mName,
             static_cast<int>(mCount));
}

void ParticleEditor::EmitAll() {
  // Placing, the proximity test and the texts read the working entry rather than the cursor, so
  // the cursor's pose reaches them through this copy.
  Working().mPosition = mCursor;
  Working().mFrame = mCursorFrame;
  // Includes slot mCount, so the working entry is previewed with the placed ones.
  for (int32_t i = 0; i <= mCount; ++i) {
    const Entry& e = mEntries[i];
    cParticleSystem* system = e.mSystem.Get();
    if (system == nullptr) return;
    char* record = system->AllocParticle();
    if (record == nullptr) continue;
    WorldParticles::Place(record, e.mPositionChannel, e.mVelocityChannel, e.mPosition, e.mFrame, e.mSpeed);
    system->EmitParticle(record);
  }
}

void ParticleEditor::NextSystem() {
  if (mNameCount <= 0) return;
  int32_t index = Working().mIndex + 1;
  // Wraps after the last name: with 3 names, index 2 leads to 3 and then 0. An unknown name's
  // index of -1 also leads to 0, and an index loaded from a file may lie beyond the list.
  if (index < 0 || index >= mNameCount) index = 0;
  BindEntry(mNames[index], mCount);
  CopyName(mNameText, Working().mName, sizeof mNameText);
  SetLabel(0, mNameText);
  DebugTrace("ParticleEditor: system %d of %d, '%s'\n", static_cast<int>(index), static_cast<int>(mNameCount),
             mNameText);
}

void ParticleEditor::UpdateInfoText() {
  const Entry& w = mEntries[mCount];
  const cVector3 v = w.mFrame.row[2] * w.mSpeed;
  std::snprintf(mVelocityText, sizeof mVelocityText, "Vel: (%f, %f, %f)", static_cast<double>(v.x),
                static_cast<double>(v.y), static_cast<double>(v.z));
  std::snprintf(mInfoText, sizeof mInfoText, "Mode: %s%s", kModeText[mMode], mPreview != 0 ? "Particles Visible" : "");
  SetLabel(1, mVelocityText);
  SetLabel(2, mInfoText);
}

void ParticleEditor::UpdateOrbitCamera(float dt) {
  mPitch -= (ReadControl(0) - ReadControl(1)) * dt;
  // Held short of straight up or down: the flattened forward row the cursor
  // moves along would otherwise have no length.
  mPitch = mPitch > kMaxPitch ? kMaxPitch : (mPitch < -kMaxPitch ? -kMaxPitch : mPitch);
  mYaw -= (ReadControl(3) - ReadControl(2)) * dt;
  if (ReadControl(5) > 0.1f) {
    // The limits 1 and 20 are the ends of the range MoveCursor scales its speed over.
    mDistance = std::fmin(mDistance + dt * 10.0f, 20.0f);
  } else if (ReadControl(4) > 0.1f) {
    mDistance = std::fmax(mDistance - dt * 10.0f, 1.0f);
  }
  const cMatrix33 f = cMatrix33::RotationX(mPitch) * cMatrix33::RotationY(mYaw);
  mCameraPosition = mCursor + f.row[2] * mDistance;
  // Negating two rows makes a half turn about the up row, so the camera faces the cursor from
  // mDistance away and the frame is not mirrored.
  mCameraFrame = cMatrix33(f.row[0] * -1.0f, f.row[1], f.row[2] * -1.0f);
}

// ---- Labels ----

void ParticleEditor::DrawInfo(cDisplayObject* parent) {
  if (parent == nullptr) return;
  for (int32_t i = 0; i < 3; ++i) {
    // The three lines sit 0.1 apart, at y = -0.7, -0.6 and -0.5.
    auto* label = new (std::nothrow)
        cDOLabel(cRect(-0.8f, -0.7f + 0.1f * static_cast<float>(i), 2.0f, 0.1f), kLabelIds[i], 0.5f, 0);
    if (label == nullptr) continue;
    // Opaque orange-yellow text.
    if (label->mpTextStrategy != nullptr) {
      label->mpTextStrategy->mTopColour = label->mpTextStrategy->mBottomColour = cARGB(1.0f, 0.463f, 0.008f, 1.0f);
    }
    label->SetAlphaFade(0.5f);
    // A refused label has no other holder, so it is deleted here; an accepted one is only
    // referenced by mpLabels.
    if (!parent->AddChild(label, 0)) {
      delete label;
      continue;
    }
    mpLabels[i] = label;
  }
}

void ParticleEditor::SetLabel(int32_t label, const char* text) {
  if (mpLabels[label] != nullptr) mpLabels[label]->SetText(text);
}

// ---- Systems and files ----

void ParticleEditor::ReloadSystems() {
  if (cEffectsManager* effects = GetEffectsManager()) effects->ReloadParticleSettings(nullptr);
}

int32_t ParticleEditor::FindNameIndex(const char* name) const {
  for (int32_t i = 0; i < kMaxNames; ++i) {
    if (std::strcmp(mNames[i], name) == 0) return i;
  }
  return -1;
}

void ParticleEditor::BindEntry(const char* name, int32_t slot) {
  if (slot < 0 || slot >= kMaxEntries) return;
  Entry& e = mEntries[slot];
  CopyName(e.mName, name, sizeof e.mName);
  ParticleManager* manager = ParticleManager::GetInstance();
  e.mSystem = manager != nullptr ? manager->FindSystem(e.mName) : ParticleHandle{};
  cParticleSystem* system = e.mSystem.Get();
  e.mValid = system != nullptr ? 1 : 0;
  // The name is already stored and mValid is 0, but the index and channels keep their former
  // values. Position, frame and speed are not touched in either case, which lets Reload rebind
  // placed entries.
  if (system == nullptr) return;
  e.mIndex = FindNameIndex(e.mName);
  e.mVelocityChannel = system->FindParameter(ParticleChannel::kVelocity);
  e.mPositionChannel = system->FindParameter(ParticleChannel::kPosition);
}

int32_t ParticleEditor::ReadSystemNames(cSerialiser* serialiser, char (*names)[kNameBytes], int32_t capacity) {
  if (serialiser == nullptr || names == nullptr || !serialiser->Open()) return 0;
  int32_t count = 0;
  if (serialiser->BeginObject("ParticleSystem", cSerialiser::kObjectPlain)) {
    for (bool more = serialiser->FirstSibling("ParticleSystem"); more;
         more = serialiser->NextSibling("ParticleSystem")) {
      // The defaults stand in for missing fields: without a name, or with fewer than 1 particle,
      // the list ends here and later siblings are not read.
      char name[kNameBytes] = "INVALID";
      int32_t maxParticles = 0;
      serialiser->SerialiseText("Name", name, sizeof name);
      serialiser->Serialise("MaxParticles", &maxParticles, INT32_MIN, INT32_MAX);
      if (maxParticles < 1 || std::strcmp(name, "INVALID") == 0) break;
      // Tested after the entry proves valid, so a template with exactly capacity systems gives no
      // message.
      if (count >= capacity) {
        DebugPrintf("ParticleEditor: the template names more than %d systems; the rest are left out\n",
                    static_cast<int>(capacity));
        break;
      }
      CopyName(names[count++], name, kNameBytes);
    }
    serialiser->EndObject("ParticleSystem");
  }
  serialiser->Close();
  return count;
}

int32_t ParticleEditor::LoadSystemNames() {
  // FindNameIndex compares all kMaxNames slots, so those past the loaded names must hold
  // terminated strings.
  std::memset(mNames, 0, sizeof mNames);
  mNameCount = 0;
  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* stream = files != nullptr ? files->Open(kTemplateFile, kOpenRead, 0) : nullptr;
  if (stream == nullptr) return 0;
  cXMLSerialiser serialiser(stream, cSerialiser::TextLog, 1.0f);
  serialiser.SetReportMask(cSerialiser::kSeverityMissing);
  mNameCount = ReadSystemNames(&serialiser, mNames, kMaxNames);
  return mNameCount;
}

void ParticleEditor::Reload(bool bindWorkingFirst) {
  // Order matters: BindEntry looks up the reloaded systems and takes its index from the reloaded
  // names.
  if (cEffectsManager* effects = GetEffectsManager()) effects->ReloadParticleSettings(kTemplateFile);
  LoadSystemNames();
  if (bindWorkingFirst) BindEntry(mNames[0], mCount);
  for (int32_t i = 0; i <= mCount; ++i) {
    char name[kEntryNameBytes];
    // BindEntry copies the name into the same entry, and strncpy must not be given overlapping
    // buffers, hence the local copy.
    CopyName(name, mEntries[i].mName, sizeof name);
    BindEntry(name, i);
  }
  if (Working().mValid == 0) BindEntry(mNames[0], mCount);
  // Placed entries whose system is gone are removed; later ones move down.
  for (int32_t i = 0; i < mCount;) {
    if (mEntries[i].mValid != 0) {
      ++i;
      continue;
    }
    // Runs one step further than DeleteEntry's loop, so the working entry moves down too. With A,
    // B, C placed, W working and B's system gone, the slots become A, C, W with mCount 2; i stays
    // put so that C is tested next.
    for (int32_t j = i; j < mCount; ++j) mEntries[j] = mEntries[j + 1];
    --mCount;
  }
}

bool ParticleEditor::Save() {
  WorldParticles::FileEntry entries[kMaxEntries];
  // The working entry is left out: only placed ones are saved.
  for (int32_t i = 0; i < mCount; ++i) {
    WorldParticles::FileEntry& f = entries[i];
    // Clears the record first, so no field or padding reaches the writer unset.
    std::memset(&f, 0, sizeof f);
    CopyName(f.mName, mEntries[i].mName, sizeof f.mName);
    f.mIndex = mEntries[i].mIndex;
    f.mFrame = mEntries[i].mFrame;
    f.mPosition = mEntries[i].mPosition;
    f.mSpeed = mEntries[i].mSpeed;
  }
  const bool saved = WorldParticles::WriteFile(kPlacementFile, entries, mCount);
  if (saved) DebugTrace("ParticleEditor: %d entries saved to '%s'\n", static_cast<int>(mCount), kPlacementFile);
  return saved;
}

bool ParticleEditor::Load() {
  WorldParticles::FileEntry entries[kMaxEntries];
  // The last slot stays for the working entry.
  const int32_t read = WorldParticles::ReadFile(kPlacementFile, entries, kMaxEntries - 1, true);
  // A negative count leaves the present entries untouched, while 0 is a valid result and empties
  // the table.
  if (read < 0) {
    DebugPrintf("ParticleEditor: no placements read from '%s'\n", kPlacementFile);
    return false;
  }
  for (int32_t i = 0; i < read; ++i) {
    Entry& e = mEntries[i];
    // Resets the slot, so no handle or channel of its former entry survives; Reload binds it again
    // from the name.
    e = Entry();
    CopyName(e.mName, entries[i].mName, sizeof e.mName);
    e.mIndex = entries[i].mIndex;
    e.mFrame = entries[i].mFrame;
    e.mPosition = entries[i].mPosition;
    e.mSpeed = entries[i].mSpeed;
  }
  mCount = read;
  mEntries[mCount] = Entry();
  // Needs mCount and the fresh working slot in place. It binds that slot to the first system and
  // may lower mCount, which is why the log gives both numbers.
  Reload(true);
  mMode = kModeTranslate;
  DebugTrace("ParticleEditor: %d entries loaded from '%s', %d kept\n", static_cast<int>(read), kPlacementFile,
             static_cast<int>(mCount));
  return true;
}
