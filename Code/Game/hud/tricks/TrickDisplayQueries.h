// What the trick display reads of the player's rider, the replay and the
// screen droplets, behind one installable object so that the display can be
// driven without a world. The default reads the rider's ragdoll and blood
// trail, the replay recorder, and answers no droplets on screen (the screen
// effect does not report them yet).
//
// Rules: a null player is always answered with the quiet default (not
// down, not settled, no blood); main thread only.
#pragma once

class Player;

class TrickDisplayQueries {
 public:
  virtual ~TrickDisplayQueries();
  // The rider's crash flag: it is a ragdoll.
  virtual bool IsRiderDown(const Player* player);
  // Down, touching the world and nearly still.
  virtual bool IsRiderSettled(const Player* player);
  // The vehicle's handling model has its crash flag set.
  virtual bool IsVehicleCrashed(const Player* player);
  // True when the rider had blood loss pending; *amount is then written.
  virtual bool TakeBloodLoss(Player* player, float* amount);
  // The screen droplets: the effect's amount and whether a drop is active.
  virtual float GetDropletAmount();
  virtual bool AreDropletsActive();
  virtual bool IsReplayPlaying();
  virtual bool IsReplayInitialised();
};

// Null puts the default back; the object must outlive its installation.
void SetTrickDisplayQueries(TrickDisplayQueries* queries);
TrickDisplayQueries& GetTrickDisplayQueries();
