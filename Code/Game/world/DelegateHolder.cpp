// DelegateHolder: firing and releasing the one delegate held.
#include "world/DelegateHolder.h"

// Ends a held delegate through one path, Release, shared by the destructor and Fire(4), so no
// delegate gets event 4 twice or is freed twice.
DelegateHolder::~DelegateHolder() { Release(); }

void DelegateHolder::Fire(int32_t event) {
  if (mpDelegate == nullptr) return;
  if (event == kDelegateEventLast) {
    Release();
    return;
  }
  mpDelegate->Invoke(event);
}

void DelegateHolder::Release() {
  EventDelegate* delegate = mpDelegate;
  if (delegate == nullptr) return;
  mpDelegate = nullptr;
  delegate->Invoke(kDelegateEventLast);
  delete delegate;
}
