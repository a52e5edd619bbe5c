// The headless defaults of the cameras' host.
#include "worldfx/cameras/CameraHost.h"

// Gives the cameras working answers when no session has installed a host: states and pad values
// read 0, lookups find nothing. GetCameraHost chooses between installed and default host on each
// call, so a change takes effect at the next call.
uint32_t InvertFreeCamera = 0;

namespace {

CameraHost gDefaultHost;
CameraHost* gpInstalledHost = nullptr;

}  // namespace

CameraHost::~CameraHost() = default;

int32_t CameraHost::GetReplayState() { return 0; }
int32_t CameraHost::GetInGameSubState() { return 0; }
bool CameraHost::HasEffectsManager() { return false; }
void CameraHost::ResetEffectsManager() {}
VehiclePlayer* CameraHost::GetVehiclePlayer(Player*) { return nullptr; }
bool CameraHost::IsStackedSplit() { return false; }
bool CameraHost::HasReplayRestarted() { return false; }
float CameraHost::GetRealFrameTime() { return 0.0f; }
float CameraHost::ReadPadValue(int32_t, uint32_t) { return 0.0f; }
// Any nonzero option value counts as inverted.
bool CameraHost::IsFreeCameraInverted() { return InvertFreeCamera != 0; }

// The pointer is borrowed; nothing here deletes it.
void SetCameraHost(CameraHost* host) { gpInstalledHost = host; }
CameraHost& GetCameraHost() { return gpInstalledHost != nullptr ? *gpInstalledHost : gDefaultHost; }
