// TopLevelState: what the main loop drives, the menus (cFrontEnd) or a level
// (cInGame). The virtual operations keep this slot order: destructor, Enter,
// Update (one frame), Exit. None takes an argument.
#pragma once

class TopLevelState {
 public:
  virtual ~TopLevelState() = default;
  virtual void Enter() = 0;
  virtual void Update() = 0;
  virtual void Exit() = 0;
};
