// zorvex-level: writes a level's camera-box registry (".nin"), collision
// skin (".kdt"), world file (".row"), point files (".pts") and
// texture-animation list (anims.txt) into a content folder, through the
// game's own writers (the world registry's Save, the collision mesh's tree
// builder, the level-file writers) and file layer.
//
//   zorvex-level nin CONTENT FILE [--ids MESHES INSTANCES HALOS CAMBOXES]
//                     [--box CX CY CZ HX HY HZ COST [--hide KIND ID]...]...
//   zorvex-level kdt CONTENT FILE [--quad AX AY AZ BX BY BZ CX CY CZ DX DY DZ MATERIAL]...
//   zorvex-level row CONTENT FILE [--texture NAME]...
//                     [--light NAME TYPE RANGE PX PY PZ DX DY DZ R G B]...
//                     [--leaf] [--mesh AX AY AZ BX BY BZ CX CY CZ DX DY DZ TEXTURE FLAGS COLOUR
//                     [--animate ANIM] [--cell SU SV]]...
//                     [--patch KIND X0 Z0 X1 Z1 Y HEIGHT TEXTURE FLAGS COLOUR]... [--texanim NAME]...
//                     [--object TAG MODEL X Y Z [--size S] [--rows R0 ... R8] [--colour ARGB]]...
//                     [--worldbox NAME CX CY CZ SX SY SZ]...
//                     [--mirror AX AY AZ BX BY BZ CX CY CZ DX DY DZ]...
//                     [--faceme NAME TEXTURE X Y Z AX AY AZ ANCHOR WIDTH HEIGHT COLOUR]...
//   zorvex-level pts CONTENT FILE [--point NAME X Y Z [--rows R0 ... R8]]...
//   zorvex-level anims CONTENT FILE [--roll TEXTURE UPERIOD VPERIOD]...
//                       [--frames TEXTURE FPS [--frame U V]...]...
//   zorvex-level ent CONTENT FILE [--entity KIND NAME [FIELD]...]...
//   zorvex-level wpd CONTENT FILE [--placement NAME X Y Z SPEED [--rows R0 ... R8]]...
//
// FILE is a path inside CONTENT (the folder must exist). A box is axis
// aligned with its centre and half extents; every id is visible from it
// until --hide KIND ID (KIND mesh, instance, halo or cambox) hides one. A
// quad's corners run counter-clockwise seen from its front and make two
// triangles of the material (0 to 255). A world file (row) holds its
// textures and light records in the order given and a balanced tree over
// its leaves: --leaf starts a new leaf (one is open at the start), --mesh
// adds a quad mesh of two triangles to it with the texture's index, the
// mesh flags and the ARGB colour (numbers in C notation, e.g. 0x80FF0000);
// --animate gives the last mesh's first layer the texture animation ANIM, an
// index into the world's animation table, whose names --texanim lists;
// --cell scales its texture coordinates to one SU x SV cell of a sheet.
// --patch adds a mesh of one curved patch (KIND grid or strip) over X0..X1,
// Z0..Z1 at height Y: a grid patch is a mound whose inner control points
// rise by HEIGHT, a strip patch a ridge along z of that height.
// A point's orientation is the identity unless --rows gives its nine
// numbers (rows right, up, forward). An animation's periods are seconds per
// cycle (0 stands still); a frame animation's cells follow it at FPS frames
// a second. An object is a world-object record (such as TAG "SMASHER box01",
// MODEL "-" for none) upright at its position, of size 1 and white, unless
// --size, --rows (rows right, up, forward) or --colour (ARGB) give them.
// A map-entity file (ent) holds one record per --entity, its id the hash
// of NAME; each FIELD adds to the payload: u:N (u32, C notation), i:N
// (i32), f:X (f32), id:NAME (an entity's id; "id:" is 0), tW:TEXT (a text
// in a field of W bytes), z:N (N zero bytes).
// A world particle file (wpd) holds one placement per --placement, the
// particle system's name, its position and speed factor, its frame the
// identity unless --rows gives it.
// Exit codes: 0 written, 1 refused or failed (the reason on standard error),
// 2 a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/Files.h"
#include "core/files/Files.h"
#include "particles/WorldParticles.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/CollisionTriangle.h"
#include "tools/level/writers/AnimsWriter.h"
#include "tools/level/writers/LevelBytes.h"
#include "tools/level/writers/MapEntityWriter.h"
#include "tools/level/writers/PointFileWriter.h"
#include "tools/level/writers/RowWriter.h"
#include "world/WorldRegistry.h"

