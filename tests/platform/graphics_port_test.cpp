#include "platform/graphics_port.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host_services.h"
#include "port/gdi.h"
#include "port/window.h"
#include "tests/platform/headless_port.h"
#include "tests/port/font_reference.h"

namespace {

const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Device colours (0x00BBGGRR).
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;

class PortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(headless_.port, nullptr);
    window_ = headless_.window.get();
    host_ = headless_.host;
    port_ = headless_.port;
    ops_ = port_->ops;
  }

  GdiSurface& screen() { return window_->screen(); }

  // Everything on the screen that differs from white, as a bounding box
  // (inclusive), or {0, 0, -1, -1}.
  Rect ChangedArea() {
    Rect r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 0; y < screen().height(); ++y)
      for (int x = 0; x < screen().width(); ++x)
        if (screen().GetPixel(x, y) != kWhite) {
          r.left = std::min(r.left, x);
          r.top = std::min(r.top, y);
          r.right = std::max(r.right, x);
          r.bottom = std::max(r.bottom, y);
        }
    return r.left == INT_MAX ? Rect{0, 0, -1, -1} : r;
  }

  // Expects every pixel of the screen to be `inside` within the rectangle
  // (inclusive) and `outside` elsewhere.
  void ExpectScreen(const Rect& r, uint32_t inside, uint32_t outside) {
    for (int y = 0; y < screen().height(); ++y)
      for (int x = 0; x < screen().width(); ++x) {
        bool in = x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
        ASSERT_EQ(screen().GetPixel(x, y), in ? inside : outside) << x << "," << y;
      }
  }

  void Fill(const Rect& r, uint32_t colour) { ops_->DrawRect(port_, &r, colour, colour, 1); }

  HeadlessPort headless_;
  PortWindow* window_ = nullptr;
  BrowserHostRecord host_{};
  GraphicsPort* port_ = nullptr;
  const GraphicsPortOps* ops_ = nullptr;
};

TEST(GraphicsPortCreation, ClearsTheHostRecordAndFillsPortAndServices) {
  int dummy = 0;
  BrowserHostRecord host{reinterpret_cast<GraphicsPort*>(&dummy),
                         reinterpret_cast<HostServices*>(&dummy),
                         reinterpret_cast<HostEventCallback>(&dummy), &dummy};
  EXPECT_EQ(CreateGraphicsPort(&host, nullptr), -1);
  EXPECT_EQ(host.port, nullptr);
  EXPECT_EQ(host.services, nullptr);
  EXPECT_EQ(host.event_callback, nullptr);
  EXPECT_EQ(host.user_data, nullptr);

  host.user_data = &dummy;
  PortWindowOptions options;
  options.headless = 1;
  auto window = PortWindow::Create(options);
  ASSERT_EQ(CreateGraphicsPort(&host, window.get()), 0);
  ASSERT_NE(host.port, nullptr);
  ASSERT_NE(host.services, nullptr);
  EXPECT_NE(host.services->PumpMessage, nullptr);
  EXPECT_EQ(host.user_data, nullptr);

  // The optional entries are the null ones; callers test them.
  const GraphicsPortOps* ops = host.port->ops;
  EXPECT_EQ(ops->GetFontAscent, nullptr);
  EXPECT_EQ(ops->DrawNativeVScrollBar, nullptr);
  EXPECT_EQ(ops->DrawNativeHScrollBar, nullptr);
  EXPECT_EQ(ops->TileBitmap, nullptr);
  static_assert(sizeof(GraphicsPortOps) == 38 * sizeof(void (*)()), "38 operations");
  void (*const* entries)() = reinterpret_cast<void (*const*)()>(ops);
  int null_entries = 0;
  for (int i = 0; i < 38; ++i) null_entries += entries[i] == nullptr;
  EXPECT_EQ(null_entries, 4);
  DestroyGraphicsPort(host.port);
}

