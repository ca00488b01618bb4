/*
 * Draws into 32-bit pixel memory and turns font files into cached glyph bitmaps for it. Drawing
 * calls first cut their rectangle to what the target and clip allow, then write rows directly, so
 * the inner loops carry no bounds checks. Device colours are converted to pixel order once, on
 * entry. Text goes from a logical description to a font file, to a sized FreeType face, to glyphs
 * rendered on first use; measuring and drawing share those glyphs and so agree on widths. One
 * process-wide mutex covers the pinned names and the opening and closing of faces.
 */
#include "port/gdi.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>

namespace {

// Surface pixels are 0x00RRGGBB; device colours 0x00BBGGRR.
inline uint32_t PixelOf(GdiColour colour) { return GdiSwapRedBlue(colour & 0xFFFFFFu); }

// Sizes past this are refused: a bitmap of a page is far smaller, and the
// product of the two stays well inside the allocator's reach.
constexpr int kMaxSurfaceSide = 32767;
// 67,108,864 pixels, or 256 MiB at four bytes each; 8192 x 8192 just fits.
constexpr int64_t kMaxSurfacePixels = int64_t{1} << 26;

// Gate for the two bitmap loaders; the GdiSurface constructor and Resize do not apply these
// limits.
bool SizeAcceptable(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxSurfaceSide && height <= kMaxSurfaceSide &&
         int64_t{width} * height <= kMaxSurfacePixels;
}

}  // namespace

GdiRect GdiIntersect(const GdiRect& a, const GdiRect& b) {
  GdiRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
  // Disjoint inputs can leave right below left, so the result is normalised to zeros and width()
  // and height() cannot come out negative.
  if (r.empty()) r = GdiRect{0, 0, 0, 0};
  return r;
}

// ---------------------------------------------------------------- surfaces

GdiSurface::GdiSurface(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * height_, 0u) {}

GdiColour GdiSurface::GetPixel(int x, int y) const {
  // A stored pixel cannot be mistaken for this answer: the swap below keeps only 24 bits, while
  // the invalid colour has its top byte set.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kGdiInvalidColour;
  return GdiSwapRedBlue(row(y)[x]);
}

void GdiSurface::SetPixel(int x, int y, GdiColour colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  row(y)[x] = PixelOf(colour);
}

void GdiSurface::Fill(GdiColour colour) { std::fill(pixels_.begin(), pixels_.end(), PixelOf(colour)); }

// Moves to a new buffer whenever either side changes, so row() and data() pointers taken earlier
// are no longer valid afterwards.
void GdiSurface::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0u);
  int keep_w = std::min(width, width_);
  int keep_h = std::min(height, height_);
  // row() computes with the old width_, so the members may change only after this copy.
  for (int y = 0; y < keep_h; ++y)
    std::copy(row(y), row(y) + keep_w, pixels.data() + static_cast<size_t>(y) * width);
  pixels_.swap(pixels);
  width_ = width;
  height_ = height;
}

std::unique_ptr<GdiSurface> GdiSurface::FromRgbRows(int width, int height, int bytes_per_row,
                                                    const uint8_t* rows) {
  // The size test comes first: with width at most 32767, width * 3 cannot overflow. Rows may carry
  // padding, and a negative stride fails the comparison.
  if (!rows || !SizeAcceptable(width, height) || bytes_per_row < width * 3) return nullptr;
  auto surface = std::make_unique<GdiSurface>(width, height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = rows + static_cast<size_t>(y) * bytes_per_row;
    uint32_t* out = surface->row(y);
    for (int x = 0; x < width; ++x, in += 3)
      out[x] = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
  }
  return surface;
}

