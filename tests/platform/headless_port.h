// A graphics port on a headless window, for tests that draw: the window's
// screen is what a user would see.
#pragma once

#include <memory>

#include "platform/graphics_port.h"
#include "platform/host_services.h"
#include "port/window.h"

struct HeadlessPort {
  std::unique_ptr<PortWindow> window;
  BrowserHostRecord host{};
  GraphicsPort* port = nullptr;

  // A window of the handset's client size with a white screen; `port` stays
  // null when something could not be made.
  HeadlessPort() {
    PortWindowOptions options;
    options.headless = 1;
    window = PortWindow::Create(options);
    if (!window) return;
    window->screen().Fill(0xFFFFFF);
    if (CreateGraphicsPort(&host, window.get()) == 0) port = host.port;
  }
  ~HeadlessPort() { DestroyGraphicsPort(port); }
  HeadlessPort(const HeadlessPort&) = delete;
  HeadlessPort& operator=(const HeadlessPort&) = delete;
};
