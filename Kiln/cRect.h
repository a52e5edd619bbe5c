// Rectangle in the GUI's display space, where the screen runs from −1 to 1 on
// both axes: the corner with the smallest coordinates, then width and height.
#pragma once

struct cRect {
  float x, y, w, h;

  cRect() = default;
  constexpr cRect(float x_, float y_, float w_, float h_) : x(x_), y(y_), w(w_), h(h_) {}
  friend constexpr bool operator==(const cRect&, const cRect&) = default;
};

static_assert(sizeof(cRect) == 16);
