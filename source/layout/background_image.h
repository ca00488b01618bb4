// A box's background picture as the box draws it.  The pictures themselves
// are decoded and cached by the image loading code above the engine, which
// hands an element this interface once its picture has arrived; until then
// an element has none and boxes draw only their colour.
#pragma once

#include <cstdint>

#include "platform/rect.h"

class RenderContext;

class BackgroundImage {
 public:
  virtual ~BackgroundImage() = default;
  // 1 once the picture has finished loading.
  virtual int32_t IsLoaded() = 0;
  virtual int32_t GetWidth() = 0;
  virtual int32_t GetHeight() = 0;
  // Tiles `area` with the picture, one tile's corner at (x, y).
  virtual void DrawTiled(const Rect& area, int32_t x, int32_t y, RenderContext* context) = 0;
};