TEST_F(PortTest, NestedDrawsCopyExactlyTheMergedDirtyRectangleAtTheOutermostEnd) {
  ops_->BeginDraw(port_);
  ops_->BeginDraw(port_);
  Fill(Rect{0, 0, 239, 267}, kRed);  // the whole back buffer
  Rect first{10, 10, 20, 20};
  ops_->InvalidateRect(port_, &first);
  Rect second{30, 5, 40, 12};
  ops_->InvalidateRect(port_, &second);
  ops_->EndDraw(port_);
  ExpectScreen(Rect{0, 0, -1, -1}, kWhite, kWhite);  // the inner end copies nothing
  ops_->EndDraw(port_);
  ExpectScreen(Rect{10, 5, 40, 20}, kRed, kWhite);

  // A draw with nothing invalidated copies nothing.
  ops_->BeginDraw(port_);
  Fill(Rect{0, 0, 239, 267}, kBlue);
  ops_->EndDraw(port_);
  ExpectScreen(Rect{10, 5, 40, 20}, kRed, kWhite);

  // An extra end is ignored; the next draw starts a new dirty rectangle.
  ops_->EndDraw(port_);
  ops_->BeginDraw(port_);
  Rect third{100, 100, 101, 101};
  ops_->InvalidateRect(port_, &third);
  ops_->EndDraw(port_);
  EXPECT_EQ(screen().GetPixel(100, 100), kBlue);
  EXPECT_EQ(screen().GetPixel(99, 100), kWhite);
  EXPECT_EQ(screen().GetPixel(41, 12), kWhite);
}

TEST_F(PortTest, DrawingOutsideAPairGoesStraightToTheWindow) {
  Fill(Rect{3, 4, 5, 6}, kGreen);
  ExpectScreen(Rect{3, 4, 5, 6}, kGreen, kWhite);
  Rect canvas;
  ops_->GetCanvasRect(port_, &canvas);
  EXPECT_TRUE(RectEquals(canvas, Rect{0, 0, 239, 267}));
  window_->SetClientSize(100, 50);
  ops_->GetCanvasRect(port_, &canvas);
  EXPECT_TRUE(RectEquals(canvas, Rect{0, 0, 99, 49}));
}

TEST_F(PortTest, CopiesToTheScreenStayInsideBothBuffers) {
  // The window grew after the port was made: the back buffer keeps its size.
  window_->SetClientSize(300, 300);
  screen().Fill(kWhite);
  ops_->BeginDraw(port_);
  Fill(Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, kGreen);
  Rect huge{-50, -50, 5000, 5000};
  ops_->InvalidateRect(port_, &huge);
  ops_->EndDraw(port_);
  ExpectScreen(Rect{0, 0, 239, 267}, kGreen, kWhite);

  // Rectangles at the ends of the coordinate range draw nothing and do not
  // overflow.
  for (const Rect& r : {Rect{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, Rect{INT_MIN, INT_MIN, INT_MIN, INT_MIN},
                        Rect{INT_MAX, 0, INT_MIN, 10}}) {
    ops_->DrawRect(port_, &r, kRed, kBlue, 1);
    ops_->DrawRect(port_, &r, kRed, kBlue, 0);
    ops_->DrawFrame(port_, &r, 0, 1, 0);
  }
  ExpectScreen(Rect{0, 0, 239, 267}, kGreen, kWhite);
}

TEST_F(PortTest, RectanglesFramesAndTheAlwaysBlueFrame) {
  struct Case {
    uint32_t edge, fill;
    int32_t fill_flag;
    uint32_t inside;  // what the pixels within the frame become
  };
  const Case cases[] = {
      {kRed, kGreen, 0, kWhite},  // frame only
      {kRed, kGreen, 1, kGreen},  // frame and inside
      {kRed, kRed, 1, kRed},      // one fill
  };
  for (const Case& c : cases) {
    screen().Fill(kWhite);
    Rect r{2, 3, 6, 7};
    ops_->DrawRect(port_, &r, c.edge, c.fill, c.fill_flag);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        bool in = x >= 2 && x <= 6 && y >= 3 && y <= 7;
        bool edge = in && (x == 2 || x == 6 || y == 3 || y == 7);
        uint32_t want = !in ? kWhite : edge ? c.edge : c.inside;
        ASSERT_EQ(screen().GetPixel(x, y), want) << x << "," << y;
      }
  }

  // DrawFrame ignores its colour, width and style and covers left to
  // right - 1 and top to bottom - 1.
  screen().Fill(kWhite);
  Rect frame{2, 3, 6, 7};
  ops_->DrawFrame(port_, &frame, kGreen, 3, 1);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      bool in = x >= 2 && x <= 5 && y >= 3 && y <= 6;
      bool edge = in && (x == 2 || x == 5 || y == 3 || y == 6);
      ASSERT_EQ(screen().GetPixel(x, y), edge ? kBlue : kWhite) << x << "," << y;
    }
}

