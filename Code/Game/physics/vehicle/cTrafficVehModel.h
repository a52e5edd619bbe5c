// The body of an AI traffic car: a rigid body that yields to its traffic
// driver while the driver places it along its path, falls back to plain
// physics when the driver lets go, and sleeps by a rule of its own.
//
// Rules:
// - The owner (the traffic vehicle entity of the game layer) is reached
//   through cTrafficVehOwner, which it implements; physics never includes it.
// - The body starts frozen at the origin and is frozen again by every
//   ResetToPose: a placed traffic car wakes on its first contact or push.
// - It sleeps only while it touches something, its constraint timer is
//   below kSleepConstraintTime and its horizontal speed and its angular
//   speed are below the body's sleep thresholds; otherwise it is woken.
// - The parameter files hold body keywords only; the "TRAFFICVEH" block
//   has no keywords of its own.
// - Main thread, inside the world substep. Nothing here allocates except
//   LoadParams (the file texts).
#pragma once

#include <cstdint>

#include "physics/body/cPhysicsBody.h"

// What the traffic car body needs of its owner.
class cTrafficVehOwner {
 public:
  virtual ~cTrafficVehOwner();
  // The traffic driver's step (seconds); non-zero when the driver placed
  // the body itself this substep (position, orientation and velocity).
  virtual int32_t StepTrafficDriver(float dt) = 0;
  // The after-physics operations the after-physics pass skips for frozen
  // bodies, run in this order by FrozenPostPhysics.
  virtual void SyncFromBody() = 0;
  virtual void PostPhysicsUpdate(float dt) = 0;
  virtual void UpdateGridPlacement() = 0;
  virtual void UpdateAttachments(float dt) = 0;
};

class cTrafficVehModel : public cPhysicsBody {
 public:
  // Seconds of too few contacts after which a body no longer falls asleep.
  static constexpr float kSleepConstraintTime = 3.0f;

  cTrafficVehModel();
  ~cTrafficVehModel() override;

  // Asked whether to take part in a ragdoll contact (mode 1), it declines.
  void OnJigContact(int32_t mode, void* data) override;
  void UpdateDeactivation(float dt) override;
  void ResetToPose(const cVector3& position, const cMatrix33& rotation) override;
  void Integrate(float dt) override;

  // Sets the body up from the description and keeps a copy of it.
  virtual void SetBodyDesc(const PhysicsBodyDesc& desc);
  // While frozen, runs the owner's after-physics operations (seconds).
  virtual void FrozenPostPhysics(float dt);
  // The forces of the substep: gravity.
  virtual void ApplyForces(float dt);

  // Reads "Traffic\Shared\TrafficVeh.params", then "Traffic\<name>\<name>
  // .params", each with the block pass and the body pass, into desc. False
  // when a file could not be read (it is skipped with a message).
  static bool LoadParams(const char* name, PhysicsBodyDesc& desc);

  cTrafficVehOwner* mOwner;
  PhysicsBodyDesc mStoredDesc;
};

// The block pass of a traffic file: it knows no keyword, so it only skips
// the block (text[length] must be 0).
void ParseTrafficVehParams(char* text, uint32_t length);
