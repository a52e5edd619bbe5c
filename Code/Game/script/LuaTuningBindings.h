// The simulation and riding tuning functions of the script states:
// EnableCrash, EnableDeactivation, PhysicsFrequency, PhysicsScale,
// SetGravity, the light physics functions and their test objects (Jig...),
// the riding values of player 0's stunt bike (SetRevsMax ... SetBrakeForce),
// SetInjuryProb, SetIsEuroVersion, and the table GlobalSettings but its
// BailTime (the rider bindings add that one).
//
// Rules:
// - Each function checks its arguments first (a mismatch is reported and the
//   call goes on), except SetInjuryProb and the test objects without
//   arguments.
// - What the game cannot use is refused with a message and changes nothing:
//   a physics frequency below 1, a scale or gravity that is not finite, a
//   missing viewport 0 or player, a player 0 whose vehicle is not a stunt
//   bike, or one without a rider for SetInjuryProb.
// - The GlobalSettings setters and JigTestCreateRagdoll read their argument
//   from the top of the stack: with several arguments, the last one.
// - Main thread only.
#pragma once

struct lua_State;

void RegisterLuaTuningBindings(lua_State* state);