std::unique_ptr<GdiSurface> GdiSurface::FromIndexedRows(int width, int height, int bytes_per_row,
                                                        const uint8_t* rows,
                                                        const uint8_t* palette, int palette_count,
                                                        GdiColour out_of_range) {
  if (!rows || !SizeAcceptable(width, height) || bytes_per_row < width) return nullptr;
  // A missing palette is treated as empty, which makes the whole bitmap out_of_range.
  if (!palette) palette_count = 0;
  // With an entry for each possible byte value, the pixel loop can look up any index without a
  // range check. Palette triples are already in red, green, blue order; only out_of_range needs
  // the device colour swap.
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) {
    if (i < palette_count) {
      const uint8_t* p = palette + 3 * i;
      colours[i] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    } else {
      colours[i] = PixelOf(out_of_range);
    }
  }
  auto surface = std::make_unique<GdiSurface>(width, height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = rows + static_cast<size_t>(y) * bytes_per_row;
    uint32_t* out = surface->row(y);
    for (int x = 0; x < width; ++x) out[x] = colours[in[x]];
  }
  return surface;
}

// ---------------------------------------------------------------- fonts

struct GdiFont::Glyph {
  int advance = 0;  // whole pixels
  int left = 0;     // bitmap offset from the pen position
  int top = 0;      // bitmap top above the baseline
  // Both sizes stay 0 when nothing could be rendered; TextOut then only moves the pen.
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;  // width x height, 0..255
};

// The face is released by ~GdiFont under FontMutex, not by this struct, which has no destructor of
// its own.
struct GdiFont::Impl {
  FT_Face face = nullptr;
  bool embolden = false;
  // Filled on first use and not trimmed. Rehashing an unordered_map leaves its elements in place,
  // so references handed out by GlyphFor hold for the font's lifetime.
  mutable std::unordered_map<uint32_t, Glyph> glyphs;
};

namespace {

// Not recursive: code that holds it must let go before calling OpenFace or destroying a GdiFont,
// since both lock it.
std::mutex& FontMutex() {
  static std::mutex mutex;
  return mutex;
}

// One FreeType library for the process; FontMutex guards face creation.
FT_Library FreeType() {
  // Set up once, on the first call. A failed start is remembered as null, and each later OpenFace
  // then fails too.
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return lib;
  }();
  return library;
}

// The cast to unsigned char matters for UTF-8 names: std::tolower is undefined for negative values
// other than EOF.
std::string LowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Keyed by lower-cased face name. Callers hold FontMutex while they touch the map.
std::map<std::string, std::string>& PinnedFaces() {
  static std::map<std::string, std::string> pins;
  return pins;
}

// The index picks a face inside a font collection; a pinned file keeps the default 0.
struct FontFileChoice {
  std::string file;
  int index = 0;
};

// fontconfig's best file for the description; false when it has none.
bool MatchFontFile(const GdiLogicalFont& description, FontFileChoice* choice) {
  static bool initialised = [] {
    if (FcInit() != FcTrue) return false;
    // fontconfig keeps its configuration until told otherwise; freeing it
    // at exit keeps leak checkers quiet.  Nothing of it is held past a match.
    std::atexit(FcFini);
    return true;
  }();
  if (!initialised) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  // Order is preference in fontconfig, so the face goes in before the generic family. Empty names
  // are left out, and with both empty the configuration's defaults decide.
  for (const std::string* family : {&description.face, &description.generic})
    if (!family->empty())
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family->c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT,
                      description.weight >= 700 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, description.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions have to run before FcFontMatch: the first applies the configured aliases
  // and rules, the second fills in properties still unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
  if (found) {
    // The text belongs to the match pattern, so it is copied before that pattern is destroyed.
    choice->file = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) choice->index = index;
  }
  FcPatternDestroy(match);
  return found;
}

// FreeType positions are in 1/64 pixel; adding half a pixel rounds to nearest. 480 (7.5 pixels)
// gives 512 >> 6 = 8.
inline int RoundedPixels(FT_Pos value_26_6) { return static_cast<int>((value_26_6 + 32) >> 6); }

}  // namespace

