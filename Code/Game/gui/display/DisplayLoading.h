// What a display tree may adopt of the objects a serialiser hands out while
// it loads children and strategies. A file names classes and identifiers, so
// an object handed out may be of the wrong kind, may already have an owner
// (the same identifier met twice), or may be an object still being loaded
// further up (a file that nests an object in itself). Only a free object of
// the right kind is adopted; a free one that is not kept goes back to the
// serialiser, which deletes it, and one with an owner is left to its owner.
// Only the GUI's loaders include this header.
#pragma once

class cDisplayObject;
class cDisplayStrategy;
class cSerialiseObject;
class cSerialiser;

// The display object to adopt, or null (with a message) when the tree must
// not take it.
cDisplayObject* AdoptLoadedObject(cSerialiser* serialiser, cSerialiseObject* object);
// Likewise for a strategy.
cDisplayStrategy* AdoptLoadedStrategy(cSerialiser* serialiser, cSerialiseObject* object);