TEST_F(PortTest, TheClipFollowsTheTarget) {
  Rect clip;
  ops_->GetClip(port_, &clip);
  EXPECT_TRUE(RectEquals(clip, Rect{0, 0, 0, 0}));
  // Set while drawing to the window, then a draw opens: the back buffer is
  // clipped as well.
  Rect wanted{5, 5, 9, 9};
  ops_->SetClip(port_, &wanted);
  ops_->GetClip(port_, &clip);
  EXPECT_TRUE(RectEquals(clip, wanted));
  ops_->BeginDraw(port_);
  Fill(Rect{0, 0, 239, 267}, kBlack);  // the back buffer starts white
  Fill(Rect{0, 0, 20, 20}, kRed);
  Rect all{0, 0, 239, 267};
  ops_->InvalidateRect(port_, &all);
  ops_->SetClip(port_, &all);
  ops_->EndDraw(port_);
  // The back buffer's white outside the clip shows that the black fill was
  // clipped too; only the clip area was drawn.
  ExpectScreen(Rect{5, 5, 9, 9}, kRed, kWhite);
  // Back at the window, the clip last set holds there.
  Fill(Rect{0, 0, 239, 267}, kGreen);
  ExpectScreen(Rect{0, 0, 239, 267}, kGreen, kGreen);
}

TEST_F(PortTest, SystemColoursDrawAsTheirTableSays) {
  // As 0x00RRGGBB pixel values (entry 1 is red, entry 4 blue).
  const uint32_t rgb[16] = {0x000000, 0xFF0000, 0x00FF00, 0x7F7F00, 0x0000FF, 0xFF00FF,
                            0x007F7F, 0xA8A8A8, 0x606060, 0xFF7F7F, 0x7F9B7F, 0xFFFF00,
                            0x7F7FFF, 0xFF7FFF, 0x00FFFF, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) {
    Rect r{i * 4, 0, i * 4 + 3, 3};
    Fill(r, ops_->GetSystemColour(port_, i));
    EXPECT_EQ(screen().row(1)[i * 4 + 1], rgb[i]) << "entry " << i;
    EXPECT_EQ(ops_->DeviceColourToRgb(port_, ops_->GetSystemColour(port_, i)), rgb[i]);
  }
  EXPECT_EQ(ops_->GetSystemColour(port_, 16), 0u);
  EXPECT_EQ(ops_->GetSystemColour(port_, -1), 0u);
  int32_t error = 5;
  EXPECT_EQ(ops_->MapColour(port_, 0x123456, &error), 0x563412u);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(ops_->MapColour(port_, 0x123456, nullptr), 0x563412u);
}

TEST(FontFamilies, MatchFontFamilyFollowsTheFamilyTables) {
  HeadlessPort headless;
  GraphicsPort* port = headless.port;
  ASSERT_NE(port, nullptr);
  const char16_t* const* faces = port->ops->GetFontFaceNames(port);
  const char16_t* const* generics = port->ops->GetGenericFamilyNames(port);
  int32_t count = port->ops->GetFontFamilyCount(port);
  EXPECT_EQ(count, 7);
  struct Case {
    const char16_t* list;
    const char16_t* second;
    int32_t row;
  };
  const Case cases[] = {
      {u"Helvetica, sans-serif", nullptr, 0},  // through Arial's generic name
      {u"serif", nullptr, 2},
      {u"Courier New", nullptr, 1},  // the name stops at the space
      {u"'Times New Roman', fantasy", nullptr, -1},
      {u"\"Verdana\"", nullptr, 3},
      {u"COURIER", nullptr, 1},
      {u"  ,monospace", nullptr, 1},
      {u"Ari, Courier", nullptr, 0},  // compared over the name's length
      {u"sans", nullptr, -1},         // the last name is compared whole
      {u"fantasy, Verdana", u"Arial", 3},  // the whole first list comes first
      {u"fantasy", u"Times", 2},
      {nullptr, u"Arial", 0},
      {nullptr, nullptr, -1},
      {u"\"\", serif", nullptr, 2},  // an empty name matches nothing
      {u"'Courier", nullptr, 1},     // an unclosed quote runs to the end
      {u"123, -", nullptr, -1},
  };
  for (const Case& c : cases) {
    std::string shown;  // the lists are ASCII
    for (const char16_t* p = c.list; p && *p; ++p) shown += static_cast<char>(*p);
    EXPECT_EQ(MatchFontFamily(c.list, c.second, faces, generics, count), c.row) << shown;
  }
  EXPECT_EQ(faces[4], nullptr);
  EXPECT_EQ(generics[6], nullptr);
}