namespace {

constexpr const char kUsage[] =
    "usage: zorvex-level nin CONTENT FILE [--ids MESHES INSTANCES HALOS CAMBOXES]\n"
    "                        [--box CX CY CZ HX HY HZ COST [--hide KIND ID]...]...\n"
    "       zorvex-level kdt CONTENT FILE [--quad AX AY AZ BX BY BZ CX CY CZ DX DY DZ MATERIAL]...\n"
    "       zorvex-level row CONTENT FILE [--texture NAME]... [--light NAME TYPE RANGE PX PY PZ DX DY DZ R G B]...\n"
    "                        [--leaf] [--mesh AX AY AZ BX BY BZ CX CY CZ DX DY DZ TEXTURE FLAGS COLOUR\n"
    "                        [--animate ANIM] [--cell SU SV]]...\n"
    "                        [--patch KIND X0 Z0 X1 Z1 Y HEIGHT TEXTURE FLAGS COLOUR]... [--texanim NAME]...\n"
    "                        [--object TAG MODEL X Y Z [--size S] [--rows R0 ... R8] [--colour ARGB]]...\n"
    "                        [--worldbox NAME CX CY CZ SX SY SZ]...\n"
    "                        [--mirror AX AY AZ BX BY BZ CX CY CZ DX DY DZ]...\n"
    "                        [--faceme NAME TEXTURE X Y Z AX AY AZ ANCHOR WIDTH HEIGHT COLOUR]...\n"
    "       zorvex-level pts CONTENT FILE [--point NAME X Y Z [--rows R0 ... R8]]...\n"
    "       zorvex-level anims CONTENT FILE [--roll TEXTURE UPERIOD VPERIOD]...\n"
    "                          [--frames TEXTURE FPS [--frame U V]...]...\n"
    "       zorvex-level ent CONTENT FILE [--entity KIND NAME [FIELD]...]...\n"
    "                        FIELD: u:N i:N f:X id:NAME tW:TEXT z:N\n"
    "       zorvex-level wpd CONTENT FILE [--placement NAME X Y Z SPEED [--rows R0 ... R8]]...\n"
    "  writes a level's camera-box registry (nin), collision skin (kdt), world file (row),\n"
    "  point file (pts), texture-animation list (anims), map-entity file (ent) or world particle file (wpd)\n"
    "  as FILE, a path inside the content folder CONTENT; KIND is mesh, instance, halo or cambox\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

int CannotWrite(const char* file) {
  std::fprintf(stderr, "zorvex-level: cannot write '%s'\n", file);
  return 1;
}

// Parses count numbers from argv[at...]; false when any is missing or bad.
bool Numbers(int argc, char** argv, int at, int count, float* out) {
  if (at + count > argc) return false;
  for (int i = 0; i < count; ++i) {
    char* end = nullptr;
    out[i] = std::strtof(argv[at + i], &end);
    if (end == argv[at + i] || *end != '\0') return false;
  }
  return true;
}

WorldBitSet* SetOfKind(CameraBox& box, const char* kind) {
  if (std::strcmp(kind, "mesh") == 0) return &box.mMeshBits;
  if (std::strcmp(kind, "instance") == 0) return &box.mInstanceBits;
  if (std::strcmp(kind, "halo") == 0) return &box.mHaloBits;
  if (std::strcmp(kind, "cambox") == 0) return &box.mCamBoxBits;
  return nullptr;
}

int WriteRegistry(int argc, char** argv, const char* file) {
  WorldRegistry registry;
  CameraBox* box = nullptr;
  for (int i = 0; i < argc;) {
    float v[7];
    if (std::strcmp(argv[i], "--ids") == 0 && Numbers(argc, argv, i + 1, 4, v)) {
      registry.mNumRegisteredWorldMeshIDs = static_cast<int32_t>(v[0]);
      registry.mNumRegisteredWorldInstanceIDs = static_cast<int32_t>(v[1]);
      registry.mNumRegisteredWorldHaloIDs = static_cast<int32_t>(v[2]);
      registry.mNumRegisteredWorldCamBoxIDs = static_cast<int32_t>(v[3]);
      i += 5;
    } else if (std::strcmp(argv[i], "--box") == 0 && Numbers(argc, argv, i + 1, 7, v)) {
      const cOBBox bounds({v[0], v[1], v[2]}, kMatrix33Identity, {v[3], v[4], v[5]});
      box = registry.AddCamBox(bounds, v[6]);
      if (box == nullptr) return 1;
      i += 8;
    } else if (std::strcmp(argv[i], "--hide") == 0 && box != nullptr && i + 2 < argc &&
               SetOfKind(*box, argv[i + 1]) != nullptr && Numbers(argc, argv, i + 2, 1, v)) {
      SetOfKind(*box, argv[i + 1])->Set(static_cast<int32_t>(v[0]), false);
      i += 3;
    } else {
      return Usage();
    }
  }
  if (!registry.Save(file)) return CannotWrite(file);
  std::printf("zorvex-level: %s: %d camera boxes\n", file, static_cast<int>(registry.GetNumCameraBoxes()));
  return 0;
}

int WriteSkin(int argc, char** argv, const char* file) {
  std::vector<CollisionTriangle> triangles;
  for (int i = 0; i < argc;) {
    float v[13];
    if (std::strcmp(argv[i], "--quad") != 0 || !Numbers(argc, argv, i + 1, 13, v) || v[12] < 0.0f || v[12] > 255.0f)
      return Usage();
    const cVector3 a(v[0], v[1], v[2]), b(v[3], v[4], v[5]), c(v[6], v[7], v[8]), d(v[9], v[10], v[11]);
    const cVector3* corners[2][3] = {{&a, &b, &c}, {&a, &c, &d}};
    for (const auto& t : corners) {
      CollisionTriangle triangle;
      if (triangle.Set(*t[0], *t[1], *t[2], 0) == 0) {
        std::fprintf(stderr, "zorvex-level: quad %d has a degenerate triangle\n", static_cast<int>(i / 14));
        return 1;
      }
      triangle.mMaterial = static_cast<uint32_t>(v[12]);
      triangles.push_back(triangle);
    }
    i += 14;
  }
  CollisionTriMesh mesh;
  const auto count = static_cast<int32_t>(triangles.size());
  if (mesh.Create(triangles.data(), count, CollisionTriMesh::kModelLeafSize) == 0) return 1;
  // The records are the file's own layout (little-endian, as the reader
  // maps them in place).
  LevelBytes bytes;
  const uint32_t nodeCount = static_cast<uint32_t>(mesh.mNodeCount);
  bytes.U32(static_cast<uint32_t>(count));
  bytes.Bytes(triangles.data(), triangles.size() * sizeof(CollisionTriangle));
  bytes.U32(nodeCount);
  bytes.Bytes(mesh.mpNodes, nodeCount * sizeof(BoxTreeNode));
  if (!SaveLevelFile(file, bytes)) return CannotWrite(file);
  std::printf("zorvex-level: %s: %d triangles, %u tree nodes\n", file, static_cast<int>(count), nodeCount);
  return 0;
}

int WritePoints(int argc, char** argv, const char* file) {
  std::vector<PointFilePoint> points;
  for (int i = 0; i < argc;) {
    if (std::strcmp(argv[i], "--point") == 0 && i + 4 < argc) {
      PointFilePoint point;
      point.mName = argv[i + 1];
      if (!Numbers(argc, argv, i + 2, 3, point.mPosition)) return Usage();
      points.push_back(point);
      i += 5;
    } else if (std::strcmp(argv[i], "--rows") == 0 && !points.empty() &&
               Numbers(argc, argv, i + 1, 9, points.back().mOrientation)) {
      i += 10;
    } else {
      return Usage();
    }
  }
  if (!SavePointFile(file, points)) return CannotWrite(file);
  std::printf("zorvex-level: %s: %d points\n", file, static_cast<int>(points.size()));
  return 0;
}

int WriteAnims(int argc, char** argv, const char* file) {
  std::vector<AnimsEntry> entries;
  for (int i = 0; i < argc;) {
    float v[2];
    if (std::strcmp(argv[i], "--roll") == 0 && i + 3 < argc && Numbers(argc, argv, i + 2, 2, v)) {
      AnimsEntry entry;
      entry.mbRoll = true;
      entry.mTexture = argv[i + 1];
      entry.mPeriod[0] = v[0];
      entry.mPeriod[1] = v[1];
      entries.push_back(entry);
      i += 4;
    } else if (std::strcmp(argv[i], "--frames") == 0 && i + 2 < argc && Numbers(argc, argv, i + 2, 1, v) &&
               v[0] > 0.0f) {
      AnimsEntry entry;
      entry.mTexture = argv[i + 1];
      entry.mFramesPerSecond = v[0];
      entries.push_back(entry);
      i += 3;
    } else if (std::strcmp(argv[i], "--frame") == 0 && !entries.empty() && !entries.back().mbRoll &&
               Numbers(argc, argv, i + 1, 2, v)) {
      entries.back().mFrames.emplace_back(v[0], v[1]);
      i += 3;
    } else {
      return Usage();
    }
  }
  if (!SaveAnimsFile(file, entries)) return CannotWrite(file);
  std::printf("zorvex-level: %s: %d texture animations\n", file, static_cast<int>(entries.size()));
  return 0;
}

// A whole number in C notation (decimal, 0x hexadecimal) of 32 bits.
bool Word(const char* text, uint32_t* out) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 0);
  if (end == text || *end != '\0' || value > 0xFFFFFFFFull || text[0] == '-') return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

