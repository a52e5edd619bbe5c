// The level world's side of the world step: the cSimWorldClient through
// which cSimWorld runs the object-list passes and the broadphase walks the
// Physical, PhysicalDynamic and Colliding lists.
//
// Rules:
// - One client for the whole run, installed once at start-up (after the
//   object lists are sized) and never removed.
// - Physical-list members are PhysicalEntity objects; a Colliding-list
//   member takes part in the collision only when it is also a SimEntity.
// - The light physics step runs the world's JigPhysics; the slow-motion
//   amounts go to the game sound system once it exists. The map entities'
//   update runs their UpdateAll; the traffic step runs the step the game
//   installs (SetWorldTrafficStep), nothing without one.
// - Main thread only; nothing here allocates.
#pragma once

// Installs the world's client (SetSimWorldClient). Calling it again changes
// nothing.
void InstallWorldSimClient();

// The traffic step the game installs (seconds); null: none.
using WorldTrafficStep = void (*)(float dt);
void SetWorldTrafficStep(WorldTrafficStep step);
