// Weather: the settings texts, the regions and their queries, the falling
// box systems, the mist layer, the box file and the per-viewport drawing.
#include "worldfx/effects/Weather.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/cRandom.h"
#include "Platform/GraphicsTypes.h"
#include "core/files/Files.h"
#include "render/camera/Camera.h"
#include "render/device/Device.h"
#include "render/image/Image.h"
#include "render/mesh/Mesh.h"
#include "render/shader/Shader.h"
#include "render/sprite/Sprite.h"
#include "render/texstore/Texstore.h"
#include "render/view/View.h"
#include "world/LocatorLights.h"

namespace {

// Not owned through this pointer: SetWeatherManager only stores it, and the manager's destructor
// clears it when it still points at that manager.
WeatherManager* gpWeather = nullptr;

constexpr float kLowestFloat = -3.4028235e38f;

// Text-to-float as the runtime reads it: anything unreadable is 0.
float ReadFloat(const char* token) {
  // strtof gives 0 when no number starts the token, and it stops at the first bad character, so
  // "0.5x" reads as 0.5. It also accepts "nan" and "inf" and returns infinity on overflow; the
  // finite test turns those into 0.
  const float v = std::strtof(token, nullptr);
  return std::isfinite(v) ? v : 0.0f;
}

// ASCII-only comparison without regard to case. Both words must end together, so "Rain" does not
// match the start of "RainFade".
bool SameWord(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    char ca = *a, cb = *b;
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<char>(cb - 'A' + 'a');
    if (ca != cb) return false;
  }
  return *a == 0 && *b == 0;
}

// Reads the characters up to the next space into token (at most 63); the
// space is consumed. Returns false at the end of the text.
class TokenReader {
 public:
  // A null text becomes an empty one, so the first Next returns false.
  explicit TokenReader(const char* text) : mp(text != nullptr ? text : "") {}
  bool Next(char* token, size_t bytes) {
    if (*mp == 0) {
      token[0] = 0;
      return false;
    }
    size_t n = 0;
    while (*mp != 0 && *mp != ' ') {
      // Characters beyond the buffer are dropped but still consumed, so an overlong word does not
      // spill into the next token. One byte stays free for the terminator.
      if (n + 1 < bytes) token[n++] = *mp;
      ++mp;
    }
    token[n] = 0;
    // One space is consumed, so two spaces in a row give an empty token with a true result. The
    // parser's keywords do not match it and it is passed over, but Value would read it as 0.
    if (*mp == ' ') ++mp;
    return true;
  }
  // A keyword's value: the next token read as a float (0 at the end).
  float Value() {
    // The token is used up whatever it holds. At the end of the text Next still writes an empty
    // string, so the buffer is valid for ReadFloat.
    char token[64];
    Next(token, sizeof token);
    return ReadFloat(token);
  }

 private:
  const char* mp;
};

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// The point's screen position (x, y, depth -1 to 1) and its perspective
// scale; false (and (0, 0, -1)) when it lies before the near plane.
bool ProjectPointScaled(const cVector3& point, cVector3* screen, float* scale) {
  const float depth = Renderer::ViewDepth(point, 1);
  // Written as a negated comparison so that a depth that is not a number is refused too.
  if (depth == Renderer::kFarAway || !(depth > 0.0f)) {
    *screen = cVector3(0.0f, 0.0f, -1.0f);
    *scale = 0.0f;
    return false;
  }
  Renderer::ProjectToScreen(screen, point.x, point.y, point.z);
  const RenderCamera& camera = Renderer::GetCurrentCamera();
  // Turns a world width into screen units that run from -1 to 1. With a focal length of 800 and a
  // window width of 1600 the factor is 1, so at depth 10 the scale is 0.1. A window width of 0
  // takes the factor 1 instead of dividing by zero.
  const float xScale = camera.mWindowWidth != 0.0f ? 2.0f * camera.mFocalLength / camera.mWindowWidth : 1.0f;
  *scale = xScale / depth;
  return true;
}

}  // namespace

WeatherManager* GetWeatherManager() { return gpWeather; }
void SetWeatherManager(WeatherManager* weather) { gpWeather = weather; }

cRandom& WeatherManager::Random() {
  // Constructed at the first call and shared from then on, so the order in which box systems are
  // made affects the numbers each one draws.
  static cRandom sRandom;
  return sRandom;
}

// ---- Settings records --------------------------------------------------------------------------

WeatherBoxSettings WeatherBoxSettings::Rain() {
  // The texture corners are left at zero here; FillBoxSettings must fill them before anything is
  // drawn. At the mean velocity the speed is about 6.7, which gives a streak length of 6.7 * 0.025
  // + 0.02, about 0.19.
  WeatherBoxSettings s;
  s.mVelocity = cVector3(3.0f, -6.0f, 0.0f);
  s.mVelocityVariation = cVector3(1.0f, 1.0f, 0.0f);
  s.mCount = 100;
  s.mWidth = 0.02f;
  s.mWidthVariation = 0.005f;
  s.mLengthPerSpeed = 0.025f;
  s.Damping = 0.8f;
  s.mHalfSize = 1.5f;
  s.mColour = 0xA0666666u;  // A 0.63, R G B 0.4
  return s;
}