int WriteWorld(int argc, char** argv, const char* file) {
  RowWriter writer;
  std::vector<std::vector<RowMesh>> leaves(1);
  uint32_t textures = 0, lights = 0, objects = 0, boxes = 0, texAnims = 0;
  std::vector<uint32_t> animated;
  for (int i = 0; i < argc;) {
    float v[12];
    uint32_t words[3];
    if (std::strcmp(argv[i], "--texture") == 0 && i + 1 < argc) {
      writer.AddTexture(argv[i + 1], false, true, true, 0, 0);
      ++textures;
      i += 2;
    } else if (std::strcmp(argv[i], "--light") == 0 && i + 2 < argc && Word(argv[i + 2], &words[0]) &&
               Numbers(argc, argv, i + 3, 10, v)) {
      writer.AddLight(argv[i + 1], words[0], v[0], {v[1], v[2], v[3]}, {v[4], v[5], v[6]}, {v[7], v[8], v[9]});
      ++lights;
      i += 13;
    } else if (std::strcmp(argv[i], "--leaf") == 0) {
      if (!leaves.back().empty()) leaves.emplace_back();
      i += 1;
    } else if (std::strcmp(argv[i], "--mesh") == 0 && Numbers(argc, argv, i + 1, 12, v) && i + 15 < argc &&
               Word(argv[i + 13], &words[0]) && Word(argv[i + 14], &words[1]) && Word(argv[i + 15], &words[2])) {
      if (words[0] >= textures) {
        std::fprintf(stderr, "zorvex-level: mesh texture %u is not one of the %u textures given before it\n", words[0],
                     textures);
        return 1;
      }
      leaves.back().push_back(RowMesh::Quad({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]},
                                            {v[9], v[10], v[11]}, words[2], words[0], words[1]));
      i += 16;
    } else if (std::strcmp(argv[i], "--patch") == 0 && i + 1 < argc &&
               (std::strcmp(argv[i + 1], "grid") == 0 || std::strcmp(argv[i + 1], "strip") == 0) &&
               Numbers(argc, argv, i + 2, 6, v) && i + 10 < argc && Word(argv[i + 8], &words[0]) &&
               Word(argv[i + 9], &words[1]) && Word(argv[i + 10], &words[2])) {
      if (words[0] >= textures) {
        std::fprintf(stderr, "zorvex-level: patch texture %u is not one of the %u textures given before it\n", words[0],
                     textures);
        return 1;
      }
      RowMesh mesh;
      mesh.flags = words[1];
      mesh.textures[0] = words[0];
      const bool strip = std::strcmp(argv[i + 1], "strip") == 0;
      (strip ? mesh.stripPatches : mesh.gridPatches) = 1;
      mesh.shapes.push_back(RowPatch::Mound(v[0], v[1], v[2], v[3], v[4], v[5], words[2], strip));
      leaves.back().push_back(mesh);
      i += 11;
    } else if (std::strcmp(argv[i], "--animate") == 0 && i + 1 < argc && Word(argv[i + 1], &words[0]) &&
               !leaves.back().empty()) {
      leaves.back().back().animators[0] = words[0];
      animated.push_back(words[0]);
      i += 2;
    } else if (std::strcmp(argv[i], "--cell") == 0 && Numbers(argc, argv, i + 1, 2, v) && !leaves.back().empty()) {
      // The last mesh shows one cell of a texture sheet: its coordinates
      // shrink to the cell's size, and a frame animation steps the cells.
      for (RowVertex& vertex : leaves.back().back().vertices)
        for (size_t k = 0; k < vertex.uv.size(); ++k) vertex.uv[k] *= v[k % 2];
      i += 3;
    } else if (std::strcmp(argv[i], "--texanim") == 0 && i + 1 < argc) {
      // The table's names are 32 bytes with their terminator.
      if (std::strlen(argv[i + 1]) > 31) {
        std::fprintf(stderr, "zorvex-level: texture animation name '%s' is over 31 bytes\n", argv[i + 1]);
        return 1;
      }
      writer.AddTexAnimName(argv[i + 1]);
      ++texAnims;
      i += 2;
    } else if (std::strcmp(argv[i], "--object") == 0 && i + 2 < argc && Numbers(argc, argv, i + 3, 3, v)) {
      // The record's texts are 32 bytes; a longer one would be cut.
      const char* model = std::strcmp(argv[i + 2], "-") == 0 ? "" : argv[i + 2];
      if (std::strlen(argv[i + 1]) > 31 || std::strlen(model) > 31) {
        std::fprintf(stderr, "zorvex-level: object '%s' has a tag or model name over 31 bytes\n", argv[i + 1]);
        return 1;
      }
      const char* tag = argv[i + 1];
      const RowVec position = {v[0], v[1], v[2]};
      float size = 1.0f;
      float rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
      uint32_t colour = 0xFFFFFFFFu;
      i += 6;
      // The record's own size, rows and colour follow it when given.
      for (bool more = true; more && i < argc;) {
        if (std::strcmp(argv[i], "--size") == 0 && Numbers(argc, argv, i + 1, 1, &size)) {
          i += 2;
        } else if (std::strcmp(argv[i], "--rows") == 0 && Numbers(argc, argv, i + 1, 9, rows)) {
          i += 10;
        } else if (std::strcmp(argv[i], "--colour") == 0 && i + 1 < argc && Word(argv[i + 1], &colour)) {
          i += 2;
        } else {
          more = false;
        }
      }
      writer.AddInstance(tag, model, position, {size, 0.0f, 0.0f}, rows, colour);
      ++objects;
    } else if (std::strcmp(argv[i], "--worldbox") == 0 && i + 1 < argc && Numbers(argc, argv, i + 2, 6, v)) {
      // A named upright box (weather and water settings): centre and full
      // edge lengths; the name is 64 bytes with its terminator.
      if (std::strlen(argv[i + 1]) > 63) {
        std::fprintf(stderr, "zorvex-level: box name '%s' is over 63 bytes\n", argv[i + 1]);
        return 1;
      }
      const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
      writer.AddBox(argv[i + 1], {v[0], v[1], v[2]}, {v[3], v[4], v[5]}, identity);
      ++boxes;
      i += 8;
    } else if (std::strcmp(argv[i], "--mirror") == 0 && Numbers(argc, argv, i + 1, 12, v)) {
      // A mirror quad: its four corners in order round the quad.
      const RowVec corners[4] = {{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}, {v[9], v[10], v[11]}};
      writer.AddMirror(corners);
      i += 13;
    } else if (std::strcmp(argv[i], "--faceme") == 0 && i + 2 < argc && Numbers(argc, argv, i + 3, 6, v) &&
               i + 12 < argc && Word(argv[i + 9], &words[0]) && Numbers(argc, argv, i + 10, 2, v + 6) &&
               Word(argv[i + 12], &words[1])) {
      // A camera-facing sprite: its names are 32 bytes with their terminator.
      if (std::strlen(argv[i + 1]) > 31 || std::strlen(argv[i + 2]) > 31) {
        std::fprintf(stderr, "zorvex-level: face-me '%s' has a name or texture over 31 bytes\n", argv[i + 1]);
        return 1;
      }
      writer.AddFaceMe(argv[i + 1], argv[i + 2], {v[0], v[1], v[2]}, {v[3], v[4], v[5]}, words[0], v[6], v[7],
                       words[1]);
      i += 13;
    } else {
      return Usage();
    }
  }
  for (uint32_t index : animated)
    if (index >= texAnims) {
      std::fprintf(stderr, "zorvex-level: mesh animation %u is not one of the %u texture animations\n", index,
                   texAnims);
      return 1;
    }
  if (leaves.back().empty()) leaves.pop_back();
  writer.BuildTree(leaves);
  if (!SaveLevelFile(file, writer.Build())) return CannotWrite(file);
  size_t meshes = 0;
  for (const auto& leaf : leaves) meshes += leaf.size();
  std::printf("zorvex-level: %s: %u textures, %u lights, %d leaves of %d meshes, %u objects, %u boxes\n", file,
              textures, lights, static_cast<int>(leaves.size()), static_cast<int>(meshes), objects, boxes);
  return 0;
}

