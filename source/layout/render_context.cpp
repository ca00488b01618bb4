/*
 * Carries out drawing requests by passing them through the port's function table, after taking the
 * device handle out of the PortBitmap or FontRecord it is given. Null bitmaps and fonts stop here
 * and never reach the port. New bitmaps pass through Wrap, which pairs the device bitmap with its
 * size, and each must go back through the free function that matches how it was made. Light and
 * dark colours are worked out in RGB and only then mapped to device colours. The port must outlive
 * the context, because the destructor still frees the stock images through it.
 */
#include "layout/render_context.h"

#include <algorithm>
#include <cstdlib>
#include <new>

// An image that cannot be made leaves null in its slot and construction goes on, so users of a
// stock image must expect null.
RenderContext::RenderContext(GraphicsPort* port) : port_(port) {
  for (int i = 0; i < kStockImageCount; ++i)
    stock_images_[i] = CreateBitmap(StockImageDescriptor(i));
}

// Private, so the object has to live on the heap and ends only through Release or Destroy.
RenderContext::~RenderContext() { FreeStockImages(); }

// ---------------------------------------------------------------- lifetime

void RenderContext::AddRef() { ++ref_count_; }

void RenderContext::Release() {
  if (ref_count_ <= 0) return;  // an unmatched Release must not go negative
  // The decrement comes first in the test so that it happens whether or not destruction was
  // requested. With two references held, Destroy only sets the flag, the first Release leaves 1
  // and the second deletes. Reaching 0 without a request keeps the object for later use.
  if (--ref_count_ == 0 && destroy_requested_) delete this;
}

void RenderContext::Destroy() {
  destroy_requested_ = 1;
  if (ref_count_ == 0) delete this;
}

// Clearing each slot lets this run early and again from the destructor without freeing twice;
// GetStockImage then answers null.
void RenderContext::FreeStockImages() {
  for (PortBitmap*& image : stock_images_) {
    if (!image) continue;
    FreeBitmap(image);
    image = nullptr;
  }
}

// ---------------------------------------------------------------- images

PortBitmap* RenderContext::GetStockImage(int index) const {
  // The context keeps ownership: callers must not free the result, and it dangles once
  // FreeStockImages has run.
  return index >= 0 && index < kStockImageCount ? stock_images_[index] : nullptr;
}

// Takes over the device bitmap. free_bitmap must be the counterpart of the call that made it, as
// it is used when the record cannot be allocated.
PortBitmap* RenderContext::Wrap(DeviceBitmap* bitmap,
                                void (*free_bitmap)(GraphicsPort*, DeviceBitmap*)) {
  if (!bitmap) return nullptr;
  // The size is asked of the port, not taken from the request, and TileBitmap later steps by it.
  PortBitmap* record = new (std::nothrow) PortBitmap{
      port_->ops->GetBitmapWidth(port_, bitmap), port_->ops->GetBitmapHeight(port_, bitmap),
      bitmap};
  if (!record) free_bitmap(port_, bitmap);  // nothing is left allocated
  return record;
}

PortBitmap* RenderContext::CreateBitmap(const ImageDescriptor* descriptor) {
  if (!descriptor) return nullptr;
  return Wrap(port_->ops->CreateBitmap(port_, descriptor), port_->ops->FreeBitmap);
}

void RenderContext::FreeBitmap(PortBitmap* bitmap) {
  if (!bitmap) return;
  port_->ops->FreeBitmap(port_, bitmap->bitmap);
  delete bitmap;
}

// The source bitmap stays with the caller. The result must go to FreeScaledBitmap, not FreeBitmap.
PortBitmap* RenderContext::CreateScaledBitmap(PortBitmap* bitmap, int32_t width, int32_t height) {
  if (!bitmap) return nullptr;
  return Wrap(port_->ops->CreateScaledBitmap(port_, bitmap->bitmap, width, height),
              port_->ops->FreeScaledBitmap);
}

void RenderContext::FreeScaledBitmap(PortBitmap* bitmap) {
  if (!bitmap) return;
  port_->ops->FreeScaledBitmap(port_, bitmap->bitmap);
  delete bitmap;
}