WeatherBoxSettings WeatherBoxSettings::Snow() {
  WeatherBoxSettings s;
  // The mean speed is about 3.9, so a flake's length is about 3.9 * 0.02 + 0.05 = 0.13, shorter
  // and wider than a rain streak.
  s.mVelocity = cVector3(2.5f, -3.0f, 0.0f);
  s.mVelocityVariation = cVector3(1.0f, 1.0f, 0.0f);
  s.mCount = 100;
  s.mWidth = 0.05f;
  s.mWidthVariation = 0.01f;
  s.mLengthPerSpeed = 0.02f;
  s.Damping = 0.8f;
  s.mHalfSize = 1.5f;
  s.mColour = 0x40D8D8FFu;  // A 0.25, R G 0.85, B 1.0
  return s;
}

// ---- Box systems -------------------------------------------------------------------------------

WeatherBoxSystem::WeatherBoxSystem(const WeatherBoxSettings* settings) {
  // Null settings or a count of 0 or less give an empty system whose loops do nothing.
  mCapacity = settings != nullptr && settings->mCount > 0 ? settings->mCount : 0;
  if (mCapacity > 0 && !mpParticles.Allocate(static_cast<size_t>(mCapacity))) {
    DebugPrintf("WeatherBoxSystem: no memory for %d particles\n", static_cast<int>(mCapacity));
    // A capacity of 0 keeps every loop away from the array that was not allocated.
    mCapacity = 0;
  }
  const float h = settings != nullptr ? settings->mHalfSize : 0.0f;
  cRandom& random = WeatherManager::Random();
  int32_t placed = 0;
  // Particles are placed in clusters that share one velocity, width and length, so neighbours fall
  // together. The expression 2x - 1 turns a random value of 0 to 1 into -1 to 1.
  while (placed < mCapacity) {
    const WeatherBoxSettings& s = *settings;
    int32_t cluster = random.GetInt(8) + 2;
    // The last cluster is cut to the room left, so the writes below stay inside the array.
    if (cluster > mCapacity - placed) cluster = mCapacity - placed;
    cVector3 centre;
    centre.x = (2.0f * random.GetFloat(1.0f) - 1.0f) * h;
    centre.y = (2.0f * random.GetFloat(1.0f) - 1.0f) * h;
    centre.z = (2.0f * random.GetFloat(1.0f) - 1.0f) * h;
    cVector3 velocity;
    velocity.x = s.mVelocity.x + (2.0f * random.GetFloat(1.0f) - 1.0f) * s.mVelocityVariation.x;
    velocity.y = s.mVelocity.y + (2.0f * random.GetFloat(1.0f) - 1.0f) * s.mVelocityVariation.y;
    velocity.z = s.mVelocity.z + (2.0f * random.GetFloat(1.0f) - 1.0f) * s.mVelocityVariation.z;
    const float width = s.mWidth + (2.0f * random.GetFloat(1.0f) - 1.0f) * s.mWidthVariation;
    // Faster streaks are longer, and adding the width keeps even a motionless one from having no
    // length.
    const float length = velocity.Length() * s.mLengthPerSpeed + width;
    for (int32_t i = 0; i < cluster; ++i) {
      WeatherParticle& p = mpParticles[placed + i];
      // The offset is added to one side of the centre, so a particle may start outside the box.
      // That is harmless: the first Update that moves it wraps it back in.
      p.mPosition.x = centre.x + random.GetFloat(1.0f);
      p.mPosition.y = centre.y + random.GetFloat(1.0f);
      p.mPosition.z = centre.z + random.GetFloat(1.0f);
      p.mVelocity = velocity;
      p.mTail = p.mPosition;
      // The pointer is kept, not a copy, so the settings must outlive the system. The manager
      // holds them as members and deletes its systems in its destructor body, before those members
      // go.
      p.mpSettings = settings;
      // All particles start inactive; Update brings them in one at a time.
      p.mActive = 0;
      p.mWidth = width;
      p.mLength = length;
    }
    placed += cluster;
  }
  mMin = cVector3(-h, -h, -h);
  mMax = cVector3(h, h, h);
}

WeatherBoxSystem::~WeatherBoxSystem() = default;

void WeatherBoxSystem::SetAmount(float amount) {
  mAmount = amount;
  const float target = static_cast<float>(mCapacity) * amount;
  // The fraction is cut off: a capacity of 100 at amount 0.305 gives 30 streaks. A product that is
  // not finite gives 0.
  mTarget = std::isfinite(target) ? static_cast<int32_t>(target) : 0;
}

bool WeatherBoxSystem::WrapIntoBox(const cVector3& in, cVector3& out) const {
  const auto at = [](const cVector3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; };
  float result[3];
  bool wrapped = false;
  for (int axis = 0; axis < 3; ++axis) {
    const float lo = at(mMin, axis), hi = at(mMax, axis), w = hi - lo;
    float p = at(in, axis);
    // An axis on which the box has no width leaves the value alone, which also avoids dividing by
    // zero.
    if (w > 0.0f) {
      if (p > hi) {
        // Removes whole box widths in one step, however far out the point is. With a box from -1.5
        // to 1.5 and p = 5, trunc(6.5 / 3) is 2 and p becomes 5 - 6 = -1.
        p = p - std::trunc((p - lo) / w) * w;
      } else if (p < lo) {
        // The mirror case, counted from the upper face: p = -5 gives trunc(6.5 / 3) = 2 and
        // becomes 1.
        p = p + std::trunc((hi - p) / w) * w;
      }
    }
    // An exact comparison is enough, because a value inside the box is passed through without
    // arithmetic.
    if (p != at(in, axis)) wrapped = true;
    result[axis] = p;
  }
  out = cVector3(result[0], result[1], result[2]);
  return wrapped;
}

