// Values and plain records of the graphics device stand-in: result codes,
// pixel formats, render-state and texture-stage-state numbers with their
// values, present parameters, capabilities, viewports, vertex declarations and
// the seams through which vertex and pixel programs are given to the device.
//
// Rules:
// - Every value the game passes to the device (formats, comparison functions,
//   blend factors and operations, stencil operations, cull modes, clear and
//   lock flags, primitive types, colour-write bits, texture operations and
//   arguments, addressing and filter modes) keeps the console's number,
//   because the game's numbers are part of its behaviour.
// - The state numbers themselves (which state a `RenderState` or
//   `TextureStageState` names) are this device's own dense enumeration; the
//   game names states, never their numbers.
// - Float-valued states (fog start, end and density, mip-map level bias) are
//   passed as the bits of the float, as the console's device takes them
//   (`FloatBits`).
#pragma once

#include <cstdint>
#include <cstring>

namespace Platform {

// ---- Results ----------------------------------------------------------------

// Success is zero or positive; failures are negative codes.
using Result = int32_t;

constexpr Result kResultOk = 0;
constexpr Result kResultOutOfMemory = static_cast<Result>(0x8007000Eu);
constexpr Result kResultInvalidArgument = static_cast<Result>(0x80070057u);
constexpr Result kResultInvalidCall = static_cast<Result>(0x8876086Cu);
constexpr Result kResultNotAvailable = static_cast<Result>(0x8876091Au);
// A visibility test whose result is asked for before it has finished.
constexpr Result kResultTestIncomplete = static_cast<Result>(0x88760BD8u);
// An image file the texture-from-file reader does not understand.
constexpr Result kResultInvalidData = static_cast<Result>(0x88760B59u);

inline bool Succeeded(Result result) { return result >= 0; }
inline bool Failed(Result result) { return result < 0; }

// A short English text for a result code, never null (at most 63 characters).
const char* ResultText(Result result);

inline uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}
inline float BitsFloat(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// ---- Pixel formats --------------------------------------------------------------

// "Lin" formats are stored row by row and sampled with texel coordinates
// (0..width, 0..height) rather than 0..1; every other texture format is
// sampled with normalised coordinates. This device stores all formats in
// linear row order: the console's swizzled layout is never produced (see
// `SwizzleRect`).
enum Format : uint32_t {
  kFormatL8 = 0x00,
  kFormatAL8 = 0x01,
  kFormatA1R5G5B5 = 0x02,
  kFormatX1R5G5B5 = 0x03,
  kFormatA4R4G4B4 = 0x04,
  kFormatR5G6B5 = 0x05,
  kFormatA8R8G8B8 = 0x06,
  kFormatX8R8G8B8 = 0x07,
  kFormatP8 = 0x0B,
  kFormatDXT1 = 0x0C,
  kFormatDXT3 = 0x0E,
  kFormatDXT5 = 0x0F,
  kFormatLinA1R5G5B5 = 0x10,
  kFormatLinR5G6B5 = 0x11,
  kFormatLinA8R8G8B8 = 0x12,
  kFormatLinL8 = 0x13,
  kFormatA8 = 0x19,
  kFormatLinX1R5G5B5 = 0x1C,
  kFormatLinA4R4G4B4 = 0x1D,
  kFormatLinX8R8G8B8 = 0x1E,
  kFormatLinA8 = 0x1F,
  kFormatYUY2 = 0x24,
  kFormatD24S8 = 0x2A,
  kFormatF24S8 = 0x2B,
  kFormatD16 = 0x2C,
  kFormatF16 = 0x2D,
  kFormatLinD24S8 = 0x2E,
  kFormatLinF24S8 = 0x2F,
  kFormatLinD16 = 0x30,
  kFormatLinF16 = 0x31,
  kFormatUnknown = 0xFFFFFFFFu,
};

// ---- Render states ----------------------------------------------------------------

enum class RenderState : uint32_t {
  ZEnable,  // TRUE / FALSE; FALSE also stops depth writes
  ZFunc,    // kCmp*
  ZWriteEnable,
  AlphaTestEnable,
  AlphaRef,   // 0..255
  AlphaFunc,  // kCmp*
  AlphaBlendEnable,
  SrcBlend,          // kBlend*
  DestBlend,         // kBlend*
  BlendOp,           // kBlendOp*
  BlendColor,        // ARGB, the constant colour of kBlendConstant*
  CullMode,          // kCull*
  FillMode,          // kFill*; only kFillSolid draws (triangles are filled only)
  ShadeMode,         // stored; shading is always smooth
  DitherEnable,      // stored; no dithering
  ColorWriteEnable,  // kColorWrite* bits
  StencilEnable,
  StencilFail,  // kStencilOp*
  StencilZFail,
  StencilPass,
  StencilFunc,  // kCmp*
  StencilRef,
  StencilMask,
  StencilWriteMask,
  FogEnable,
  FogTableMode,    // kFog*
  FogStart,        // float bits
  FogEnd,          // float bits
  FogDensity,      // float bits
  FogColor,        // ARGB
  SpecularEnable,  // adds the interpolated specular colour after the stages
  MultiSampleAntiAlias,
  MultiSampleMask,
  YuvEnable,      // YUY2 textures are sampled as RGB
  TextureFactor,  // ARGB, the kTaTFactor argument
  Lighting,       // stored; the fixed program does not light
  Count
};
constexpr uint32_t kRenderStateCount = static_cast<uint32_t>(RenderState::Count);

enum class TextureStageState : uint32_t {
  ColorOp,    // kTop*
  ColorArg0,  // kTa*
  ColorArg1,
  ColorArg2,
  AlphaOp,
  AlphaArg0,
  AlphaArg1,
  AlphaArg2,
  ResultArg,  // kTaCurrent or kTaTemp
  AddressU,   // kAddress*
  AddressV,
  AddressW,
  MagFilter,  // kFilter*
  MinFilter,
  MipFilter,
  MipMapLodBias,  // float bits
  MaxMipLevel,    // the most detailed level that may be used
  TexCoordIndex,  // texture-coordinate set read by the stage (low 16 bits)
  BorderColor,    // ARGB for kAddressBorder
  AlphaKill,      // kAlphaKill*: texels of alpha 0 discard the pixel
  Count
};
constexpr uint32_t kTextureStageStateCount = static_cast<uint32_t>(TextureStageState::Count);

constexpr uint32_t kTrue = 1;
constexpr uint32_t kFalse = 0;

// Comparison functions (depth, alpha and stencil tests).
enum : uint32_t {
  kCmpNever = 0x200,
  kCmpLess = 0x201,
  kCmpEqual = 0x202,
  kCmpLessEqual = 0x203,
  kCmpGreater = 0x204,
  kCmpNotEqual = 0x205,
  kCmpGreaterEqual = 0x206,
  kCmpAlways = 0x207,
};

// Blend factors.
enum : uint32_t {
  kBlendZero = 0,
  kBlendOne = 1,
  kBlendSrcColor = 0x300,
  kBlendInvSrcColor = 0x301,
  kBlendSrcAlpha = 0x302,
  kBlendInvSrcAlpha = 0x303,
  kBlendDestAlpha = 0x304,
  kBlendInvDestAlpha = 0x305,
  kBlendDestColor = 0x306,
  kBlendInvDestColor = 0x307,
  kBlendSrcAlphaSat = 0x308,
  kBlendConstantColor = 0x8001,
  kBlendInvConstantColor = 0x8002,
  kBlendConstantAlpha = 0x8003,
  kBlendInvConstantAlpha = 0x8004,
};

// Blend operations. Add-signed subtracts one half after adding.
enum : uint32_t {
  kBlendOpAdd = 0x8006,
  kBlendOpMin = 0x8007,
  kBlendOpMax = 0x8008,
  kBlendOpSubtract = 0x800A,
  kBlendOpRevSubtract = 0x800B,
  kBlendOpAddSigned = 0xF006,
};

// Stencil operations; increment and decrement wrap, the "Sat" forms clamp.
enum : uint32_t {
  kStencilOpZero = 0,
  kStencilOpKeep = 0x1E00,
  kStencilOpReplace = 0x1E01,
  kStencilOpIncrSat = 0x1E02,
  kStencilOpDecrSat = 0x1E03,
  kStencilOpInvert = 0x150A,
  kStencilOpIncr = 0x8507,
  kStencilOpDecr = 0x8508,
};

// Cull modes: kCullCw removes triangles that appear clockwise on screen,
// kCullCcw those that appear counter-clockwise.
enum : uint32_t {
  kCullNone = 0,
  kCullCw = 0x900,
  kCullCcw = 0x901,
};

enum : uint32_t {
  kFillPoint = 0x1B00,
  kFillWireframe = 0x1B01,
  kFillSolid = 0x1B02,
};

enum : uint32_t {
  kShadeFlat = 0x1D00,
  kShadeGouraud = 0x1D01,
};

// Fog modes. kFogNone with fog enabled takes the vertex program's fog output
// as the fog factor (1 no fog, 0 all fog); the others compute the factor per
// pixel from the fog output taken as a distance.
enum : uint32_t {
  kFogNone = 0,
  kFogExp = 1,
  kFogExp2 = 2,
  kFogLinear = 3,
};

// Colour-write bits.
enum : uint32_t {
  kColorWriteBlue = 0x00000001,
  kColorWriteGreen = 0x00000100,
  kColorWriteRed = 0x00010000,
  kColorWriteAlpha = 0x01000000,
  kColorWriteAll = 0x01010101,
};

// Texture operations of a stage.
enum : uint32_t {
  kTopDisable = 1,
  kTopSelectArg1 = 2,
  kTopSelectArg2 = 3,
  kTopModulate = 4,
  kTopModulate2x = 5,
  kTopModulate4x = 6,
  kTopAdd = 7,
  kTopAddSigned = 8,
  kTopAddSigned2x = 9,
  kTopSubtract = 10,
  kTopAddSmooth = 11,
  kTopBlendDiffuseAlpha = 12,
  kTopBlendTextureAlpha = 13,
  kTopBlendFactorAlpha = 14,
  kTopBlendTextureAlphaPm = 15,
  kTopBlendCurrentAlpha = 16,
  kTopPreModulate = 17,
  kTopModulateAlphaAddColor = 18,
  kTopModulateColorAddAlpha = 19,
  kTopModulateInvAlphaAddColor = 20,
  kTopModulateInvColorAddAlpha = 21,
  kTopBumpEnvMap = 22,
  kTopBumpEnvMapLuminance = 23,
  kTopDotProduct3 = 24,
  kTopMultiplyAdd = 25,
  kTopLerp = 26,
};

// Texture arguments, with the two modifier bits.
enum : uint32_t {
  kTaDiffuse = 0,
  kTaCurrent = 1,
  kTaTexture = 2,
  kTaTFactor = 3,
  kTaSpecular = 4,
  kTaTemp = 5,
  kTaSelectMask = 0x0F,
  kTaComplement = 0x10,
  kTaAlphaReplicate = 0x20,
};

enum : uint32_t {
  kAddressWrap = 1,
  kAddressMirror = 2,
  kAddressClamp = 3,
  kAddressBorder = 4,
  kAddressClampToEdge = 5,
};

// Filters above kFilterLinear are sampled as linear.
enum : uint32_t {
  kFilterNone = 0,
  kFilterPoint = 1,
  kFilterLinear = 2,
  kFilterAnisotropic = 3,
};

enum : uint32_t {
  kAlphaKillDisable = 0,
  kAlphaKillEnable = 4,
};

// Clear flags.
enum : uint32_t {
  kClearZBuffer = 0x01,
  kClearStencil = 0x02,
  kClearTargetR = 0x10,
  kClearTargetG = 0x20,
  kClearTargetB = 0x40,
  kClearTargetA = 0x80,
  kClearTarget = 0xF0,
};

// Lock flags. Locks cost nothing here: memory is the device's own and the
// rasteriser never runs behind the caller.
enum : uint32_t {
  kLockReadOnly = 0x10,
  kLockNoOverwrite = 0x20,
};

// Primitive types. Only triangles are drawn; the other types are refused.
enum PrimitiveType : uint32_t {
  kPrimitivePointList = 1,
  kPrimitiveLineList = 2,
  kPrimitiveLineLoop = 3,
  kPrimitiveLineStrip = 4,
  kPrimitiveTriangleList = 5,
  kPrimitiveTriangleStrip = 6,
  kPrimitiveTriangleFan = 7,
};

// Cube faces, in the order of the faces' storage.
enum CubeFace : uint32_t {
  kCubeFacePositiveX = 0,
  kCubeFaceNegativeX = 1,
  kCubeFacePositiveY = 2,
  kCubeFaceNegativeY = 3,
  kCubeFacePositiveZ = 4,
  kCubeFaceNegativeZ = 5,
};

// Palette sizes as the console numbers them.
enum PaletteSize : uint32_t {
  kPalette256 = 0,
  kPalette128 = 1,
  kPalette64 = 2,
  kPalette32 = 3,
};

// Present-parameter values.
constexpr uint32_t kMultiSampleNone = 0x11;  // one sample, no filtering
constexpr uint32_t kSwapEffectFlip = 2;
constexpr uint32_t kPresentFlagLockableBackBuffer = 0x1;
constexpr uint32_t kPresentFlagWidescreen = 0x10;
constexpr uint32_t kPresentFlag10x11PixelAspect = 0x100;
constexpr uint32_t kPresentIntervalOne = 1;
constexpr uint32_t kPresentIntervalTwo = 2;
constexpr uint32_t kPresentIntervalImmediate = 0x80000000u;

// Behaviour flags of device creation.
constexpr uint32_t kCreateSoftwareVertexProcessing = 0x20;
constexpr uint32_t kCreateHardwareVertexProcessing = 0x40;

// Gamma-ramp flag: take effect at once rather than at the next refresh.
constexpr uint32_t kGammaImmediate = 2;

// ---- Fixed capacities -------------------------------------------------------------

constexpr uint32_t kMaxTextureStages = 4;
constexpr uint32_t kMaxStreams = 16;
constexpr uint32_t kMaxVertexRegisters = 16;
constexpr uint32_t kMaxTexCoordSets = 4;
constexpr uint32_t kShaderConstantSlots = 192;  // slot = console register + 96
constexpr uint32_t kMaxTextureSize = 4096;
constexpr uint32_t kMaxMipLevels = 13;        // 4096 down to 1
constexpr uint32_t kMaxDrawVertices = 65536;  // vertices one draw may touch
constexpr uint32_t kVisibilityTestCount = 4096;
constexpr uint32_t kMaxVertexShaders = 1024;
constexpr uint32_t kMaxPixelShaders = 256;

// ---- Plain records ------------------------------------------------------------------

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct Point {
  int32_t x = 0, y = 0;
};

// Pixels; depths 0..1.
struct Viewport {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  float minZ = 0.0f, maxZ = 1.0f;
};

// Row-vector convention: a point p is transformed as p × M, m[row][column].
struct Matrix4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

enum class TransformType : uint32_t { World, View, Projection, Count };

struct PresentParameters {
  uint32_t backBufferWidth = 640;
  uint32_t backBufferHeight = 480;
  Format backBufferFormat = kFormatA8R8G8B8;
  uint32_t backBufferCount = 1;
  uint32_t multiSampleType = kMultiSampleNone;  // sample scales (type >> 4) & 15, type & 15
  uint32_t swapEffect = kSwapEffectFlip;
  uint32_t windowed = 0;
  uint32_t enableAutoDepthStencil = 1;
  Format autoDepthStencilFormat = kFormatD24S8;
  uint32_t flags = 0;          // kPresentFlag*
  uint32_t refreshRateHz = 0;  // 0: the default, 60
  uint32_t presentationInterval = kPresentIntervalOne;
};

struct DeviceCaps {
  uint32_t maxTextureWidth = kMaxTextureSize;
  uint32_t maxTextureHeight = kMaxTextureSize;
  uint32_t maxTextureBlendStages = kMaxTextureStages;
  uint32_t maxSimultaneousTextures = kMaxTextureStages;
  uint32_t maxStreams = kMaxStreams;
  uint32_t maxVertexIndex = kMaxDrawVertices - 1;
  uint32_t maxVertexShaderConst = kShaderConstantSlots;
  uint32_t vertexShaderVersion = 0xFFFE0101u;  // low 16 bits: 1.1
  uint32_t pixelShaderVersion = 0xFFFF0101u;   // low 16 bits: 1.1
};

struct DisplayMode {
  uint32_t width = 0, height = 0, refreshRateHz = 0;
  Format format = kFormatUnknown;
};

struct SurfaceDesc {
  Format format = kFormatUnknown;
  uint32_t width = 0, height = 0;
  uint32_t pitch = 0;  // bytes from one row (of blocks, for compressed formats) to the next
  uint32_t size = 0;   // bytes of the whole level
};

struct LockedRect {
  int32_t pitch = 0;
  void* bits = nullptr;
};

// The same ramp serves scan-out only; the buffers hold ungamma'd pixels.
struct GammaRamp {
  uint8_t red[256];
  uint8_t green[256];
  uint8_t blue[256];
};

// Handed to the swap callback after every present.
struct SwapRecord {
  uint32_t swap = 0;                    // presents so far
  uint32_t swapVBlank = 0;              // refresh count at the swap
  uint32_t missedVBlanks = 0;           // refreshes missed since the previous swap
  uint32_t timeUntilSwapVBlank = 0;     // counter ticks until the refresh that shows the frame
  uint32_t timeBetweenSwapVBlanks = 0;  // counter ticks between refreshes
};
using SwapCallback = void (*)(const SwapRecord& record, void* user);

// ---- Vertex declarations and programs -------------------------------------------------

enum class VertexType : uint8_t {
  Float1,
  Float2,
  Float3,
  Float4,
  Color,   // 32-bit ARGB, read as (r, g, b, a) in 0..1
  Short2,  // signed 16-bit integers, read as floats
  Short4,
  UByte4,  // bytes read as 0..255 floats
};

// One input register of a vertex declaration.
struct VertexElement {
  uint8_t stream = 0;
  uint8_t reg = 0;
  uint16_t offset = 0;  // bytes from the start of the stream's vertex
  VertexType type = VertexType::Float3;
};

// Where one input register reads from for the current draw: `base` is the
// register's element of vertex 0 (null when the declaration has no register
// of that number).
struct VertexRegisterView {
  const uint8_t* base = nullptr;
  uint32_t stride = 0;
  VertexType type = VertexType::Float4;
};

// The output of a vertex program for one vertex. Positions are clip-space
// (x, y, z, w) with 0 <= z <= w inside the view volume; a screen-space
// program writes (pixel x, pixel y, depth 0..1, 1/w) instead. Colours are
// 0..1. `fog` is a distance or a factor (see kFog*). Texture coordinates are
// per coordinate set; cube textures read (s, t, r).
struct ShadedVertex {
  float position[4];
  float diffuse[4];   // r, g, b, a
  float specular[4];  // r, g, b, a
  float fog;
  float tex[kMaxTexCoordSets][4];
};

struct VertexProgramInput {
  const VertexRegisterView* registers;  // kMaxVertexRegisters entries
  const float (*constants)[4];          // kShaderConstantSlots entries
  const Matrix4* worldViewProjection;   // for the fixed program
  const Matrix4* worldView;
  const void* user;  // `VertexProgram::user`
  // The draw's fog table mode (kFog*), which says how the device reads the
  // fog output: a factor under kFogNone, a distance under the others.
  uint32_t fogMode = kFogNone;
};

// Writes out[i] for the vertices first + i, i < count. Called once per draw
// for a run of vertices, never per pixel.
using VertexProgramFn = void (*)(const VertexProgramInput& input, uint32_t first, uint32_t count, ShadedVertex* out);

struct VertexProgram {
  VertexProgramFn run = nullptr;
  const void* user = nullptr;
  bool screenSpace = false;  // outputs are already in pixels: no clipping, no viewport
};

// Which input registers the built-in programs read (-1: absent).
struct FixedFunctionLayout {
  int8_t position = 0;
  int8_t diffuse = 2;    // absent: opaque white
  int8_t specular = -1;  // absent: black
  int8_t texCoord[kMaxTexCoordSets] = {3, 4, 5, -1};
};

// Reads register `reg` of vertex `index` as four floats; a missing register
// or component reads as 0, and a missing w as 1.
void FetchVertexRegister(const VertexProgramInput& input, uint32_t reg, uint32_t index, float out[4]);

// The fixed transform: position × world × view × projection, the fog output
// is the view-space depth, diffuse, specular and texture coordinates are
// passed through. `layout` must outlive the shader (null: the default layout).
VertexProgram FixedFunctionProgram(const FixedFunctionLayout* layout = nullptr);
// Pre-transformed vertices: the position register holds (pixel x, pixel y,
// depth 0..1, 1/w); the fog output is w.
VertexProgram ScreenSpaceProgram(const FixedFunctionLayout* layout = nullptr);

// ---- Pixel combiners ------------------------------------------------------------------------

// A pixel shader of this device: the texture-stage combiner set-up it stands
// for. While one is selected, the stages' operation and argument states are
// taken from it; sampling states stay those of the stages.
struct PixelCombinerStage {
  uint32_t colorOp = kTopDisable;
  uint32_t colorArg0 = kTaCurrent, colorArg1 = kTaTexture, colorArg2 = kTaCurrent;
  uint32_t alphaOp = kTopDisable;
  uint32_t alphaArg0 = kTaCurrent, alphaArg1 = kTaTexture, alphaArg2 = kTaCurrent;
  uint32_t resultArg = kTaCurrent;
};
struct PixelCombiner {
  PixelCombinerStage stages[kMaxTextureStages];
};

}  // namespace Platform
