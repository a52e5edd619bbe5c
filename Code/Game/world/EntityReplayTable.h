// The part of the replay recorder that entities touch: the ten segment
// slots of their row in the recorder's object table, the recorder's current
// segment, and the reserve of record memory.
//
// The recorder lives above the world code; it installs its table here when
// it starts and removes it (null) when it goes. While none is installed the
// entity replay operations keep only the entity's own fields.
//
// Rules: the table checks its own rows (GetSegmentSlots gives null for a
// channel it does not have); the entity checks the segment index against
// Entity::kReplaySegmentCount. Main thread only.
#pragma once

#include <cstdint>

class EntityReplayTable {
 public:
  virtual ~EntityReplayTable() = default;
  // The ten record-chain heads of the channel's row, or null.
  virtual void** GetSegmentSlots(int32_t channel) = 0;
  // The index of the segment being recorded, 0 to 9.
  virtual int32_t GetCurrentSegment() = 0;
  // Makes room for a record of that many bytes about to be written.
  virtual void Reserve(int32_t bytes) = 0;
};

void SetEntityReplayTable(EntityReplayTable* table);
EntityReplayTable* GetEntityReplayTable();
