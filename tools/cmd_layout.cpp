// lorvasil-headless layout [--width N] [--system-fonts] PAGE
//
// PAGE (a file read as UTF-8, or a local:/file: address) is laid out in a
// headless view N pixels wide (240, the handset's) and 268 high.  Prints the
// display tree from the BODY's box down, one display per line, indented two
// spaces per level; content nodes, placeholders and other displays that
// belong to no element are not printed and add no level.  A line is:
//   NAME X Y W H [float=left|right] [position=absolute|fixed|relative]
//        [hidden] [nowrap] [id="..."|"TEXT"]
// NAME is a box's element tag as `tree` prints it, `text` for a text run, or
// `display:N` (the display type) for a display without an element; X Y is
// the display's corner in page coordinates (the body's corner is 0 0); a box
// ends with its element's id when it has one, a text run with the text it
// draws.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "document/html_element.h"
#include "document/html_names.h"
#include "document/text_node.h"
#include "layout/box_display.h"
#include "layout/display_element.h"
#include "layout/layout_unit.h"
#include "platform/wide_string.h"
#include "tools/headless.h"
#include "tools/layout_dump.h"
#include "tools/page_layout.h"

namespace {

constexpr const char* kCommand = "layout";
constexpr const char* kUsage = "usage: layout [--width N] [--system-fonts] PAGE";

int RunLayout(int argc, char** argv) {
  int32_t width = 240;
  bool pin = true;
  const char* page = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--width") == 0 && i + 1 < argc) {
      if (!headless::ParseLayoutNumber(argv[++i], 1, headless::kLargestLayoutWidth, &width))
        return headless::Fail(kCommand, std::string("bad width ") + headless_quote(argv[i]));
    } else if (std::strcmp(argv[i], "--system-fonts") == 0) {
      pin = false;
    } else if (page == nullptr && argv[i][0] != '-') {
      page = argv[i];
    } else {
      return headless::Fail(kCommand, kUsage);
    }
  }
  if (page == nullptr) return headless::Fail(kCommand, kUsage);
  headless::DejaVuFaces faces(pin);
  headless::LaidOutPage laid_out(width, headless::kLayoutViewHeight);
  if (int failed = laid_out.Load(kCommand, page)) return failed;
  if (DisplayElement* body = laid_out.Body()) {
    headless::DumpDisplayTree(body, [](const std::string& piece) {
      std::fwrite(piece.data(), 1, piece.size(), stdout);
    });
  }
  return 0;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND(kCommand,
                          "layout [--width N] [--system-fonts] PAGE   the page laid out in a view N "
                          "wide: every box and text run with its rectangle",
                          RunLayout)
