// The heap's mutex: a small holder of one platform mutex, taken and released
// only by the heap's own operations. The platform mutex is recursive, so the
// heap may take it again inside an operation (or a placement bracket) it
// already holds.
//
// Rules: a holder with a null handle is "no mutex"; every call on it does
// nothing, so a failed Create never crashes a later Lock.
#pragma once

namespace Platform {
struct Mutex;
}

struct MutexHolder {
  Platform::Mutex* mpHandle = nullptr;
};

namespace Mutex {
// Creates an unowned mutex into the holder; false (and a message) when the
// platform has none to give.
bool Create(MutexHolder* holder);
// Closes the mutex and marks the holder empty.
void Destroy(MutexHolder* holder);
// Waits without time limit.
void Lock(MutexHolder* holder);
void Unlock(MutexHolder* holder);
}  // namespace Mutex
