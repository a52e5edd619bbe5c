// Texture-coordinate animation of shared meshes.
#include "render/mesh/UvAnimation.h"

#include <new>

#include "render/mesh/ModelDrawState.h"
#include "render/mesh/MultiVertexBuffer.h"
#include "render/mesh/cBaseMesh.h"

// Animates texture coordinates by keeping an unmoved copy of them and rewriting the mesh's region
// of the shared buffer from that copy plus an offset. SetupUvAnimation takes the copy,
// UpdateUvAnimationMask picks the moving sets, and ApplyUvAnimation writes the sets in that mask,
// so the mask must be updated first. Freeing drops the copies but not the animators, which are
// borrowed.
void cBaseMesh::FreeUvAnimation() {
  if (!mpUvAnimation) return;
  for (cUV* saved : mpUvAnimation->mpSaved) delete[] saved;
  delete mpUvAnimation;
  mpUvAnimation = nullptr;
}

bool cBaseMesh::SetupUvAnimation(UvAnimator* const animators[3]) {
  FreeUvAnimation();
  VertexStreams streams;
  // The region must already be filled, since the copy is taken from the streams as they stand now.
  if (!mpBuffer || mVertexTotal == 0 || !mpBuffer->Lock(mFirstVertex, mVertexTotal, &streams)) return false;
  UvAnimationState* state = new (std::nothrow) UvAnimationState;
  if (!state) return false;
  state->mVertexCount = mVertexTotal;
  // Attached before the copies are made, so that FreeUvAnimation can release the earlier sets if a
  // later one fails.
  mpUvAnimation = state;
  for (int32_t set = 0; set < UvAnimationState::kSets; ++set) {
    if (!animators[set] || !streams.mpTexCoords[set]) continue;
    cUV* saved = new (std::nothrow) cUV[mVertexTotal];
    if (!saved) {
      FreeUvAnimation();
      return false;
    }
    for (uint32_t v = 0; v < mVertexTotal; ++v) saved[v] = streams.mpTexCoords[set][v];
    state->mpAnimators[set] = animators[set];
    state->mpSaved[set] = saved;
  }
  return true;
}

uint32_t cBaseMesh::UpdateUvAnimationMask() {
  UvAnimationState* state = mpUvAnimation;
  if (!state) return 0;
  state->mMask = 0;
  const uint32_t frame = Renderer::GetFrameNumber();
  // A second call in the same frame returns 0 and leaves the mask empty, so the coordinates are
  // not rewritten again.
  if (state->mFrameStamp == frame) return 0;
  state->mFrameStamp = frame;
  for (int32_t set = 0; set < UvAnimationState::kSets; ++set)
    if (state->mpAnimators[set] && state->mpAnimators[set]->IsActive()) state->mMask |= 1u << set;
  return state->mMask;
}

void cBaseMesh::ApplyUvAnimation() {
  const UvAnimationState* state = mpUvAnimation;
  VertexStreams streams;
  if (!state || !state->mMask || !mpBuffer || !mpBuffer->Lock(mFirstVertex, state->mVertexCount, &streams)) return;
  for (int32_t set = 0; set < UvAnimationState::kSets; ++set) {
    if (!(state->mMask & (1u << set)) || !state->mpSaved[set] || !streams.mpTexCoords[set]) continue;
    // The offset is added to the saved copy, not to the stream, so it never builds up: a saved u
    // of 0.25 with offset 0.5 gives 0.75 however often it is applied.
    const cUV offset = state->mpAnimators[set]->GetOffset();
    for (uint32_t v = 0; v < state->mVertexCount; ++v)
      streams.mpTexCoords[set][v] = cUV(state->mpSaved[set][v].u + offset.u, state->mpSaved[set][v].v + offset.v);
  }
}