void RenderContext::DrawBitmap(int32_t x, int32_t y, PortBitmap* bitmap) {
  if (bitmap) port_->ops->DrawBitmap(port_, x, y, bitmap->bitmap);
}

namespace {

// Far edges computed from a start and a length saturate rather than wrap.
int32_t FarEdge(int32_t start, int32_t length) {
  // Edges are inclusive, hence the -1: start 10 and length 5 give 14, while length 0 gives 9, an
  // empty span. The sum is made in 64 bits so that it cannot overflow before the clamp.
  int64_t edge = int64_t{start} + length - 1;
  return static_cast<int32_t>(std::clamp<int64_t>(edge, INT32_MIN, INT32_MAX));
}

}  // namespace

void RenderContext::StretchBitmap(int32_t x, int32_t y, int32_t width, int32_t height,
                                  PortBitmap* bitmap) {
  if (!bitmap) return;
  Rect r{x, y, FarEdge(x, width), FarEdge(y, height)};
  port_->ops->StretchBitmap(port_, &r, bitmap->bitmap);
}

void RenderContext::TileBitmap(const Rect& rect, int32_t x_offset, int32_t y_offset,
                               PortBitmap* bitmap) {
  if (!bitmap) return;
  if (port_->ops->TileBitmap) {
    port_->ops->TileBitmap(port_, &rect, x_offset, y_offset, bitmap->bitmap);
    return;
  }
  const int64_t w = bitmap->width, h = bitmap->height;
  // A zero size would divide by zero below and keep the loops from advancing.
  if (w <= 0 || h <= 0) return;
  Rect saved;
  GetClip(&saved);
  Rect c = rect;
  IntersectRect(c, saved);
  // Equal edges still hold one column or row, so only crossed edges mean nothing is visible.
  // Returning here is before the clip has been changed.
  if (c.right < c.left || c.bottom < c.top) return;
  // Whole tiles are drawn, so the narrowed clip is what cuts them at the rectangle's borders.
  SetClip(c);
  // Remainders keep the sign of the dividend, as C++'s % does.
  int64_t first_x = c.left + ((int64_t{rect.left} - c.left + x_offset) % w) - w;
  // Taking off one more tile puts the start before the clip's edge whatever the remainder's sign.
  // With both tops 0, offset 3 and height 10 the start is -7, which covers rows 0 to 2 above the
  // anchor; with the clip top at 25 the remainder is -2 and the start 13, still on the grid 3, 13,
  // 23.
  int64_t first_y = c.top + ((int64_t{rect.top} - c.top + y_offset) % h) - h;
  // Inclusive edges: a tile starting on the clip's last column or row still
  // shows one column or row.
  for (int64_t x = first_x; x <= c.right; x += w)
    for (int64_t y = first_y; y <= c.bottom; y += h)
      DrawBitmap(static_cast<int32_t>(x), static_cast<int32_t>(y), bitmap);
  SetClip(saved);
}

// ---------------------------------------------------------------- text

void RenderContext::DrawText(int32_t x, int32_t y, const char16_t* text, uint32_t text_colour,
                             uint32_t background_colour, int32_t opaque, const FontRecord* font) {
  if (font)
    port_->ops->DrawText(port_, x, y, text, text_colour, background_colour, opaque, font->font);
}

void RenderContext::DrawTextN(int32_t x, int32_t y, const char16_t* text, uint32_t text_colour,
                              uint32_t background_colour, int32_t opaque, const FontRecord* font,
                              int32_t count) {
  if (font)
    port_->ops->DrawTextN(port_, x, y, text, text_colour, background_colour, opaque, font->font,
                          count);
}

int32_t RenderContext::GetTextWidth(const char16_t* text, const FontRecord* font) {
  return font ? port_->ops->GetTextWidth(port_, text, font->font) : 0;
}

int32_t RenderContext::GetTextWidthN(const char16_t* text, const FontRecord* font, int32_t count) {
  return font ? port_->ops->GetTextWidthN(port_, text, font->font, count) : 0;
}

