// The 3D display object: its models, its view and its serialised form.
#include "gui/scene/cDisplayObject3D.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "Platform/GraphicsTypes.h"
#include "gui/display/Display.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"

namespace {

// Shows a list of models through the object's own camera and loads the first of them from a file
// name property. Render places the camera and opens a view; the view's scene then invokes the
// override, or else the callback bound to RenderModel, which draws the list. Loading by name goes
// through LoadModel, which builds the path and hands it to AddModelInstance. Serialise and
// SetProperty both end in that same load once the base has done its part.
constexpr const char* kModelExtension = ".rom";
constexpr int32_t kPathBytes = 256;

}  // namespace

cDisplayObject3D::cDisplayObject3D(const char* id, int32_t capacity) : cDisplayObject(id), mModels(capacity) {
  Init3D();
}

cDisplayObject3D::cDisplayObject3D(const cRect& rect, const char* id, int32_t capacity)
    : cDisplayObject(rect, id), mModels(capacity) {
  Init3D();
}

void cDisplayObject3D::Init3D() {
  mpModelCallback = MakeDelegate(this, &cDisplayObject3D::RenderModel);
  mProperties.Register("mFilename", &mFilename, cVariant::kGenString);
}

// The list's own destructor frees only its array, so the instances have to be deleted here while
// the list still holds them.
cDisplayObject3D::~cDisplayObject3D() {
  for (int32_t i = 0; i < mModels.Count(); ++i) delete mModels.Get(i);
  mModels.Clear();
  delete mpModelCallback;
  mpModelCallback = nullptr;
}

void cDisplayObject3D::Scene::DrawScene(const RenderCamera&) {
  SceneDelegate* scene = mpOwner->mpSceneOverride != nullptr ? mpOwner->mpSceneOverride : mpOwner->mpModelCallback;
  if (scene != nullptr) scene->Invoke();
}

void cDisplayObject3D::Render(const cDisplayContext& context) {
  if (mHidden != 0) return;
  context.MapLocalRectToScreen(&mCamera, cRect(-1.0f, -1.0f, 2.0f, 2.0f));
  mCamera.mWindowWidth = mCameraScaleX;
  mCamera.mWindowHeight = mCameraScaleY;
  Renderer::BeginView(mCamera, &mScene, Renderer::GetBackBufferTexture(), mClearFlags);
  if (DisplayManager* manager = DisplayManager::Get()) manager->ClearTarget(0);
}

void cDisplayObject3D::RenderModel() {
  Renderer::SetZEnable(true);
  Renderer::EnableZWrite();
  Renderer::SetZFunc(0, Platform::kCmpLessEqual);
  mModels.DrawAll();
}

// The instance belongs to this function until the list accepts it, so both failure paths after the
// allocation delete it. A full list is noticed only after the model has loaded.
ModelInstance* cDisplayObject3D::AddModelInstance(const char* name, const cVector3& position, uint32_t option,
                                                  uint32_t loadFlags) {
  if (name == nullptr) return nullptr;
  ModelInstance* instance = new (std::nothrow) ModelInstance;
  if (instance == nullptr) return nullptr;
  if (instance->LoadModel(name, loadFlags, option, nullptr, 0) == 0) {
    DebugPrintf("cDisplayObject3D: '%s': the model '%s' did not load\n", GetID(), name);
    delete instance;
    return nullptr;
  }
  instance->mPosition = position;
  const float s = instance->mScale;
  // A uniform scale with no rotation: s = 2 puts 2 on the diagonal and doubles each axis.
  instance->mMatrix = cMatrix33({s, 0.0f, 0.0f}, {0.0f, s, 0.0f}, {0.0f, 0.0f, s});
  if (!mModels.Add(instance)) {
    delete instance;
    return nullptr;
  }
  return instance;
}

// A null name reloads whatever mFilename already holds. The old first model is deleted before the
// new name is checked, so a failed load leaves it gone. Add puts the new instance at the head,
// which makes it the one replaced next time.
bool cDisplayObject3D::LoadModel(const char* name) {
  if (name != nullptr) mFilename.Assign(name);
  if (ModelInstance* first = mModels.Get(0)) {
    mModels.Remove(first);
    delete first;
  }
  const char* filename = mFilename.Text();
  const size_t length = std::strlen(filename);
  if (length == 0) return false;
  char path[kPathBytes];
  // Leaves room for the terminator: with the four characters of the extension, a name of 251 fits
  // the 256 bytes and one of 252 is refused.
  if (length + std::strlen(kModelExtension) >= sizeof path) {
    DebugPrintf("cDisplayObject3D: '%s': the model name '%s' is too long\n", GetID(), filename);
    return false;
  }
  std::memcpy(path, filename, length);
  std::memcpy(path + length, kModelExtension, std::strlen(kModelExtension) + 1);

  // The model's textures lie in its folder.
  char folder[kPathBytes] = {};
  const char* slash = std::strrchr(filename, '\\');
  // A name such as "ui\rider" gives the folder "ui"; the zeroed buffer supplies the terminator.
  // Without a backslash the folder stays empty and no search path is added.
  if (slash != nullptr) std::memcpy(folder, filename, size_t(slash - filename));
  SearchPathList* paths =
      GetTextureManager() != nullptr && folder[0] != 0 ? &GetTextureManager()->GetSearchPaths() : nullptr;
  if (paths != nullptr) paths->AddPath(folder);
  ModelInstance* instance = AddModelInstance(path, cVector3(0.0f, 0.0f, 0.0f), 0, 0);
  // Taken off again whether or not the load succeeded, so the folder does not linger in the shared
  // search paths.
  if (paths != nullptr) paths->RemovePath(folder);
  return instance != nullptr;
}

// The result is the base's alone; a model that fails to load does not change it.
bool cDisplayObject3D::Serialise(cSerialiser* s) {
  const bool ok = cDisplayObject::Serialise(s);
  if (s != nullptr && s->IsLoading()) LoadModel(nullptr);
  return ok;
}

// The base call comes first because LoadModel(nullptr) reads the name from mFilename.
void cDisplayObject3D::SetProperty(cPropertyList::Entry* entry, const cVariant& value) {
  cDisplayObject::SetProperty(entry, value);
  if (entry != nullptr && entry->mpName != nullptr && strcomparei(entry->mpName, "mFilename") == 0) LoadModel(nullptr);
}
