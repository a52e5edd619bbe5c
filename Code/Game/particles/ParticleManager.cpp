// ParticleManager and ParticleHandle (see ParticleManager.h).
#include "particles/ParticleManager.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "Kiln/cHandleTable.h"
#include "particles/cParticleSystem.h"

namespace {
// Keeps particle systems in an array sorted by name, where each entry holds a handle to a cell of
// the global handle table rather than a direct pointer. AddSystem and FindSystem share the binary
// search in LowerBound, so both depend on the sorted order. The frame passes walk the array and
// resolve each handle anew through ParticleHandle::Get, which lets them skip a system that is
// gone. Deletion goes through DeleteSystem, which clears the cell so that copies of the handle
// held elsewhere read null too.
ParticleManager* gpManager = nullptr;
}  // namespace

cParticleSystem* ParticleHandle::Get() const {
  const cHandleTable* table = cHandleTable::Instance();
  // A cell of a table that is gone, or of another one, is never read.
  if (table == nullptr || mpCell == nullptr || !table->Holds(mpCell)) return nullptr;
  // A non-null cell is not enough: if the handle was filled at generation 3 and the cell now
  // stands at 4, it holds another system, and the answer is null.
  if (*mpCell == nullptr || table->SlotGeneration(mpCell) != mGeneration) return nullptr;
  return static_cast<cParticleSystem*>(*mpCell);
}

ParticleManager::ParticleManager(uint32_t capacity) {
  gpManager = this;
  Reserve(capacity);
}

ParticleManager::~ParticleManager() {
  // The systems go before the array, because their handles are stored in it.
  for (uint32_t i = 0; i < mCount; ++i) DeleteSystem(mpEntries[i].mHandle);
  if (mbOwnsEntries) delete[] mpEntries;
  if (gpManager == this) gpManager = nullptr;
}

ParticleManager* ParticleManager::GetInstance() { return gpManager; }

void ParticleManager::Reserve(uint32_t capacity) {
  if (capacity == mCapacity && mpEntries != nullptr) return;
  if (mbOwnsEntries) delete[] mpEntries;
  mpEntries = nullptr;
  mbOwnsEntries = false;
  mCount = 0;
  // Count and capacity stay 0 if the allocation fails, so the searches and passes never touch the
  // null array and AddSystem refuses new names.
  mCapacity = 0;
  if (capacity == 0) return;
  mpEntries = new (std::nothrow) Entry[capacity];
  if (mpEntries == nullptr) {
    DebugPrintf("ParticleManager: no memory for %u systems\n", static_cast<unsigned>(capacity));
    return;
  }
  mbOwnsEntries = true;
  mCapacity = capacity;
}

// Works through Get, so a handle whose system is already gone does nothing. The cell is cleared
// before the delete, so the handle already reads null while the destructor runs.
void ParticleManager::DeleteSystem(const ParticleHandle& handle) {
  cParticleSystem* system = handle.Get();
  if (system == nullptr) return;
  *handle.mpCell = nullptr;
  delete system;
}