GdiFont::GdiFont(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

GdiFont::~GdiFont() {
  std::lock_guard<std::mutex> lock(FontMutex());
  if (impl_ && impl_->face) FT_Done_Face(impl_->face);
}

void GdiPinFontFile(const std::string& face, const std::string& file) {
  std::lock_guard<std::mutex> lock(FontMutex());
  // Affects fonts created from now on; those already open keep their face.
  if (file.empty())
    PinnedFaces().erase(LowerAscii(face));
  else
    PinnedFaces()[LowerAscii(face)] = file;
}

namespace {

// Opens one face of a file at an em of `pixel_size` pixels, or, with a
// positive `cell_height`, at the em that gives that ascent plus descent.
FT_Face OpenFace(const std::string& file, int index, int pixel_size, int cell_height) {
  std::lock_guard<std::mutex> lock(FontMutex());
  FT_Library library = FreeType();
  if (!library) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.c_str(), index, &face) != 0) return nullptr;
  // The descender is negative in font units, so the difference is the full cell. With 1000 units
  // per em, ascender 900 and descender -300, a cell of 24 gives 24 * 1000 / 1200 = 20 pixels of
  // em. The division rounds down.
  if (cell_height > 0 && FT_IS_SCALABLE(face) && face->ascender - face->descender > 0) {
    pixel_size = static_cast<int>(int64_t{cell_height} * face->units_per_EM /
                                  (face->ascender - face->descender));
  }
  // Also lifts the em of 0 that accompanies a cell height to 1 when the face gave no usable
  // metrics.
  pixel_size = std::clamp(pixel_size, 1, 2048);
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  return face;
}

}  // namespace

std::unique_ptr<GdiFont> GdiFont::Make(const std::string& file, int index, int em, int cell,
                                       bool bold, bool italic) {
  FT_Face face = OpenFace(file, index, em, cell);
  if (!face) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->face = face;
  // A regular face asked for bold or italic is made so synthetically.
  impl->embolden = bold && !(face->style_flags & FT_STYLE_FLAG_BOLD);
  if (italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC)) {
    // 16.16 fixed point: 0x3800 / 0x10000 is about 0.219, so a point 16 pixels above the baseline
    // moves 3.5 pixels right. FreeType applies the transform as glyphs are loaded, so it is set
    // once per face.
    FT_Matrix shear{0x10000, 0x3800, 0, 0x10000};
    FT_Set_Transform(face, &shear, nullptr);
  }
  // The constructor is private, out of reach of make_unique. From here the font's destructor
  // closes the face.
  std::unique_ptr<GdiFont> font(new GdiFont(std::move(impl)));
  font->file_ = file;
  // Read back from the face, since the em may have been derived from a cell height or clamped.
  font->pixel_size_ = static_cast<int>(face->size->metrics.y_ppem);
  // Ascent and descent round up so the cell covers partial pixels: 912/64 = 14.25 becomes 15. The
  // descender is negated first, making descent() positive below the baseline.
  font->ascent_ = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  font->descent_ = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  return font;
}

std::unique_ptr<GdiFont> GdiFont::Open(const std::string& file, int pixel_size, bool bold,
                                       bool italic) {
  return Make(file, 0, pixel_size, 0, bold, italic);
}

std::unique_ptr<GdiFont> GdiFont::Create(const GdiLogicalFont& description) {
  FontFileChoice choice;
  {
    // Held for this block only; Make locks the same mutex again through OpenFace and would
    // deadlock otherwise.
    std::lock_guard<std::mutex> lock(FontMutex());
    auto pin = PinnedFaces().find(LowerAscii(description.face));
    if (pin != PinnedFaces().end()) choice.file = pin->second;
  }
  if (choice.file.empty() && !MatchFontFile(description, &choice)) return nullptr;
  // Exactly one of em and cell is non-zero: height -16 gives em 16, height 0 gives em 12, and
  // height 20 gives cell 20 with em 0.
  int em = description.height < 0 ? -description.height : (description.height == 0 ? 12 : 0);
  int cell = description.height > 0 ? description.height : 0;
  return Make(choice.file, choice.index, em, cell, description.weight >= 700,
              description.italic);
}

