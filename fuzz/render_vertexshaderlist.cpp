// Fuzzes VertexShaderManager start-up on arbitrary bytes as the list of used
// keys. No file system is registered, so every listed shader is simply
// missing: what is fuzzed is the list read through the binary serialiser and
// the loops over its flags. Afterwards selection must still work for every
// key and nothing may be loaded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Platform/GraphicsDevice.h"
#include "Platform/System.h"
#include "render/frame/Frame.h"
#include "render/shader/Shader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Platform::SetDebugEcho(false);
  GraphicsStartup("fuzz", 2, 16.0f, 16.0f, 32);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  Platform::GraphicsDevice* device = Renderer::GetDevice();
  VertexShaderManager::InitFromList(device, data, uint32_t(size));
  for (uint32_t k = 0; k < VertexShaderManager::kKeyCount; ++k)
    if (VertexShaderManager::GetImmediateHandle(k) != 0) std::abort();
  VertexShaderManager::SetScreenSpace(data && size ? data[0] % 3 : 0);
  VertexShaderManager::SetImmediateShader();
  VertexShaderManager::SetSkinnedShader();
  if (device->GetVertexShader() != 0) std::abort();
  VertexShaderManager::Release();
  return 0;
}
