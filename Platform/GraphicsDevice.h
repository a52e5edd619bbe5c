// The graphics device stand-in: one device that really draws, in memory, what
// the renderer asks of the console's device. Start-up with capabilities and
// present parameters, reset, present (back and front buffers flip; with
// super-sampling the back buffer is filtered into the front buffer), render
// targets, viewport, clear, render and texture-stage states, textures,
// palettes, vertex and index buffers, vertex programs and pixel combiners,
// indexed and non-indexed triangle lists, strips and fans, visibility tests,
// the gamma ramp, a call log and the front buffer as pixels or a Targa file.
//
// Rules:
// - One device at a time is the normal case, but nothing here is global
//   except the creation faults, the capability override, the display backend
//   new devices start with, the resource serial numbers and what the
//   rasteriser keeps about texels across draws (by memory, under a lock);
//   one thread uses a device at a time (the renderer's render lock).
// - Headless and deterministic: drawing runs inside the call, nothing waits
//   for a display; a `DisplayBackend` may be installed to show each presented
//   frame (the seam for a windowed backend).
// - Calls with bad arguments are refused with kResultInvalidCall (and a line
//   on the debug output), never half done: zero sizes, out-of-range stages,
//   streams, slots and indices, draws that would read past a buffer.
// - Drawing allocates nothing: the vertex cache is made once with the device.
// - The call log is off by default; when on it keeps the first `capacity`
//   calls and counts the ones that did not fit.
#pragma once

#include <cstdint>

#include "Platform/GraphicsResources.h"
#include "Platform/GraphicsTypes.h"

namespace Platform {

class Rasteriser;
struct DrawSetup;
struct StageSetup;

// Shows presented frames somewhere (a window, a video encoder). The device
// calls `Show` at the end of every present with the new front buffer.
class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  virtual void Show(const Surface& front, const GammaRamp& gamma) = 0;
};

// The calls the log records, with their arguments in order. Resources are
// recorded by `Id` (0 for none), floats by their bits.
enum class DeviceCall : uint16_t {
  Reset,                    // width, height, format, multisample type
  Present,                  // frame number after the present
  PersistDisplay,           // -
  SetRenderTarget,          // colour id, depth id
  SetViewport,              // x, y, width, height, minZ bits, maxZ bits
  Clear,                    // rect count, flags, colour, z bits, stencil
  SetRenderState,           // state, value
  SetTextureStageState,     // stage, state, value
  SetTransform,             // transform type
  SetTexture,               // stage, texture id
  SetPalette,               // stage, palette id
  SetStreamSource,          // stream, buffer id, stride
  SetIndices,               // buffer id, base vertex
  SetVertexShader,          // handle
  SetVertexShaderConstant,  // first slot, count
  SetPixelShader,           // handle
  DrawVertices,             // primitive type, start vertex, vertex count
  DrawIndexedVertices,      // primitive type, start index, index count
  DrawVerticesUP,           // primitive type, vertex count, stride
  DrawIndexedVerticesUP,    // primitive type, index count, vertex count, stride
  BeginVisibilityTest,      // -
  EndVisibilityTest,        // index, pixels counted
  SetGammaRamp,             // flags, red[0], red[255]
  CreateTexture,            // id, width, height, levels, format, faces
  CreateSurface,            // id, width, height, format
  CreateVertexBuffer,       // id, bytes
  CreateIndexBuffer,        // id, bytes
  CreatePalette,            // id, size
  CreateVertexShader,       // handle, element count
  CreatePixelShader,        // handle
  CopyRects,                // source id, destination id, rect count
};
const char* DeviceCallName(DeviceCall call);

struct DeviceCallRecord {
  DeviceCall call;
  uint32_t args[6];
};

// Statistics since the device was created (or `ResetStatistics`).
struct DeviceStatistics {
  uint64_t draws = 0;
  uint64_t trianglesSubmitted = 0;
  uint64_t trianglesRasterised = 0;  // after culling and clipping
  uint64_t pixelsWritten = 0;        // pixels that passed every test
};

// ---- Creation ---------------------------------------------------------------

enum class GraphicsFault : uint8_t {
  Caps,              // GetAdapterCaps fails
  DeviceCreation,    // CreateGraphicsDevice fails with kResultNotAvailable
  ResourceCreation,  // resource creation fails with kResultOutOfMemory
};
// The countdown-th next call of that kind fails (1: the next one); 0 clears.
void InjectGraphicsFault(GraphicsFault fault, uint32_t countdown);
// Capabilities reported from now on (null: the defaults of `DeviceCaps`).
void SetGraphicsCapsOverride(const DeviceCaps* caps);
// The display backend that devices made from now on start with (null: none,
// the headless default). The host installs its window here before the game
// makes its device; the backend must outlive the devices that show on it.
void SetDefaultDisplayBackend(DisplayBackend* backend);