const GdiFont::Glyph& GdiFont::GlyphFor(uint32_t code_point) const {
  auto found = impl_->glyphs.find(code_point);
  if (found != impl_->glyphs.end()) return found->second;
  Glyph glyph;
  FT_Face face = impl_->face;
  // Index 0 means the font lacks the character; loading it yields the font's missing-glyph shape.
  FT_UInt index = FT_Get_Char_Index(face, code_point);
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) {
    if (impl_->embolden) FT_GlyphSlot_Embolden(face->glyph);
    // Read after emboldening, which can widen the advance, and before rendering, so a glyph that
    // fails to render still takes up its space.
    glyph.advance = RoundedPixels(face->glyph->advance.x);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.buffer) {
        glyph.left = face->glyph->bitmap_left;
        glyph.top = face->glyph->bitmap_top;
        glyph.width = static_cast<int>(bitmap.width);
        glyph.height = static_cast<int>(bitmap.rows);
        glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.height);
        for (int y = 0; y < glyph.height; ++y) {
          // FreeType's rows are pitch bytes apart, which can differ from the width; the stored
          // copy is packed. Copying is needed because the face's glyph slot is reused by the next
          // load.
          const uint8_t* src = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
          std::copy(src, src + glyph.width,
                    glyph.coverage.data() + static_cast<size_t>(y) * glyph.width);
        }
      }
    }
  }
  // Failures are cached as well: a glyph that would not load stays blank with advance 0 and is not
  // tried again.
  return impl_->glyphs.emplace(code_point, std::move(glyph)).first->second;
}

namespace {

// The code point starting at text[i] and how many units it takes.  A lone
// surrogate stands for itself (a glyph the font does not have).
inline uint32_t CodePointAt(const char16_t* text, int count, int i, int* units) {
  char16_t unit = text[i];
  if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
    char16_t low = text[i + 1];
    if (low >= 0xDC00 && low <= 0xDFFF) {
      *units = 2;
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      return 0x10000u + ((uint32_t{unit} - 0xD800u) << 10) + (uint32_t{low} - 0xDC00u);
    }
  }
  *units = 1;
  return unit;
}

}  // namespace

// Adds whole-pixel advances without kerning, as TextOut does. A 7-pixel letter followed by a
// surrogate pair 10 wide fills extents with 7, 17, 17.
int GdiFont::MeasureRun(const char16_t* text, int count, int* extents) const {
  int width = 0;
  if (!text) return 0;
  for (int i = 0; i < count;) {
    int units = 1;
    uint32_t code = CodePointAt(text, count, i, &units);
    width += GlyphFor(code).advance;
    for (int k = 0; k < units; ++k)
      if (extents) extents[i + k] = width;
    i += units;
  }
  return width;
}

// ---------------------------------------------------------------- drawing

void GdiContext::SetClip(const GdiRect* clip) {
  // The rectangle is copied, so the caller's need not outlive the call.
  has_clip_ = clip != nullptr;
  clip_ = clip ? *clip : GdiRect{};
}

GdiRect GdiContext::DrawableArea() const {
  // Without a target the area is empty, and the drawing calls rely on that to stop before they use
  // target_.
  if (!target_) return GdiRect{};
  return has_clip_ ? GdiIntersect(target_->bounds(), clip_) : target_->bounds();
}

void GdiContext::FillRect(const GdiRect& rect, GdiColour colour) {
  GdiRect area = GdiIntersect(rect, DrawableArea());
  if (area.empty()) return;
  uint32_t pixel = PixelOf(colour);
  for (int y = area.top; y < area.bottom; ++y)
    std::fill(target_->row(y) + area.left, target_->row(y) + area.right, pixel);
}

void GdiContext::FrameRect(const GdiRect& rect, GdiColour colour) {
  if (rect.empty()) return;
  // Each side is clipped on its own, so a frame partly outside the clip gets no false edge along
  // the clip border. Corners are painted twice, harmless with a solid colour.
  FillRect(GdiRect{rect.left, rect.top, rect.right, rect.top + 1}, colour);
  FillRect(GdiRect{rect.left, rect.bottom - 1, rect.right, rect.bottom}, colour);
  FillRect(GdiRect{rect.left, rect.top, rect.left + 1, rect.bottom}, colour);
  FillRect(GdiRect{rect.right - 1, rect.top, rect.right, rect.bottom}, colour);
}

