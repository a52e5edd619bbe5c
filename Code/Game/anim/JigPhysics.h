// The light physics system of ragdolls, rope segments, trash objects and
// test blobs: its bodies, controllers and constraints are stepped once per
// world substep, after the world's own passes, with a trial integration for
// contact detection and two sequential-impulse loops (with and without
// restitution) around the velocity integration.
//
// Rules:
// - One system belongs to the world (GetWorldJigPhysics); the world step
//   reaches it through the level world's client. Tests and tools may make
//   their own.
// - Registration appends and unregistration keeps the order of the rest;
//   the registries grow when they register, never while stepping. A body is
//   in at most one system at a time.
// - The contact pass reuses the rigid bodies' contact pool (reset first)
//   and keeps its records in an array sized to the pool, so a step never
//   allocates.
// - A step without time (h ≤ 0 after the time scale) does nothing: the
//   constraints divide by h. An iteration count ≤ 0 skips that loop; the
//   first loop's contacts and constraints are still prepared for the second.
// - Main thread only.
#pragma once

#include <cstdint>

#include "anim/JigArray.h"

class JigBody;
class JigConstraint;
class cPhysicsBody;
struct BodyContact;

class JigController {
 public:
  virtual ~JigController();
  virtual void Step(float h) = 0;
};

class JigPhysics {
 public:
  static constexpr int32_t kReservedBodies = 64;
  static constexpr int32_t kReservedControllers = 64;
  static constexpr int32_t kReservedContacts = 256;
  static constexpr int32_t kReservedConstraints = 128;
  // More passes than this per loop would stall a frame.
  static constexpr int32_t kMaxIterations = 64;
  // Pass tags of the contact records.
  static constexpr uint32_t kTagOtherBody = 4321;
  static constexpr uint32_t kTagJigPair = 1234;
  // Penetration left alone, and the push-out speed of deeper contacts.
  static constexpr float kAllowedPenetration = 0.005f;
  static constexpr float kBiasFactor = 12.0f;
  static constexpr float kMaxBiasSpeed = 2.0f;

  JigPhysics();
  ~JigPhysics();
  JigPhysics(const JigPhysics&) = delete;
  JigPhysics& operator=(const JigPhysics&) = delete;

  // False (with a message) when the body is already in a system or the
  // registry cannot grow.
  bool AddBody(JigBody* body);
  void RemoveBody(JigBody* body);
  bool AddController(JigController* controller);
  void RemoveController(JigController* controller);
  bool AddConstraint(JigConstraint* constraint);
  void RemoveConstraint(JigConstraint* constraint);

  // Script function JigPhysicsSetIterations; counts above kMaxIterations
  // are refused with a message and the old ones stay.
  bool SetIterations(int32_t first, int32_t second);
  // Script function JigPhysicsSetTimeScale; a negative or non-finite scale
  // is refused with a message.
  bool SetTimeScale(float scale);

  // One step of dt seconds (the scaled world substep); substep is its index
  // in the frame. Nothing happens while no body is registered.
  void Step(float dt, uint32_t substep);

  int32_t GetBodyCount() const { return mBodies.Count(); }
  JigBody* GetBody(int32_t i) { return mBodies[i]; }
  int32_t GetControllerCount() const { return mControllers.Count(); }
  int32_t GetConstraintCount() const { return mConstraints.Count(); }
  int32_t GetContactCount() const { return mContactCount; }
  const BodyContact* GetContact(int32_t i) const { return mpContacts[i].mpRecord; }
  // The registered jig body behind a rigid body, or null.
  JigBody* AsOwnBody(cPhysicsBody* body) const;

  int32_t mFirstIterations = 2;
  int32_t mSecondIterations = 4;
  float mStepLength = 0.01f;  // the last dt passed to Step
  float mTimeScale = 1.0f;

 private:
  // A contact of the step with its solver values.
  struct Contact {
    BodyContact* mpRecord;
    JigBody* mpBody;
    float mDenominator;  // effective-mass denominator K
    float mBias;         // push-out speed
    float mOtherWeight;  // 1 when the other body takes part
  };

  void CollideAndSolve(float h);
  void DetectContacts();
  void CollideWithGrid(JigBody& body);
  void PostForceSolve(float h);
  void RunSolver(int32_t iterations, float h, bool prepare, bool restitution);
  void PrepareContact(Contact& contact);
  uint32_t ApplyContact(Contact& contact, bool restitution);
  void EnsureContactRoom();

  JigArray<JigBody*> mBodies;
  JigArray<JigController*> mControllers;
  JigArray<JigConstraint*> mConstraints;
  Contact* mpContacts = nullptr;
  int32_t mContactCount = 0;
  int32_t mContactCapacity = 0;
};

// The index of the current world substep (set by Step).
uint32_t GetJigSubstep();

// The world's system, made on first use.
JigPhysics& GetWorldJigPhysics();