TEST_F(PortTest, FontsTakeLineHeightsFromTheirPointSize) {
  struct Case {
    int32_t points, line_height;
  };
  for (const Case& c : {Case{6, 10}, Case{8, 13}, Case{9, 14}, Case{12, 18}, Case{36, 50}})
    EXPECT_EQ(FontLineHeight(c.points), c.line_height) << c.points;

  GdiPinFontFile("Arial", kSans);
  DeviceFont* font = ops_->CreateDefaultFont(port_);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(ops_->GetFontHeight(port_, font), 13);
  EXPECT_EQ(ops_->GetTextHeight(port_, u"x", font), 13);
  EXPECT_EQ(ops_->GetTextHeightN(port_, u"x", font, 1), 13);
  // 8 points at 96 dpi: a 10-pixel em (10.67 truncated).
  EXPECT_EQ(static_cast<GdiFont*>(font->handle)->pixel_size(), 10);
  ops_->DeleteFont(port_, font);

  DeviceFont* bold = ops_->CreateFont(port_, u"Arial", u"sans-serif", 12, kFontStyleBold, 0);
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(bold->line_height, 18);
  EXPECT_EQ(static_cast<GdiFont*>(bold->handle)->pixel_size(), 16);
  ops_->DeleteFont(port_, bold);

  EXPECT_EQ(ops_->CreateFont(port_, nullptr, u"sans-serif", 8, 0, 0), nullptr);
  // A face that cannot be made falls back to the generic name, once.
  GdiPinFontFile("Broken Face", "/nonexistent/broken.ttf");
  DeviceFont* fallback = ops_->CreateFont(port_, u"Broken Face", u"Arial", 8, 0, 0);
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(static_cast<GdiFont*>(fallback->handle)->file(), kSans);
  ops_->DeleteFont(port_, fallback);
  EXPECT_EQ(ops_->CreateFont(port_, u"Broken Face", nullptr, 8, 0, 0), nullptr);
  GdiPinFontFile("Broken Face", "");
  GdiPinFontFile("Arial", "");
}

TEST_F(PortTest, TextIsMeasuredByUnitsAndDrawnOpaqueOrTransparent) {
  GdiPinFontFile("Arial", kSans);
  DeviceFont* font = ops_->CreateFont(port_, u"Arial", u"sans-serif", 12, 0, 0);
  ASSERT_NE(font, nullptr);
  const char16_t* text = u"Hello, W\u00f6rld";
  const std::vector<int> reference = ReferenceExtents(kSans, 16, text);  // 12 pt: 16 px em
  ASSERT_EQ(reference.size(), 12u);
  EXPECT_EQ(ops_->GetTextWidthN(port_, text, font, 5), reference[4]);  // "Hello"
  EXPECT_EQ(ops_->GetTextWidth(port_, text, font), reference.back());
  EXPECT_EQ(ops_->GetTextWidthN(port_, text, font, 0), 0);
  EXPECT_EQ(ops_->GetTextWidthN(port_, text, nullptr, 5), 0);
  EXPECT_EQ(ops_->GetTextWidthN(port_, u"\U0001D538", font, 2),
            ops_->GetTextWidthN(port_, u"\U0001D538!", font, 2));

  // Opaque: exactly the cell behind the run changes, ink on the background.
  const GdiFont& gdi_font = *static_cast<GdiFont*>(font->handle);
  ops_->DrawTextN(port_, 10, 20, text, kBlack, kGreen, 1, font, 5);
  const int hello = reference[4];
  Rect cell{10, 20, 10 + hello - 1, 20 + gdi_font.cell_height() - 1};
  EXPECT_TRUE(RectEquals(ChangedArea(), cell));
  int black = 0;
  for (int y = cell.top; y <= cell.bottom; ++y)
    for (int x = cell.left; x <= cell.right; ++x) {
      uint32_t p = screen().GetPixel(x, y);
      black += p == kBlack;
      ASSERT_EQ(p & 0xFF00FF, 0u) << "only blends of black over green: " << x << "," << y;
    }
  EXPECT_GT(black, 20);

  // Transparent: the ink only, within the run's advance and cell.
  screen().Fill(kWhite);
  ops_->DrawText(port_, 10, 20, u"Hello", kRed, kGreen, 0, font);
  Rect ink = ChangedArea();
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 10 + hello);
  EXPECT_GE(ink.top, 20);
  EXPECT_LE(ink.bottom, cell.bottom);
  for (int y = 0; y < screen().height(); ++y)
    for (int x = 0; x < screen().width(); ++x)
      ASSERT_NE(screen().GetPixel(x, y), kGreen);

  // Text at the far ends of the coordinate range draws nothing and does not
  // fault.
  screen().Fill(kWhite);
  ops_->DrawText(port_, INT_MAX - 2, INT_MAX - 2, text, kBlack, kGreen, 1, font);
  ops_->DrawText(port_, INT_MIN, INT_MIN, text, kBlack, kGreen, 1, font);
  ops_->DrawText(port_, 0, 0, nullptr, kBlack, kGreen, 1, font);
  ops_->DrawTextN(port_, 0, 0, text, kBlack, kGreen, 1, font, -4);
  ExpectScreen(Rect{0, 0, -1, -1}, kWhite, kWhite);
  ops_->DeleteFont(port_, font);
  GdiPinFontFile("Arial", "");
}

