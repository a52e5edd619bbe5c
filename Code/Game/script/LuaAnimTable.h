// The Anim script table: the twelve default loaders (the shared ragdoll,
// bail and head clips, the four pose slots and one vehicle kind's riding
// clips at their fixed clip ids, and the kind's rider trick in trick slots
// 0 to 7), the five trick loaders (the profile's chosen tricks in the story
// mode, a search for available tricks in every other mode), the trick-set
// assignment of one slot, and the script clips loaded by file name (ids 241
// to 259, counted, names compared without regard to case).
//
// Rules:
// - Refusals say "Anim.<name>: argument <n>: ..." and change nothing: a
//   script clip name of 128 bytes or more, a trick slot outside 0 to 7, a
//   RemoveAnimation id that is not a loaded script clip. A refused or full
//   LoadAnimation returns -1.
// - The story mode (CurrentGameMode 0) reads and fills the current
//   profile's choices; without a profile the defaults are used and nothing
//   is stored.
// - A trick search that finds nothing leaves the slot as it was.
// - Main thread only.
#pragma once

#include <cstdint>

struct lua_State;
struct ClipRequest;

void RegisterLuaAnimTable(lua_State* state);

// The default loaders in table order (ATV, MotoBike, DirtBike, Kart, Truck,
// Mower, MiniMoto, Trike, BeachBuggy, IceCreamVan, MiniCar, GolfKart).
inline constexpr int32_t kAnimDefaultLoaders = 12;
inline constexpr int32_t kAnimMaxRidingClips = 29;
// The riding-clip requests of a loader (0 to 11) into requests (room for
// kAnimMaxRidingClips); their count, 0 for another row.
int32_t GetAnimRidingRequests(int32_t loader, ClipRequest* requests);
