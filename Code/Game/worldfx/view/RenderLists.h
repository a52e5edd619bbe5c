// The scene's global render lists: the global model list (a SortedDrawList
// of 750), the LightList, the CasterList and the MirrorList, made once at
// start-up and emptied when a level starts loading.
//
// Rules:
// - Made by the start-up steps, never deleted by the game (tests delete them
//   with DestroyRenderLists). Null until made; every user checks.
// - Making a list installs its seam: the renderer's light selection or
//   mirror list, or the world objects' draw list. Destroying them removes
//   the seams again.
// - Main thread only.
#pragma once

class CasterList;
class LightList;
class MirrorList;
class SortedDrawList;

// The lists; each null until made.
CasterList* GetCasterList();
LightList* GetLightList();
// The global model list.
SortedDrawList* GetSortedDrawList();
MirrorList* GetMirrorList();

// Each makes its list once (nothing when it exists); false without memory.
// The light and mirror lists install the renderer's light selection and
// mirror walk, the global model list the world objects' draw list.
bool CreateCasterList();  // (32, 64)
bool CreateLightList();
bool CreateSortedDrawList();  // the global model list, 750
bool CreateMirrorList();
// At a level's start: the light list, the mirror list, the global model list,
// the impostor list (through its hook) and the caster list, in that order.
void ClearRenderLists();
// The impostor list's clearing, installed when that list is made (null
// removes it).
void SetImpostorListClearHook(void (*clear)());
void DestroyRenderLists();