// A palette image: rows of indexes into {black, white, red, grey}.
struct PaletteImage {
  std::vector<uint8_t> palette{0, 0, 0, 255, 255, 255, 255, 0, 0, 128, 128, 128};
  std::vector<uint8_t> pixels;
  ImageDescriptor descriptor{};

  PaletteImage(int width, int height, std::vector<uint8_t> indexes, int32_t transparent,
               uint16_t transparent_index, int32_t count = 4)
      : pixels(std::move(indexes)) {
    descriptor.width = width;
    descriptor.height = height;
    descriptor.bytes_per_row = width;
    descriptor.format = kImageFormatIndexed;
    descriptor.transparent = transparent;
    descriptor.transparent_index = transparent_index;
    descriptor.palette_count = count;
    descriptor.palette = palette.data();
    descriptor.pixels = pixels.data();
  }
};

TEST_F(PortTest, PaletteBitmapsNeverReadPastThePalette) {
  const uint32_t grey = 0x808080;
  struct Case {
    const char* what;
    int32_t transparent;
    uint16_t transparent_index;
    int32_t count;
    std::vector<uint32_t> drawn;  // indexes 0, 1, 2, 3, 4, 200 over white...
  };
  // ...drawn over a green screen so that transparent pixels show green.
  const Case cases[] = {
      {"opaque", 0, 0, 4, {kBlack, kWhite, kRed, grey, grey, grey}},
      {"key red", 1, 2, 4, {kBlack, kWhite, kGreen, grey, kGreen, kGreen}},
      {"short palette", 0, 0, 2, {kBlack, kWhite, kWhite, kWhite, kWhite, kWhite}},
      {"key past the palette", 1, 9, 3, {kBlack, kWhite, kRed, kGreen, kGreen, kGreen}},
      {"no palette", 0, 0, 0, {kBlack, kBlack, kBlack, kBlack, kBlack, kBlack}},
  };
  for (const Case& c : cases) {
    PaletteImage image(6, 1, {0, 1, 2, 3, 4, 200}, c.transparent, c.transparent_index, c.count);
    DeviceBitmap* bitmap = ops_->CreateBitmap(port_, &image.descriptor);
    ASSERT_NE(bitmap, nullptr) << c.what;
    EXPECT_EQ(ops_->GetBitmapWidth(port_, bitmap), 6);
    EXPECT_EQ(ops_->GetBitmapHeight(port_, bitmap), 1);
    EXPECT_EQ(bitmap->transparent, c.transparent ? 1u : 0u);
    screen().Fill(kGreen);
    ops_->DrawBitmap(port_, 3, 2, bitmap);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(screen().GetPixel(3 + x, 2), c.drawn[x]) << c.what << " " << x;
    ops_->FreeBitmap(port_, bitmap);
  }
}

