// The player's listener table.
#include "game/controls/PlayerEvents.h"

#include <cmath>

namespace {

bool ValidEvent(int32_t eventId) { return eventId >= 0 && eventId < PlayerEvents::kEventCount; }

}  // namespace

bool PlayerEvents::AddListener(int32_t eventId, PlayerEventListener* listener) {
  if (!ValidEvent(eventId) || listener == nullptr) return false;
  for (PlayerEventListener*& slot : mEvents[eventId]) {
    if (slot == nullptr) {
      slot = listener;
      return true;
    }
  }
  return false;
}

void PlayerEvents::RemoveListener(int32_t eventId, PlayerEventListener* listener) {
  if (!ValidEvent(eventId) || listener == nullptr) return;
  for (PlayerEventListener*& slot : mEvents[eventId]) {
    if (slot == listener) {
      slot = nullptr;
      return;
    }
  }
}

void PlayerEvents::FireEvent20(uint32_t playerNumber, float length) {
  // Mended: the length is checked before the conversion, which is undefined
  // for a value no integer holds.
  const bool whole = std::isfinite(length) && length >= 0.0f && length < 2147483648.0f;
  Fire(kBloodMark, playerNumber, whole ? static_cast<uint32_t>(static_cast<int32_t>(length)) : 0u);
}

void PlayerEvents::Fire(int32_t eventId, uint32_t playerNumber, uint32_t value) {
  if (!ValidEvent(eventId)) return;
  // The slot is read again at each step: listeners may change the row.
  for (int32_t slot = 0; slot < kSlotsPerEvent; ++slot) {
    PlayerEventListener* listener = mEvents[eventId][slot];
    if (listener != nullptr) listener->Invoke(static_cast<uint32_t>(eventId), playerNumber, value);
  }
}

void PlayerEvents::Clear() {
  for (auto& row : mEvents) {
    for (PlayerEventListener*& slot : row) slot = nullptr;
  }
}

int32_t PlayerEvents::CountListeners(int32_t eventId) const {
  if (!ValidEvent(eventId)) return 0;
  int32_t count = 0;
  for (const PlayerEventListener* slot : mEvents[eventId]) count += slot != nullptr ? 1 : 0;
  return count;
}
