/*
 * Implements the engine's drawing operations, its message pump and its font family matching on top
 * of a PortWindow and GDI-style surfaces. Drawing goes through the context's current target: the
 * window itself, shown at once, or the back buffer between BeginDraw and EndDraw. Callers report
 * what they changed with InvalidateRect, and the outermost EndDraw copies that area to the window.
 * Engine rectangles include their right and bottom edges while the GDI ones do not, so they are
 * converted on the way. Fonts and bitmaps are heap records that own a GDI object through their
 * handle and must go back to the matching delete operation.
 */
#include "platform/graphics_port.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/host_services.h"
#include "port/gdi.h"
#include "port/window.h"

namespace {

// ---------------------------------------------------------------- context

// Callers see only the GraphicsPort part: the operation table.
struct PortContext : GraphicsPort {
  // Borrowed: destroying the port leaves the window alone, and the window has to stay alive as
  // long as the port draws or pumps messages.
  PortWindow* window = nullptr;
  GdiContext window_dc;      // draws into what the window shows
  // Declared before back_dc because members are built in declaration order and back_dc is
  // constructed over this surface.
  GdiSurface back_buffer;    // the client size when the port was made
  GdiContext back_dc;
  // Points at window_dc or back_dc inside this same object, so a PortContext must not be copied or
  // moved.
  GdiContext* current = nullptr;  // where drawing goes now
  // Number of BeginDraw calls still open; current is back_dc exactly while this is above zero.
  int32_t nesting = 0;
  int32_t dirty = 0;
  // Inclusive edges, as the engine passes them. The value means nothing to the contexts until
  // clip_selected is set.
  Rect clip{0, 0, 0, 0};
  bool clip_selected = false;  // a clip has been selected into the contexts
  // Counts only while dirty is nonzero; InvalidateRect overwrites whatever stands here when it is
  // zero.
  Rect dirty_rect{0, 0, 0, 0};
  // The host record points at this member, so the services live and die with the port.
  HostServices services{};

