#include "port/gdi.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/port/font_reference.h"

namespace {

const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr GdiColour kWhite = 0xFFFFFF;
constexpr GdiColour kRed = 0x0000FF;    // device colours: 0x00BBGGRR
constexpr GdiColour kBlue = 0xFF0000;

// Device colours of the whole surface, row by row.
std::vector<GdiColour> Pixels(const GdiSurface& s) {
  std::vector<GdiColour> out;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) out.push_back(s.GetPixel(x, y));
  return out;
}

// How many pixels inside `area` and outside it hold `colour`.
struct Count {
  int inside = 0;
  int outside = 0;
};
Count CountColour(const GdiSurface& s, const GdiRect& area, GdiColour colour) {
  Count c;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      if (s.GetPixel(x, y) != colour) continue;
      bool in = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
      (in ? c.inside : c.outside)++;
    }
  return c;
}

TEST(GdiSurface, PixelsAreStoredRgbAndReadAsDeviceColours) {
  GdiSurface s(3, 2);
  s.SetPixel(1, 1, 0x112233);  // blue 0x11, green 0x22, red 0x33
  EXPECT_EQ(s.row(1)[1], 0x332211u);
  EXPECT_EQ(s.GetPixel(1, 1), 0x112233u);
  EXPECT_EQ(s.GetPixel(-1, 0), kGdiInvalidColour);
  EXPECT_EQ(s.GetPixel(3, 0), kGdiInvalidColour);
  s.SetPixel(5, 5, kRed);  // outside: ignored
  s.Resize(4, 1);
  EXPECT_EQ(s.width(), 4);
  EXPECT_EQ(s.GetPixel(1, 0), 0u);
  EXPECT_EQ(s.GetPixel(3, 0), 0u);
}

TEST(GdiContext, FillsClipToTheSurfaceAndTheClipRectangle) {
  struct Case {
    GdiRect rect;
    bool clipped;
    GdiRect clip;
    GdiRect expected;  // what must be filled, nothing else
  };
  const Case cases[] = {
      {{2, 2, 5, 4}, false, {}, {2, 2, 5, 4}},
      {{-10, -10, 3, 3}, false, {}, {0, 0, 3, 3}},
      {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, false, {}, {0, 0, 8, 6}},
      {{20, 20, 30, 30}, false, {}, {0, 0, 0, 0}},
      {{0, 0, 8, 6}, true, {1, 1, 4, 3}, {1, 1, 4, 3}},
      // A clip reaching past the surface still stops at the surface.
      {{-5, -5, 50, 50}, true, {-100, 2, 100, 100}, {0, 2, 8, 6}},
      {{0, 0, 8, 6}, true, {3, 3, 3, 9}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    GdiSurface s(8, 6);
    s.Fill(kWhite);
    GdiContext dc(&s);
    if (c.clipped) dc.SetClip(&c.clip);
    dc.FillRect(c.rect, kRed);
    Count n = CountColour(s, c.expected, kRed);
    EXPECT_EQ(n.inside, c.expected.empty() ? 0 : c.expected.width() * c.expected.height())
        << c.rect.left << "," << c.rect.top;
    EXPECT_EQ(n.outside, 0) << c.rect.left << "," << c.rect.top;
  }
}

TEST(GdiContext, FrameIsOnePixelAlongTheInside) {
  GdiSurface s(6, 5);
  s.Fill(kWhite);
  GdiContext dc(&s);
  dc.FrameRect({1, 1, 5, 4}, kBlue);
  const char* expected[] = {"......", ".BBBB.", ".B..B.", ".BBBB.", "......"};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(s.GetPixel(x, y), expected[y][x] == 'B' ? kBlue : kWhite) << x << "," << y;
}

// A 4x3 source whose pixel (x, y) is x + 10 y (as a device colour).
GdiSurface NumberedSource() {
  GdiSurface src(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) src.SetPixel(x, y, static_cast<GdiColour>(x + 10 * y));
  return src;
}

TEST(GdiContext, CopyCutsBothSourceAndDestination) {
  struct Case {
    int x, y, w, h, sx, sy;
  };
  const Case cases[] = {
      {1, 1, 4, 3, 0, 0},       // whole source
      {-2, 0, 4, 3, 0, 0},      // off the left of the destination
      {4, 3, 4, 3, 0, 0},       // off the bottom right
      {0, 0, 10, 10, 1, 1},     // wider than the source
      {0, 0, 4, 3, -2, -1},     // source origin before the source
      {0, 0, 4, 3, 10, 10},     // nothing of the source
      {INT_MAX - 1, 0, 4, 3, 0, 0},
  };
  for (const Case& c : cases) {
    GdiSurface src = NumberedSource();
    GdiSurface dst(6, 5);
    dst.Fill(kWhite);
    GdiContext(&dst).Copy(c.x, c.y, c.w, c.h, src, c.sx, c.sy);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        int64_t u = int64_t{x} - c.x, v = int64_t{y} - c.y;  // within the copy
        int64_t su = c.sx + u, sv = c.sy + v;                // within the source
        bool copied = u >= 0 && v >= 0 && u < c.w && v < c.h && su >= 0 && sv >= 0 && su < 4 &&
                      sv < 3;
        GdiColour want = copied ? static_cast<GdiColour>(su + 10 * sv) : kWhite;
        ASSERT_EQ(dst.GetPixel(x, y), want) << "case x=" << c.x << " at " << x << "," << y;
      }
  }
}

