// ParticleManager: owns every loaded particle system and finds it by name;
// ParticleHandle: what emitters keep to reach a system.
//
// Rules:
// - One manager at a time, reached through GetInstance; the pointer is set by
//   the constructor and cleared by the destructor only when it points to
//   that manager.
// - Entries stay sorted by name, byte-wise with case (the order of a plain
//   zero-terminated compare). A name has at most kMaxNameBytes bytes.
// - A system lives in a cell of the global cHandleTable. A handle is the cell
//   with the generation it was filled in, and reads null once the system is
//   deleted, even after the cell is reused for another system. An emitter
//   whose handle reads null looks its system up again by name, and binds its
//   channels again.
// - The manager owns its systems: AddSystem takes the system whatever it
//   answers. Refused (and deleted, with a message): a system beyond the
//   capacity, one with a null or too long name, one the handle table cannot
//   take. A system replaced under its name is deleted and its cell cleared.
// - Main thread only; the frame passes allocate nothing.
#pragma once

#include <cstdint>

#include "Kiln/cGenString.h"
#include "Kiln/cVector.h"

class cParticleSystem;

struct ParticleHandle {
  void** mpCell = nullptr;
  uint32_t mGeneration = 0;

  // The system, or null when none was found or it has been deleted.
  cParticleSystem* Get() const;
};

class ParticleManager {
 public:
  static constexpr int kNameBytes = 64;
  static constexpr int kMaxNameBytes = kNameBytes - 1;
  // The distance within which the viewport draws systems (world units).
  static constexpr float kRenderRadius = 130.0f;

  // An empty manager for capacity systems; becomes the instance.
  explicit ParticleManager(uint32_t capacity);
  // Deletes every system and clears its cell.
  ~ParticleManager();
  ParticleManager(const ParticleManager&) = delete;
  ParticleManager& operator=(const ParticleManager&) = delete;

  static ParticleManager* GetInstance();

  // Registers system under name (see the rules for refusals). True when it
  // was registered.
  bool AddSystem(const char* name, cParticleSystem* system);
  // The handle of that exact name, or one of the table's null cell.
  ParticleHandle FindSystem(const char* name) const;

  // Updates every system with live particles, in name order.
  void Update(float seconds);
  // Draws, in name order, every system with live particles whose newest
  // particle lies within radius of the eye (world units; at the radius
  // included). A system without a "Position" channel is drawn untested.
  void Render(const cVector3& eye, float radius);
  // Draws every system with live particles, untested.
  void RenderAll();
  uint32_t CountLiveParticles() const;

  uint32_t GetCapacity() const { return mCapacity; }
  uint32_t GetCount() const { return mCount; }
  // Entry index in name order (0 .. count - 1); null or empty outside.
  const char* GetName(uint32_t index) const;
  cParticleSystem* GetSystem(uint32_t index) const;

 private:
  struct Entry {
    cGenStringFixed<kNameBytes> mName;
    ParticleHandle mHandle;
  };

  // The first entry whose name is not less than name.
  uint32_t LowerBound(const char* name) const;
  // Used by the constructor: a new empty array of that capacity.
  void Reserve(uint32_t capacity);
  // Deletes the system in the handle's cell and clears the cell.
  static void DeleteSystem(const ParticleHandle& handle);

  uint32_t mCapacity = 0;
  uint32_t mCount = 0;
  Entry* mpEntries = nullptr;
  bool mbOwnsEntries = false;
};
