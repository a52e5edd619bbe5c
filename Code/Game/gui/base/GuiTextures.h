// How the GUI takes textures: managed textures loaded and released by name
// with the arguments every GUI user passes, and the texture rectangle of a
// named box of an atlas.
//
// Rules: without a texture manager nothing loads and nothing is released;
// a name is the caller's (never changed here).
#pragma once

#include <cstdint>

class cTexture;
class TextureBox;

// The texture manager's load with the GUI's arguments (automatic format, one
// level, no flags, no key): the texture, the placeholder for a name found
// nowhere, or null (no manager, no name, a full pool).
cTexture* LoadGuiTexture(const char* name);
// Gives a managed texture back; null is ignored.
void ReleaseGuiTexture(cTexture* texture);

// A box's bounding rectangle in texture coordinates (v grows downwards).
struct BoxFrame {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
};
// False (out unchanged) for a null box or one without points.
bool GetBoxFrame(const TextureBox* box, BoxFrame* out);
