// The sleep step the ridden handling models share (the four-wheel ride model
// and the stunt bike): a model still for a short spell lets its body's sleep
// timer run; until then it filters its velocities, which its own stillness
// test reads.
//
// Rules: each model keeps its own stillness test, its quiet-spell timer and
// its filtered velocities; dt in seconds. While EnableDeactivation is 0 a
// frozen body wakes and nothing else happens.
#pragma once

#include "Kiln/cVector.h"
#include "physics/body/cPhysicsBody.h"

// busy: the model's stillness test failed (input, motion or a state that
// keeps it awake); a busy model wakes and its quiet spell starts again.
void RideSleepStep(cPhysicsBody& body, float dt, bool busy, float& quietTimer, cVector3& filteredVelocity,
                   cVector3& filteredAngVel);
