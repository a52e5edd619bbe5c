// WorldRegistry: the level's precomputed visibility table. Camera boxes
// (oriented boxes) cover the level; for each box the ".nin" file records
// which world meshes, placed instances, halos and other camera boxes can be
// seen from inside it. The view set-up selects the box that holds the camera;
// the renderers then ask whether each registered object is visible.
//
// Rules:
// - Objects keep their own ids (−1 until registered); ids of each kind run
//   from 1 in the order the level registers them, which is the order the
//   tool that wrote the file numbered them. Meshes and halos belong to world
//   rendering, so their ids are handed over as the object's id field.
// - Visible: an id of −1 (or any negative id), a disabled registry, no
//   current box, an id beyond the set's bit count, or the id's bit set.
// - At most kMaxCameraBoxes boxes: those of a file beyond it are skipped,
//   never stored. A set read from a file holds (words − 1) × 32 bits; an
//   empty set holds none.
// - The base class answers as a registry without boxes: everything visible,
//   loads and saves fail. The level publishes its registry as the current
//   one while it is loaded; none is published otherwise.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cOBBox.h"
#include "Kiln/cVector.h"

class ModelInstance;
class cSerialiser;
class cStream;
struct WorldNode;

// A visibility bit set: bit k is bit (k mod 32) of word k / 32.
struct WorldBitSet {
  int32_t mBitCount = 0;
  uint32_t mWordCount = 0;
  int32_t* mpBitfield = nullptr;  // array new; the serialiser's array type

  // Bit id; true when the id lies beyond the set (or is negative).
  bool IsSetOrBeyond(int32_t id) const;
  void Set(int32_t id, bool on);
  void Free();
};

struct CameraBox {
  cOBBox BBox{{0.0f, 0.0f, 0.0f}, {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}, {0.0f, 0.0f, 0.0f}};
  WorldBitSet mMeshBits;
  WorldBitSet mInstanceBits;
  WorldBitSet mHaloBits;
  WorldBitSet mCamBoxBits;
  float mCost = 0.0f;
};

class WorldRegistryBase {
 public:
  WorldRegistryBase() = default;
  WorldRegistryBase(const WorldRegistryBase&) = delete;
  WorldRegistryBase& operator=(const WorldRegistryBase&) = delete;

  // ---- Virtual operations, in slot order ----
  virtual ~WorldRegistryBase();
  virtual bool Load(const char* fileName);
  virtual bool Save(const char* fileName);
  virtual void Reset();
  // Stores the position; returns the number of boxes that hold it.
  virtual int32_t SelectCamBox(const cVector3& position);
  // The index of the first box that holds the position, −1 when none.
  virtual int32_t FindCamBox(const cVector3& position) const;
  virtual void RegisterMesh(int32_t* meshId);
  virtual void Reserved6();
  virtual void RegisterHalo(int32_t* haloId);
  // With null only the counter advances.
  virtual void RegisterInstance(ModelInstance* instance);
  virtual void RegisterCamBox(int32_t* camBoxId);
  virtual bool IsMeshVisible(int32_t meshId) const;
  // Whether a node of the world geometry's tree can be seen; the boxes hold
  // no node bits, so both answer yes.
  virtual bool IsNodeVisible(const WorldNode* node) const;
  virtual bool IsHaloVisible(int32_t haloId) const;
  virtual bool IsInstanceVisible(const ModelInstance* instance) const;
  virtual bool IsCamBoxVisible(int32_t camBoxId) const;
  virtual bool Reserved15() const;
  virtual void DebugDraw();

  const cVector3& GetPosition() const { return mPosition; }

 protected:
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
};

class WorldRegistry : public WorldRegistryBase {
 public:
  static constexpr int32_t kMaxCameraBoxes = 256;
  // Bits of a new box's sets, by kind.
  static constexpr int32_t kMeshBits = 4000;
  static constexpr int32_t kInstanceBits = 1000;
  static constexpr int32_t kHaloBits = 500;
  static constexpr int32_t kCamBoxBits = 300;
  static constexpr float kFileVersion = 1.0f;
  // DebugDraw's colours (A, R, G, B): the current box, the others.
  static constexpr float kCurrentBoxColour[4] = {0.15f, 0.3f, 0.3f, 1.0f};
  static constexpr float kOtherBoxColour[4] = {0.35f, 0.3f, 0.3f, 1.0f};

  WorldRegistry();
  ~WorldRegistry() override;

  // Reads the file through the file systems: false (the registry then
  // empty) when it cannot be opened or read.
  bool Load(const char* fileName) override;
  bool Save(const char* fileName) override;
  // The same over an open stream, which the serialiser closes. The
  // from-memory entry of the fuzz target.
  bool LoadFromStream(cStream* stream);
  bool SaveToStream(cStream* stream);
  void Reset() override;
  int32_t SelectCamBox(const cVector3& position) override;
  int32_t FindCamBox(const cVector3& position) const override;
  void RegisterMesh(int32_t* meshId) override;
  void RegisterHalo(int32_t* haloId) override;
  void RegisterInstance(ModelInstance* instance) override;
  void RegisterCamBox(int32_t* camBoxId) override;
  bool IsMeshVisible(int32_t meshId) const override;
  bool IsHaloVisible(int32_t haloId) const override;
  bool IsInstanceVisible(const ModelInstance* instance) const override;
  bool IsCamBoxVisible(int32_t camBoxId) const override;
  void DebugDraw() override;

  // A new box with every bit set (everything visible from it); null, with a
  // message, when all kMaxCameraBoxes are used. For the level tools.
  CameraBox* AddCamBox(const cOBBox& box, float cost);
  int32_t GetNumCameraBoxes() const { return mNumCameraBoxes; }
  const CameraBox& GetCamBox(int32_t index) const { return mCameraBoxes[index]; }
  CameraBox& GetCamBox(int32_t index) { return mCameraBoxes[index]; }
  // The current box's index, −1 for none.
  int32_t GetCurrentCamBox() const { return mpCurrentBox != nullptr ? int32_t(mpCurrentBox - mCameraBoxes) : -1; }
  // The next id of each kind.
  int32_t GetNextMeshId() const { return mNextMeshId; }
  int32_t GetNextInstanceId() const { return mNextInstanceId; }
  int32_t GetNextCamBoxId() const { return mNextCamBoxId; }

  uint32_t mbEnabled = 1;
  // The numbers of ids the file was made for.
  int32_t mNumRegisteredWorldMeshIDs = 1;
  int32_t mNumRegisteredWorldInstanceIDs = 1;
  int32_t mNumRegisteredWorldHaloIDs = 1;
  int32_t mNumRegisteredWorldCamBoxIDs = 1;

 private:
  bool Serialise(cSerialiser& serialiser);
  void FreeBoxes();
  bool Visible(int32_t id, WorldBitSet CameraBox::*set) const;

  CameraBox mCameraBoxes[kMaxCameraBoxes];
  uint32_t mNumCameraBoxes = 0;
  CameraBox* mpCurrentBox = nullptr;
  int32_t mNextMeshId = 1;
  int32_t mNextInstanceId = 1;
  int32_t mNextHaloId = 1;
  int32_t mNextCamBoxId = 1;
};

// The level's registry while a level is loaded, else null.
void SetCurrentWorldRegistry(WorldRegistryBase* registry);
WorldRegistryBase* GetCurrentWorldRegistry();
