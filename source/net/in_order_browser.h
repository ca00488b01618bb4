// InOrderBrowser: the smallest browser that loads pages.  It owns one top
// document, accepts every navigation, reserves a stream for each job and runs
// the queued jobs in order.  The headless tool and tests load addresses
// through it; the application's browser adds history, views, the host and
// everything else.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "document/browser.h"

class InOrderBrowser : public Browser {
 public:
  InOrderBrowser();
  ~InOrderBrowser() override;

  // Loads the address (parsed without a base) into the top document and
  // runs the queue until it is empty.  0, or -1 for an address that does
  // not parse.
  int32_t LoadAndWait(const char16_t* address);
  // Runs queued jobs in order until none is left.
  void RunLoadQueue();

  HTMLDocument* GetTopDocument() override { return document_; }
  // Host events seen, by code.
  const std::vector<int32_t>& HostEvents() const { return host_events_; }
  const std::u16string& StatusText() const { return status_; }

  NamedHandler* GetTagHandler(int32_t) override { return nullptr; }
  int32_t SendHostEvent(HostEvent* record) override;
  void OnTitleChanged(const char16_t*) override {}
  const char16_t* GetStatusText() override { return status_.c_str(); }
  int32_t RequestNavigation(LoadJob* job, const Url* url, const Url* base, HTMLDocument* document,
                            int32_t run_now) override;
  int32_t StopDocumentLoads(HTMLDocument* document) override;
  void CancelJobsForDocument(HTMLDocument* document, int32_t script_only) override;
  void CancelScriptJobsForDocument(HTMLDocument* document) override;
  void Lock() override {}
  void Unlock() override {}
  void ForgetDocumentHistory(HTMLDocument*) override {}
  void SetStatusText(const char16_t* text) override { status_ = text != nullptr ? text : u""; }

 private:
  HTMLDocument* document_;
  std::deque<LoadJob*> queue_;
  std::vector<int32_t> host_events_;
  std::u16string status_;
  bool running_ = false;
};
