// The physical side of the separately modelled pieces of a game vehicle.
//
// A VehiclePart (body panel, handlebars, exhaust, forks, ...) has its own
// body and collision spheres: attached, it follows its vehicle's body
// rigidly; broken off, it flies as a free physical object. A
// VehicleModelPart is a body-less piece, as a rule a wheel model, that can be
// given a body and a ring of spheres when it comes off.
//
// Rules:
// - The entity that carries a part (vehicles library) owns it, forwards its
//   physical-entity hooks to the operations below and implements
//   VehiclePartHost: list membership, activation and the part's model.
// - The owning vehicle is its handling model's body; null while free.
// - Descriptions come from the vehicle's parameters: the sphere-record count
//   is clamped to the two records there are, and a body mass that is not a
//   finite non-negative number keeps the default.
// - Main thread only. The per-frame operations allocate nothing.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollisionSphereSet.h"

// What the part's entity does for it.
class VehiclePartHost {
 public:
  virtual ~VehiclePartHost();
  // Joins or leaves the physical and render lists.
  virtual void JoinWorld() = 0;
  virtual void LeaveWorld() = 0;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  // Loads the part's model (flags and texture set as given, −1 for none,
  // the owner word stored in the model); false when the file does not exist
  // or does not load. On success localBox is the model's local box.
  virtual bool LoadModel(const char* fileName, uint32_t modelFlags, int32_t textureSet, uint32_t ownerWord,
                         cBBox& localBox) = 0;
  // The model instance's attached word: 1 attached, 0 broken off.
  virtual void SetModelAttached(uint32_t attached) = 0;
  // The vehicle's texture set when its player's part models use it, else −1.
  virtual int32_t GetPartTextureSet() = 0;
};

// A part's description: 38 words filled from the vehicle's parameters.
struct VehiclePartDesc {
  static constexpr int32_t kSphereRecords = 2;
  static constexpr int32_t kSphereRecordWords = 8;

  uint32_t mUnused0;
  uint32_t mbSimulated;  // the part gets a body; also the first attached flag
  uint32_t mFlags;
  uint32_t mUnused3;
  cVector3 mOffset;  // from the vehicle's body origin, body axes
  float mPartMass;
  float mKeptValues[5];
  float mBodyMass;
  float mFriction;
  float mHardness;
  cVector3 mBoxExtents;  // for the inertia
  int32_t mSphereRecordCount;
  float mSphereRecords[kSphereRecords][kSphereRecordWords];
  float mKeptPair[2];
};
static_assert(sizeof(VehiclePartDesc) == 38 * 4);

class VehiclePart {
 public:
  static constexpr uint32_t kModelFlags = 0x2090;
  static constexpr int32_t kMaxSpheres = 8;

  struct SphereRecord {
    float mWords[VehiclePartDesc::kSphereRecordWords];  // the first three are a pivot
    float mContact[2];
  };

  explicit VehiclePart(uint32_t number);
  ~VehiclePart();
  VehiclePart(const VehiclePart&) = delete;
  VehiclePart& operator=(const VehiclePart&) = delete;

  void Init(uint32_t number);
  void SetNumber(uint32_t number);
  void SetHost(VehiclePartHost* host) { mpHost = host; }

  void Setup(cPhysicsBody* vehicle, const VehiclePartDesc& desc, const cVector3& extraOffset);
  // False (the part then neither simulated nor attached) when the model is
  // missing or does not load.
  bool LoadModel(const char* fileName, uint32_t modelFlags = kModelFlags);
  // Spheres from the model box: 4 on a flat part, 8 at the corners of a
  // box-like one, none when the smallest extent is under 1e-6.
  void BuildSpheres(const cBBox& modelBox);
  void FollowVehicle();
  // Places the entity through the working frame the vehicle set.
  void PlaceAt(const cVector3& localPoint);
  void PlaceAtRest() { PlaceAt(mLocalOffset); }
  void Reset();
  void Attach(cPhysicsBody* vehicle);
  void Detach();
  void SetPose(const cVector3& position, const cMatrix33& rotation);

  // The physical-entity hooks; dt in seconds.
  void Update();
  void PostPhysicsUpdate(float dt) { mBody.Integrate(dt); }
  void ApplyForces(float dt);
  void ClearContacts() { mBody.ClearContacts(); }
  void UpdateAttachments(float dt) { mSpheres.MoveTo(mBody.mPosition, mBody.mRotation); }
  void PreCollide(float dt) { mBody.ResolveContacts(dt); }
  void PostForces(float dt) { mBody.ApplyCollisionImpulses(dt); }

  uint32_t mPartNumber;
  cBBox mModelBox;  // the model's local box moved by the local offset
  cPhysicsBody* mpVehicle;
  cVector3 mLocalOffset;
  cVector3 mWorldOffset;
  cMatrix33 mRestRotation;
  cVector3 mPosition;
  cMatrix33 mRotation;
  uint32_t mbSimulated;
  uint32_t mbAttached;
  uint32_t mFlags;
  uint32_t mbPendingContact;
  uint32_t mbFree;
  SphereRecord mSphereRecords[VehiclePartDesc::kSphereRecords];
  SphereRecord* mpActiveRecord;
  int32_t mSphereRecordCount;
  float mKeptPair[2];
  uint32_t mClearedWord;
  // Read by the vehicles' part code.
  float mTuning[5];
  uint32_t mClearedWord2;
  cPhysicsBody mBody;
  float mFirstFloat;
  float mSecondFloat;  // 1 + 1.5 × part number
  float mMass;
  float mInvMass;
  float mKeptValues[5];
  CollisionSphereSet mSpheres;  // the entity's collision volume
  uint32_t mbContact;
  // The entity's own pose (what the entity reports as its position).
  cVector3 mEntityPosition;
  cMatrix33 mEntityRotation;

 private:
  VehiclePartHost* mpHost;
};

class VehicleModelPart {
 public:
  static constexpr uint32_t kModelFlags = 16;

  VehicleModelPart();
  ~VehicleModelPart();
  VehicleModelPart(const VehicleModelPart&) = delete;
  VehicleModelPart& operator=(const VehicleModelPart&) = delete;

  void SetHost(VehiclePartHost* host) { mpHost = host; }
  void Initialise();
  void Shutdown();
  // Loads the wheel model with the texture set (−1 for none).
  bool Load(const char* fileName, uint32_t ownerWord, int32_t textureSet);
  void SetTransform(const cVector3& position, const cMatrix33& rotation);
  // Makes the body and the ring of nine spheres; false without memory.
  bool CreateBody();
  void SetVehicle(cPhysicsBody* vehicle);
  void Detach();

  // The physical-entity hooks (nothing without a body); dt in seconds.
  void Reset();
  void Update();
  void PostPhysicsUpdate(float dt);
  void ApplyForces(float dt);
  void ClearContacts();
  void UpdateAttachments(float dt);
  void PreCollide(float dt);
  void PostForces(float dt);

  cPhysicsBody* GetBody() const { return mpBody; }
  CollisionSphereSet* GetSpheres() const { return mpSpheres; }

  cPhysicsBody* mpVehicle;
  uint32_t mbAttached;
  cBBox mModelBox;  // the model's local box moved by the centre offset
  uint32_t mbFree;
  float mSpinRate;  // radians per second about the vehicle's first axis
  cVector3 mCentreOffset;
  cVector3 mWorldOffset;
  cMatrix33 mRestRotation;
  cVector3 mPosition;
  cMatrix33 mRotation;

 private:
  void DeleteBody();

  cPhysicsBody* mpBody;
  CollisionSphereSet* mpSpheres;
  VehiclePartHost* mpHost;
};