TEST_F(PortTest, BitmapDescriptorsAreCheckedAndLeftUnchanged) {
  // Two RGB pixels, red then blue, with a key of blue; padding in each row.
  const uint8_t rows[] = {255, 0, 0, 0, 0, 255, 9, 9, 0, 0, 255, 255, 0, 0, 9, 9};
  std::vector<uint8_t> pixels(rows, rows + sizeof rows);
  ImageDescriptor d{};
  d.width = 2;
  d.height = 2;
  d.bytes_per_row = 8;
  d.format = kImageFormatRgb;
  d.transparent = 1;
  d.transparent_red = 0;
  d.transparent_green = 0;
  d.transparent_blue = 255;
  d.pixels = pixels.data();
  DeviceBitmap* bitmap = ops_->CreateBitmap(port_, &d);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->key_colour, kBlue);
  EXPECT_EQ(std::vector<uint8_t>(rows, rows + sizeof rows), pixels);  // input untouched
  // A second bitmap from the same descriptor is the same.
  DeviceBitmap* again = ops_->CreateBitmap(port_, &d);
  ops_->DrawBitmap(port_, 0, 0, bitmap);
  ops_->DrawBitmap(port_, 4, 0, again);
  for (int x : {0, 4}) {
    EXPECT_EQ(screen().GetPixel(x, 0), kRed);
    EXPECT_EQ(screen().GetPixel(x + 1, 0), kWhite);  // key: left alone
    EXPECT_EQ(screen().GetPixel(x, 1), kWhite);
    EXPECT_EQ(screen().GetPixel(x + 1, 1), kRed);
  }
  ops_->FreeBitmap(port_, again);

  // Scaled copies keep the key; stretching draws into the inclusive rectangle.
  DeviceBitmap* scaled = ops_->CreateScaledBitmap(port_, bitmap, 4, 6);
  ASSERT_NE(scaled, nullptr);
  EXPECT_EQ(ops_->GetBitmapWidth(port_, scaled), 4);
  EXPECT_EQ(ops_->GetBitmapHeight(port_, scaled), 6);
  EXPECT_EQ(scaled->transparent, 1u);
  EXPECT_EQ(scaled->key_colour, kBlue);
  screen().Fill(kWhite);
  Rect into{10, 10, 13, 15};
  ops_->StretchBitmap(port_, &into, bitmap);  // straight: the key shows
  EXPECT_EQ(screen().GetPixel(10, 10), kRed);
  EXPECT_EQ(screen().GetPixel(13, 10), kBlue);
  EXPECT_EQ(screen().GetPixel(11, 13), kBlue);
  EXPECT_EQ(screen().GetPixel(13, 15), kRed);
  EXPECT_TRUE(RectEquals(ChangedArea(), into));
  ops_->FreeScaledBitmap(port_, scaled);
  EXPECT_EQ(ops_->CreateScaledBitmap(port_, bitmap, 0, 5), nullptr);
  EXPECT_EQ(ops_->CreateScaledBitmap(port_, nullptr, 5, 5), nullptr);
  ops_->FreeBitmap(port_, bitmap);

  // Refused: unknown formats, rows shorter than the width, no pixels.
  ImageDescriptor bad = d;
  bad.format = 2;
  EXPECT_EQ(ops_->CreateBitmap(port_, &bad), nullptr);
  bad = d;
  bad.bytes_per_row = 5;
  EXPECT_EQ(ops_->CreateBitmap(port_, &bad), nullptr);
  bad = d;
  bad.pixels = nullptr;
  EXPECT_EQ(ops_->CreateBitmap(port_, &bad), nullptr);
  bad = d;
  bad.width = -2;
  EXPECT_EQ(ops_->CreateBitmap(port_, &bad), nullptr);
  EXPECT_EQ(ops_->CreateBitmap(port_, nullptr), nullptr);
  ops_->DrawBitmap(port_, 0, 0, nullptr);
  ops_->FreeBitmap(port_, nullptr);
}

TEST_F(PortTest, PumpMessageDispatchesTakesQuitAndNeverWaitsWithoutTheFlag) {
  HostServices* services = host_.services;
  int32_t exit_code = 0;
  EXPECT_EQ(services->PumpMessage(services, 0, &exit_code), 0);  // nothing queued
  std::vector<int64_t> seen;
  int32_t nesting_inside = -1;
  window_->SetHandler([&](PortWindow&, const PortMessage& m) -> int64_t {
    seen.push_back(m.a);
    nesting_inside = HostMessageNesting();
    return 0;
  });
  PortMessage m;
  m.kind = PortMessageKind::kUser;
  m.a = 5;
  window_->PostMessage(m);
  m.a = 6;
  window_->PostMessage(m);
  window_->PostQuitMessage(9);
  EXPECT_EQ(services->PumpMessage(services, 0, &exit_code), 0);
  EXPECT_EQ(services->PumpMessage(services, 1, &exit_code), 0);
  EXPECT_EQ(seen, (std::vector<int64_t>{5, 6}));
  EXPECT_EQ(nesting_inside, 1);
  EXPECT_EQ(HostMessageNesting(), 0);
  EXPECT_EQ(services->PumpMessage(services, 1, &exit_code), -1);
  EXPECT_EQ(exit_code, 9);
}

}  // namespace
