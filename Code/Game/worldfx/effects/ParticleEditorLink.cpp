// The particle editor behind the particle-editor camera: the camera owns
// one of these per viewport and drives it through the view interface.
#include <new>

#include "worldfx/cameras/CameraKinds.h"
#include "worldfx/effects/ParticleEditor.h"
#include "worldfx/view/Viewport.h"
#include "worldfx/view/WorldRenderHost.h"

namespace {

class CameraParticleEditor : public ParticleEditorView {
 public:
  void ResetView() override { mEditor.ResetView(); }
  void Update(float dt) override { mEditor.Update(dt); }
  void GetView(cVector3* eye, cMatrix33* orientation) const override {
    *eye = mEditor.mCameraPosition;
    *orientation = mEditor.mCameraFrame;
  }
  void DrawInfo() override { mEditor.DrawInfo(GetWorldRenderHost().GetViewport(GetCurrentViewportIndex())); }
  void ReloadSystems() override { mEditor.ReloadSystems(); }
  bool Load() override { return mEditor.Load(); }
  bool Save() override { return mEditor.Save(); }

 private:
  ParticleEditor mEditor;
};

ParticleEditorView* MakeCameraParticleEditor() { return new (std::nothrow) CameraParticleEditor(); }

}  // namespace

void InstallParticleEditorMaker() { SetParticleEditorMaker(&MakeCameraParticleEditor); }
