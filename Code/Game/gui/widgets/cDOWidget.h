// cDOWidget: the sprite widget of the HUD and the menu pages: a display
// object drawn by a sprite strategy (a frame of an atlas, a whole texture,
// or a texture tiled across it) that can carry a caption drawn over the
// picture.
//
// Rules:
// - The caption is a text strategy bound to the widget's text pointer
//   (mpLabelText): the text is the caller's, kept alive by it.
// - A caption with mCaptionFit set is refitted to the widget's width every
//   time the widget is drawn, starting from its current size: it only
//   ever shrinks.
// - A texture that cannot be loaded leaves the sprite without one; a frame
//   the texture does not have shows the whole texture.
// - The widget is not available for focus.
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class cDSAlphaFade;
class cDSSprite;
class cDSText;

class cDOWidget : public cDisplayObject {
 public:
  // A frame of the texture (or the whole texture without a frame name),
  // keeping the given size.
  cDOWidget(const cRect& rect, const char* id, const char* textureName, const char* frameName, float captionSize);
  // The texture repeated uRepeat times across and vRepeat times down.
  cDOWidget(const cRect& rect, const char* id, const char* textureName, float uRepeat, float vRepeat,
            float captionSize);

  // Slot 15: refits the caption (when there is one), then the children.
  void Render(const cDisplayContext& context) override;

  // keepSize clear: a found frame, or the whole texture, sizes the widget.
  // centre: the widget is centred across its parent, keeping its y.
  void BuildSprite(const char* textureName, const char* frameName, bool keepSize, bool centre, float captionSize);
  void BuildTiledSprite(const char* textureName, float uRepeat, float vRepeat, bool centre, float captionSize);
  void FlipHorizontal();
  void FlipVertical();
  // Replaces the fade strategy by a new one of fadeTime seconds (mode 2) at
  // the front of the strategy list.
  void SetAlphaFade(float fadeTime);

  // The caption, made when there is none (null only when memory ran out).
  cDSText* GetCaption();
  void CreateCaption();
  // Keeps the pointer, makes the caption if needed, marks it changed and
  // fits it.
  void SetCaption(const char* text);
  void SetCaptionColours(float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2);
  // horizontal | vertical, as the text strategy's layout.
  void SetCaptionJustify(uint32_t horizontal, uint32_t vertical);
  // widthLimit in the widget's own units; 0: the widget's width.
  void FitCaption(float widthLimit);

  cDSSprite* mpSprite = nullptr;
  cDSAlphaFade* mpFade = nullptr;
  cDSText* mpCaption = nullptr;
  float mCaptionSize = 1.0f;
  uint32_t mCaptionFit = 1;

 private:
  // Steps 1 and 2 of both builds: the flags, the caption size and a sprite
  // over the whole widget with the texture.
  void BeginBuild(const char* textureName, float captionSize);
  void EndBuild(bool centre);
};

// A widget from a pixel rectangle of the 640 x 480 layout screen whose y is
// its top edge; a width or height of 0 takes the frame's (a frame the
// texture has) or else the texture's pixel size. Made invisible: the caller
// adds it to its parent and shows it.
cDOWidget* CreateSpriteWidget(float x, float y, float w, float h, const char* id, const char* textureName,
                              const char* frameName);
