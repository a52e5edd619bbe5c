// The mirror list.
#include "worldfx/view/MirrorList.h"

// Wraps one pooled list of mirror pointers, sized at construction; null is refused before reaching
// the list.
MirrorList::MirrorList() { mList.InitPool(kCapacity); }

bool MirrorList::Add(MirrorRecord* mirror) { return mirror != nullptr && mList.PushFront(mirror); }
bool MirrorList::Remove(MirrorRecord* mirror) { return mirror != nullptr && mList.Remove(mirror); }
void MirrorList::Clear() { mList.RemoveAll(); }
