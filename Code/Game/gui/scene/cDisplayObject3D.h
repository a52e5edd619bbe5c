// cDisplayObject3D: a display object that shows a small 3D scene, the
// models of its own list seen through its own camera, inside its screen
// rectangle: the front end's rider and vehicle previews and floor models
// are built on it.
//
// Rules:
// - The object owns its camera, its model callback, its model list and
//   every instance in that list (AddModelInstance makes them).
// - The camera's viewport follows the object's screen rectangle; colour is
//   not cleared by default, so the GUI behind shows.
// - Its children are not drawn by its Render.
#pragma once

#include <cstdint>

#include "Kiln/cGenString.h"
#include "Kiln/cVector.h"
#include "gui/base/Base.h"
#include "gui/display/Display.h"
#include "gui/scene/cDisplayModelList.h"
#include "render/camera/Camera.h"
#include "render/view/View.h"

class ModelInstance;

class cDisplayObject3D : public cDisplayObject {
 public:
  using SceneDelegate = MethodDelegate<void()>;
  // View start flags: 2 depth, 4 stencil (1 colour is left out).
  static constexpr uint32_t kDefaultClearFlags = 6;

  cDisplayObject3D(const char* id, int32_t capacity);
  cDisplayObject3D(const cRect& rect, const char* id, int32_t capacity);
  // Slot 0: the instances of the list, the list, the callback.
  ~cDisplayObject3D() override;

  // Slot 1: the base form; loading then loads the model "mFilename" names.
  bool Serialise(cSerialiser* serialiser) override;
  // Slot 2.
  const char* GetClassName() const override { return "cDisplayObject3D"; }
  // Slot 15: the view of the scene, then the GUI's full-screen view again.
  void Render(const cDisplayContext& context) override;
  // Slot 32: "mFilename" (any letter case) replaces the first model.
  void SetProperty(cPropertyList::Entry* entry, const cVariant& value) override;
  // Slot 36: depth on (less-or-equal), then the model list.
  virtual void RenderModel();

  // A new instance of the named model at position, unrotated at its own
  // scale, added to the list; null when the name is null, the model does
  // not load or the list is full.
  ModelInstance* AddModelInstance(const char* name, const cVector3& position, uint32_t option, uint32_t loadFlags);
  // name (when given) becomes mFilename; the first model is replaced by
  // mFilename + ".rom", loaded with mFilename's folder on the texture search
  // paths. Whether a model was loaded.
  bool LoadModel(const char* name);
  // Clear flags = mode AND 7.
  void SetMode(uint32_t mode) { mClearFlags = mode & 7; }
  // Drawn instead of the models when set (the caller keeps it).
  void SetSceneOverride(SceneDelegate* scene) { mpSceneOverride = scene; }

  SceneDelegate* mpSceneOverride = nullptr;
  RenderCamera mCamera;
  SceneDelegate* mpModelCallback = nullptr;
  uint32_t mClearFlags = kDefaultClearFlags;
  cDisplayModelList mModels;
  cGenString mFilename;
  uint32_t mHidden = 0;
  // Copied into the camera's view window before every view.
  float mCameraScaleX = 1.0f;
  float mCameraScaleY = 1.0f;

 private:
  // The renderer's view calls the scene through this.
  class Scene : public RenderScene {
   public:
    explicit Scene(cDisplayObject3D* owner) : mpOwner(owner) {}
    void DrawScene(const RenderCamera& camera) override;

   private:
    cDisplayObject3D* mpOwner;
  };

  void Init3D();

  Scene mScene{this};
};
