/*
 * Runs a RenderContext against a headless port and judges it by the pixels left on the window's
 * screen and by how many device bitmaps are alive. The fixture swaps the port's operation table
 * for a copy whose bitmap calls pass through counting wrappers, so it must be in place before a
 * context is built. The tests then create a context, draw through it, compare the screen with
 * letter pictures or computed pixels, and end with Destroy, which also has to give back the stock
 * images. Rectangles passed to bevels and tiling include their right and bottom edges.
 */
#include "layout/render_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/stock_images.h"
#include "platform/host_services.h"
#include "port/gdi.h"
#include "port/window.h"
#include "tests/platform/headless_port.h"

namespace {

// The text test pins the name Arial to this font, and its expected widths and line height hold for
// this font alone.
const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Device colours (0x00BBGGRR).
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kGreen = 0x00FF00;
// Blue is the high byte in this order; the value 0xFF0000 would be red in the 0xRRGGBB order that
// SetColour takes.
constexpr uint32_t kBlue = 0xFF0000;

// Counts the port's live bitmaps by wrapping its table.
int g_live_bitmaps = 0;
// The wrappers call through this copy. SetUp must fill it from the untouched table; copied after
// the swap, CountedCreate would call itself without end.
GraphicsPortOps g_real_ops;

DeviceBitmap* CountedCreate(GraphicsPort* port, const ImageDescriptor* d) {
  DeviceBitmap* b = g_real_ops.CreateBitmap(port, d);
  // The comparison adds 1 for a bitmap and 0 for null, so a descriptor the port refuses doesn't
  // change the count.
  g_live_bitmaps += b != nullptr;
  return b;
}
void CountedFree(GraphicsPort* port, DeviceBitmap* b) {
  // A null bitmap is still passed on to the real call but not counted, which keeps creates and
  // frees in balance.
  g_live_bitmaps -= b != nullptr;
  g_real_ops.FreeBitmap(port, b);
}

// Fixture that owns the headless port and lends its window and port to the tests. The table copy
// is a member, so a test may change an entry, as the frame test does, without affecting the next
// test.
class RenderContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(headless_.port, nullptr);
    window_ = headless_.window.get();
    port_ = headless_.port;
    g_real_ops = *port_->ops;
    ops_ = g_real_ops;
    ops_.CreateBitmap = CountedCreate;
    ops_.FreeBitmap = CountedFree;
    // Kept so that TearDown can put the port's own table back.
    real_table_ = port_->ops;
    port_->ops = &ops_;
    // The counter is global and outlives a test, so each test starts it again at zero.
    g_live_bitmaps = 0;
  }
  // ops_ is declared after headless_ and is therefore destroyed first; without this the port would
  // be torn down through a table that no longer exists.
  void TearDown() override { port_->ops = real_table_; }

  GdiSurface& screen() { return window_->screen(); }

  HeadlessPort headless_;
  PortWindow* window_ = nullptr;
  GraphicsPort* port_ = nullptr;
  GraphicsPortOps ops_{};
  const GraphicsPortOps* real_table_ = nullptr;
};

TEST_F(RenderContextTest, LivesUntilDestroyedAndReleased) {
  auto* context = new RenderContext(port_);
  // Building a context creates one bitmap for each of the 15 stock images. The tests use this as a
  // sign of life: 15 while the context exists, 0 once it has been deleted.
  EXPECT_EQ(g_live_bitmaps, 15);
  EXPECT_EQ(context->ref_count(), 0);
  // Released to 0 before Destroy: still alive.
  context->AddRef();
  context->Release();
  EXPECT_EQ(g_live_bitmaps, 15);
  context->Release();  // unmatched: ignored
  EXPECT_EQ(context->ref_count(), 0);
  // Destroy while referenced waits for the last Release.
  context->AddRef();
  context->AddRef();
  // The count is 2 here. The first Release takes it to 1 and the images stay; the second takes it
  // to 0 and deletes the context, so the pointer must not be used after that.
  context->Destroy();
  EXPECT_EQ(g_live_bitmaps, 15);
  context->Release();
  EXPECT_EQ(g_live_bitmaps, 15);
  context->Release();
  EXPECT_EQ(g_live_bitmaps, 0);

  // Destroy at count 0 deletes at once.
  context = new RenderContext(port_);
  context->Destroy();
  EXPECT_EQ(g_live_bitmaps, 0);
}

