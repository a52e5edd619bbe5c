// The heap's mutex holder over the platform's recursive mutex.
#include "Kiln/Mutex.h"

#include "Kiln/DebugOutput.h"
#include "Platform/System.h"

namespace Mutex {

bool Create(MutexHolder* holder) {
  if (!holder) return false;
  // The old handle is overwritten unread, so a holder that still owns a mutex must go through
  // Destroy first.
  holder->mpHandle = Platform::CreateMutex();
  if (!holder->mpHandle) {
    DebugPrintf("Mutex: the platform could not create a mutex\n");
    return false;
  }
  return true;
}

void Destroy(MutexHolder* holder) {
  if (!holder || !holder->mpHandle) return;
  Platform::DestroyMutex(holder->mpHandle);
  // Clearing the handle makes a second Destroy return early and leaves the holder ready for
  // another Create.
  holder->mpHandle = nullptr;
}

void Lock(MutexHolder* holder) {
  if (holder && holder->mpHandle) Platform::LockMutex(holder->mpHandle);
}

void Unlock(MutexHolder* holder) {
  if (holder && holder->mpHandle) Platform::UnlockMutex(holder->mpHandle);
}

}  // namespace Mutex
