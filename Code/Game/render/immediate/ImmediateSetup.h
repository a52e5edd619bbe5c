// What every immediate drawing function does before and after it draws, seen
// only by the render library's own files: no lights, the immediate shader of
// its selectors, its pixel-shader slot; afterwards the screen-space selector
// back at 0.
#pragma once

#include <cstdint>

#include "render/camera/Camera.h"
#include "render/shader/Shader.h"

namespace ImmediateSetup {

inline void Select(uint32_t screenSpace, uint32_t textureMode, uint32_t slot) {
  Renderer::SetLightConstants(0, 0, 0, nullptr, nullptr, nullptr);
  VertexShaderManager::SetScreenSpace(screenSpace);
  VertexShaderManager::SetTextureMode(textureMode);
  VertexShaderManager::SetImmediateShader();
  PixelShaderTable::Select(slot);
}

// World-space vertices go through the current view-projection.
inline void SelectWorld(uint32_t slot) {
  SetWorldMatrixConstants(Renderer::gView.viewProjection);
  Select(0, 0, slot);
}

inline void Done() { VertexShaderManager::SetScreenSpace(0); }

}  // namespace ImmediateSetup