void WeatherBoxSystem::Update(float seconds, const RenderCamera& camera, uint32_t frameNumber) {
  // An idle system does not follow the camera. When it wakes, the first delta covers all the
  // distance travelled since, which the wrap can take in one step.
  if (mLiveCount == 0 && mTarget == 0) return;
  const float half = (mMax.x - mMin.x) * 0.5f;
  const cVector3 centre = (mMin + mMax) * 0.5f;
  // Puts the centre half a box beyond the near plane along the view direction, so the streaks fill
  // the space just in front of the eye. With a near distance of 0.1 and a half size of 1.5 it lies
  // 1.6 ahead.
  const cVector3 wanted = camera.mEye + camera.mRotation.row[2] * (camera.mNear + half);
  const cVector3 delta = wanted - centre;
  mMin += delta;
  mMax += delta;
  // All particles of a system share one settings record, so the first stands for them all.
  const float damping = mCapacity > 0 && mpParticles[0].mpSettings != nullptr ? mpParticles[0].mpSettings->Damping : 0;
  // Splits the box's movement in two. With a damping of 0.8 and a box that moves 1 unit, streaks
  // are carried 0.8 and fall behind the box by the remaining 0.2, which is what relative holds.
  mInheritedShift = delta * damping;
  const cVector3 relative = delta - mInheritedShift;
  int32_t deficit = mTarget - mLiveCount;
  // Starts are held back on odd frames. A negative deficit, meaning too many live streaks, is
  // kept, so removal goes on in every frame.
  if (deficit > 0 && (frameNumber & 1u) != 0) deficit = 0;
  for (int32_t i = 0; i < mCapacity; ++i) {
    WeatherParticle& p = mpParticles[i];
    if (p.mActive == 0) {
      if (deficit > 0) {
        p.mActive = 1;
        ++mLiveCount;
        // Ends the starting for this call, so at most one streak appears every second frame.
        // Filling 100 therefore takes about 200 frames, and the weather builds up gradually.
        deficit = 0;
      }
      // A streak started in this call is not moved yet; its first step comes with the next Update.
      continue;
    }
    const cVector3 step = p.mVelocity * seconds;
    const cVector3 moved = p.mPosition + step + mInheritedShift;
    const bool wrapped = WrapIntoBox(moved, p.mPosition);
    // The streak's motion as seen from the moving box: its fall plus the carried share, minus the
    // whole delta, which reduces to step - relative. The tail lies opposite to this, so streaks
    // slant when the camera moves.
    const cVector3 motion = step - relative;
    const float length = motion.Length();
    // The motion gives just the direction; the distance from head to tail is the particle's fixed
    // length. Without motion the tail falls on the head, which avoids dividing by zero.
    p.mTail = length > 0.0f ? p.mPosition - motion * (p.mLength / length) : p.mPosition;
    if (wrapped && deficit < 0) {
      // Surplus streaks leave only where they cross the box's faces.
      p.mActive = 0;
      --mLiveCount;
      ++deficit;
    }
  }
}

void WeatherBoxSystem::DrawStreak(const WeatherParticle& p) {
  cVector3 tail, head;
  float tailScale, headScale;
  // The results can be ignored, because a failed projection sets z to -1 and the strict range test
  // below rejects that.
  ProjectPointScaled(p.mTail, &tail, &tailScale);
  ProjectPointScaled(p.mPosition, &head, &headScale);
  // Both ends must lie inside the depth range, so a streak that crosses the near plane is dropped
  // whole instead of being clipped.
  if (!(tail.z > -1.0f && tail.z < 1.0f && head.z > -1.0f && head.z < 1.0f)) return;
  const float dx = tail.x - head.x, dy = tail.y - head.y;
  // A streak that is mostly vertical on screen is widened along x, a mostly horizontal one along
  // y. This keeps it from collapsing to a line without computing a true perpendicular.
  const bool alongX = std::fabs(dx) <= std::fabs(dy);
  // The offset is applied to both sides, so mWidth is half the drawn width. Each end uses its own
  // scale, which makes the nearer end wider.
  const float t = tailScale * p.mWidth, h = headScale * p.mWidth;
  const cVector3 tailOffset = alongX ? cVector3(t, 0.0f, 0.0f) : cVector3(0.0f, t, 0.0f);
  const cVector3 headOffset = alongX ? cVector3(h, 0.0f, 0.0f) : cVector3(0.0f, h, 0.0f);
  // The corners zigzag: both tail corners, then both head corners. The order of mUV must match
  // this.
  const cVector3 corners[4] = {tail - tailOffset, tail + tailOffset, head - headOffset, head + headOffset};
  SpriteBatch::AddSprite(corners, p.mpSettings->mUV, 4, p.mpSettings->mColour, nullptr, nullptr);
}

