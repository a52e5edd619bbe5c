// CharacterBody: a skinned character in the world. It owns the character's
// model instance, a blob-shadow instance, an animation manager and a light
// body of its own that feels no gravity, so only its owner moves it. It
// loads the character from the characters folder, picks the shadow by the
// skeleton, takes the weather's tint, and switches its body in and out of
// the Physical list without leaving the world. The rider is built on it.
//
// Rules:
// - For a number of substeps after Initialise, Reset and every re-join of
//   the Physical list (kContactGrace) the body's contacts are only emptied,
//   so a freshly placed body never reports solid contact.
// - LoadCharacter that fails leaves the shadow, the model offset and the
//   manager's binding as they were, and restores the search paths.
// - Without a manager the shadow is chosen by the character's name
//   ("Voviv" gets the Voviv shadow), as the rider picks the skeleton.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"
#include "physics/body/cPhysicsBody.h"
#include "render/mesh/Mesh.h"
#include "render/model/Model.h"
#include "world/PhysicalEntity.h"

class RiderAnimManager;

// The character's body: every operation the body's own, but no gravity.
class CharacterPhysicsBody : public cPhysicsBody {
 public:
  void ApplyGravity(float dt) override;
};

class CharacterBody : public PhysicalEntity {
 public:
  static constexpr uint32_t kEntityKind = 7;
  static constexpr int32_t kContactGrace = 8;
  static constexpr float kBodyMass = 0.01f;
  static constexpr float kBodyInertia = 0.01f;
  static constexpr uint32_t kLoadFlags = 106;
  // The models' detail step and the instances' forced level.
  static constexpr float kDetailStep = 0.2f;
  static constexpr uint32_t kForcedLevel = 1;
  static constexpr int32_t kNameBytes = 256;
  // Skeleton library index of the Voviv rider.
  static constexpr int32_t kVovivSkeleton = 4;
  static constexpr const char* kRiderShadow = "Characters\\Shadow\\rider_shadow.shm";
  static constexpr const char* kVovivShadow = "Characters\\Shadow\\voviv_shadow.shm";

  explicit CharacterBody(int32_t characterType);
  ~CharacterBody() override;
  CharacterBody(const CharacterBody&) = delete;
  CharacterBody& operator=(const CharacterBody&) = delete;

  // ---- Entity and PhysicalEntity operations ----
  bool Initialise() override;
  void Shutdown() override;
  // Places both model instances (not the body); grace restarts; Live.
  bool Reset(const cVector3* position, const cMatrix33* orientation) override;
  // The weather's tint.
  void Update() override;
  void ClearContacts() override;
  void PreCollide(float dt) override;

  // ---- Appended virtual operations ----
  // name: "Riders/DemoRider" loads "Characters\Riders/DemoRider\DemoRider.rom".
  // noId: the loads take object id -1.
  virtual bool LoadCharacter(const char* name, const cVector3& offset, bool noId);
  virtual void AttachModelInstance(ModelInstance* instance);
  virtual void DetachModelInstance(ModelInstance* instance);

  // ---- Non-virtual ----
  void EnablePhysics();
  void DisablePhysics();
  // The shadow file for a character name when no manager decides.
  static const char* ShadowForName(const char* name);

  ModelInstance mModelInstance;
  ModelInstance mShadowInstance;
  cVector3 mModelOffset{0.0f, 0.0f, 0.0f};
  int32_t mCharacterType;
  uint32_t mbInPhysicalList = 0;
  int32_t mContactGrace = 0;
  // Set by PreCollide: a contact with the world or a solid body.
  uint32_t mbSolidContact = 0;
  CharacterPhysicsBody mBody;
  RiderAnimManager* mpAnimManager = nullptr;
};
