// The handset's drawing facilities, stood in for with pixels in memory.
//
// Surfaces hold 32-bit pixels 0x00RRGGBB, top row first.  Colours handed to the
// drawing calls are device colours 0x00BBGGRR, as the handset's graphics layer
// takes them.  Rectangles here are half-open (right and bottom exclusive).
//
// A GdiContext is the "device context": a current target surface and a
// rectangular clip.  Every primitive clips to the target surface as well as to
// the clip rectangle, so nothing is ever written outside a surface's pixels and
// nothing is read outside a source surface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using GdiColour = uint32_t;  // device colour 0x00BBGGRR

// Returned by GdiSurface::GetPixel outside the surface.
constexpr GdiColour kGdiInvalidColour = 0xFFFFFFFFu;

// Points to pixels: every font size is converted at this one resolution.
constexpr int kGdiLogicalDpi = 96;

// 0x00BBGGRR <-> 0x00RRGGBB (the same swap both ways).
constexpr uint32_t GdiSwapRedBlue(uint32_t c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

struct GdiRect {
  int left = 0;
  int top = 0;
  int right = 0;  // exclusive
  int bottom = 0;  // exclusive

  bool empty() const { return right <= left || bottom <= top; }
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

// The common part of two rectangles (empty when they do not overlap).
GdiRect GdiIntersect(const GdiRect& a, const GdiRect& b);

class GdiSurface {
 public:
  // Pixels start black.  Negative sizes count as 0.
  GdiSurface(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  GdiRect bounds() const { return GdiRect{0, 0, width_, height_}; }

  // Raw rows of 0x00RRGGBB pixels.
  uint32_t* row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
  const uint32_t* row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
  uint32_t* data() { return pixels_.data(); }
  const uint32_t* data() const { return pixels_.data(); }

  // Device colour of one pixel; kGdiInvalidColour outside the surface.
  GdiColour GetPixel(int x, int y) const;
  void SetPixel(int x, int y, GdiColour colour);  // nothing outside
  void Fill(GdiColour colour);

  // Changes the size, keeping the pixels of the common part; new pixels are
  // black.
  void Resize(int width, int height);

  // A bitmap from rows of 3-byte red, green, blue pixels.
  static std::unique_ptr<GdiSurface> FromRgbRows(int width, int height, int bytes_per_row,
                                                 const uint8_t* rows);
  // A bitmap from rows of 1-byte palette indexes; the palette holds
  // `palette_count` red, green, blue triples.  An index at or past the palette's
  // end draws as `out_of_range` (a device colour).
  static std::unique_ptr<GdiSurface> FromIndexedRows(int width, int height, int bytes_per_row,
                                                     const uint8_t* rows, const uint8_t* palette,
                                                     int palette_count, GdiColour out_of_range);

 private:
  int width_;
  int height_;
  std::vector<uint32_t> pixels_;
};

// A font by logical description, through fontconfig and FreeType.
struct GdiLogicalFont {
  std::string face;   // family name (UTF-8); empty lets fontconfig choose
  std::string generic;  // a generic family ("serif", "monospace"...) tried
                        // after the face when the face is not installed
  int height = 0;     // negative: the em height in pixels; positive: the cell
                      // height (ascent plus descent); 0: a 12-pixel em
  int weight = 400;   // 700 and above is bold
  bool italic = false;
};

class GdiFont {
 public:
  ~GdiFont();
  GdiFont(const GdiFont&) = delete;
  GdiFont& operator=(const GdiFont&) = delete;

  // Matches the description through fontconfig (a face pinned with
  // GdiPinFontFile is taken from its file).  Null when no font file is found
  // or it cannot be opened.
  static std::unique_ptr<GdiFont> Create(const GdiLogicalFont& description);
  // Opens a font file directly with an em of `pixel_size` pixels.
  static std::unique_ptr<GdiFont> Open(const std::string& file, int pixel_size, bool bold = false,
                                       bool italic = false);

  int pixel_size() const { return pixel_size_; }
  int ascent() const { return ascent_; }
  int descent() const { return descent_; }
  int cell_height() const { return ascent_ + descent_; }
  const std::string& file() const { return file_; }

  // Cumulative advance after each of the `count` UTF-16 units: extents[i] is
  // the width of units 0..i.  A surrogate pair is one glyph and both of its
  // units get the extent after it.  Returns the width of the whole run.
  // `extents` may be null.
  int MeasureRun(const char16_t* text, int count, int* extents) const;

  struct Glyph;

 private:
  struct Impl;
  explicit GdiFont(std::unique_ptr<Impl> impl);
  static std::unique_ptr<GdiFont> Make(const std::string& file, int index, int em, int cell,
                                       bool bold, bool italic);
  const Glyph& GlyphFor(uint32_t code_point) const;

  friend class GdiContext;
  std::unique_ptr<Impl> impl_;
  std::string file_;
  int pixel_size_ = 0;
  int ascent_ = 0;
  int descent_ = 0;
};

// Makes every font asked for by this face name (ASCII case ignored) come from
// the given file instead of fontconfig's match; an empty file removes the pin.
// Tests and tools pin faces so that text does not move with the machine's
// font set.
void GdiPinFontFile(const std::string& face, const std::string& file);

class GdiContext {
 public:
  explicit GdiContext(GdiSurface* target = nullptr) : target_(target) {}

  GdiSurface* target() const { return target_; }
  void SetTarget(GdiSurface* target) { target_ = target; }

  // A clip rectangle, or none (null): then only the surface bounds clip.
  void SetClip(const GdiRect* clip);
  bool has_clip() const { return has_clip_; }
  const GdiRect& clip() const { return clip_; }
  // The part of the target that drawing can reach now.
  GdiRect DrawableArea() const;

  void FillRect(const GdiRect& rect, GdiColour colour);
  // One-pixel frame along the inside of the rectangle.
  void FrameRect(const GdiRect& rect, GdiColour colour);

  // Copies `width` x `height` pixels from (sx, sy) of the source to (x, y).
  void Copy(int x, int y, int width, int height, const GdiSurface& source, int sx, int sy);
  // The same, leaving destination pixels alone where the source holds `key`.
  void CopyKeyed(int x, int y, int width, int height, const GdiSurface& source, int sx, int sy,
                 GdiColour key);
  // Nearest-neighbour scaling of the source rectangle into the destination.
  void Stretch(const GdiRect& destination, const GdiSurface& source, const GdiRect& source_rect);

  // Draws `count` UTF-16 units with the top of the text cell at y, glyphs
  // anti-aliased and blended over the target; when `opaque` the cell behind
  // the run is first filled with the background colour.  Returns the run's
  // width.
  int TextOut(int x, int y, const char16_t* text, int count, const GdiFont& font,
              GdiColour text_colour, GdiColour background, bool opaque);

 private:
  GdiSurface* target_;
  bool has_clip_ = false;
  GdiRect clip_;
};