void WeatherBoxSystem::Draw() {
  if (mLiveCount == 0 && mTarget == 0) return;
  if (mLiveCount == 0) return;
  // Four points for each live streak is an upper bound, since DrawStreak may skip some. It relies
  // on mLiveCount matching the number of active flags, which Update keeps in step.
  SpriteBatch::Begin(static_cast<uint32_t>(mLiveCount) * 4);
  for (int32_t i = 0; i < mCapacity; ++i) {
    if (mpParticles[i].mActive != 0) DrawStreak(mpParticles[i]);
  }
  SpriteBatch::Flush(true);
}

// ---- Mist --------------------------------------------------------------------------------------

MistLayer::MistLayer(const MistSettings* settings)
    : mPoints{{-1.0f, 1.0f, -1.0f}, {-1.0f, -1.0f, -1.0f}, {-0.4f, 0.4f, -1.0f}, {-0.4f, -0.4f, -1.0f},
              {0.4f, 0.4f, -1.0f},  {0.4f, -0.4f, -1.0f},  {1.0f, 1.0f, -1.0f},  {1.0f, -1.0f, -1.0f}},
      mpSettings(settings) {}

void MistLayer::Update(float seconds, const RenderCamera& camera) {
  // A layer that has faded out and is not wanted neither fades nor scrolls.
  if (mAmount == 0.0f && mTarget == 0.0f) return;
  // Closes a share of the gap each frame: at 1/60 s that is 1.2 / 60, or 2 percent, so changes
  // between regions are eased.
  mAmount = mAmount + (mTarget - mAmount) * seconds * 1.2f;
  // The easing gets ever closer to 0 without landing on it, so a small rest is cut to exactly 0.
  // The idle test above and the one in Draw depend on that exact value.
  if (mTarget == 0.0f && mAmount < 0.001f) {
    mAmount = 0.0f;
    return;
  }
  const cVector3& forward = camera.mRotation.row[2];
  // The sideways scroll follows the view's z component, so it reverses when the camera turns
  // round. The vertical scroll below is strongest for a level view and stops when looking straight
  // up or down.
  mU = mU - forward.z * mpSettings->Vel.x * seconds;
  mV = mV - (1.0f - std::fabs(forward.y)) * mpSettings->Vel.y * seconds;
  // A huge step would loop for long; floor keeps the same [0, 1) result.
  if (!std::isfinite(mU)) mU = 0.0f;
  if (!std::isfinite(mV)) mV = 0.0f;
  // Keeps only the fraction, also for negative values: -0.25 becomes 0.75.
  mU -= std::floor(mU);
  mV -= std::floor(mV);
  // A tiny negative value minus -1 can round to exactly 1.0, which would break the range [0, 1).
  if (mU >= 1.0f) mU = 0.0f;
  if (mV >= 1.0f) mV = 0.0f;
}

void MistLayer::Draw() {
  if (mAmount == 0.0f) return;
  // Scales the alpha byte of the settings colour by the amount: 0.5 of 255 is 127 after the cut.
  // The clamp keeps the result within one byte for the shift below.
  const uint32_t alpha = static_cast<uint32_t>(Clamp01(mAmount) * static_cast<float>(mpSettings->mColour >> 24));
  // A layer at alpha 0 blends to the frame it covers: not drawn.
  if (alpha == 0) return;
  const uint32_t colour = (mpSettings->mColour & 0x00FFFFFFu) | alpha << 24;
  const float u = mU, v = mV;
  // One pair for each entry of mPoints. The inner square spans 0.2 of the texture over 0.8 of the
  // screen, while the outer bands span 0.3 over 0.6, so the mist looks larger in the middle. Sums
  // may pass 1, which needs the wrap addressing that Render sets.
  const cVector2 uv[8] = {{u + 0.1f, v + 0.1f}, {u + 0.1f, v + 0.9f}, {u + 0.4f, v + 0.4f}, {u + 0.4f, v + 0.6f},
                          {u + 0.6f, v + 0.4f}, {u + 0.6f, v + 0.6f}, {u + 0.9f, v + 0.1f}, {u + 0.9f, v + 0.9f}};
  // 16 points: 8 for the strip, which covers the left band, the middle and the right band, and 4
  // each for the top and bottom bands that it leaves open.
  SpriteBatch::Begin(16);
  SpriteBatch::AddSprite(mPoints, uv, 8, colour, nullptr, nullptr);
  const cVector3 top[4] = {mPoints[0], mPoints[6], mPoints[2], mPoints[4]};
  const cVector2 topUV[4] = {uv[0], uv[6], uv[2], uv[4]};
  SpriteBatch::AddSprite(top, topUV, 4, colour, nullptr, nullptr);
  const cVector3 bottom[4] = {mPoints[3], mPoints[5], mPoints[1], mPoints[7]};
  const cVector2 bottomUV[4] = {uv[3], uv[5], uv[1], uv[7]};
  SpriteBatch::AddSprite(bottom, bottomUV, 4, colour, nullptr, nullptr);
  SpriteBatch::Flush(true);
}

// ---- Box file ----------------------------------------------------------------------------------

bool BoxFile::Read(const char* fileName) {
  // Cleared first, so a failed read leaves an empty file and not the previous records.
  Clear();
  cFileSystemManager* files = cFileSystemManager::Instance();
  if (files == nullptr || fileName == nullptr) return false;
  uint32_t size = 0;
  char* data = LoadWholeFile(files->Open(fileName, kOpenRead, 0), &size, false, 0, 0);
  if (data == nullptr) return false;
  const bool ok = ReadFromMemory(reinterpret_cast<const uint8_t*>(data), size, fileName);
  // The records were copied out of the buffer, so it can go whether or not the parse succeeded.
  delete[] data;
  return ok;
}