// Adapter 0 is the only adapter.
Result GetAdapterCaps(uint32_t adapter, DeviceCaps* out);

// Creates the device with its back buffer, front buffer and (when asked) its
// depth-stencil surface, and every state at its default. Colour buffers are
// black and in the linear twin of the asked format (A8R8G8B8 gives
// LinA8R8G8B8, see `LinearFormat`); depth starts at its far value.
// behaviourFlags: kCreate*VertexProcessing, stored only.
Result CreateGraphicsDevice(uint32_t adapter, uint32_t behaviourFlags, const PresentParameters& params,
                            class GraphicsDevice** out);

class GraphicsDevice {
 public:
  GraphicsDevice(const GraphicsDevice&) = delete;
  GraphicsDevice& operator=(const GraphicsDevice&) = delete;

  uint32_t AddRef();
  uint32_t Release();

  // ---- Frame --------------------------------------------------------------------

  // New buffers for new parameters; states, resources and bindings other
  // than the render target stay. The render target becomes the new back
  // buffer and depth surface, the viewport the whole back buffer.
  Result Reset(const PresentParameters& params);
  // Shows the back buffer: the buffers flip (or the super-sampled back buffer
  // is filtered into the front buffer), the frame counter steps, the swap
  // callback runs, the display backend shows the front buffer. A render
  // target that was the back buffer follows to the new back buffer.
  Result Present();
  uint32_t FrameCount() const { return mFrame; }
  void PersistDisplay();

  // index 0: the back buffer, -1: the front buffer. With a reference added.
  Result GetBackBuffer(int32_t index, Surface** out);
  Result GetDepthStencilSurface(Surface** out);  // the automatic one; null when none
  Result GetRenderTarget(Surface** out);
  Result GetDepthTarget(Surface** out);
  // A null colour surface keeps the current one; a null depth surface draws
  // without depth and stencil. The viewport becomes the whole target.
  Result SetRenderTarget(Surface* colour, Surface* depth);

  Result GetDeviceCaps(DeviceCaps* out) const;
  Result GetDisplayMode(DisplayMode* out) const;
  const PresentParameters& GetPresentParameters() const { return mParams; }
  uint32_t BehaviourFlags() const { return mBehaviour; }

  void SetGammaRamp(uint32_t flags, const GammaRamp& ramp);
  void GetGammaRamp(GammaRamp* out) const;
  // Called after every present with the swap record; null removes it.
  void SetSwapCallback(SwapCallback callback, void* user);
  // What the next presents report as missed refreshes and time until the
  // refresh (tests; headless frames never miss a refresh).
  void SetSwapTiming(uint32_t missedVBlanks, uint32_t timeUntilSwapVBlank);
  void SetDisplayBackend(DisplayBackend* backend) { mpBackend = backend; }

  // ---- States --------------------------------------------------------------------