TEST(GdiContext, KeyedCopyLeavesKeyPixelsUntouched) {
  GdiSurface src(3, 1);
  src.SetPixel(0, 0, kRed);
  src.SetPixel(1, 0, kBlue);
  src.SetPixel(2, 0, kRed);
  GdiSurface dst(3, 1);
  dst.SetPixel(0, 0, 0x123456);
  dst.SetPixel(2, 0, 0x654321);
  GdiContext(&dst).CopyKeyed(0, 0, 3, 1, src, 0, 0, kRed);
  EXPECT_EQ(Pixels(dst), (std::vector<GdiColour>{0x123456, kBlue, 0x654321}));
}

TEST(GdiContext, StretchIsNearestNeighbourAndKeepsItsMappingWhenCut) {
  GdiSurface src = NumberedSource();
  GdiSurface whole(8, 6);
  GdiContext(&whole).Stretch({0, 0, 8, 6}, src, src.bounds());
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(whole.GetPixel(x, y), static_cast<GdiColour>(x / 2 + 10 * (y / 2)));

  // The same stretch placed partly off the surface and clipped shows the
  // same source pixels where it lands.
  GdiSurface cut(5, 4);
  cut.Fill(kWhite);
  GdiContext dc(&cut);
  GdiRect clip{1, 0, 5, 3};
  dc.SetClip(&clip);
  dc.Stretch({-3, -2, 5, 4}, src, src.bounds());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      GdiColour want = (x >= 1 && y < 3) ? whole.GetPixel(x + 3, y + 2) : kWhite;
      EXPECT_EQ(cut.GetPixel(x, y), want) << x << "," << y;
    }

  GdiSurface down(2, 1);
  GdiContext(&down).Stretch({0, 0, 2, 1}, src, src.bounds());
  // Each destination pixel takes the source pixel under its centre.
  EXPECT_EQ(Pixels(down), (std::vector<GdiColour>{11, 13}));

  // A source rectangle reaching outside the source copies nothing.
  GdiSurface none(2, 2);
  none.Fill(kWhite);
  GdiContext(&none).Stretch({0, 0, 2, 2}, src, GdiRect{2, 0, 6, 3});
  EXPECT_EQ(CountColour(none, none.bounds(), kWhite).inside, 4);
}

