// The engine's only way to draw, measure text, make fonts and make bitmaps.
//
// A GraphicsPort is a context whose first word points to its table of
// operations; callers go through the table and test an optional entry for
// null before calling it.  Colours handed to the port are device colours
// 0x00BBGGRR; the engine's own colours are 0x00RRGGBB (DeviceColourToRgb and
// MapColour convert).  Rectangles are inclusive Rects.
//
// The port made by CreateGraphicsPort draws into a back buffer of the
// window's client size between BeginDraw and the matching EndDraw, and
// straight into the window otherwise; the outermost EndDraw copies the
// rectangle collected by InvalidateRect to the window.
#pragma once

#include <cstdint>

#include "platform/image_descriptor.h"
#include "platform/rect.h"

class PortWindow;
struct BrowserHostRecord;
struct GraphicsPort;

// A platform font and its line height in pixels.
struct DeviceFont {
  void* handle;
  int32_t line_height;
};

// A platform bitmap.
struct DeviceBitmap {
  void* handle;
  void* second_handle;  // null when absent
  int32_t width;
  int32_t height;
  uint32_t transparent;  // 1: pixels of the key colour are not drawn
  uint32_t key_colour;   // device colour
};

// Style bits of CreateFont.
constexpr int32_t kFontStyleBold = 1;
constexpr int32_t kFontStyleItalic = 2;

struct GraphicsPortOps {
  // The canvas, pointer capture, invalidation, clipping and nested drawing.
  void (*GetCanvasRect)(GraphicsPort* port, Rect* out);
  void (*SetCapture)(GraphicsPort* port, void* display);
  void (*ReleaseCapture)(GraphicsPort* port, void* display);
  void (*InvalidateRect)(GraphicsPort* port, const Rect* rect);
  void (*BeginDraw)(GraphicsPort* port);
  void (*GetClip)(GraphicsPort* port, Rect* out);
  void (*SetClip)(GraphicsPort* port, const Rect* rect);
  void (*EndDraw)(GraphicsPort* port);
  // Colours.
  uint32_t (*DeviceColourToRgb)(GraphicsPort* port, uint32_t device_colour);
  uint32_t (*MapColour)(GraphicsPort* port, uint32_t rgb, int32_t* error);
  uint32_t (*GetSystemColour)(GraphicsPort* port, int32_t index);
  // Text, bitmaps and rectangles.
  void (*DrawText)(GraphicsPort* port, int32_t x, int32_t y, const char16_t* text,
                   uint32_t text_colour, uint32_t background_colour, int32_t opaque,
                   DeviceFont* font);
  void (*DrawTextN)(GraphicsPort* port, int32_t x, int32_t y, const char16_t* text,
                    uint32_t text_colour, uint32_t background_colour, int32_t opaque,
                    DeviceFont* font, int32_t count);
  void (*DrawBitmap)(GraphicsPort* port, int32_t x, int32_t y, DeviceBitmap* bitmap);
  void (*StretchBitmap)(GraphicsPort* port, const Rect* rect, DeviceBitmap* bitmap);
  void (*DrawRect)(GraphicsPort* port, const Rect* rect, uint32_t edge_colour,
                   uint32_t fill_colour, int32_t fill);
  // Fonts and text measurement.
  DeviceFont* (*CreateFont)(GraphicsPort* port, const char16_t* face_name,
                            const char16_t* generic_name, int32_t size, int32_t style,
                            int32_t family_index);
  DeviceFont* (*CreateDefaultFont)(GraphicsPort* port);
  void (*DeleteFont)(GraphicsPort* port, DeviceFont* font);
  int32_t (*GetFontFamilyCount)(GraphicsPort* port);
  const char16_t* const* (*GetFontFaceNames)(GraphicsPort* port);
  const char16_t* const* (*GetGenericFamilyNames)(GraphicsPort* port);
  int32_t (*GetTextHeight)(GraphicsPort* port, const char16_t* text, DeviceFont* font);
  int32_t (*GetTextWidth)(GraphicsPort* port, const char16_t* text, DeviceFont* font);
  int32_t (*GetTextHeightN)(GraphicsPort* port, const char16_t* text, DeviceFont* font,
                            int32_t count);
  int32_t (*GetTextWidthN)(GraphicsPort* port, const char16_t* text, DeviceFont* font,
                           int32_t count);
  int32_t (*GetFontHeight)(GraphicsPort* port, DeviceFont* font);
  int32_t (*GetFontAscent)(GraphicsPort* port, DeviceFont* font);  // optional
  // Bitmaps.
  DeviceBitmap* (*CreateBitmap)(GraphicsPort* port, const ImageDescriptor* descriptor);
  void (*FreeBitmap)(GraphicsPort* port, DeviceBitmap* bitmap);
  DeviceBitmap* (*CreateScaledBitmap)(GraphicsPort* port, DeviceBitmap* bitmap, int32_t width,
                                      int32_t height);
  void (*FreeScaledBitmap)(GraphicsPort* port, DeviceBitmap* bitmap);
  int32_t (*GetBitmapWidth)(GraphicsPort* port, DeviceBitmap* bitmap);
  int32_t (*GetBitmapHeight)(GraphicsPort* port, DeviceBitmap* bitmap);
  // Platform scroll bars, focus frames and tiled backgrounds.
  int32_t (*DrawNativeVScrollBar)(GraphicsPort* port, const Rect* rect, int32_t a, int32_t b,
                                  int32_t c, int32_t d);  // optional
  int32_t (*DrawNativeHScrollBar)(GraphicsPort* port, const Rect* rect, int32_t a, int32_t b,
                                  int32_t c, int32_t d);  // optional
  void (*DrawFrame)(GraphicsPort* port, const Rect* rect, uint32_t colour, int32_t width,
                    int32_t style);
  void (*TileBitmap)(GraphicsPort* port, const Rect* rect, int32_t x_offset, int32_t y_offset,
                     DeviceBitmap* bitmap);  // optional
};

// The context every caller holds: its first word is the operation table.
struct GraphicsPort {
  const GraphicsPortOps* ops;
};

// Makes the port on the window (a back buffer of the client size) and stores
// it and the host services in the host record, which is cleared first.
// 0, or -1 when the port cannot be made (the record is then left cleared).
int32_t CreateGraphicsPort(BrowserHostRecord* host, PortWindow* window);
// The window's client size changed: the back buffer becomes a white one of
// the new size (the canvas follows the window already).  0, or -1 while
// drawing.
int32_t ResizeGraphicsPort(GraphicsPort* port, int32_t width, int32_t height);
// Frees a port made by CreateGraphicsPort (fonts and bitmaps it handed out
// must be freed first).
void DestroyGraphicsPort(GraphicsPort* port);

// The seven rows of the font-family tables: Arial/sans-serif,
// Courier/monospace, Times/Serif, Verdana/sans-serif, then three empty rows.
constexpr int32_t kFontFamilyCount = 7;

// Index of the first family-table row that a name of `list` matches (face
// name first, then generic name, ASCII case ignored), trying the whole first
// list before `second_list`; -1 when nothing matches.  Either list may be
// null.
int32_t MatchFontFamily(const char16_t* list, const char16_t* second_list,
                        const char16_t* const* face_names, const char16_t* const* generic_names,
                        int32_t count);

// The line height the port gives a font of `points` points.
int32_t FontLineHeight(int32_t points);