TEST_F(RenderContextTest, StockImagesHaveTheirPixelsWithRedNeverShown) {
  // The table of images, with sizes; '.' rows repeat the previous row.
  struct Expected {
    int width, height;
    std::vector<std::string> rows;
  };
  // These rows are shared by the four 13x13 boxes. T stands for a transparent pixel.
  const std::string box_top = "TTTTTTTTTTTTW", box_frame = "TBBBBBBBBBBTW",
                    box_bottom = "WWWWWWWWWWWWW";
  // Two rows above, nine in the middle and two below give the 13 rows these images need.
  auto box = [&](const std::vector<std::string>& middle) {
    std::vector<std::string> rows{box_top, box_frame};
    rows.insert(rows.end(), middle.begin(), middle.end());
    rows.push_back(box_top);
    rows.push_back(box_bottom);
    return rows;
  };
  const std::vector<std::string> disabled_box(9, "TBTTTTTTTTTTW");
  const std::vector<std::string> empty_box(9, "TBWWWWWWWWWTW");
  // The position in this array is the stock image's index, so the entries must stay in index
  // order. B is black, W white, L light grey, G darker grey, and any other letter means the
  // background shows through.
  const Expected expected[15] = {
      {7, 5, {"TTTBTTT", "TTBBBTT", "TBBBBBT", "BBBBBBB", "TTTTTTT"}},
      {7, 5, {"TTTTTTT", "BBBBBBB", "TBBBBBT", "TTBBBTT", "TTTBTTT"}},
      {5, 7, {"TTTBT", "TTBBT", "TBBBT", "BBBBT", "TBBBT", "TTBBT", "TTTBT"}},
      {5, 7, {"TBTTT", "TBBTT", "TBBBT", "TBBBB", "TBBBT", "TBBTT", "TBTTT"}},
      {12, 12, {"TTTTGGGGTTTT", "TTGGBBBBGGTT", "TGBBWWWWBLWT", "TGBWWWWWWLWT", "GBWWWBBWWWLW",
                "GBWWBBBBWWLW", "GBWWBBBBWWLW", "GBWWWBBWWWLW", "TGBWWWWWWLWT", "TGBLWWWWLLWT",
                "TTWWLLLLWWTT", "TTTTWWWWTTTT"}},
      {12, 12, {"TTTTGGGGTTTT", "TTGGBBBBGGTT", "TGBBLLLLBLWT", "TGBLLLLLLLWT", "GBLLLBBLLLLW",
                "GBLLBBBBLLLW", "GBLLBBBBLLLW", "GBLLLBBLLLLW", "TGBLLLLLLLWT", "TGBLLLLLLLWT",
                "TTWWLLLLWWTT", "TTTTWWWWTTTT"}},
      {12, 12, {"TTTTGGGGTTTT", "TTGGBBBBGGTT", "TGBBWWWWBLWT", "TGBWWWWWWLWT", "GBWWWWWWWWLW",
                "GBWWWWWWWWLW", "GBWWWWWWWWLW", "GBWWWWWWWWLW", "TGBWWWWWWLWT", "TGBLWWWWLLWT",
                "TTWWLLLLWWTT", "TTTTWWWWTTTT"}},
      {12, 12, {"TTTTGGGGTTTT", "TTGGBBBBGGTT", "TGBBLLLLBLWT", "TGBLLLLLLLWT", "GBLLLLLLLLLW",
                "GBLLLLLLLLLW", "GBLLLLLLLLLW", "GBLLLLLLLLLW", "TGBLLLLLLLWT", "TGBLLLLLLLWT",
                "TTWWLLLLWWTT", "TTTTWWWWTTTT"}},
      {13, 13, box({"TBWWWWWWWWWTW", "TBWWWWWWWBWTW", "TBWWWWWWBBWTW", "TBWBWWWBBBWTW",
                    "TBWBBWBBBWWTW", "TBWBBBBBWWWTW", "TBWWBBBWWWWTW", "TBWWWBWWWWWTW",
                    "TBWWWWWWWWWTW"})},
      {13, 13, box(disabled_box)},
      {13, 13, box(empty_box)},
      {13, 13, box(disabled_box)},
      {5, 5, {"TBBBT", "BBBBB", "BBBBB", "BBBBB", "TBBBT"}},
      {7, 7, {"TTBBBTT", "TBTTTBT", "BTTTTTB", "BTTTTTB", "BTTTTTB", "TBTTTBT", "TTBBBTT"}},
      {5, 5, {"BBBBB", "BBBBB", "BBBBB", "BBBBB", "BBBBB"}},
  };
  auto* context = new RenderContext(port_);
  // Valid indexes run from 0 to 14; the neighbours on both sides must give null rather than read
  // outside the table.
  EXPECT_EQ(context->GetStockImage(15), nullptr);
  EXPECT_EQ(context->GetStockImage(-1), nullptr);
  EXPECT_EQ(StockImageDescriptor(15), nullptr);
  for (int i = 0; i < 15; ++i) {
    PortBitmap* image = context->GetStockImage(i);
    ASSERT_NE(image, nullptr) << i;
    const Expected& e = expected[i];
    ASSERT_EQ(image->width, e.width) << i;
    ASSERT_EQ(image->height, e.height) << i;
    // Checks the expectation itself before its rows are indexed, so a mistyped picture stops the
    // test instead of reading past the vector.
    ASSERT_EQ(static_cast<int>(e.rows.size()), e.height) << i;
    // Refilled for each image because all are drawn at the same place and a larger one would leave
    // pixels behind.
    screen().Fill(kGreen);  // what transparent pixels leave showing
    // The unequal offsets 1 and 2 reveal a draw that swaps x and y or ignores the position.
    context->DrawBitmap(1, 2, image);
    for (int y = 0; y < e.height; ++y) {
      ASSERT_EQ(static_cast<int>(e.rows[y].size()), e.width) << i;
      for (int x = 0; x < e.width; ++x) {
        uint32_t want = 0;
        switch (e.rows[y][x]) {
          case 'B': want = 0x000000; break;
          case 'W': want = 0xFFFFFF; break;
          case 'L': want = 0xDFDFDF; break;
          case 'G': want = 0x909090; break;
          default: want = kGreen; break;
        }
        ASSERT_EQ(screen().GetPixel(1 + x, 2 + y), want) << "image " << i << " at " << x << "," << y;
      }
    }
    // The pixel just right of the image's top row must still be background, so the draw did not
    // run over its width.
    EXPECT_EQ(screen().GetPixel(1 + e.width, 2), kGreen);
  }
  context->Destroy();
}

