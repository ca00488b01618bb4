// The drawing context shared by every display object of a browser.
//
// It wraps the GraphicsPort: forwards drawing, clipping, text and bitmap
// operations to the port's table, turns 0x00RRGGBB colours into device
// colours, derives light and dark edge colours, draws bevels, lines, frames
// and tiled images from the port's primitives, finds how many characters fit
// a width, and owns the 15 stock images.
//
// Reference counted with destruction requested separately: the owner calls
// Destroy when it ends, and the object lives on until the last Release.
#pragma once

#include <cstdint>

#include "layout/stock_images.h"
#include "platform/graphics_port.h"
#include "platform/image_descriptor.h"
#include "platform/rect.h"

// A bitmap made through the render context.
struct PortBitmap {
  int32_t width;
  int32_t height;
  DeviceBitmap* bitmap;
};

// A font of the browser's font cache: its line height, its ascent and the
// port's font.
struct FontRecord {
  int32_t line_height;
  int32_t ascent;
  DeviceFont* font;
};

class RenderContext {
 public:
  // Builds the stock images through the port; count 0.
  explicit RenderContext(GraphicsPort* port);
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;

  // ---- lifetime
  void AddRef();
  // Lowers the count; at 0 with destruction requested the object is deleted.
  void Release();
  // Requests destruction; deletes at once when the count is 0.
  void Destroy();
  void FreeStockImages();
  int32_t ref_count() const { return ref_count_; }

  GraphicsPort* port() const { return port_; }

  // ---- images
  // The stock image (null for an index outside 0 to 14 or one the port could
  // not make).
  PortBitmap* GetStockImage(int index) const;
  // Null, with nothing left allocated, when the port makes no bitmap.
  PortBitmap* CreateBitmap(const ImageDescriptor* descriptor);
  void FreeBitmap(PortBitmap* bitmap);
  PortBitmap* CreateScaledBitmap(PortBitmap* bitmap, int32_t width, int32_t height);
  void FreeScaledBitmap(PortBitmap* bitmap);
  void DrawBitmap(int32_t x, int32_t y, PortBitmap* bitmap);
  // Into {x, y, x + width - 1, y + height - 1}.
  void StretchBitmap(int32_t x, int32_t y, int32_t width, int32_t height, PortBitmap* bitmap);
  // Covers the rectangle with copies of the bitmap on a grid anchored at
  // (rect.left + x_offset, rect.top + y_offset).
  void TileBitmap(const Rect& rect, int32_t x_offset, int32_t y_offset, PortBitmap* bitmap);

  // ---- text (nothing drawn and 0 measured without a font)
  void DrawText(int32_t x, int32_t y, const char16_t* text, uint32_t text_colour,
                uint32_t background_colour, int32_t opaque, const FontRecord* font);
  void DrawTextN(int32_t x, int32_t y, const char16_t* text, uint32_t text_colour,
                 uint32_t background_colour, int32_t opaque, const FontRecord* font,
                 int32_t count);
  int32_t GetTextWidth(const char16_t* text, const FontRecord* font);
  int32_t GetTextWidthN(const char16_t* text, const FontRecord* font, int32_t count);
  int32_t GetTextHeight(const char16_t* text, const FontRecord* font);
  int32_t GetTextHeightN(const char16_t* text, const FontRecord* font, int32_t count);
  // How many leading characters come nearest to `width` pixels, stopping at
  // the terminator and, unless `limit` is negative, before `limit`.
  int32_t CharsToWidth(int32_t width, const char16_t* text, const FontRecord* font, int32_t limit);

  // ---- shapes and clipping (colours are device colours)
  void DrawRect(const Rect& rect, uint32_t edge_colour, uint32_t fill_colour, int32_t fill);
  void DrawHorizontalLine(int32_t y, int32_t left, int32_t right, uint32_t colour,
                          int32_t thickness);
  void DrawVerticalLine(int32_t x, int32_t top, int32_t bottom, uint32_t colour,
                        int32_t thickness);
  void DrawBevel(const Rect& rect, uint32_t light_colour, uint32_t dark_colour, int32_t width);
  void DrawFrame(const Rect& rect, uint32_t colour, int32_t width, int32_t style);
  void GetClip(Rect* out);
  void SetClip(const Rect& rect);
  void GetCanvasRect(Rect* out);
  void InvalidatePort(const Rect& rect);
  void BeginDraw();
  void EndDraw();
  void SetCapture(void* display);
  void ReleaseCapture(void* display);

  // ---- colours: every result is a device colour
  uint32_t SetColour(uint32_t rgb);
  uint32_t SetColourRgb(uint32_t red, uint32_t green, uint32_t blue);
  uint32_t LightColour(uint32_t rgb);
  uint32_t DarkColour(uint32_t rgb);
  uint32_t LightColourRgb(uint32_t red, uint32_t green, uint32_t blue);
  uint32_t DarkColourRgb(uint32_t red, uint32_t green, uint32_t blue);
  uint32_t LightenDeviceColour(uint32_t device_colour);
  uint32_t DarkenDeviceColour(uint32_t device_colour);
  uint32_t GetSystemColour(int32_t index);
  // The light and dark variants of one 0x00RRGGBB colour, before conversion.
  static uint32_t LightRgb(uint32_t rgb);
  static uint32_t DarkRgb(uint32_t rgb);

  // ---- native scroll bars: 0 when the port offers none (then nothing is
  // drawn and the scroll-bar widgets draw themselves)
  int32_t HasNativeVScrollBar() const;
  int32_t HasNativeHScrollBar() const;
  int32_t DrawNativeVScrollBar(const Rect& rect, int32_t a, int32_t b, int32_t c, int32_t d);
  int32_t DrawNativeHScrollBar(const Rect& rect, int32_t a, int32_t b, int32_t c, int32_t d);

 private:
  ~RenderContext();
  // The record of a bitmap the port made; frees the bitmap when the record
  // cannot be allocated.
  PortBitmap* Wrap(DeviceBitmap* bitmap, void (*free_bitmap)(GraphicsPort*, DeviceBitmap*));

  uint32_t destroy_requested_ = 0;
  int32_t ref_count_ = 0;
  PortBitmap* stock_images_[kStockImageCount] = {};
  GraphicsPort* port_;
};