bool BoxFile::ReadFromMemory(const uint8_t* data, size_t size, const char* fileName) {
  Clear();
  const char* name = fileName != nullptr ? fileName : "";
  // sizeof kMagic counts the terminating zero, so 9 bytes are compared and longer text that merely
  // starts the same is refused.
  if (data == nullptr || size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0) {
    char shown[sizeof kMagic] = {};
    if (data != nullptr) {
      for (size_t i = 0; i + 1 < sizeof shown && i < size && data[i] != 0; ++i)
        shown[i] = data[i] >= 32 && data[i] < 127 ? static_cast<char>(data[i]) : '?';
    }
    DebugPrintf("Dodgy Magic '%s' in Box File '%s'!\n", shown, name);
    return false;
  }
  // Mended: the count is checked against the bytes that exist.
  if (size < kHeaderBytes) {
    DebugPrintf("Box File '%s': %u bytes hold no record count\n", name, static_cast<unsigned>(size));
    return false;
  }
  uint32_t count = 0;
  // Copied bytewise because the data need not be aligned. The count fills bytes 12 to 15, the end
  // of the 16-byte header.
  std::memcpy(&count, data + 12, sizeof count);
  // Dividing the space avoids the overflow that multiplying the count could cause. A file of 264
  // bytes has room for (264 - 16) / 124 = 2 records; extra bytes at the end are allowed.
  if (count > kMaxRecords || count > (size - kHeaderBytes) / kRecordBytes) {
    DebugPrintf("Box File '%s': %u records do not fit in %u bytes\n", name, static_cast<unsigned>(count),
                static_cast<unsigned>(size));
    return false;
  }
  // A count of 0 is a valid empty file and skips the allocation.
  if (count > 0 && !mpRecords.Allocate(count)) {
    DebugPrintf("Box File '%s': no memory for %u records\n", name, static_cast<unsigned>(count));
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    ModelLocator& r = mpRecords[i];
    const uint8_t* src = data + kHeaderBytes + static_cast<size_t>(i) * kRecordBytes;
    std::memcpy(r.mName, src, sizeof r.mName);
    // Forces an end to the name, since the file's bytes may hold none and the settings parser
    // reads up to a zero.
    r.mName[sizeof r.mName - 1] = 0;
    float values[15];
    // The 15 floats take 60 bytes after the first 64, which makes up the 124 of a record:
    // position, size, then three axis vectors.
    std::memcpy(values, src + 64, sizeof values);
    // A value that is not finite would spread through every query.
    for (float& v : values)
      if (!std::isfinite(v)) v = 0.0f;
    r.mPosition = cVector3(values[0], values[1], values[2]);
    r.mSize = cVector3(values[3], values[4], values[5]);
    r.mAxes = cMatrix33(cVector3(values[6], values[7], values[8]), cVector3(values[9], values[10], values[11]),
                        cVector3(values[12], values[13], values[14]));
  }
  // Set last, so GetCount stays 0 on each failing path.
  mCount = static_cast<int32_t>(count);
  return true;
}

void BoxFile::Clear() {
  mpRecords.Reset();
  mCount = 0;
}

// The index is not checked here; callers stay within 0 to GetCount() - 1.
const ModelLocator& BoxFile::GetRecord(int32_t i) const { return mpRecords[i]; }

// ---- The manager -------------------------------------------------------------------------------