// With "ash", "fire", "smoke" and the name "fire", the range 0..3 shrinks to 0..1 and then to
// 1..1, giving 1. For "zap" the result is 3, the count, so callers check the index before reading
// the entry.
uint32_t ParticleManager::LowerBound(const char* name) const {
  uint32_t low = 0, high = mCount;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (strcompare(mpEntries[middle].mName.Text(), name) < 0)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

bool ParticleManager::AddSystem(const char* name, cParticleSystem* system) {
  if (system == nullptr) return false;
  // A linear scan, since the order by name does not help to find a pointer. This refusal does not
  // delete the system, as its existing entry still owns it.
  for (uint32_t i = 0; i < mCount; ++i) {
    if (mpEntries[i].mHandle.Get() == system) {
      // Already owned under another name: taking it twice would delete it twice.
      DebugPrintf("ParticleManager: system '%s' is already registered as '%s'\n", name ? name : "",
                  mpEntries[i].mName.Text());
      return false;
    }
  }
  const char* refusal = nullptr;
  if (name == nullptr)
    refusal = "has no name";
  else if (strbytes(name) > kMaxNameBytes)
    refusal = "has a name over 63 bytes";
  const uint32_t at = refusal ? 0 : LowerBound(name);
  const bool replaces = refusal == nullptr && at < mCount && strcompare(mpEntries[at].mName.Text(), name) == 0;
  // Replacing needs no new entry, so a full manager still accepts a name it already has.
  if (refusal == nullptr && !replaces && mCount >= mCapacity) refusal = "does not fit the manager";
  cHandleTable* table = cHandleTable::Instance();
  ParticleHandle handle;
  if (refusal == nullptr) {
    if (table == nullptr) {
      refusal = "finds no handle table";
    } else {
      // The cell is taken after the other checks, so a system refused by them uses none. A
      // replacement takes its cell while the old system still occupies its own.
      handle.mpCell = table->Add(system);
      handle.mGeneration = table->SlotGeneration(handle.mpCell);
      if (handle.mpCell == table->NullHandle()) refusal = "finds the handle table full";
    }
  }
  if (refusal != nullptr) {
    DebugPrintf("ParticleManager: particle system '%s' %s; deleted\n", name ? name : "", refusal);
    delete system;
    return false;
  }
  if (replaces) {
    // The earlier system can no longer be found: delete it now.
    DeleteSystem(mpEntries[at].mHandle);
    mpEntries[at].mHandle = handle;
    return true;
  }
  // Moves from the end down so that no entry is overwritten before it is copied. With 3 entries
  // and at = 1, entry 2 goes to 3 and 1 to 2; the capacity check ensured that slot 3 exists.
  for (uint32_t i = mCount; i > at; --i) {
    mpEntries[i].mName.Assign(mpEntries[i - 1].mName);
    mpEntries[i].mHandle = mpEntries[i - 1].mHandle;
  }
  mpEntries[at].mName.Assign(name);
  mpEntries[at].mHandle = handle;
  ++mCount;
  return true;
}

ParticleHandle ParticleManager::FindSystem(const char* name) const {
  ParticleHandle handle;
  if (const cHandleTable* table = cHandleTable::Instance()) handle.mpCell = table->NullHandle();
  if (name == nullptr || strbytes(name) > kMaxNameBytes) return handle;
  const uint32_t at = LowerBound(name);
  if (at < mCount && strcompare(mpEntries[at].mName.Text(), name) == 0) handle = mpEntries[at].mHandle;
  return handle;
}

void ParticleManager::Update(float seconds) {
  for (uint32_t i = 0; i < mCount; ++i) {
    cParticleSystem* system = mpEntries[i].mHandle.Get();
    if (system != nullptr && system->GetLiveCount() != 0) system->Update(seconds);
  }
}

void ParticleManager::Render(const cVector3& eye, float radius) {
  const float limit = radius * radius;
  for (uint32_t i = 0; i < mCount; ++i) {
    cParticleSystem* system = mpEntries[i].mHandle.Get();
    if (system == nullptr || system->GetLiveCount() == 0) continue;
    // The newest particle stands for the whole system.
    const char* newest = system->GetFirstLiveParticle();
    const cFieldLayout::Handle position = system->GetPositionHandle();
    if (newest != nullptr && position.mOffset >= 0) {
      const cVector3& p = *reinterpret_cast<const cVector3*>(newest + position.mOffset);
      const cVector3 d = p - eye;
      // Squares are compared, which avoids a root: for radius 130 the limit is 16900, and an
      // offset of (50, 0, 120) gives exactly that and is still drawn.
      if (d.x * d.x + d.y * d.y + d.z * d.z > limit) continue;
    }
    system->Render();
  }
}

void ParticleManager::RenderAll() {
  for (uint32_t i = 0; i < mCount; ++i) {
    cParticleSystem* system = mpEntries[i].mHandle.Get();
    if (system != nullptr && system->GetLiveCount() != 0) system->Render();
  }
}

uint32_t ParticleManager::CountLiveParticles() const {
  uint32_t total = 0;
  for (uint32_t i = 0; i < mCount; ++i)
    if (const cParticleSystem* system = mpEntries[i].mHandle.Get())
      total += static_cast<uint32_t>(system->GetLiveCount());
  return total;
}

const char* ParticleManager::GetName(uint32_t index) const {
  return index < mCount ? mpEntries[index].mName.Text() : nullptr;
}

// Null can also mean that the entry exists but its system has been deleted.
cParticleSystem* ParticleManager::GetSystem(uint32_t index) const {
  return index < mCount ? mpEntries[index].mHandle.Get() : nullptr;
}
