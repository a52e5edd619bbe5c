// The session-event seam of the world objects.
#include "world/SessionNotify.h"

namespace {

SessionNotifyHook gpHook = nullptr;

}  // namespace

SessionNotifyHook SetSessionNotifyHook(SessionNotifyHook hook) {
  const SessionNotifyHook previous = gpHook;
  gpHook = hook;
  return previous;
}

void NotifySession(int32_t event, intptr_t value) {
  if (gpHook != nullptr) gpHook(event, value);
}