  PortContext(PortWindow* w, int width, int height)
      : window(w), window_dc(&w->screen()), back_buffer(width, height), back_dc(&back_buffer),
        current(&window_dc) {
    // White, the window's background, where nothing has been drawn yet.
    back_buffer.Fill(0xFFFFFF);
  }
};

// Valid only for ports made by CreateGraphicsPort, because the cast is unchecked and assumes a
// whole PortContext behind the pointer.
PortContext* Context(GraphicsPort* port) { return static_cast<PortContext*>(port); }

// Shared by all ports. It rises above 1 when a message handler pumps messages itself.
int32_t g_message_nesting = 0;

// Inclusive engine rectangle to a half-open one, without overflow at the
// far edge.
GdiRect ToGdi(const Rect& r) {
  // The engine's 0..9 becomes 0..10, which is 10 pixels wide. The empty rectangle {0, 0, -1, -1}
  // becomes {0, 0, 0, 0}. An edge at INT32_MAX stays put, since adding one would overflow.
  return GdiRect{r.left, r.top, r.right == INT32_MAX ? INT32_MAX : r.right + 1,
                 r.bottom == INT32_MAX ? INT32_MAX : r.bottom + 1};
}

// The stored clip goes into whichever context is current.
void ApplyClip(PortContext* c) {
  // Until SetClip has stored a clip, drawing stays unclipped. Without this test the initial {0, 0,
  // 0, 0} would cut drawing down to a single pixel.
  if (!c->clip_selected) return;
  GdiRect clip = ToGdi(c->clip);
  c->current->SetClip(&clip);
}

// Drawing that went straight to the window is shown at once.
void Drew(PortContext* c, const GdiRect& area) {
  // While the back buffer is current nothing is presented here; its contents reach the window in
  // EndDraw.
  if (c->current == &c->window_dc) c->window->Present(area);
}

// A half-open rectangle from wide coordinates, saturated to int.
GdiRect Span(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  // Callers add in 64 bits and the clamp comes last, so a position near INT_MAX plus a width
  // sticks to the edge and does not wrap to a negative coordinate.
  auto clamp = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
  return GdiRect{clamp(left), clamp(top), clamp(right), clamp(bottom)};
}

GdiFont* FontOf(DeviceFont* font) { return font ? static_cast<GdiFont*>(font->handle) : nullptr; }
GdiSurface* SurfaceOf(DeviceBitmap* bitmap) {
  return bitmap ? static_cast<GdiSurface*>(bitmap->handle) : nullptr;
}

int32_t TextLength(const char16_t* text) {
  if (!text) return 0;
  int32_t n = 0;
  while (text[n] && n < INT32_MAX) ++n;
  return n;
}

// Face names are short ASCII-range texts; the platform keeps at most 31
// units of them.
std::string FaceNameUtf8(const char16_t* name) {
  std::string out;
  // The limit counts UTF-16 units, not bytes, so the result can reach 93 bytes. U+00E9, for
  // example, becomes 0xC3 0xA9.
  for (int i = 0; name[i] && i < 31; ++i) {
    uint32_t c = name[i];
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;  // no pairs in face names
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// ---------------------------------------------------------------- tables

constexpr uint32_t kSystemColours[16] = {
    0x000000, 0x0000FF, 0x00FF00, 0x007F7F, 0xFF0000, 0xFF00FF, 0x7F7F00, 0xA8A8A8,
    0x606060, 0x7F7FFF, 0x7F9B7F, 0x00FFFF, 0xFF7F7F, 0xFF7FFF, 0xFFFF00, 0xFFFFFF,
};

// Rows run parallel to kGenericNames: one index picks a family in both. MatchList skips rows whose
// face name is null.
const char16_t* const kFaceNames[kFontFamilyCount] = {u"Arial", u"Courier", u"Times", u"Verdana",
                                                      nullptr, nullptr, nullptr};
const char16_t* const kGenericNames[kFontFamilyCount] = {
    u"sans-serif", u"monospace", u"Serif", u"sans-serif", nullptr, nullptr, nullptr};

// ---------------------------------------------------------------- operations

void GetCanvasRect(GraphicsPort* port, Rect* out) {
  // The edges are inclusive, so an 800 by 600 client area gives {0, 0, 799, 599}. The size is
  // asked of the window on each call, not taken from the back buffer.
  if (!out) return;
  PortContext* c = Context(port);
  *out = Rect{0, 0, c->window->client_width() - 1, c->window->client_height() - 1};
}

void SetCapture(GraphicsPort*, void*) {}
void ReleaseCapture(GraphicsPort*, void*) {}

// Only records the area; nothing is copied before the outermost EndDraw. The first rectangle
// replaces dirty_rect, as the leftover value there is not a changed area, and later ones enlarge
// it.
void InvalidateRect(GraphicsPort* port, const Rect* rect) {
  if (!rect) return;
  PortContext* c = Context(port);
  if (!c->dirty) {
    c->dirty_rect = *rect;
    c->dirty = 1;
  } else {
    RectUnion(c->dirty_rect, *rect);
  }
}

void BeginDraw(GraphicsPort* port) {
  PortContext* c = Context(port);
  // Only the outermost call switches the target. The clip is selected again because SetClip
  // reaches just the context that was current at the time.
  if (c->nesting == 0) {
    c->current = &c->back_dc;
    ApplyClip(c);
  }
  ++c->nesting;
}

void GetClip(GraphicsPort* port, Rect* out) {
  if (out) *out = Context(port)->clip;
}

void SetClip(GraphicsPort* port, const Rect* rect) {
  if (!rect) return;
  PortContext* c = Context(port);
  if (RectEquals(*rect, c->clip)) return;
  // Both fields are stored before ApplyClip, which reads the clip and does nothing while
  // clip_selected is false.
  c->clip = *rect;
  c->clip_selected = true;
  ApplyClip(c);
}

void EndDraw(GraphicsPort* port) {
  PortContext* c = Context(port);
  // An EndDraw without a matching BeginDraw is ignored, so the count never goes negative.
  if (c->nesting <= 0) return;
  // The count drops only at the end, so 1 here means that the outermost pair is closing. Inner
  // calls leave the target and the dirty area untouched.
  if (c->nesting == 1) {
    if (c->dirty) {
      // The port's own copy to the screen: not cut by the page's clip.
      GdiRect area = GdiIntersect(ToGdi(c->dirty_rect), c->back_buffer.bounds());
      // A fresh context has none of the page's clip selected, unlike window_dc, which may still
      // hold one.
      GdiContext screen(&c->window->screen());
      screen.Copy(area.left, area.top, area.width(), area.height(), c->back_buffer, area.left,
                  area.top);
      c->window->Present(area);
    }
    // Drawing outside a pair goes to the window again, and window_dc has missed any clip set while
    // the back buffer was current.
    c->current = &c->window_dc;
    ApplyClip(c);
    c->dirty_rect = Rect{0, 0, -1, -1};
    c->dirty = 0;
  }
  --c->nesting;
}

// The same swap serves both directions, since exchanging red and blue twice restores the colour:
// 0xFF8000 becomes 0x0080FF and back again.
uint32_t DeviceColourToRgb(GraphicsPort*, uint32_t device_colour) {
  return GdiSwapRedBlue(device_colour);
}

uint32_t MapColour(GraphicsPort*, uint32_t rgb, int32_t* error) {
  // The mapping cannot fail, so error is cleared whenever the caller supplies it.
  if (error) *error = 0;
  return GdiSwapRedBlue(rgb);
}

uint32_t GetSystemColour(GraphicsPort*, int32_t index) {
  return index >= 0 && index < 16 ? kSystemColours[index] : 0;
}

void DrawTextN(GraphicsPort* port, int32_t x, int32_t y, const char16_t* text,
               uint32_t text_colour, uint32_t background_colour, int32_t opaque, DeviceFont* font,
               int32_t count) {
  GdiFont* gdi_font = FontOf(font);
  if (!text || !gdi_font || count <= 0) return;
  PortContext* c = Context(port);
  int width = c->current->TextOut(x, y, text, count, *gdi_font, text_colour, background_colour,
                                  opaque != 0);
  // Glyphs may reach a little past the advance and the cell.
  int64_t margin = gdi_font->cell_height();
  // With x 100, y 50, a width of 40 and a cell height of 16, the area shown is {84, 34, 156, 82}.
  // An area that is too small would leave glyph edges in the surface but not on the screen.
  Drew(c, Span(int64_t{x} - margin, int64_t{y} - margin, int64_t{x} + width + margin,
               int64_t{y} + 2 * margin));
}

void DrawText(GraphicsPort* port, int32_t x, int32_t y, const char16_t* text,
              uint32_t text_colour, uint32_t background_colour, int32_t opaque, DeviceFont* font) {
  // A null text counts as length 0, and DrawTextN returns on either condition.
  DrawTextN(port, x, y, text, text_colour, background_colour, opaque, font, TextLength(text));
}

void DrawBitmap(GraphicsPort* port, int32_t x, int32_t y, DeviceBitmap* bitmap) {
  GdiSurface* surface = SurfaceOf(bitmap);
  if (!surface) return;
  PortContext* c = Context(port);
  // With the transparent flag set, pixels of key_colour are left out of the copy; CreateBitmap
  // makes sure that no other palette entry shares this colour.
  if (bitmap->transparent)
    c->current->CopyKeyed(x, y, surface->width(), surface->height(), *surface, 0, 0,
                          bitmap->key_colour);
  else
    c->current->Copy(x, y, surface->width(), surface->height(), *surface, 0, 0);
  Drew(c, Span(x, y, int64_t{x} + surface->width(), int64_t{y} + surface->height()));
}

void StretchBitmap(GraphicsPort* port, const Rect* rect, DeviceBitmap* bitmap) {
  GdiSurface* surface = SurfaceOf(bitmap);
  if (!surface || !rect) return;
  PortContext* c = Context(port);
  c->current->Stretch(ToGdi(*rect), *surface, surface->bounds());
  Drew(c, ToGdi(*rect));
}

void DrawRect(GraphicsPort* port, const Rect* rect, uint32_t edge_colour, uint32_t fill_colour,
              int32_t fill) {
  if (!rect) return;
  PortContext* c = Context(port);
  GdiRect r = ToGdi(*rect);
  // Equal colours need a single fill. Otherwise the edge is drawn first and the fill is inset by
  // one pixel on each side: {0, 0, 9, 9} covers 10 by 10 pixels and its inside is 8 by 8. Without
  // fill only the edge is drawn.
  if (fill && edge_colour == fill_colour) {
    c->current->FillRect(r, fill_colour);
  } else {
    c->current->FrameRect(r, edge_colour);
    if (fill)
      c->current->FillRect(Span(int64_t{r.left} + 1, int64_t{r.top} + 1, int64_t{r.right} - 1,
                                int64_t{r.bottom} - 1),
                           fill_colour);
  }
  Drew(c, r);
}

DeviceFont* CreateFont(GraphicsPort*, const char16_t* face_name, const char16_t* generic_name,
                       int32_t size, int32_t style, int32_t) {
  if (!face_name) return nullptr;
  // By GDI convention a negative height asks for an em height, not a cell height. At 96 dots per
  // inch, for example, 10 points would give -(960 / 72) = -13.
  GdiLogicalFont description;
  // The em height from the point size at the port's one resolution,
  // truncated toward zero.
  description.height = static_cast<int>(-(int64_t{size} * kGdiLogicalDpi / 72));
  description.weight = (style & kFontStyleBold) ? 700 : 400;
  description.italic = (style & kFontStyleItalic) != 0;
  description.face = FaceNameUtf8(face_name);
  // The generic name is a hint to the font matcher as well as the face of
  // the second try.
  if (generic_name) description.generic = FaceNameUtf8(generic_name);
  std::unique_ptr<GdiFont> font = GdiFont::Create(description);
  // The second try puts the generic name in place of the face and keeps size, weight and slant.
  if (!font && generic_name) {
    description.face = description.generic;
    font = GdiFont::Create(description);
  }
  if (!font) return nullptr;
  // The unique_ptr keeps the font until the record exists, so a failed allocation frees it. The
  // line height comes from the requested points alone, not from the font that was matched.
  DeviceFont* record = new (std::nothrow) DeviceFont{font.get(), FontLineHeight(size)};
  if (record) font.release();
  return record;
}

DeviceFont* CreateDefaultFont(GraphicsPort* port) {
  return CreateFont(port, u"Arial", u"sans-serif", 8, 0, -1);
}

void DeleteFont(GraphicsPort*, DeviceFont* font) {
  if (!font) return;
  // The GDI font goes first because its pointer is read out of the record.
  delete FontOf(font);
  delete font;
}

int32_t GetFontFamilyCount(GraphicsPort*) { return kFontFamilyCount; }
const char16_t* const* GetFontFaceNames(GraphicsPort*) { return kFaceNames; }
const char16_t* const* GetGenericFamilyNames(GraphicsPort*) { return kGenericNames; }

int32_t GetFontHeight(GraphicsPort*, DeviceFont* font) { return font ? font->line_height : 0; }
// Height does not depend on the text: the two text height operations ignore it and return the
// height of one line.
int32_t GetTextHeight(GraphicsPort* port, const char16_t*, DeviceFont* font) {
  return GetFontHeight(port, font);
}
int32_t GetTextHeightN(GraphicsPort* port, const char16_t*, DeviceFont* font, int32_t) {
  return GetFontHeight(port, font);
}

int32_t GetTextWidthN(GraphicsPort*, const char16_t* text, DeviceFont* font, int32_t count) {
  GdiFont* gdi_font = FontOf(font);
  if (!text || !gdi_font || count <= 0) return 0;
  return gdi_font->MeasureRun(text, count, nullptr);
}

int32_t GetTextWidth(GraphicsPort* port, const char16_t* text, DeviceFont* font) {
  return GetTextWidthN(port, text, font, TextLength(text));
}

// A colour outside the palette, for a key that the palette cannot supply.
uint32_t ColourNotInPalette(const uint8_t* palette, int count) {
  // The step is odd, so the candidates run through all 24-bit values before repeating, and a
  // palette of at most 256 entries cannot hold them all. If 0xFF00FF is taken, the next candidate
  // is 0x000404.
  for (uint32_t candidate = 0xFF00FF;; candidate = (candidate + 0x010305) & 0xFFFFFF) {
    bool used = false;
    for (int i = 0; i < count && !used; ++i) {
      const uint8_t* p = palette + 3 * i;
      used = ((uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0]) == candidate;
    }
    if (!used) return candidate;
  }
}

DeviceBitmap* CreateBitmap(GraphicsPort*, const ImageDescriptor* d) {
  if (!d || (d->format != kImageFormatRgb && d->format != kImageFormatIndexed)) return nullptr;
  std::unique_ptr<GdiSurface> surface;
  uint32_t key = 0;
  if (d->format == kImageFormatRgb) {
    // Red sits in the low byte, the same order that MapColour returns.
    key = (uint32_t{d->transparent_blue} << 16) | (uint32_t{d->transparent_green} << 8) |
          d->transparent_red;
    surface = GdiSurface::FromRgbRows(d->width, d->height, d->bytes_per_row, d->pixels);
  } else {
    // A missing palette counts as empty, so entry is not called on a null pointer. The upper limit
    // keeps the copy into keyed within its 256 entries.
    int count = d->palette ? std::clamp<int32_t>(d->palette_count, 0, 256) : 0;
    auto entry = [&](int i) {
      const uint8_t* p = d->palette + 3 * i;
      return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    };
    // Points at the caller's palette or at keyed. The array is declared in this scope so that it
    // still exists when FromIndexedRows reads it.
    const uint8_t* palette = d->palette;
    uint8_t keyed[256 * 3];
    if (d->transparent) {
      // A transparent index past the palette has no colour of its own, so one that the palette
      // does not use becomes the key.
      key = d->transparent_index < count ? entry(d->transparent_index)
                                         : ColourNotInPalette(d->palette, count);
      // The key must be a colour only the transparent entry has, or other
      // entries of that colour would vanish with it.
      bool shared = false;
      for (int i = 0; i < count && !shared; ++i)
        shared = i != d->transparent_index && entry(i) == key;
      // A transparent index at or past count never gets here, as its key was already chosen
      // outside the palette. Only the local copy is changed; the caller's palette stays as it was.
      if (shared) {
        key = ColourNotInPalette(d->palette, count);
        std::memcpy(keyed, d->palette, 3 * static_cast<size_t>(count));
        keyed[3 * d->transparent_index] = static_cast<uint8_t>(key);
        keyed[3 * d->transparent_index + 1] = static_cast<uint8_t>(key >> 8);
        keyed[3 * d->transparent_index + 2] = static_cast<uint8_t>(key >> 16);
        palette = keyed;
      }
    }
    // An index past the palette's end draws as the key when there is one,
    // else as the last colour.
    uint32_t outside = d->transparent ? key : (count > 0 ? entry(count - 1) : 0);
    surface = GdiSurface::FromIndexedRows(d->width, d->height, d->bytes_per_row, d->pixels,
                                          palette, count, outside);
  }
  if (!surface) return nullptr;
  // The record takes over the surface only once it has been allocated; until then the unique_ptr
  // frees it on failure. An opaque bitmap stores key 0, which DrawBitmap does not look at.
  DeviceBitmap* bitmap = new (std::nothrow) DeviceBitmap{
      surface.get(), nullptr, surface->width(), surface->height(), d->transparent ? 1u : 0u,
      d->transparent ? key : 0u};
  if (bitmap) surface.release();
  return bitmap;
}

void FreeBitmap(GraphicsPort*, DeviceBitmap* bitmap) {
  if (!bitmap) return;
  delete SurfaceOf(bitmap);
  // CreateBitmap and CreateScaledBitmap leave this null, and deleting a null pointer does nothing.
  delete static_cast<GdiSurface*>(bitmap->second_handle);
  delete bitmap;
}

DeviceBitmap* CreateScaledBitmap(GraphicsPort*, DeviceBitmap* bitmap, int32_t width,
                                 int32_t height) {
  GdiSurface* source = SurfaceOf(bitmap);
  // Two limits apply: 32767 pixels a side and 2^26 pixels in total. A result of 8192 by 8192 is
  // exactly 2^26 and still passes.
  if (!source || width <= 0 || height <= 0 || width > 32767 || height > 32767 ||
      int64_t{width} * height > (int64_t{1} << 26))
    return nullptr;
  auto surface = std::make_unique<GdiSurface>(width, height);
  GdiContext(surface.get()).Stretch(surface->bounds(), *source, source->bounds());
  // The result has its own surface, so the two bitmaps are freed separately and in either order.
  // Flag and key are carried over so that DrawBitmap treats the scaled copy like the source.
  DeviceBitmap* scaled = new (std::nothrow)
      DeviceBitmap{surface.get(), nullptr, width, height, bitmap->transparent, bitmap->key_colour};
  if (scaled) surface.release();
  return scaled;
}

void FreeScaledBitmap(GraphicsPort* port, DeviceBitmap* bitmap) { FreeBitmap(port, bitmap); }

int32_t GetBitmapWidth(GraphicsPort*, DeviceBitmap* bitmap) { return bitmap ? bitmap->width : 0; }
int32_t GetBitmapHeight(GraphicsPort*, DeviceBitmap* bitmap) {
  return bitmap ? bitmap->height : 0;
}

void DrawFrame(GraphicsPort* port, const Rect* rect, uint32_t, int32_t, int32_t) {
  if (!rect) return;
  PortContext* c = Context(port);
  // The corners are taken as drawn by a hollow rectangle: up to but not
  // including the right and bottom coordinates.
  GdiRect r{rect->left, rect->top, rect->right, rect->bottom};
  // The colour and both numbers passed in have no effect. For {0, 0, 9, 9} the frame spans pixels
  // 0 to 8, one less each way than in DrawRect.
  c->current->FrameRect(r, 0xFF0000);
  Drew(c, r);
}

// Filled by position, so the order must follow the members of GraphicsPortOps. Swapping neighbours
// of the same type, such as SetCapture and ReleaseCapture, would still compile.
constexpr GraphicsPortOps kOperations = {
    GetCanvasRect,
    SetCapture,
    ReleaseCapture,
    InvalidateRect,
    BeginDraw,
    GetClip,
    SetClip,
    EndDraw,
    DeviceColourToRgb,
    MapColour,
    GetSystemColour,
    DrawText,
    DrawTextN,
    DrawBitmap,
    StretchBitmap,
    DrawRect,
    CreateFont,
    CreateDefaultFont,
    DeleteFont,
    GetFontFamilyCount,
    GetFontFaceNames,
    GetGenericFamilyNames,
    GetTextHeight,
    GetTextWidth,
    GetTextHeightN,
    GetTextWidthN,
    GetFontHeight,
    nullptr,  // no ascent measure: the font cache derives one
    CreateBitmap,
    FreeBitmap,
    CreateScaledBitmap,
    FreeScaledBitmap,
    GetBitmapWidth,
    GetBitmapHeight,
    nullptr,  // no native scroll bars
    nullptr,
    DrawFrame,
    nullptr,  // no native tiling: the render context tiles by itself
};

// ---------------------------------------------------------------- host pump

int32_t PumpMessage(HostServices* services, int32_t wait, int32_t* exit_code) {
  PortWindow* window = services ? static_cast<PortWindow*>(services->host) : nullptr;
  if (!window) return 0;
  // Without wait, an empty queue returns 0 before GetMessage is reached. The same 0 is returned
  // after a message was handled, so callers cannot tell the two apart.
  if (!wait && !window->PeekMessage(nullptr, false)) return 0;
  PortMessage message;
  // This is the one path that returns -1, the sign for the caller's loop to end.
  if (!window->GetMessage(&message)) {
    if (exit_code) *exit_code = static_cast<int32_t>(message.a);
    return -1;
  }
  // Raised around the dispatch so that a handler calling HostMessageNesting sees at least 1.
  ++g_message_nesting;
  window->TranslateMessage(message);
  window->DispatchMessage(message);
  --g_message_nesting;
  return 0;
}

void PostQuit(HostServices* services, int32_t exit_code) {
  PortWindow* window = services ? static_cast<PortWindow*>(services->host) : nullptr;
  if (window) window->PostQuitMessage(exit_code);
}

// ---------------------------------------------------------------- family matching

inline char16_t FoldAscii(char16_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
inline bool IsAsciiLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsNameSpace(char16_t c) {
  return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\v';
}

// The table name against the name [name, name + length): over the name's
// length only (a prefix of the table name matches) or as a whole.
bool NameMatches(const char16_t* table_name, const char16_t* name, size_t length, bool whole) {
  if (!table_name) return false;
  size_t i = 0;
  for (; i < length; ++i) {
    // A table name that ends early fails: the quoted name 'Times New Roman' does not match
    // "Times". Letter case is ignored for ASCII only.
    if (!table_name[i] || FoldAscii(table_name[i]) != FoldAscii(name[i])) return false;
  }
  // The name "cour" matches "Courier" as a prefix but not when whole is set, because the table
  // name goes on after four characters.
  return !whole || table_name[i] == 0;
}

int32_t MatchList(const char16_t* p, const char16_t* const* faces, const char16_t* const* generics,
                  int32_t count) {
  // One name is taken from the list per round and tried against all rows before the next, so the
  // order of the list outranks the order of the table. The loop ends at a match or at the
  // terminator.
  for (;;) {
    while (*p && !IsAsciiLetter(*p) && *p != '\'' && *p != '"') ++p;
    if (!*p) return -1;
    const char16_t* start = p;
    char16_t quote = 0;
    // Inside quotes, spaces and commas belong to the name. Unquoted, a name stops at the first of
    // them, so Times New Roman is tried as Times.
    if (*p == '\'' || *p == '"') {
      quote = *p++;
      start = p;
      while (*p && *p != quote) ++p;
    } else {
      while (*p && !IsNameSpace(*p) && *p != ',') ++p;
    }
    size_t length = static_cast<size_t>(p - start);
    // Only an unterminated last name stops at the terminator and has to match in full. The list
    // "Cour, x" finds Courier by prefix, while "Cour" alone does not.
    bool whole = *p == 0;
    // An empty quoted name names no family (over its zero length it would
    // match every row).
    if (length > 0) {
      for (int32_t row = 0; row < count; ++row) {
        if (!faces[row]) continue;
        if (NameMatches(faces[row], start, length, whole) ||
            (generics && NameMatches(generics[row], start, length, whole)))
          return row;
      }
    }
    // Without this step the closing quote would be taken as the opening quote of the next name.
    if (quote && *p == quote) ++p;
  }
}

}  // namespace

int32_t HostMessageNesting() { return g_message_nesting; }

int32_t FontLineHeight(int32_t points) {
  // The shifts add up to roughly four thirds of the size, plus 2. They truncate one by one, so a
  // plain formula can differ: 8 points give 8 + 4 + 1 - 2 + 2 = 13, while 8 * 4 / 3 + 2 is 12.
  uint32_t s = static_cast<uint32_t>(points);
  return static_cast<int32_t>(s + (s >> 1) + (s >> 3) + (s >> 5) + (s >> 7) - (s >> 2) - (s >> 4) -
                              (s >> 6) + 2);
}

int32_t MatchFontFamily(const char16_t* list, const char16_t* second_list,
                        const char16_t* const* face_names, const char16_t* const* generic_names,
                        int32_t count) {
  if (!face_names) return -1;
  // The second list is consulted only when no name in the first matches. Either may be null, and
  // so may generic_names, which MatchList then leaves out.
  for (const char16_t* each : {list, second_list}) {
    if (!each) continue;
    int32_t row = MatchList(each, face_names, generic_names, count);
    if (row >= 0) return row;
  }
  return -1;
}

int32_t CreateGraphicsPort(BrowserHostRecord* host, PortWindow* window) {
  if (!host) return -1;
  *host = BrowserHostRecord{nullptr, nullptr, nullptr, nullptr};
  // The record has been cleared by now, so after a failure the host finds null pointers and no
  // leftovers.
  if (!window) return -1;
  PortContext* c = new (std::nothrow)
      PortContext(window, window->client_width(), window->client_height());
  if (!c) return -1;
  c->ops = &kOperations;
  c->dirty_rect = Rect{0, 0, 0, 0};
  c->services.PumpMessage = PumpMessage;
  c->services.host = window;
  c->services.PostQuit = PostQuit;
  // Both pointers lead into the same allocation and become invalid together in
  // DestroyGraphicsPort.
  host->port = c;
  host->services = &c->services;
  return 0;
}

int32_t ResizeGraphicsPort(GraphicsPort* port, int32_t width, int32_t height) {
  if (!port || width < 1 || height < 1) return -1;
  PortContext* c = Context(port);
  // Refused while a BeginDraw is open, since the back buffer is then the drawing target. After a
  // successful call its old contents are gone and the page has to be drawn again.
  if (c->nesting > 0) return -1;
  // A new back buffer of the new size takes the old one's place, white as
  // the window's background where nothing has been drawn.
  c->back_buffer.Resize(width, height);
  c->back_buffer.Fill(0xFFFFFF);
  // Both contexts are pointed at their surfaces again after the size change.
  c->back_dc.SetTarget(&c->back_buffer);
  c->window_dc.SetTarget(&c->window->screen());
  return 0;
}

void DestroyGraphicsPort(GraphicsPort* port) {
  // Deletes through the full type, so the back buffer and the contexts go too. Fonts and bitmaps
  // are not tracked by the port and remain for the caller to free.
  if (port) delete Context(port);
}