// One payload field of an ent record; false for a bad one.
bool EntityField(MapEntityWriter& writer, const char* field) {
  char* end = nullptr;
  if (std::strncmp(field, "u:", 2) == 0 || std::strncmp(field, "i:", 2) == 0) {
    const long long value = std::strtoll(field + 2, &end, 0);
    if (end == field + 2 || *end != '\0' || value < -0x80000000ll || value > 0xFFFFFFFFll) return false;
    writer.U32(static_cast<uint32_t>(value));
    return true;
  }
  if (std::strncmp(field, "f:", 2) == 0) {
    const float value = std::strtof(field + 2, &end);
    if (end == field + 2 || *end != '\0') return false;
    writer.F32(value);
    return true;
  }
  if (std::strncmp(field, "id:", 3) == 0) {
    writer.Id(field + 3);
    return true;
  }
  if (std::strncmp(field, "z:", 2) == 0) {
    const unsigned long count = std::strtoul(field + 2, &end, 10);
    if (end == field + 2 || *end != '\0' || count > 4096) return false;
    writer.Zeros(static_cast<uint32_t>(count));
    return true;
  }
  if (field[0] == 't') {
    const unsigned long width = std::strtoul(field + 1, &end, 10);
    if (end == field + 1 || *end != ':' || width == 0 || width > 4096) return false;
    writer.Text(end + 1, static_cast<uint32_t>(width));
    return true;
  }
  return false;
}

