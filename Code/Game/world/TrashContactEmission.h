// The contact emission both breakable-object effects share: from the
// owner's speed along and across one contact, about 3 × (min(|T|, 100) +
// (|N| > 1 ? min(0.6 |N|, 100) : 0)) particles a physics step, handed to
// the effect's EmitOne. Local to the world's trash effects.
#pragma once

#include "Kiln/cRandom.h"
#include "Kiln/cVector.h"

class TrashEffect;
struct BodyContact;

// Speeds that are not finite emit nothing. Draws from the kind's own
// generator.
void EmitTrashContact(TrashEffect& effect, cRandom& random, const BodyContact& contact, const cVector3& tangential,
                      float tangentialSpeed, const cVector3& normal, float normalSpeed);
