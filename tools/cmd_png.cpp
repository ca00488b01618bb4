// lorvasil-headless png [--width N] [--height H] [--system-fonts] PAGE OUT.png
//
// PAGE laid out as `layout` lays it out (a view N wide, 268 high), then drawn
// through the view's paint path into a white back buffer N by H and written
// as an RGB PNG.  H defaults to the height of the laid-out page (at most
// 32767).  The page is drawn by a view of the picture's size, which lays the
// page out again: a page lays out the same in any view height (a flow never
// resolves a percentage height), except for boxes fixed to the view.
#include <cstdint>
#include <cstring>
#include <string>

#include "port/png_file.h"
#include "port/window.h"
#include "tools/headless.h"
#include "tools/page_layout.h"

namespace {

constexpr const char* kCommand = "png";
constexpr const char* kUsage = "usage: png [--width N] [--height H] [--system-fonts] PAGE OUT.png";
// Pixels a picture may have (the back buffer and the window take 4 bytes
// each).
constexpr int64_t kLargestPicture = int64_t{1} << 26;

int RunPng(int argc, char** argv) {
  int32_t width = 240;
  int32_t height = 0;
  bool pin = true;
  const char* page = nullptr;
  const char* out = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--width") == 0 && i + 1 < argc) {
      if (!headless::ParseLayoutNumber(argv[++i], 1, headless::kLargestLayoutWidth, &width))
        return headless::Fail(kCommand, std::string("bad width ") + headless_quote(argv[i]));
    } else if (std::strcmp(argv[i], "--height") == 0 && i + 1 < argc) {
      if (!headless::ParseLayoutNumber(argv[++i], 1, headless::kLargestPngHeight, &height))
        return headless::Fail(kCommand, std::string("bad height ") + headless_quote(argv[i]));
    } else if (std::strcmp(argv[i], "--system-fonts") == 0) {
      pin = false;
    } else if (argv[i][0] != '-' && page == nullptr) {
      page = argv[i];
    } else if (argv[i][0] != '-' && out == nullptr) {
      out = argv[i];
    } else {
      return headless::Fail(kCommand, kUsage);
    }
  }
  if (page == nullptr || out == nullptr) return headless::Fail(kCommand, kUsage);
  headless::DejaVuFaces faces(pin);
  if (height == 0) {
    headless::LaidOutPage measured(width, headless::kLayoutViewHeight);
    if (int failed = measured.Load(kCommand, page)) return failed;
    height = measured.Height();
    if (height > headless::kLargestPngHeight) height = headless::kLargestPngHeight;
  }
  if (int64_t{width} * height > kLargestPicture)
    return headless::Fail(kCommand, "the picture is too large to draw (" + std::to_string(width) +
                                        " by " + std::to_string(height) + " pixels)");
  headless::LaidOutPage drawn(width, height);
  if (int failed = drawn.Load(kCommand, page)) return failed;
  PortWindow* window = drawn.browser().window();
  if (window == nullptr || !PortWritePng(out, window->screen()))
    return headless::Fail(kCommand, std::string("cannot write ") + out);
  return 0;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND(kCommand,
                          "png [--width N] [--height H] [--system-fonts] PAGE OUT.png   the page "
                          "laid out in a view N wide and drawn into an RGB PNG N by H",
                          RunPng)