int32_t RenderContext::GetTextHeight(const char16_t* text, const FontRecord* font) {
  return font ? port_->ops->GetTextHeight(port_, text, font->font) : 0;
}

int32_t RenderContext::GetTextHeightN(const char16_t* text, const FontRecord* font,
                                      int32_t count) {
  return font ? port_->ops->GetTextHeightN(port_, text, font->font, count) : 0;
}

// Lengthens the prefix until its width gets further from the target, which relies on widths not
// shrinking as characters are added. For width 25 and characters 10 wide the distances are 15, 5,
// 5, 15, so the answer is 3: a tie goes to the longer prefix.
int32_t RenderContext::CharsToWidth(int32_t width, const char16_t* text, const FontRecord* font,
                                    int32_t limit) {
  if (!text) return 0;
  // The starting distance is that of no characters at all, so a first character that comes no
  // nearer than an empty prefix can be refused.
  int64_t best = std::llabs(int64_t{width});
  int32_t n = 1;
  // The character is checked before a prefix including it is measured, so measuring never passes
  // the terminator. A limit of 3 allows at most 2 characters.
  while (text[n - 1] && (n < limit || limit < 0)) {
    int64_t difference = std::llabs(int64_t{GetTextWidthN(text, font, n)} - width);
    if (difference > best) break;
    best = difference;
    ++n;
  }
  return n - 1;
}

// ---------------------------------------------------------------- shapes

void RenderContext::DrawRect(const Rect& rect, uint32_t edge_colour, uint32_t fill_colour,
                             int32_t fill) {
  port_->ops->DrawRect(port_, &rect, edge_colour, fill_colour, fill);
}

// Both ends are inclusive and the thickness grows downwards from y; the vertical form grows to the
// right from x.
void RenderContext::DrawHorizontalLine(int32_t y, int32_t left, int32_t right, uint32_t colour,
                                       int32_t thickness) {
  DrawRect(Rect{left, y, right, FarEdge(y, thickness)}, colour, colour, 1);
}

void RenderContext::DrawVerticalLine(int32_t x, int32_t top, int32_t bottom, uint32_t colour,
                                     int32_t thickness) {
  DrawRect(Rect{x, top, FarEdge(x, thickness), bottom}, colour, colour, 1);
}

// Draws one ring per step, each a pixel further in: edges 0 to 9 with width 2 give rings 0 to 9
// and 1 to 8. The dark sides come last, so they own the bottom left and top right corners.
void RenderContext::DrawBevel(const Rect& r, uint32_t light_colour, uint32_t dark_colour,
                              int32_t width) {
  for (int32_t i = 0; i < width; ++i) {
    DrawRect(Rect{r.left + i, r.top + i, r.right - i, r.top + i}, light_colour, light_colour, 1);
    DrawRect(Rect{r.left + i, r.top + i, r.left + i, r.bottom - i}, light_colour, light_colour, 1);
    DrawRect(Rect{r.left + i, r.bottom - i, r.right - i, r.bottom - i}, dark_colour, dark_colour,
             1);
    DrawRect(Rect{r.right - i, r.top + i, r.right - i, r.bottom - i}, dark_colour, dark_colour, 1);
  }
}

// The fallback is a solid frame in one colour and ignores style.
void RenderContext::DrawFrame(const Rect& rect, uint32_t colour, int32_t width, int32_t style) {
  if (port_->ops->DrawFrame)
    port_->ops->DrawFrame(port_, &rect, colour, width, style);
  else
    DrawBevel(rect, colour, colour, width);
}

void RenderContext::GetClip(Rect* out) { port_->ops->GetClip(port_, out); }
void RenderContext::SetClip(const Rect& rect) { port_->ops->SetClip(port_, &rect); }
void RenderContext::GetCanvasRect(Rect* out) { port_->ops->GetCanvasRect(port_, out); }
void RenderContext::InvalidatePort(const Rect& rect) { port_->ops->InvalidateRect(port_, &rect); }
void RenderContext::BeginDraw() { port_->ops->BeginDraw(port_); }
void RenderContext::EndDraw() { port_->ops->EndDraw(port_); }
void RenderContext::SetCapture(void* display) { port_->ops->SetCapture(port_, display); }
void RenderContext::ReleaseCapture(void* display) { port_->ops->ReleaseCapture(port_, display); }

