// What the impostor wing's files share and nothing outside includes.
#pragma once

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"

// The look-at frame of a picture: rows r = normalise(d x up), u' = d x r and
// d = normalise(direction); any frame around d when d runs along up.
cMatrix33 ImpostorLookAt(const cVector3& direction, const cVector3& up);
// Forgets the frame of the last texture size change (a new list).
void ResetImpostorSizeChanges();
