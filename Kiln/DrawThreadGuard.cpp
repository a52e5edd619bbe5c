// The guard of state shared with a drawing thread (see DrawThreadGuard.h).
#include "Kiln/DrawThreadGuard.h"

#include <atomic>

namespace DrawThreadGuard {

namespace {

std::atomic<EnterHook> sEnter{nullptr};
std::atomic<LeaveHook> sLeave{nullptr};

}  // namespace

void Install(EnterHook enter, LeaveHook leave) {
  sLeave.store(leave, std::memory_order_release);
  sEnter.store(enter, std::memory_order_release);
}

Scope::Scope() {
  const EnterHook enter = sEnter.load(std::memory_order_acquire);
  mbTaken = enter != nullptr && enter();
}

Scope::~Scope() {
  if (!mbTaken) return;
  if (const LeaveHook leave = sLeave.load(std::memory_order_acquire)) leave();
}

}  // namespace DrawThreadGuard
