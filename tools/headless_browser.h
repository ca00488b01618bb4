// A browser on a headless window and graphics port, as the application makes
// one on its main window: for the commands that load pages and for the tests
// of page loading.  Its host accepts every navigation (unless told otherwise)
// and records every host event with its text.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "browser/host_browser.h"
#include "document/html_document.h"
#include "net/engine_services.h"
#include "net/page_load_job.h"
#include "platform/graphics_port.h"
#include "platform/host_services.h"
#include "port/window.h"
#include "url/url.h"

namespace headless {

struct RecordedHostEvent {
  int32_t code;
  bool has_text;  // codes 1, 2, 7, 8 and 9 carry a text
  std::u16string text;
};

class HeadlessBrowser {
 public:
  // `make` builds the browser on the host record (a test's own HostBrowser
  // subclass); null makes a plain HostBrowser.
  using BrowserMaker = HostBrowser* (*)(const BrowserHostRecord* host);
  explicit HeadlessBrowser(int width = kPortWindowDefaultWidth,
                           int height = kPortWindowDefaultHeight, BrowserMaker make = nullptr) {
    InstallEngineServices();
    PortWindowOptions options;
    options.headless = 1;
    options.client_width = width;
    options.client_height = height;
    window_ = PortWindow::Create(options);
    if (window_) {
      window_->screen().Fill(0xFFFFFF);
      CreateGraphicsPort(&host_, window_.get());
    }
    host_.event_callback = &HeadlessBrowser::OnHostEvent;
    host_.user_data = this;
    browser_ = make != nullptr ? make(&host_) : new HostBrowser(&host_, u"");
  }
  ~HeadlessBrowser() {
    delete browser_;
    DestroyGraphicsPort(host_.port);
  }
  HeadlessBrowser(const HeadlessBrowser&) = delete;
  HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

  HostBrowser* browser() const { return browser_; }
  HTMLDocument* document() const { return browser_->GetDocument(); }
  PortWindow* window() const { return window_.get(); }
  GraphicsPort* port() const { return host_.port; }
  const std::vector<RecordedHostEvent>& events() const { return events_; }
  void ClearEvents() { events_.clear(); }
  // What the host answers a navigation request: 1 accepts.
  void SetNavigationAnswer(int32_t answer) { navigation_answer_ = answer; }

  // Loads the address (parsed without a base) into the top document and runs
  // the load queue until it is empty.  0, or -1 for an address that does not
  // parse.
  int32_t LoadAndWait(const char16_t* address) {
    Url url;
    if (address == nullptr || url.Parse(address, nullptr) != 0) return -1;
    if (HTMLDocument* top = document()) top->Load(&url, 1);
    browser_->RunLoadQueue();
    return 0;
  }

 private:
  static int32_t OnHostEvent(Browser* browser, HostEvent* event) {
    BrowserHostRecord record{};
    static_cast<HostBrowser*>(browser)->GetHostRecord(&record);
    auto* self = static_cast<HeadlessBrowser*>(record.user_data);
    RecordedHostEvent seen{event->code, false, {}};
    const char16_t* text = nullptr;
    switch (event->code) {
      case kHostEventTitleChanged:
      case kHostEventUrlChanged:
      case kHostEventStatusText:
        text = event->GetText();
        seen.has_text = true;
        break;
      case kHostEventUnsupportedContent: {
        UnsupportedContentPayload payload;
        std::memcpy(&payload, event->payload, sizeof payload);
        text = payload.url;
        seen.has_text = true;
        break;
      }
      case kHostEventNavigationRequest: {
        NavigationRequestPayload payload;
        std::memcpy(&payload, event->payload, sizeof payload);
        text = payload.url;
        seen.has_text = true;
        break;
      }
      default:
        break;
    }
    if (text != nullptr) seen.text = text;
    self->events_.push_back(seen);
    return event->code == kHostEventNavigationRequest ? self->navigation_answer_ : 0;
  }

  std::unique_ptr<PortWindow> window_;
  BrowserHostRecord host_{};
  HostBrowser* browser_ = nullptr;
  std::vector<RecordedHostEvent> events_;
  int32_t navigation_answer_ = 1;
};

}  // namespace headless
