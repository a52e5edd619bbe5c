// The vertex shaders: every vertex is drawn through the shader of a four-part
// key (A screen-space 0-1, B texture mode 0-9, C sun 0-1, D point lights 0-4;
// index D + 5 (C + 2 (B + 10 A))). At start-up the list
// "VertexShader\VertexShader.xml" (binary serialised, version 1.0: 200 "Used"
// fields, D outermost, then C, B, A innermost; then 10 "UsedAnim", C
// outermost, D innermost) names the keys the game draws, and only those are
// loaded from "VertexShader\Assembled\VS%i%i%i%i" (A, B, C, D) into a mesh
// and an immediate table, and from "VertexShader\Assembled\VSA_P%dD%d" (D, C)
// into the skinned table. The development tools assemble shaders from text
// fragments and record used keys; nothing in the game calls them.
//
// Rules:
// - Selectors are sticky globals; every drawing function sets the ones it
//   needs. A selector out of its range selects no shader (the device draws
//   nothing) and never reads outside a table.
// - A key whose shader was not loaded selects no shader, without a message;
//   a file that is not a shader of its key is reported as a failed creation.
// - Selecting the entry already current does not touch the device.
// - Main thread, or the loading-screen thread under its render lock.
#pragma once

#include <cstdint>

namespace Platform {
class GraphicsDevice;
}

namespace VertexShaderManager {

constexpr uint32_t kKeyCount = 200;
constexpr uint32_t kSkinnedCount = 10;
constexpr uint32_t kMaxFragments = 32;
// The run-time assembler's flag the tools pass.
constexpr uint32_t kAssembleFlags = 0x20000;
constexpr const char* kListFile = "VertexShader\\VertexShader.xml";

// Clears the used flags, reads the list file and loads the shaders it names;
// then the fixed constants (slots 189-191), selectors 0, light direction
// (0, 0, -1), no current shader. 1.
int32_t Init(Platform::GraphicsDevice* device);
// The same with the list's bytes given (null or unreadable: no flag set).
int32_t InitFromList(Platform::GraphicsDevice* device, const void* list, uint32_t size);
// Deletes every shader of the three tables.
void Release();

void SetScreenSpace(uint32_t a);
void SetTextureMode(uint32_t b);
void SetSunSelector(uint32_t c);
void SetLightCountSelector(uint32_t d);
uint32_t GetScreenSpace();
uint32_t GetTextureMode();
uint32_t GetSunSelector();
uint32_t GetLightCountSelector();

// Make the current key's entry of that table current (the device shader is
// set on a change). 1.
int32_t SetMeshShader();
int32_t SetImmediateShader();
int32_t SetSkinnedShader();

// Inspection: device handles (0 when not loaded) and used flags.
uint32_t GetMeshHandle(uint32_t key);
uint32_t GetImmediateHandle(uint32_t key);
uint32_t GetSkinnedHandle(uint32_t index);
int32_t GetUsedFlag(uint32_t key);

// ---- Development tools --------------------------------------------------------------

// Loads that key's shader, marks it used and, unless the program runs
// without a development host, writes the list anew. 0.
int32_t LoadAndRecord(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
int32_t LoadAndRecordSkinned(uint32_t c, uint32_t d);
// Joins the listed fragments (list[i] indexes texts and sizes), rewrites the
// LIGHT_CONST names of the light fragments (list positions firstLight ...
// firstLight + lightCount - 1), assembles, writes the compiled file and
// creates the immediate and mesh shaders. 1 on success, 0 on failure.
int32_t AssembleShader(const char* const* texts, const uint32_t* sizes, const uint32_t* list, uint32_t count,
                       uint32_t firstLight, uint32_t lightCount, uint32_t* immediate, uint32_t* mesh, uint32_t a,
                       uint32_t b, uint32_t c, uint32_t d);
// The skinned shader of (C, D) assembled, written and created.
int32_t AssembleSkinnedShader(uint32_t* handle, uint32_t d, uint32_t c);
// Every "LIGHT_CONST" followed by a digit n becomes "c" and 26 + 3 light + n,
// right-aligned in the same twelve characters.
void RewriteLightConstants(char* text, uint32_t size, uint32_t light);

}  // namespace VertexShaderManager
