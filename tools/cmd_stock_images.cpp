// stock-images OUT.png: the 15 built-in UI images side by side at 1:1 on
// white, two pixels apart, with one line per image on stdout.
#include <algorithm>
#include <cstdio>
#include <string>

#include "layout/render_context.h"
#include "layout/stock_images.h"
#include "tools/headless.h"
#include "tools/headless_canvas.h"

namespace {

// Draws the built-in images in a single row and saves the row as a PNG, printing each image's
// index, size and position. One pass over the descriptors sizes the canvas, then a second fetches
// and draws the images through a render context on the canvas's port.
constexpr int kMargin = 2;

int RunStockImages(int argc, char** argv) {
  if (argc != 2) return headless::Fail("stock-images", "usage: stock-images OUT.png");
  int width = kMargin, height = 0;
  for (int i = 0; i < kStockImageCount; ++i) {
    // Each image brings the gap to its right: widths 10 and 16 give 2 + 12 + 18 = 32, with the
    // images at x = 2 and x = 14.
    width += StockImageDescriptor(i)->width + kMargin;
    height = std::max(height, static_cast<int>(StockImageDescriptor(i)->height));
  }
  height += 2 * kMargin;
  headless::Canvas canvas(width, height);
  if (!canvas.ok()) return headless::Fail("stock-images", "cannot make a canvas");
  RenderContext* context = new RenderContext(canvas.port());
  int x = kMargin;
  for (int i = 0; i < kStockImageCount; ++i) {
    PortBitmap* image = context->GetStockImage(i);
    if (!image) {
      context->Destroy();
      return headless::Fail("stock-images", "image " + std::to_string(i) + " was not made");
    }
    context->DrawBitmap(x, kMargin, image);
    std::printf("image %d %dx%d at %d,%d\n", i, image->width, image->height, x, kMargin);
    x += image->width + kMargin;
  }
  // The context draws on the canvas's port, so it is released before the canvas is written out.
  context->Destroy();
  if (!canvas.Finish(argv[1]))
    return headless::Fail("stock-images", std::string("cannot write ") + argv[1]);
  return 0;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("stock-images",
                          "stock-images OUT.png   draw the 15 built-in UI images side by side",
                          RunStockImages)