TEST_F(RenderContextTest, ColoursAreDerivedPerChannelAndReturnedAsDeviceColours) {
  auto* context = new RenderContext(port_);
  // Lightening lifts black to 0xB4 and brings white down to 0xF3, so neither end of the range
  // stays where it was.
  EXPECT_EQ(RenderContext::LightRgb(0x000000), 0xB4B4B4u);
  EXPECT_EQ(RenderContext::LightRgb(0xFFFFFF), 0xF3F3F3u);
  EXPECT_EQ(RenderContext::DarkRgb(0xFFFFFF), 0x919191u);
  // Darkening keeps roughly 57 percent of a channel: 255 becomes 145 (0x91) and 7 becomes 4.
  EXPECT_EQ(RenderContext::DarkRgb(0x000700), 0x000400u);
  // Input is 0xRRGGBB and the answer 0xBBGGRR: the bytes 12 34 56 come back as 56 34 12.
  EXPECT_EQ(context->SetColour(0x123456), 0x563412u);
  EXPECT_EQ(context->SetColourRgb(1, 2, 3), 0x030201u);
  EXPECT_EQ(context->LightColour(0xFF0000), 0xB4B4F3u);
  EXPECT_EQ(context->LightColourRgb(255, 0, 0), 0xB4B4F3u);
  // Red 255 becomes 0x91, green stays 0 and blue 70 becomes 0x28; with blue in the high byte that
  // reads 0x280091.
  EXPECT_EQ(context->DarkColourRgb(255, 0, 70), 0x280091u);
  EXPECT_EQ(context->DarkColour(0xFF0046), 0x280091u);
  // The input here is already a device colour, so 0x0000FF is red and gives the same answer as
  // LightColour(0xFF0000).
  EXPECT_EQ(context->LightenDeviceColour(0x0000FF), 0xB4B4F3u);  // red
  EXPECT_EQ(context->DarkenDeviceColour(0x4600FF), 0x280091u);
  EXPECT_EQ(context->GetSystemColour(4), 0xFF0000u);
  EXPECT_EQ(context->HasNativeVScrollBar(), 0);
  EXPECT_EQ(context->HasNativeHScrollBar(), 0);
  EXPECT_EQ(context->DrawNativeVScrollBar(Rect{0, 0, 10, 10}, 0, 1, 2, 3), 0);
  EXPECT_EQ(context->DrawNativeHScrollBar(Rect{0, 0, 10, 10}, 0, 1, 2, 3), 0);
  context->Destroy();
}