  Result SetRenderState(RenderState state, uint32_t value);
  uint32_t GetRenderState(RenderState state) const;
  Result SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value);
  uint32_t GetTextureStageState(uint32_t stage, TextureStageState state) const;
  Result SetTransform(TransformType type, const Matrix4& matrix);
  Result GetTransform(TransformType type, Matrix4* out) const;
  // Must lie inside the render target and not be empty.
  Result SetViewport(const Viewport& viewport);
  Viewport GetViewport() const { return mViewport; }

  // Clears the viewport, or the given rectangles clipped to it. Colour
  // channels by kClearTarget* bits; depth to z (0..1); stencil.
  Result Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z, uint32_t stencil);

  // ---- Resources -------------------------------------------------------------------

  // levels 0: the whole chain down to 1x1.
  Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, Format format, Texture** out);
  Result CreateCubeTexture(uint32_t edge, uint32_t levels, Format format, Texture** out);
  // A one-level texture over memory it does not own (may be null for now);
  // pitch 0 means the format's natural pitch.
  Result CreateTextureHeader(uint32_t width, uint32_t height, Format format, uint32_t pitch, void* memory,
                             Texture** out);
  // Free colour or depth surfaces.
  Result CreateRenderTarget(uint32_t width, uint32_t height, Format format, Surface** out);
  Result CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, Surface** out);
  Result CreateVertexBuffer(uint32_t bytes, VertexBuffer** out);
  Result CreateIndexBuffer(uint32_t bytes, IndexBuffer** out);
  Result CreatePalette(PaletteSize size, Palette** out);
  bool IsTextureFormatSupported(Format format) const { return IsTextureFormat(format); }
  // Copies rectangles (null: the whole source) between surfaces of one
  // format; points give the destination corners (null: the same places).
  Result CopyRects(Surface* source, const Rect* rects, uint32_t rectCount, Surface* dest, const Point* points);

  // ---- Bindings ---------------------------------------------------------------------

  Result SetTexture(uint32_t stage, Texture* texture);
  Texture* GetTexture(uint32_t stage) const;  // no reference added
  Result SetPalette(uint32_t stage, Palette* palette);
  Palette* GetPalette(uint32_t stage) const;
  Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride);
  // Index i of a draw reads vertex baseVertex + i.
  Result SetIndices(IndexBuffer* buffer, uint32_t baseVertex);

  // ---- Programs ------------------------------------------------------------------------

  // Handles start at 1; 0 is no shader.
  Result CreateVertexShader(const VertexElement* elements, uint32_t elementCount, const VertexProgram& program,
                            uint32_t* handle);
  Result DeleteVertexShader(uint32_t handle);
  // 0 selects none: draws are then refused.
  Result SetVertexShader(uint32_t handle);
  uint32_t GetVertexShader() const { return mVertexShader; }
  // count slots of four floats from slot `first` (0..191; slot = register + 96).
  Result SetVertexShaderConstant(uint32_t first, const float* values, uint32_t count);
  Result GetVertexShaderConstant(uint32_t first, float* values, uint32_t count) const;

  Result CreatePixelShader(const PixelCombiner& combiner, uint32_t* handle);
  Result DeletePixelShader(uint32_t handle);
  // 0 selects none: the texture-stage states combine.
  Result SetPixelShader(uint32_t handle);
  uint32_t GetPixelShader() const { return mPixelShader; }

  // ---- Drawing --------------------------------------------------------------------------

  // Counts are vertices or indices, not primitives.
  Result DrawVertices(PrimitiveType type, uint32_t startVertex, uint32_t vertexCount);
  Result DrawIndexedVertices(PrimitiveType type, uint32_t startIndex, uint32_t indexCount);
  // From caller memory as stream 0, which is unbound afterwards.
  Result DrawVerticesUP(PrimitiveType type, uint32_t vertexCount, const void* vertices, uint32_t stride);
  Result DrawIndexedVerticesUP(PrimitiveType type, uint32_t indexCount, const uint16_t* indices, uint32_t vertexCount,
                               const void* vertices, uint32_t stride);

  // ---- Visibility tests -------------------------------------------------------------------

  // Pixels that pass every test between begin and end are counted into the
  // index's result. Results are ready `SetVisibilityLatency` presents after
  // the end (0 by default: at once).
  Result BeginVisibilityTest();
  Result EndVisibilityTest(uint32_t index);
  // kResultTestIncomplete while not ready.
  Result GetVisibilityTestResult(uint32_t index, uint32_t* pixels) const;
  void SetVisibilityLatency(uint32_t presents) { mVisibilityLatency = presents; }

  // ---- Inspection ----------------------------------------------------------------------------

  void EnableCallLog(uint32_t capacity);
  void DisableCallLog();
  void ClearCallLog();
  uint32_t CallLogSize() const { return mLogSize; }
  uint32_t CallLogDropped() const { return mLogDropped; }
  const DeviceCallRecord& CallLogEntry(uint32_t index) const { return mpLog[index]; }
  // Calls of that kind in the log.
  uint32_t CountCalls(DeviceCall call) const;

  // Both draw what is queued first: its pixels count once drawn.
  const DeviceStatistics& Statistics() const;
  void ResetStatistics();

  // The front buffer as 0xAARRGGBB pixels, rows top to bottom; capacity in
  // pixels must hold width x height of the front buffer.
  Result ReadFrontBuffer(uint32_t* pixels, uint32_t capacity) const;
  // The front buffer as an uncompressed 32-bit Targa file at a console path
  // (WriteTargaFile).
  Result SaveFrontBuffer(const char* path) const;

 private:
  friend Result CreateGraphicsDevice(uint32_t, uint32_t, const PresentParameters&, GraphicsDevice**);
  GraphicsDevice();
  ~GraphicsDevice();

  struct VertexShaderRecord {
    bool used = false;
    VertexElement elements[kMaxVertexRegisters];
    uint32_t elementCount = 0;
    VertexProgram program;
  };
  struct Stage {
    Texture* texture = nullptr;
    Palette* palette = nullptr;
    uint32_t states[kTextureStageStateCount] = {};
  };
  struct Stream {
    VertexBuffer* buffer = nullptr;
    uint32_t stride = 0;
  };

  Result CreateBuffers(const PresentParameters& params);
  void ReleaseBuffers();
  void SetDefaultStates();
  bool ResourceFault();
  void Log(DeviceCall call, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0, uint32_t e = 0,
           uint32_t f = 0);
  Result Refuse(const char* what);
  Result Draw(PrimitiveType type, uint32_t count, const uint16_t* indices, uint32_t baseVertex, uint32_t firstVertex,
              const uint8_t* upData, uint32_t upStride, uint32_t upVertexCount);
  bool PrepareDraw(DrawSetup* setup);
  // The combiner and sampler of texture stage `stage`; false when the stage
  // is disabled. Sets *readsSpecular when an argument is the specular colour.
  bool PrepareStage(uint32_t stage, bool yuv, StageSetup* out, bool* readsSpecular);
  bool ShowsOwnBuffer(const StageSetup& stage) const;
  void CompleteVisibility();

  uint32_t mRefs = 1;
  uint32_t mBehaviour = 0;
  PresentParameters mParams;
  uint32_t mScaleX = 1, mScaleY = 1;
  Surface* mpBuffers[2] = {nullptr, nullptr};  // colour buffers; with super-sampling [0] is the back
  uint32_t mBackIndex = 0;
  Surface* mpAutoDepth = nullptr;
  Surface* mpTarget = nullptr;
  Surface* mpDepth = nullptr;
  Viewport mViewport;
  uint32_t mFrame = 0;
  uint32_t mVBlank = 0;
  GammaRamp mGamma;
  SwapCallback mpSwapCallback = nullptr;
  void* mpSwapUser = nullptr;
  uint32_t mMissedVBlanks = 0, mTimeUntilVBlank = 0;
  DisplayBackend* mpBackend = nullptr;

  uint32_t mRenderStates[kRenderStateCount] = {};
  Stage mStages[kMaxTextureStages];
  Matrix4 mTransforms[static_cast<uint32_t>(TransformType::Count)];
  Stream mStreams[kMaxStreams];
  IndexBuffer* mpIndices = nullptr;
  uint32_t mBaseVertex = 0;
  float mConstants[kShaderConstantSlots][4] = {};

  VertexShaderRecord* mpVertexShaders = nullptr;  // kMaxVertexShaders, handle - 1
  uint32_t mVertexShader = 0;
  PixelCombiner* mpPixelShaders = nullptr;  // kMaxPixelShaders, handle - 1
  bool* mpPixelShaderUsed = nullptr;
  uint32_t mPixelShader = 0;

  struct VisibilityResult {
    uint32_t pixels = 0;
    uint32_t readyFrame = 0;
    bool pending = false;  // its count is in mVisibilityCounts[slot], drawn with the queue
    uint32_t slot = 0;
  };
  // A test's draws may wait in the rasteriser's queue: they count into a
  // slot, read into the result once the queue is drawn (at the latest when
  // the result is asked for, at a present, or when the slots run out).
  static constexpr uint32_t kVisibilitySlots = 64;
  void ResolveVisibility() const;
  VisibilityResult* mpVisibility = nullptr;  // kVisibilityTestCount
  bool mVisibilityOpen = false;
  uint32_t mVisibilitySlot = 0;  // of the open test
  uint32_t mVisibilityCounts[kVisibilitySlots] = {};
  mutable uint32_t mVisibilitySlotsTaken = 0;
  mutable uint32_t mVisibilityPending[kVisibilitySlots] = {};  // indices of pending results
  mutable uint32_t mVisibilityPendingCount = 0;
  uint32_t mVisibilityLatency = 0;

  DeviceCallRecord* mpLog = nullptr;
  uint32_t mLogCapacity = 0, mLogSize = 0, mLogDropped = 0;

  mutable DeviceStatistics mStats;
  uint64_t mPixelsAtReset = 0;  // the rasteriser's count when the statistics began
  Rasteriser* mpRaster = nullptr;
  DrawSetup* mpSetup = nullptr;
};

}  // namespace Platform