WeatherManager::WeatherManager(int32_t viewports, const ModelLocator* boxes, int32_t boxCount, const char* boxFile,
                               const char* spriteSheet, const char* mistTexture, const char* dropletTexture) {
  // The per-viewport arrays hold kMaxViewports entries, and the loops and range checks rely on
  // this clamp.
  mViewports = viewports < 0 ? 0 : viewports > kMaxViewports ? kMaxViewports : viewports;
  // A box-file name takes precedence even when the file cannot be read; the box list is not a
  // fallback. The boxes are read before anything else because they set the present flags that
  // decide what is made below.
  if (boxFile != nullptr) {
    BoxFile file;
    if (file.Read(boxFile)) {
      for (int32_t i = 0; i < file.GetCount(); ++i) {
        const ModelLocator& r = file.GetRecord(i);
        ReadSettings(r.mName, r.mPosition, r.mSize, r.mAxes);
      }
    }
    file.Clear();
  } else if (boxes != nullptr) {
    for (int32_t i = 0; i < boxCount; ++i)
      ReadSettings(boxes[i].mName, boxes[i].mPosition, boxes[i].mSize, boxes[i].mAxes);
  }

  cTextureManager* textures = GetTextureManager();
  if (spriteSheet != nullptr && (mbRainPresent || mbSnowPresent) && textures != nullptr) {
    mpSpriteSheet = textures->LoadTexture(spriteSheet, kImageFormatAuto, 1, 0, -1);
  }
  if (spriteSheet != nullptr && mbRainPresent) {
    // The order matters: the sheet is loaded, the settings are filled, then the systems are made,
    // because their constructor reads the settings at once. A failed allocation leaves a null
    // slot, which Render skips.
    mRainSettings = WeatherBoxSettings::Rain();
    FillBoxSettings(mRainSettings, "rain");
    for (int32_t v = 0; v < mViewports; ++v) mpRain[v] = new (std::nothrow) WeatherBoxSystem(&mRainSettings);
  }
  if (spriteSheet != nullptr && mbSnowPresent) {
    mSnowSettings = WeatherBoxSettings::Snow();
    FillBoxSettings(mSnowSettings, "snow");
    for (int32_t v = 0; v < mViewports; ++v) mpSnow[v] = new (std::nothrow) WeatherBoxSystem(&mSnowSettings);
  }
  if (mistTexture != nullptr && mbMistPresent) {
    if (textures != nullptr) mpMistTexture = textures->LoadTexture(mistTexture, kImageFormatAuto, 1, 0, -1);
    mMistSettings = MistSettings();
    for (int32_t v = 0; v < mViewports; ++v) mpMist[v] = new (std::nothrow) MistLayer(&mMistSettings);
  }
  if (dropletTexture != nullptr && (mbRainPresent || mbSnowPresent)) {
    mpDropletTarget = new (std::nothrow) cTexture();
    if (mpDropletTarget != nullptr && !mpDropletTarget->CreateInVRAM(cTexture::kModeRenderTarget, kDropletTargetSize,
                                                                     kDropletTargetSize, kImageFormatAuto, false)) {
      delete mpDropletTarget;
      mpDropletTarget = nullptr;
    }
    if (textures != nullptr) mpDropletTexture = textures->LoadTexture(dropletTexture, kImageFormatAuto, 1, 0, -1);
    DropletSettings& d = mDropletSettings;
    // One droplet record serves all viewports; where a level has both kinds, the rain values win.
    if (mbRainPresent) {
      d = DropletSettings{0.04f, 0.015f, 0.6f, 0.3f, 0.065f, 0.02f, 0.3f, 0.1f, 0.1f, {1.0f, 1.0f, 1.0f, 0.0f}};
    } else {
      d = DropletSettings{0.045f, 0.01f, 0.4f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, {1.0f, 1.0f, 1.0f, 0.0f}};
    }
    for (int32_t v = 0; v < mViewports; ++v) mpDroplets[v] = new (std::nothrow) ScreenDroplets(&mDropletSettings);
  }
}

bool WeatherManager::FillBoxSettings(WeatherBoxSettings& settings, const char* boxName) {
  // Fewer than three points cannot give two opposite corners, so such a box counts as not found.
  const TextureBox* box = mpSpriteSheet != nullptr ? mpSpriteSheet->FindBox(boxName) : nullptr;
  if (box == nullptr || box->mPointCount < 3) {
    // Mended: a sheet without the box draws the sheet's "missing" box (or
    // the whole sheet) instead of reading corners that are not there.
    DebugPrintf("Weather: the sprite sheet has no box '%s'; its streaks use the 'missing' box\n", boxName);
    box = mpSpriteSheet != nullptr ? mpSpriteSheet->FindBox("missing") : nullptr;
    if (box == nullptr || box->mPointCount < 3) {
      settings.mUV[0] = cVector2(0.0f, 0.0f);
      settings.mUV[1] = cVector2(1.0f, 0.0f);
      settings.mUV[2] = cVector2(0.0f, 1.0f);
      settings.mUV[3] = cVector2(1.0f, 1.0f);
      return false;
    }
  }
  const cUV& a = box->mpPoints[0];
  const cUV& c = box->mpPoints[2];
  if (box->mPointCount >= 4) {
    const cUV& b = box->mpPoints[1];
    const cUV& d = box->mpPoints[3];
    // The sheet lists corners around the outline, while a streak needs them in zigzag order, so
    // the last two are swapped.
    settings.mUV[0] = cVector2(a.u, a.v);
    settings.mUV[1] = cVector2(b.u, b.v);
    settings.mUV[2] = cVector2(d.u, d.v);
    settings.mUV[3] = cVector2(c.u, c.v);
  } else {
    // With three points, the first and third are taken as opposite corners of an upright
    // rectangle: (0, 0) and (0.5, 0.25) give (0, 0), (0.5, 0), (0, 0.25) and (0.5, 0.25).
    settings.mUV[0] = cVector2(a.u, a.v);
    settings.mUV[1] = cVector2(c.u, a.v);
    settings.mUV[2] = cVector2(a.u, c.v);
    settings.mUV[3] = cVector2(c.u, c.v);
  }
  return true;
}

WeatherManager::~WeatherManager() {
  while (mpHead != nullptr) {
    // The link is read before the delete that destroys it.
    WeatherRegion* next = mpHead->mpNext;
    delete mpHead;
    mpHead = next;
  }
  // Runs over all slots; those beyond mViewports or never made are null, and deleting null does
  // nothing.
  for (int32_t v = 0; v < kMaxViewports; ++v) {
    delete mpRain[v];
    delete mpSnow[v];
    delete mpMist[v];
    delete mpDroplets[v];
  }
  if (cTextureManager* textures = GetTextureManager()) {
    if (mpSpriteSheet != nullptr) textures->FreeTexture(mpSpriteSheet);
    if (mpMistTexture != nullptr) textures->FreeTexture(mpMistTexture);
    if (mpDropletTexture != nullptr) textures->FreeTexture(mpDropletTexture);
  }
  // The target was created here with new and not loaded through the texture manager, so it is
  // deleted directly.
  delete mpDropletTarget;
  // If another manager has been set in the meantime, its pointer is left alone.
  if (gpWeather == this) gpWeather = nullptr;
}

