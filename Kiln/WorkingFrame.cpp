// The working frame and its operations (see WorkingFrame.h).
#include "Kiln/WorkingFrame.h"

namespace {

// Keeps one rotation and translation in gFrame and applies them to row vectors, rotation first and
// translation after it. The setters overwrite the stored values, while CurrentFrameRotation
// returns a reference through which later changes show.
struct WorkingFrame {
  cMatrix33 rotation;
  cVector3 translation;
};
WorkingFrame gFrame = {kMatrix33Identity, {0.0f, 0.0f, 0.0f}};

}  // namespace

void SetCurrentFrame(const cMatrix33& rotation, const cVector3& translation) {
  gFrame.rotation = rotation;
  gFrame.translation = translation;
}
// The old translation stays, and TransformByCurrentFrame goes on adding it.
void SetCurrentFrameRotation(const cMatrix33& rotation) { gFrame.rotation = rotation; }
const cMatrix33& CurrentFrameRotation() { return gFrame.rotation; }
cMatrix33 MultiplyByCurrentFrame(const cMatrix33& m) { return m * gFrame.rotation; }
cVector3 TransformByCurrentFrame(const cVector3& p) { return p * gFrame.rotation + gFrame.translation; }
cVector3 RotateByCurrentFrame(const cVector3& v) { return v * gFrame.rotation; }
