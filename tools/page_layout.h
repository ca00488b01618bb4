// A page laid out in a headless view, for the layout and png commands: the
// page is built as the other page commands build it (a file read as UTF-8,
// or a local:/file: address) in a browser whose window is the view's size,
// and one paint of the window formats the page (the body box takes the
// view's width and lays itself out).  Unless told otherwise the port's four
// faces are pinned to the DejaVu files, so that positions do not move with
// the machine's fonts.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/html_body_element.h"
#include "document/html_document.h"
#include "layout/display_manager.h"
#include "platform/engine_options.h"
#include "platform/graphics_port.h"
#include "port/gdi.h"
#include "tools/headless.h"
#include "tools/headless_browser.h"
#include "tools/page_in_browser.h"
#include "tools/transcoder_setting.h"

namespace headless {

constexpr int32_t kLayoutViewHeight = 268;
constexpr int32_t kLargestLayoutWidth = 16384;
constexpr int32_t kLargestPngHeight = 32767;

// Pins each face of the port to a DejaVu file while it lives (when the
// files are there).
class DejaVuFaces {
 public:
  explicit DejaVuFaces(bool pin) {
    if (!pin) return;
    for (const Face& face : kFaces) {
      std::string file = std::string(kFolder) + face.file;
      if (FILE* f = std::fopen(file.c_str(), "rb")) {
        std::fclose(f);
        GdiPinFontFile(face.name, file);
        pinned_ = true;
      }
    }
  }
  ~DejaVuFaces() {
    if (!pinned_) return;
    for (const Face& face : kFaces) GdiPinFontFile(face.name, "");
  }
  DejaVuFaces(const DejaVuFaces&) = delete;
  DejaVuFaces& operator=(const DejaVuFaces&) = delete;

 private:
  struct Face {
    const char* name;
    const char* file;
  };
  static constexpr const char* kFolder = "/usr/share/fonts/truetype/dejavu/";
  static constexpr Face kFaces[] = {{"Arial", "DejaVuSans.ttf"},
                                    {"Courier", "DejaVuSansMono.ttf"},
                                    {"Times", "DejaVuSerif.ttf"},
                                    {"Verdana", "DejaVuSans.ttf"}};
  bool pinned_ = false;
};

// The page in a view `width` by `height`.
class LaidOutPage {
 public:
  // The options the engine's start-up writes come first: the page colours
  // are read from them when the browser makes its document.
  LaidOutPage(int32_t width, int32_t height) : options_(WriteOptions()), browser_(width, height) {}

  // 0, or the exit code after printing the reason.
  int Load(const char* command, const char* page) {
    if (int failed = ApplyTranscoderSetting(command)) return failed;
    int failed = 0;
    document_ = BuildPageInBrowser(&browser_, command, page, &failed);
    if (document_ == nullptr) return failed;
    // What the page asked for (style sheets hold the view's drawing until
    // they come or fail) is loaded before the page is drawn.
    browser_.browser()->RunLoadQueue();
    document_ = browser_.document();
    if (document_ == nullptr) return Fail(command, "no document");
    Paint();
    return 0;
  }
  // One paint of the whole window, as the host paints after an event, over
  // a back buffer made white first (what no display paints stays white).
  void Paint() {
    if (GraphicsPort* port = browser_.port()) {
      Rect all;
      port->ops->GetCanvasRect(port, &all);
      port->ops->BeginDraw(port);
      port->ops->SetClip(port, &all);
      port->ops->DrawRect(port, &all, 0xFFFFFF, 0xFFFFFF, 1);
      port->ops->InvalidateRect(port, &all);
      port->ops->EndDraw(port);
    }
    if (DisplayManager* view = browser_.browser()->GetViewManager()) {
      view->Invalidate();
      view->PaintDirtyRects();
    }
  }
  HTMLDocument* document() const { return document_; }
  // The BODY's display, or null.
  DisplayElement* Body() const {
    HTMLBodyElement* body = document_ != nullptr ? document_->GetBody() : nullptr;
    return body != nullptr ? body->GetExistingDisplay() : nullptr;
  }
  // The height of the laid-out page: the body's with everything that hangs
  // out of it below, at least 1.
  int32_t Height() const {
    DisplayElement* body = Body();
    if (body == nullptr) return 1;
    Rect bounds;
    body->GetBounds(&bounds);
    int64_t bottom = bounds.bottom;
    return bottom < 0 ? 1 : static_cast<int32_t>(bottom >= INT32_MAX ? INT32_MAX : bottom + 1);
  }
  HeadlessBrowser& browser() { return browser_; }

 private:
  static bool WriteOptions() {
    EngineOptions::SetDefaults();
    EngineOptions::ApplyShellOptions();
    return true;
  }

  bool options_;
  HeadlessBrowser browser_;
  HTMLDocument* document_ = nullptr;
};

// Reads "--width N" / "--height N" style numbers.
inline bool ParseLayoutNumber(const char* text, int32_t low, int32_t high, int32_t* out) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (!text[0] || *end || value < low || value > high) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

}  // namespace headless