TEST(GdiSurface, BitmapsFromRowsCheckTheirInput) {
  const uint8_t rgb[] = {0x10, 0x20, 0x30, 0xAA, 0xBB, 0xCC, 0, 0};  // stride 8
  auto bitmap = GdiSurface::FromRgbRows(2, 1, 8, rgb);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->GetPixel(0, 0), 0x302010u);
  EXPECT_EQ(bitmap->GetPixel(1, 0), 0xCCBBAAu);
  EXPECT_FALSE(GdiSurface::FromRgbRows(3, 1, 8, rgb));  // rows shorter than the width
  EXPECT_FALSE(GdiSurface::FromRgbRows(0, 1, 8, rgb));
  EXPECT_FALSE(GdiSurface::FromRgbRows(2, 1, 8, nullptr));
  EXPECT_FALSE(GdiSurface::FromRgbRows(40000, 40000, 120000, rgb));

  const uint8_t palette[] = {255, 0, 0, 0, 255, 0};
  const uint8_t indexes[] = {0, 1, 2, 255};
  auto indexed = GdiSurface::FromIndexedRows(4, 1, 4, indexes, palette, 2, 0x777777);
  ASSERT_TRUE(indexed);
  EXPECT_EQ(Pixels(*indexed), (std::vector<GdiColour>{kRed, 0x00FF00, 0x777777, 0x777777}));
  auto no_palette = GdiSurface::FromIndexedRows(4, 1, 4, indexes, nullptr, 2, 0x777777);
  ASSERT_TRUE(no_palette);
  EXPECT_EQ(no_palette->GetPixel(0, 0), 0x777777u);
  EXPECT_FALSE(GdiSurface::FromIndexedRows(4, 1, 3, indexes, palette, 2, 0));
}

// ---------------------------------------------------------------- fonts

std::u16string Utf16(const char16_t* text) { return std::u16string(text); }

TEST(GdiFont, ExtentsAreCumulativeWithSurrogatePairsAsOneGlyph) {
  // The reference is the font's own hinted advances at each size, whole
  // pixels, no kerning (AV and Ta are not pulled together); at 12 and 16
  // pixels they are the advances the font file stores.
  const std::u16string text = Utf16(u"Hello, W\u00f6rld \u20ac5 \u2014 AV Ta fi \U0001D538!");
  ASSERT_EQ(text.size(), 30u);
  for (int pixels : {9, 12, 16, 23}) {
    SCOPED_TRACE(pixels);
    auto font = GdiFont::Open(kSans, pixels);
    ASSERT_TRUE(font);
    std::vector<int> extents(text.size());
    int width = font->MeasureRun(text.data(), static_cast<int>(text.size()), extents.data());
    std::vector<int> reference = ReferenceExtents(kSans, pixels, text);
    ASSERT_EQ(reference.size(), text.size());
    EXPECT_EQ(extents, reference);
    if (pixels == 12 || pixels == 16) {
      EXPECT_EQ(extents, ReferenceExtents(kSans, pixels, text, FontAdvances::kDesign));
    }
    EXPECT_EQ(extents[27], extents[28]);  // both units of the pair
    EXPECT_EQ(width, extents.back());
    // A run cut inside the pair measures the lone high surrogate as a glyph
    // of its own, never the pair.
    std::vector<int> cut(28);
    font->MeasureRun(text.data(), 28, cut.data());
    EXPECT_EQ(std::vector<int>(cut.begin(), cut.begin() + 27),
              std::vector<int>(extents.begin(), extents.begin() + 27));
  }
  auto font = GdiFont::Open(kSans, 12);
  EXPECT_EQ(font->MeasureRun(nullptr, 3, nullptr), 0);
  EXPECT_EQ(font->MeasureRun(u"abc", 0, nullptr), 0);
}