namespace {

// The destination area of a straight copy once both the destination's
// drawable area and the source's bounds have cut it; (sx, sy) moves along.
GdiRect CopyArea(const GdiRect& drawable, int x, int y, int width, int height,
                 const GdiSurface& source, int* sx, int* sy) {
  if (width <= 0 || height <= 0) return GdiRect{};
  // The source rectangle, in destination coordinates.
  int64_t dx = int64_t{x} - *sx;
  // (dx, dy) is where source pixel (0, 0) would land. Copying 20 wide from sx 2 of a 10-wide
  // source to x -5 gives dx -7: the wanted span -5..15, the target from 0 and the source span
  // -7..3 leave 0..3, and sx becomes 0 - -7 = 7.
  int64_t dy = int64_t{y} - *sy;
  GdiRect want{x, y, static_cast<int>(std::min<int64_t>(int64_t{x} + width, INT32_MAX)),
               static_cast<int>(std::min<int64_t>(int64_t{y} + height, INT32_MAX))};
  GdiRect src_in_dst{static_cast<int>(std::clamp<int64_t>(dx, INT32_MIN, INT32_MAX)),
                     static_cast<int>(std::clamp<int64_t>(dy, INT32_MIN, INT32_MAX)),
                     static_cast<int>(std::clamp<int64_t>(dx + source.width(), INT32_MIN, INT32_MAX)),
                     static_cast<int>(std::clamp<int64_t>(dy + source.height(), INT32_MIN, INT32_MAX))};
  // When this comes out empty, the updated sx and sy mean nothing; callers test the area before
  // using them.
  GdiRect area = GdiIntersect(GdiIntersect(want, drawable), src_in_dst);
  *sx = static_cast<int>(area.left - dx);
  *sy = static_cast<int>(area.top - dy);
  return area;
}

}  // namespace

void GdiContext::Copy(int x, int y, int width, int height, const GdiSurface& source, int sx,
                      int sy) {
  GdiRect area = CopyArea(DrawableArea(), x, y, width, height, source, &sx, &sy);
  if (area.empty()) return;
  for (int row = 0; row < area.height(); ++row) {
    const uint32_t* in = source.row(sy + row) + sx;
    std::copy(in, in + area.width(), target_->row(area.top + row) + area.left);
  }
}

void GdiContext::CopyKeyed(int x, int y, int width, int height, const GdiSurface& source, int sx,
                           int sy, GdiColour key) {
  GdiRect area = CopyArea(DrawableArea(), x, y, width, height, source, &sx, &sy);
  if (area.empty()) return;
  // The key loses its top byte here but source pixels are compared whole, so a source pixel with a
  // non-zero top byte does not match.
  uint32_t key_pixel = PixelOf(key);
  for (int row = 0; row < area.height(); ++row) {
    const uint32_t* in = source.row(sy + row) + sx;
    uint32_t* out = target_->row(area.top + row) + area.left;
    for (int col = 0; col < area.width(); ++col)
      if (in[col] != key_pixel) out[col] = in[col];
  }
}

