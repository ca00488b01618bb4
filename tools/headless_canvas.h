// A headless window with a graphics port on it, for the commands that draw:
// they draw between BeginDraw and EndDraw as the engine does, and write what
// the window then shows as a PNG file.
#pragma once

#include <memory>
#include <string>

#include "platform/graphics_port.h"
#include "platform/host_services.h"
#include "port/png_file.h"
#include "port/window.h"

namespace headless {

class Canvas {
 public:
  // A canvas of the given size, white unless another 0x00RRGGBB background
  // is given; check ok() before use.
  Canvas(int width, int height, uint32_t background = 0xFFFFFF) {
    PortWindowOptions options;
    options.headless = 1;
    options.client_width = width;
    options.client_height = height;
    window_ = PortWindow::Create(options);
    if (window_ && CreateGraphicsPort(&host_, window_.get()) == 0) port_ = host_.port;
    if (!port_) return;
    Rect all{0, 0, width - 1, height - 1};
    port_->ops->BeginDraw(port_);
    port_->ops->SetClip(port_, &all);
    port_->ops->DrawRect(port_, &all, background, background, 1);
    port_->ops->InvalidateRect(port_, &all);
  }
  ~Canvas() {
    if (port_) DestroyGraphicsPort(port_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  bool ok() const { return port_ != nullptr; }
  GraphicsPort* port() const { return port_; }

  // Ends the draw (the back buffer reaches the screen) and writes the screen.
  bool Finish(const std::string& path) {
    port_->ops->EndDraw(port_);
    return PortWritePng(path, window_->screen());
  }
  // Ends the draw and answers what the window shows.
  const GdiSurface& End() {
    port_->ops->EndDraw(port_);
    return window_->screen();
  }

 private:
  std::unique_ptr<PortWindow> window_;
  BrowserHostRecord host_{};
  GraphicsPort* port_ = nullptr;
};

}  // namespace headless