TEST(GdiFont, LogicalDescriptionsFindFilesAndPinsWin) {
  EXPECT_FALSE(GdiFont::Open("/nonexistent/font.ttf", 12));

  GdiPinFontFile("Pinned Test Face", kSans);
  GdiLogicalFont pinned;
  pinned.face = "pinned test FACE";
  pinned.height = -16;
  auto font = GdiFont::Create(pinned);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->file(), kSans);
  EXPECT_EQ(font->pixel_size(), 16);
  EXPECT_EQ(font->ascent(), 15);
  EXPECT_EQ(font->descent(), 4);
  // A positive height is the cell height.
  pinned.height = 19;
  EXPECT_EQ(GdiFont::Create(pinned)->cell_height(), 19);
  GdiPinFontFile("Pinned Test Face", "");

  GdiLogicalFont bold;
  bold.face = "DejaVu Sans";
  bold.height = -12;
  bold.weight = 700;
  auto bold_font = GdiFont::Create(bold);
  ASSERT_TRUE(bold_font);
  EXPECT_NE(bold_font->file().find("DejaVuSans-Bold"), std::string::npos) << bold_font->file();

  // A face that is not installed gives way to the generic family.
  GdiLogicalFont missing;
  missing.face = "No Such Face Installed";
  missing.generic = "monospace";
  missing.height = -12;
  auto mono = GdiFont::Create(missing);
  ASSERT_TRUE(mono);
  EXPECT_NE(mono->file().find("Mono"), std::string::npos) << mono->file();
}

TEST(GdiContext, TextIsBlendedInsideItsCellAndItsClip) {
  auto font = GdiFont::Open(kSans, 16);
  ASSERT_TRUE(font);
  const std::u16string text = Utf16(u"AVg\u00e9");
  const int n = static_cast<int>(text.size());
  const int width = font->MeasureRun(text.data(), n, nullptr);

  // Opaque: the cell behind the run takes the background, ink is drawn on it.
  GdiSurface s(width + 10, font->cell_height() + 10);
  s.Fill(kWhite);
  GdiContext dc(&s);
  EXPECT_EQ(dc.TextOut(5, 5, text.data(), n, *font, 0x000000, kBlue, true), width);
  GdiRect cell{5, 5, 5 + width, 5 + font->cell_height()};
  bool grey = false, black = false;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      GdiColour p = s.GetPixel(x, y);
      bool in = x >= cell.left && x < cell.right && y >= cell.top && y < cell.bottom;
      if (!in) {
        ASSERT_EQ(p, kWhite) << x << "," << y;
        continue;
      }
      // Blends of black over blue keep red and green at 0.
      EXPECT_EQ(p & 0x00FFFF, 0u);
      black |= p == 0;
      grey |= p != 0 && p != kBlue;
    }
  EXPECT_TRUE(black);
  EXPECT_TRUE(grey);  // anti-aliased edges

  // Transparent over a clip: nothing outside the clip changes, and the
  // glyphs inside are those of the unclipped drawing.
  GdiSurface full(width + 10, font->cell_height() + 10);
  full.Fill(kWhite);
  GdiContext(&full).TextOut(5, 5, text.data(), n, *font, kRed, kBlue, false);
  EXPECT_EQ(CountColour(full, full.bounds(), kBlue).inside, 0);
  GdiSurface clipped(width + 10, font->cell_height() + 10);
  clipped.Fill(kWhite);
  GdiContext cdc(&clipped);
  GdiRect clip{8, 9, 14, 15};
  cdc.SetClip(&clip);
  cdc.TextOut(5, 5, text.data(), n, *font, kRed, kBlue, false);
  for (int y = 0; y < clipped.height(); ++y)
    for (int x = 0; x < clipped.width(); ++x) {
      bool in = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
      EXPECT_EQ(clipped.GetPixel(x, y), in ? full.GetPixel(x, y) : kWhite) << x << "," << y;
    }

  // Text far outside, or half off the surface, draws only what lands on it.
  GdiSurface small(4, 4);
  small.Fill(kWhite);
  GdiContext sdc(&small);
  sdc.TextOut(INT_MAX - 3, INT_MAX - 3, text.data(), n, *font, 0, kBlue, true);
  sdc.TextOut(INT_MIN, INT_MIN, text.data(), n, *font, 0, kBlue, true);
  EXPECT_EQ(CountColour(small, small.bounds(), kWhite).inside, 16);
  sdc.TextOut(-6, -8, text.data(), n, *font, 0, kBlue, true);
  EXPECT_EQ(CountColour(small, small.bounds(), kWhite).inside, 0);
}

}  // namespace