// ---------------------------------------------------------------- colours

namespace {

// Applies a per-channel rule to the three bytes of 0x00RRGGBB.
template <class Rule>
uint32_t EachChannel(uint32_t rgb, Rule rule) {
  uint32_t out = 0;
  // Visits blue, green, then red. Masking the rule's result keeps a large value out of the next
  // channel, and the top byte comes out 0.
  for (int shift = 0; shift <= 16; shift += 8) out |= (rule((rgb >> shift) & 0xFF) & 0xFF) << shift;
  return out;
}

uint32_t PackRgb(uint32_t red, uint32_t green, uint32_t blue) {
  return ((red & 0xFF) << 16) | ((green & 0xFF) << 8) | (blue & 0xFF);
}

}  // namespace

uint32_t RenderContext::LightRgb(uint32_t rgb) {
  // Pulls each channel towards 240: 0 becomes 180, 128 becomes 212 and 255 becomes 243, so even
  // black gives a pale edge.
  return EachChannel(rgb, [](uint32_t c) { return (c + 720) / 4; });
}

uint32_t RenderContext::DarkRgb(uint32_t rgb) {
  // Multiplying first keeps precision: 255 becomes 145, 128 becomes 73 and 0 stays 0.
  return EachChannel(rgb, [](uint32_t c) { return c * 4 / 7; });
}

uint32_t RenderContext::SetColour(uint32_t rgb) { return port_->ops->MapColour(port_, rgb, nullptr); }

uint32_t RenderContext::SetColourRgb(uint32_t red, uint32_t green, uint32_t blue) {
  return SetColour(PackRgb(red, green, blue));
}

uint32_t RenderContext::LightColour(uint32_t rgb) { return SetColour(LightRgb(rgb)); }
uint32_t RenderContext::DarkColour(uint32_t rgb) { return SetColour(DarkRgb(rgb)); }

uint32_t RenderContext::LightColourRgb(uint32_t red, uint32_t green, uint32_t blue) {
  return LightColour(PackRgb(red, green, blue));
}

uint32_t RenderContext::DarkColourRgb(uint32_t red, uint32_t green, uint32_t blue) {
  return DarkColour(PackRgb(red, green, blue));
}

// The layout of a device colour is the port's own, so it is turned back into RGB before its
// channels are changed, then mapped again.
uint32_t RenderContext::LightenDeviceColour(uint32_t device_colour) {
  return LightColour(port_->ops->DeviceColourToRgb(port_, device_colour));
}

uint32_t RenderContext::DarkenDeviceColour(uint32_t device_colour) {
  return DarkColour(port_->ops->DeviceColourToRgb(port_, device_colour));
}

uint32_t RenderContext::GetSystemColour(int32_t index) {
  return port_->ops->GetSystemColour(port_, index);
}

// ---------------------------------------------------------------- scroll bars

int32_t RenderContext::HasNativeVScrollBar() const {
  return port_->ops->DrawNativeVScrollBar ? 1 : 0;
}

int32_t RenderContext::HasNativeHScrollBar() const {
  return port_->ops->DrawNativeHScrollBar ? 1 : 0;
}

int32_t RenderContext::DrawNativeVScrollBar(const Rect& rect, int32_t a, int32_t b, int32_t c,
                                            int32_t d) {
  if (!port_->ops->DrawNativeVScrollBar) return 0;
  // The port's own result is passed on.
  return port_->ops->DrawNativeVScrollBar(port_, &rect, a, b, c, d);
}

int32_t RenderContext::DrawNativeHScrollBar(const Rect& rect, int32_t a, int32_t b, int32_t c,
                                            int32_t d) {
  if (!port_->ops->DrawNativeHScrollBar) return 0;
  return port_->ops->DrawNativeHScrollBar(port_, &rect, a, b, c, d);
}