void WeatherManager::ReadSettings(const char* text, const cVector3& centre, const cVector3& size,
                                  const cMatrix33& orientation) {
  WeatherRegion record;
  bool global = false;
  TokenReader reader(text);
  char token[64];
  // Unknown words are skipped, and "GlobalWeather" may stand anywhere because it is acted on after
  // the loop. The present flags depend on the keyword, not its value, so "Rain 0" still has the
  // rain systems made.
  while (reader.Next(token, sizeof token)) {
    if (SameWord(token, "GlobalWeather")) {
      global = true;
    } else if (SameWord(token, "Rain")) {
      record.mRain = reader.Value();
      record.mFlags |= WeatherRegion::kRain;
      mbRainPresent = true;
    } else if (SameWord(token, "Snow")) {
      record.mSnow = reader.Value();
      record.mFlags |= WeatherRegion::kSnow;
      mbSnowPresent = true;
    } else if (SameWord(token, "Mist")) {
      record.mMist = reader.Value();
      record.mFlags |= WeatherRegion::kMist;
      mbMistPresent = true;
    } else if (SameWord(token, "Tint")) {
      record.mTint[0] = reader.Value();
      record.mTint[1] = reader.Value();
      record.mTint[2] = reader.Value();
      record.mTint[3] = 1.0f;
      record.mFlags |= WeatherRegion::kTint;
    } else if (SameWord(token, "RainFade") || SameWord(token, "SnowFade") || SameWord(token, "MistFade")) {
      // Fades belong to the whole level and not to the box that names them; a later box overwrites
      // an earlier one's.
      Fade& fade = mFades[SameWord(token, "RainFade") ? 0 : SameWord(token, "SnowFade") ? 1 : 2];
      const float low = reader.Value();
      const float high = reader.Value();
      fade.mbStep = high == low;
      if (!fade.mbStep) {
        // A line that is 0 at low and 1 at high. "SnowFade 2 6" gives scale 0.25 and offset -0.5,
        // so height 4 yields 0.5. With low above high the scale is negative and the weather fades
        // out with height.
        fade.mScale = 1.0f / (high - low);
        fade.mOffset = -low * fade.mScale;
      } else {
        // Mended: equal heights would divide by zero; a step at that height
        // (off below, on from it up) is what such a fade means.
        fade.mScale = 0.0f;
        fade.mOffset = low;
      }
    }
  }
  // A text that sets no weather value makes no record, but fades it named have already been
  // stored.
  if (record.mFlags == 0) return;
  if (global) {
    // A later global box replaces the earlier one whole.
    mGlobal = record;
    mGlobal.mpPrevious = mGlobal.mpNext = nullptr;
    return;
  }
  WeatherRegion* region = new (std::nothrow) WeatherRegion(record);
  if (region == nullptr) {
    DebugPrintf("Weather: no memory for a region\n");
    return;
  }
  // The box takes half extents, while the settings box carries its full size.
  region->mBox.Set(centre, orientation, size * 0.5f);
  // Appending at the tail keeps the boxes in reading order, which is their priority: both lookups
  // stop at the first match.
  region->mpPrevious = mpTail;
  region->mpNext = nullptr;
  if (mpTail != nullptr) {
    mpTail->mpNext = region;
  } else {
    mpHead = region;
  }
  mpTail = region;
  ++mRegionCount;
}

// Starts from a copy of the global record, and a region overrides just the amounts it names. Flags
// and tint in the result remain the global ones, so a region's tint has to come from FindTint.
void WeatherManager::GetWeatherAt(const cVector3& position, WeatherRegion* out) const {
  *out = mGlobal;
  for (const WeatherRegion* r = mpHead; r != nullptr; r = r->mpNext) {
    if (!r->mBox.ContainsPoint(position)) continue;
    // The first containing region decides, even one that sets none of these.
    if (r->mFlags & WeatherRegion::kRain) out->mRain = r->mRain;
    if (r->mFlags & WeatherRegion::kSnow) out->mSnow = r->mSnow;
    if (r->mFlags & WeatherRegion::kMist) out->mMist = r->mMist;
    break;
  }
}

// Unlike GetWeatherAt, this passes over containing regions without a tint and looks further. The
// returned pointer leads into the manager's own records and lasts no longer than they do.
const float* WeatherManager::FindTint(const cVector3& position) const {
  for (const WeatherRegion* r = mpHead; r != nullptr; r = r->mpNext) {
    if ((r->mFlags & WeatherRegion::kTint) != 0 && r->mBox.ContainsPoint(position)) return r->mTint;
  }
  return mGlobal.mTint;
}

void WeatherManager::ApplyTint(const cVector3& position, float colour[4], float seconds) const {
  const float* tint = FindTint(position);
  // The share of the gap closed in this step: 1/60 s closes 1/30 of it. The cap at 1 stops a long
  // frame from overshooting the tint.
  float f = 2.0f * seconds;
  if (f > 1.0f) f = 1.0f;
  for (int i = 0; i < 4; ++i) colour[i] = Clamp01(colour[i] + (tint[i] - colour[i]) * f);
}

// This is the amount set for the place, without the height fade that Render multiplies in; the
// snow and mist queries work the same way.
float WeatherManager::GetRainAmount(const cVector3& position) const {
  WeatherRegion values;
  GetWeatherAt(position, &values);
  return values.mRain;
}