int WriteEntities(int argc, char** argv, const char* file) {
  MapEntityWriter writer;
  for (int i = 0; i < argc;) {
    uint32_t kind = 0;
    if (std::strcmp(argv[i], "--entity") != 0 || i + 2 >= argc || !Word(argv[i + 1], &kind)) return Usage();
    writer.Begin(kind, argv[i + 2]);
    for (i += 3; i < argc && std::strncmp(argv[i], "--", 2) != 0; ++i) {
      if (!EntityField(writer, argv[i])) {
        std::fprintf(stderr, "zorvex-level: bad field '%s'\n", argv[i]);
        return 2;
      }
    }
  }
  const LevelBytes bytes = writer.Build();
  if (!SaveLevelFile(file, bytes)) return CannotWrite(file);
  std::printf("zorvex-level: %s: %d map entities\n", file, static_cast<int>(writer.GetRecordCount()));
  return 0;
}

int WritePlacements(int argc, char** argv, const char* file) {
  std::vector<WorldParticles::FileEntry> entries;
  for (int i = 0; i < argc;) {
    float v[9];
    if (std::strcmp(argv[i], "--placement") == 0 && i + 5 < argc && Numbers(argc, argv, i + 2, 4, v) &&
        std::strlen(argv[i + 1]) < WorldParticles::kNameBytes) {
      WorldParticles::FileEntry entry{};
      std::strncpy(entry.mName, argv[i + 1], WorldParticles::kNameBytes - 1);
      entry.mIndex = static_cast<int32_t>(entries.size());
      entry.mFrame = kMatrix33Identity;
      entry.mPosition = cVector3(v[0], v[1], v[2]);
      entry.mSpeed = v[3];
      entries.push_back(entry);
      i += 6;
    } else if (std::strcmp(argv[i], "--rows") == 0 && !entries.empty() && Numbers(argc, argv, i + 1, 9, v)) {
      for (int row = 0; row < 3; ++row)
        entries.back().mFrame.row[row] = cVector3(v[3 * row], v[3 * row + 1], v[3 * row + 2]);
      i += 10;
    } else {
      return Usage();
    }
  }
  if (!WorldParticles::WriteFile(file, entries.data(), static_cast<int32_t>(entries.size()))) return CannotWrite(file);
  std::printf("zorvex-level: %s: %d placements\n", file, static_cast<int>(entries.size()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const char* what = argv[1];
  const char* content = argv[2];
  const char* file = argv[3];
  if (!Platform::SetContentRoot(content)) {
    std::fprintf(stderr, "zorvex-level: '%s' is not a content folder\n", content);
    return 1;
  }
  cFileSystemManager files;
  cHostFileSystem host({"D:", nullptr});
  files.RegisterFileSystem(&host, "HOST");
  if (std::strcmp(what, "nin") == 0) return WriteRegistry(argc - 4, argv + 4, file);
  if (std::strcmp(what, "kdt") == 0) return WriteSkin(argc - 4, argv + 4, file);
  if (std::strcmp(what, "row") == 0) return WriteWorld(argc - 4, argv + 4, file);
  if (std::strcmp(what, "pts") == 0) return WritePoints(argc - 4, argv + 4, file);
  if (std::strcmp(what, "anims") == 0) return WriteAnims(argc - 4, argv + 4, file);
  if (std::strcmp(what, "ent") == 0) return WriteEntities(argc - 4, argv + 4, file);
  if (std::strcmp(what, "wpd") == 0) return WritePlacements(argc - 4, argv + 4, file);
  return Usage();
}