void GdiContext::Stretch(const GdiRect& destination, const GdiSurface& source,
                         const GdiRect& source_rect) {
  GdiRect src = GdiIntersect(source_rect, source.bounds());
  if (destination.empty() || src.empty() || src.width() != source_rect.width() ||
      src.height() != source_rect.height())
    return;  // a source rectangle reaching outside the source copies nothing
  GdiRect area = GdiIntersect(destination, DrawableArea());
  if (area.empty()) return;
  const int64_t dw = destination.width(), dh = destination.height();
  const int64_t sw = src.width(), sh = src.height();
  // The column mapping is the same for each row, so it is worked out once. It samples at pixel
  // centres: 4 columns shrunk to 2 pick columns 1 and 3, and 2 stretched to 4 pick 0, 0, 1, 1.
  // Offsets count from the destination's own left edge, not the clipped one, so clipping does not
  // shift the picture.
  std::vector<int> columns(static_cast<size_t>(area.width()));
  for (int x = area.left; x < area.right; ++x)
    columns[x - area.left] =
        src.left + static_cast<int>(((2 * (int64_t{x} - destination.left) + 1) * sw) / (2 * dw));
  for (int y = area.top; y < area.bottom; ++y) {
    // The numerator stays below 2 * dh * sh, so the result is at most sh - 1 and the row lies
    // inside the source rectangle.
    int source_y =
        src.top + static_cast<int>(((2 * (int64_t{y} - destination.top) + 1) * sh) / (2 * dh));
    const uint32_t* in = source.row(source_y);
    uint32_t* out = target_->row(y);
    for (int x = area.left; x < area.right; ++x) out[x] = in[columns[x - area.left]];
  }
}

namespace {

// Mixes each channel with weights that add up to 255, so a result fits its byte and cannot spill
// into the next. Over 100, ink 200 at coverage 51 gives (10200 + 20400 + 127) / 255 = 120.
inline uint32_t Blend(uint32_t dst, uint32_t src, unsigned coverage) {
  if (coverage == 255) return src;
  unsigned inverse = 255 - coverage;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    unsigned d = (dst >> shift) & 0xFF, s = (src >> shift) & 0xFF;
    out |= ((s * coverage + d * inverse + 127) / 255) << shift;
  }
  return out;
}

}  // namespace

int GdiContext::TextOut(int x, int y, const char16_t* text, int count, const GdiFont& font,
                        GdiColour text_colour, GdiColour background, bool opaque) {
  if (!text || count <= 0) return 0;
  GdiRect area = DrawableArea();
  int64_t pen = x;
  const int64_t baseline = int64_t{y} + font.ascent();
  uint32_t ink = PixelOf(text_colour);
  // The background goes down before any glyph so the anti-aliased edges blend with it. It spans
  // the advance width only; glyph parts that overhang the cell land on the existing pixels.
  if (opaque) {
    int width = font.MeasureRun(text, count, nullptr);
    int64_t right = std::min<int64_t>(pen + width, INT32_MAX);
    int64_t bottom = std::min<int64_t>(int64_t{y} + font.cell_height(), INT32_MAX);
    FillRect(GdiRect{x, y, static_cast<int>(right), static_cast<int>(bottom)}, background);
  }
  for (int i = 0; i < count;) {
    int units = 1;
    uint32_t code = CodePointAt(text, count, i, &units);
    i += units;
    const GdiFont::Glyph& glyph = font.GlyphFor(code);
    // With nothing visible the loop still runs, since the returned width needs the advances.
    if (!area.empty() && glyph.width > 0) {
      int64_t gx = pen + glyph.left;
      // top counts upward from the baseline: y 10, ascent 15 and top 12 put the first bitmap row
      // at 13.
      int64_t gy = baseline - glyph.top;
      int64_t x0 = std::max<int64_t>(gx, area.left), x1 = std::min<int64_t>(gx + glyph.width, area.right);
      int64_t y0 = std::max<int64_t>(gy, area.top), y1 = std::min<int64_t>(gy + glyph.height, area.bottom);
      for (int64_t py = y0; py < y1; ++py) {
        // Indexed from the unclipped glyph origin, so a glyph cut at the top or left shows its
        // remaining part in the right place.
        const uint8_t* cov = glyph.coverage.data() + (py - gy) * glyph.width;
        uint32_t* out = target_->row(static_cast<int>(py));
        for (int64_t px = x0; px < x1; ++px) {
          unsigned c = cov[px - gx];
          if (c) out[px] = Blend(out[px], ink, c);
        }
      }
    }
    pen += glyph.advance;
  }
  return static_cast<int>(std::min<int64_t>(pen - x, INT32_MAX));
}
