// The shared modal frame, the boxes' sounds and their string look-up.
#include "gui/boxes/ModalLoop.h"

#include "Kiln/Stopwatch.h"
#include "audio/GameSoundSystem.h"
#include "core/shell/Shell.h"
#include "gui/boxes/ModalHooks.h"
#include "gui/display/Display.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"

namespace {

// Drives a modal box through its opening, its repeated frames and its closing, and serves the
// boxes' sounds and string look-ups. Each frame begins by presenting what the previous one drew,
// so ModalOpen renders a first picture and ModalClose presents the last. The box's own steps run
// through cModalClient, in an order the frame fixes. Cue counts are shared by all boxes until they
// are reset.
uint32_t sCueCounts[uint32_t(ModalCue::kCount)] = {};

float TickStopwatch() {
  Stopwatch* stopwatch = Renderer::GetFrameStopwatch();
  return stopwatch != nullptr ? stopwatch->Update() : 0.0f;
}

void ClearTarget(uint32_t flags) {
  if (DisplayManager* manager = DisplayManager::Get()) manager->ClearTarget(flags);
}

void RenderTree() {
  if (DisplayManager* manager = DisplayManager::Get()) manager->Render();
}

}  // namespace

void ModalSoundUpdate(float dt) {
  if (GameSoundSystem* sound = GameSoundSystem::Existing()) {
    sound->Update(dt);
    GameSoundSystem::SoundManagerUpdate();
  }
}

void ModalMuteStreams() {
  // Pushes a mute that ModalRestoreStreams pops, so the two calls must be paired, also when boxes
  // nest.
  if (GameSoundSystem* sound = GameSoundSystem::Existing()) sound->PushMuteStreams();
}

void ModalRestoreStreams() {
  if (GameSoundSystem* sound = GameSoundSystem::Existing()) sound->PopStreamVolume();
}

void ModalOpen() {
  ModalSoundUpdate(0.1f);
  RenderTree();
  Renderer::CallFrameHook();
  ModalSoundUpdate(0.4f);
}

void ModalFrame(cModalClient& client) {
  Renderer::Present();
  const bool quit = ModalHostFrame();
  float dt = TickStopwatch();
  // Runs after the tick but before the box's own steps, so they already see the quit in this
  // frame.
  if (quit) client.OnHostQuit();
  // The returned time replaces dt for everything below, including the port watch and the sound; a
  // box that returns 0 holds them still for this frame.
  dt = client.BeforePads(dt);
  PollPads();
  client.HandlePads(dt);
  ModalUpdatePorts(dt);
  Renderer::ResetRenderStates();
  ClearTarget(7);
  RenderTree();
  client.AfterTreeRender();
  // Clears the depth the tree left behind, so that it cannot hide the box drawn next.
  ClearTarget(2);
  client.UpdateBox(dt);
  client.DrawBox();
  Renderer::CallFrameHook();
  ModalSoundUpdate(dt);
}

void ModalClose(cDisplayObject* box) {
  Renderer::Present();
  // The last picture with the box is one of the host's frames too.
  ModalHostCloseFrame();
  TickStopwatch();
  PollPads();
  Renderer::ResetRenderStates();
  ClearTarget(7);
  // By the object, not its id: a nested box may share the id of the one
  // around it, and the outer one must stay.
  if (DisplayManager* manager = DisplayManager::Get())
    if (cTopLevelPage* top = manager->GetTopLevelPage()) top->RemoveChild(box, 0);
  TickStopwatch();
  // Drops the time spent on closing, so the next frame outside the box does not start with a jump.
  if (Stopwatch* stopwatch = Renderer::GetFrameStopwatch()) stopwatch->ClearDelta();
}

void ModalDrawBox(cDisplayObject* box) {
  // Starts at -1, -1 with a size of 2 x 2, which spans the whole -1..1 display space.
  const cDisplayContext root(-1.0f, -1.0f, 2.0f, 2.0f, 1.0f, 0.0f, 3, 3);
  box->Render(root);
}

void PlayModalCue(ModalCue cue) {
  const uint32_t index = uint32_t(cue);
  if (index >= uint32_t(ModalCue::kCount)) return;
  // Counted before the sound system is looked up, so a cue counts even when nothing can play it.
  ++sCueCounts[index];
  GameSoundSystem* sound = GameSoundSystem::Existing();
  if (sound == nullptr) return;
  switch (cue) {
    case ModalCue::kAccept: sound->PlayUIAccept(); break;
    case ModalCue::kCancel: sound->PlayUICancel(); break;
    default: sound->PlayUINavigate(); break;
  }
}

uint32_t GetModalCueCount(ModalCue cue) {
  return uint32_t(cue) < uint32_t(ModalCue::kCount) ? sCueCounts[uint32_t(cue)] : 0;
}

void ResetModalCueCounts() {
  for (uint32_t& count : sCueCounts) count = 0;
}

const char* BoxString(const char* name) {
  StringTable* table = GetStringTable();
  if (table == nullptr || !table->IsLoaded()) return name;
  // Index 0 is a valid string; only a negative one means the name was not found.
  const int32_t id = table->FindIndexByName(name);
  return id >= 0 ? table->GetString(id) : name;
}