// The screen's top-left area as letters: '.' white, 'L' light, 'D' dark,
// 'B' blue, '?' anything else.
std::vector<std::string> Picture(const GdiSurface& s, int width, int height, uint32_t light,
                                 uint32_t dark) {
  std::vector<std::string> rows;
  for (int y = 0; y < height; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      uint32_t p = s.GetPixel(x, y);
      // The order of the tests matters: a light or dark colour equal to white shows as '.', and
      // one equal to blue shows as L or D rather than B.
      row += p == kWhite ? '.' : p == light ? 'L' : p == dark ? 'D' : p == kBlue ? 'B' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST_F(RenderContextTest, BevelsLinesAndFrames) {
  auto* context = new RenderContext(port_);
  const uint32_t light = 0x00FFFF, dark = 0x0000FF;
  // The rectangle covers 7 columns and 6 rows. Each of the two rings gives its whole right column
  // and bottom row to the dark colour, which produces the stepped corners at top right and bottom
  // left.
  context->DrawBevel(Rect{0, 0, 6, 5}, light, dark, 2);
  EXPECT_EQ(Picture(screen(), 8, 7, light, dark),
            (std::vector<std::string>{"LLLLLLD.", "LLLLLDD.", "LL...DD.", "LL...DD.",
                                      "LDDDDDD.", "DDDDDDD.", "........"}));

  screen().Fill(kWhite);
  // The arguments are y, then first and last x, both drawn: thickness 2 fills rows 1 and 2 from
  // column 2 to 5. The vertical line takes x, then first and last y.
  context->DrawHorizontalLine(1, 2, 5, light, 2);
  context->DrawVerticalLine(0, 3, 4, dark, 1);
  context->DrawHorizontalLine(6, 0, 7, light, 0);  // no thickness: nothing
  EXPECT_EQ(Picture(screen(), 7, 7, light, dark),
            (std::vector<std::string>{".......", "..LLLL.", "..LLLL.", "D......", "D......",
                                      ".......", "......."}));

  // The port's frame when it has one, else a bevel in the one colour.
  screen().Fill(kWhite);
  context->DrawFrame(Rect{0, 0, 4, 3}, light, 1, 0);
  // Clearing the entry makes the context take its fallback path. The port's frame above was blue
  // and stopped short of the right and bottom edges; the bevel uses the given colour and includes
  // them.
  ops_.DrawFrame = nullptr;
  context->DrawFrame(Rect{0, 5, 2, 6}, light, 1, 0);
  EXPECT_EQ(Picture(screen(), 5, 7, light, dark),
            (std::vector<std::string>{"BBBB.", "B..B.", "BBBB.", ".....", ".....", "LLL..",
                                      "LLL.."}));
  context->Destroy();
}

TEST_F(RenderContextTest, TilingCoversTheRectangleOnItsGridAndRestoresTheClip) {
  auto* context = new RenderContext(port_);
  // A 3x2 bitmap whose pixel (u, v) is the device colour 1 + u + 3 v.
  std::vector<uint8_t> rgb;
  for (int v = 0; v < 2; ++v)
    for (int u = 0; u < 3; ++u) {
      // Red is the low byte of a device colour, so the six pixels read back as 1 to 6. Each value
      // is unique and shows which tile pixel landed where; (1, 1) is 1 + 1 + 3 = 5.
      rgb.push_back(static_cast<uint8_t>(1 + u + 3 * v));  // red byte
      rgb.push_back(0);
      rgb.push_back(0);
    }
  ImageDescriptor d{};
  d.width = 3;
  d.height = 2;
  d.bytes_per_row = 9;
  d.format = kImageFormatRgb;
  d.pixels = rgb.data();
  PortBitmap* tile = context->CreateBitmap(&d);
  ASSERT_NE(tile, nullptr);

  // dx and dy move the tile grid relative to the rectangle's corner, without moving the rectangle.
  struct Case {
    Rect rect;
    int32_t dx, dy;
    Rect clip;
  };
  const Case cases[] = {
      {{0, 0, 3, 3}, 0, 0, {0, 0, 239, 267}},    // a tile starts on the last column
      {{2, 1, 10, 6}, 1, 0, {0, 0, 239, 267}},
      {{2, 1, 10, 6}, -4, -3, {0, 0, 239, 267}},
      {{2, 1, 10, 6}, 5, 1, {4, 3, 7, 4}},       // the clip cuts the rectangle
      {{-5, -5, 4, 4}, 0, 0, {0, 0, 239, 267}},
      {{20, 20, 30, 30}, 0, 0, {0, 0, 5, 5}},    // nothing in common with the clip
  };
  for (const Case& c : cases) {
    screen().Fill(kWhite);
    context->SetClip(c.clip);
    context->TileBitmap(c.rect, c.dx, c.dy, tile);
    Rect after;
    context->GetClip(&after);
    // The caller's clip must come back unchanged, also when the rectangle lies wholly outside it.
    EXPECT_TRUE(RectEquals(after, c.clip));
    Rect area = c.rect;
    IntersectRect(area, c.clip);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) {
        bool in = x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
        // % keeps the sign of the dividend, so 3 is added and the remainder taken again. With left
        // 2 and dx 1, x = 2 gives -1, then 2: the tile's last column.
        int u = ((x - (c.rect.left + c.dx)) % 3 + 3) % 3;
        int v = ((y - (c.rect.top + c.dy)) % 2 + 2) % 2;
        uint32_t want = in ? static_cast<uint32_t>(1 + u + 3 * v) : kWhite;
        ASSERT_EQ(screen().GetPixel(x, y), want)
            << "rect " << c.rect.left << "," << c.rect.top << " at " << x << "," << y;
      }
  }

  // Stretching goes into {x, y, x + width - 1, y + height - 1}.
  screen().Fill(kWhite);
  context->SetClip(Rect{0, 0, 239, 267});
  context->StretchBitmap(1, 1, 6, 4, tile);
  EXPECT_EQ(screen().GetPixel(1, 1), 1u);
  // The far corner is x = 1 + 6 - 1 and y = 1 + 4 - 1, and it shows the tile's last pixel, 6. The
  // next column and row stay white.
  EXPECT_EQ(screen().GetPixel(6, 4), 6u);
  EXPECT_EQ(screen().GetPixel(7, 4), kWhite);
  EXPECT_EQ(screen().GetPixel(6, 5), kWhite);
  PortBitmap* scaled = context->CreateScaledBitmap(tile, 6, 4);
  ASSERT_NE(scaled, nullptr);
  EXPECT_EQ(scaled->width, 6);
  EXPECT_EQ(scaled->height, 4);
  context->FreeScaledBitmap(scaled);
  EXPECT_EQ(context->CreateScaledBitmap(nullptr, 6, 4), nullptr);
  context->FreeBitmap(tile);

  // A descriptor the port refuses leaves nothing behind.
  d.format = 7;
  EXPECT_EQ(context->CreateBitmap(&d), nullptr);
  // Back to the 15 stock images: the tile's bitmap is gone as well as anything begun for the
  // refused descriptor.
  EXPECT_EQ(g_live_bitmaps, 15);
  // Null bitmaps are accepted by both draw calls; the test passes by getting through them.
  context->DrawBitmap(0, 0, nullptr);
  context->TileBitmap(Rect{0, 0, 5, 5}, 0, 0, nullptr);
  context->Destroy();
}

TEST_F(RenderContextTest, CharsToWidthFindsTheNearestBoundary) {
  auto* context = new RenderContext(port_);
  GdiPinFontFile("Arial", kSans);
  DeviceFont* device_font = port_->ops->CreateFont(port_, u"Arial", u"sans-serif", 12, 0, 0);
  ASSERT_NE(device_font, nullptr);
  FontRecord font{device_font->line_height, 0, device_font};
  // "Hello" at 12 points: cumulative widths 12 22 26 30 40.
  struct Case {
    int32_t width, limit, chars;
  };
  // A limit of -1 means none. Width 7 lies 7 from the start and 5 from the first boundary at 12,
  // so it gives 1; 39 is nearest to 40 and gives all 5. Negative widths give 0 and widths past the
  // end the full length.
  const Case cases[] = {
      {0, -1, 0},    {5, -1, 0},     {-5, -1, 0},  {7, -1, 1},  {21, -1, 2},
      {24, -1, 3},  // a tie goes on to the longer run
      {25, -1, 3},    {39, -1, 5},  {1000, -1, 5},
      {1000, 3, 2},  // stops before the limit
      {1000, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(context->CharsToWidth(c.width, u"Hello", &font, c.limit), c.chars)
        << c.width << " limit " << c.limit;
  EXPECT_EQ(context->CharsToWidth(100, u"", &font, -1), 0);
  EXPECT_EQ(context->CharsToWidth(100, nullptr, &font, -1), 0);
  EXPECT_EQ(context->GetTextWidth(u"Hello", &font), 40);
  EXPECT_EQ(context->GetTextWidthN(u"Hello", &font, 2), 22);
  // Height does not depend on how many characters are measured: both calls give 18.
  EXPECT_EQ(context->GetTextHeight(u"Hello", &font), 18);
  EXPECT_EQ(context->GetTextHeightN(u"Hello", &font, 2), 18);
  EXPECT_EQ(context->GetTextWidth(u"Hello", nullptr), 0);

  // Drawing forwards to the port with the record's font.
  context->DrawText(0, 0, u"Hello", 0x000000, kGreen, 1, &font);
  // The background box is as wide as the text: 40 pixels fill columns 0 to 39. Two characters
  // measure 22 and fill columns 0 to 21.
  EXPECT_EQ(screen().GetPixel(39, 1), kGreen);
  EXPECT_EQ(screen().GetPixel(40, 1), kWhite);
  context->DrawTextN(0, 30, u"Hello", 0x000000, kGreen, 1, &font, 2);
  EXPECT_EQ(screen().GetPixel(21, 31), kGreen);
  EXPECT_EQ(screen().GetPixel(22, 31), kWhite);
  context->DrawText(0, 60, u"Hello", 0x000000, kGreen, 1, nullptr);
  EXPECT_EQ(screen().GetPixel(1, 61), kWhite);
  // The font was made directly through the port, so the test deletes it there; the record merely
  // points to it.
  port_->ops->DeleteFont(port_, device_font);
  GdiPinFontFile("Arial", "");
  context->Destroy();
}

}  // namespace