float WeatherManager::GetSnowAmount(const cVector3& position) const {
  WeatherRegion values;
  GetWeatherAt(position, &values);
  return values.mSnow;
}

float WeatherManager::GetMistAmount(const cVector3& position) const {
  WeatherRegion values;
  GetWeatherAt(position, &values);
  return values.mMist;
}

float WeatherManager::GetFade(int32_t kind, float height) const {
  // A kind out of range is clamped to the nearest valid one. A fade that was not set keeps scale 0
  // and offset 1, so it yields 1 at any height.
  const Fade& fade = mFades[kind < 0 ? 0 : kind > 2 ? 2 : kind];
  if (fade.mbStep) return height >= fade.mOffset ? 1.0f : 0.0f;
  return Clamp01(fade.mScale * height + fade.mOffset);
}

WeatherBoxSystem* WeatherManager::GetRainSystem(int32_t v) const {
  // A viewport in range may still give null, when no rain systems were made.
  return v >= 0 && v < mViewports ? mpRain[v] : nullptr;
}
MistLayer* WeatherManager::GetMistLayer(int32_t v) const { return v >= 0 && v < mViewports ? mpMist[v] : nullptr; }
ScreenDroplets* WeatherManager::GetScreenDroplets(int32_t v) const {
  return v >= 0 && v < mViewports ? mpDroplets[v] : nullptr;
}

void WeatherManager::Render(int32_t viewport, const RenderCamera& camera, float seconds) {
  if (viewport < 0 || viewport >= mViewports) return;
  WeatherRegion values;
  GetWeatherAt(camera.mEye, &values);
  const uint32_t frame = Renderer::GetFrameNumber();

  Renderer::SetLightConstants(0, 0, 0, nullptr, nullptr, nullptr);
  Renderer::SetCullMode(Platform::kCullNone);
  RenderState::EnableAlphaBlend();
  Renderer::DisableZWrite();
  // The depth test passes everywhere, so weather is blended over whatever has been drawn. That is
  // why the scene must be finished first.
  Renderer::SetZFunc(0, Platform::kCmpAlways);
  Renderer::SetTextureAddress(0, Platform::kAddressWrap, Platform::kAddressWrap, Platform::kAddressWrap);

  const float height = camera.mEye.y;
  if (WeatherBoxSystem* rain = mpRain[viewport]; rain != nullptr && mbRainOn) {
    // The amount must be set before Update, which starts or removes streaks by the target derived
    // from it.
    rain->SetAmount(values.mRain * GetFade(0, height));
    rain->Update(seconds, camera, frame);
    Renderer::SetTexture(0, mpSpriteSheet);
    rain->Draw();
  }
  if (WeatherBoxSystem* snow = mpSnow[viewport]; snow != nullptr && mbSnowOn) {
    snow->SetAmount(values.mSnow * GetFade(1, height));
    snow->Update(seconds, camera, frame);
    Renderer::SetTexture(0, mpSpriteSheet);
    snow->Draw();
  }
  // The mist has no on/off switch like the others. It receives a target rather than an amount and
  // eases towards it.
  if (MistLayer* mist = mpMist[viewport]) {
    mist->SetTarget(values.mMist * GetFade(2, height));
    mist->Update(seconds, camera);
    Renderer::SetTexture(0, mpMistTexture);
    mist->Draw();
  }
  // Comes after the box systems because it reads the amount and the inherited shift they have just
  // computed.
  if (mpDroplets[viewport] != nullptr && mbDropletsOn) DrawDroplets(viewport, camera, seconds);

  // Depth test, depth writes and blending are put back here; the cull mode and the texture
  // addressing stay as set above.
  Renderer::SetZFunc(0, Platform::kCmpLessEqual);
  Renderer::EnableZWrite();
  RenderState::DisableAlphaBlend();
}

// Requires an existing droplet set for the viewport; Render checks that and the index before the
// call.
void WeatherManager::DrawDroplets(int32_t viewport, const RenderCamera& camera, float seconds) {
  float amount = 0.0f;
  cVector3 motion(0.0f, 0.0f, 0.0f);
  // The choice depends on which system exists, not on how much is falling, so snow is used just
  // where the viewport has no rain system.
  if (const WeatherBoxSystem* rain = mpRain[viewport]) {
    amount = 0.75f * rain->GetAmount();
    motion = mRainSettings.mVelocity * seconds - rain->GetInheritedShift();
  } else if (const WeatherBoxSystem* snow = mpSnow[viewport]) {
    amount = 0.75f * snow->GetAmount();
    motion = mSnowSettings.mVelocity * seconds - snow->GetInheritedShift();
  }
  const float length = motion.Length();
  // Only the direction is passed on. A zero motion stays zero instead of being divided by its
  // length.
  if (length > 0.0f) motion *= 1.0f / length;
  ScreenDroplets& droplets = *mpDroplets[viewport];
  droplets.SetAmount(amount);
  droplets.SetMotion(motion);
  droplets.Update(seconds, camera, mpDropletTarget);
  Renderer::SetTexture(0, mpDropletTexture);
  Renderer::SetTexture(2, mpDropletTarget);
  droplets.Draw();
  // Unbinds the render target from the texture stage, so it is not still bound for sampling when
  // it is next drawn into.
  Renderer::SetTexture(2, nullptr);
}
