// The load of an external script: its text is appended to the SCRIPT
// element's script piece by piece and compiled at the end; running it is the
// element's side.  The job runs at once on a forced stream block, so the
// source is there before the parser goes on; when it was queued instead
// and the parser is waiting for it, the document's input goes on once it
// has arrived.
#pragma once

#include <cstdint>

#include "net/load_job.h"
#include "url/url.h"

class HTMLScriptElement;
struct WeakRef;

class ScriptLoadJob : public LoadJob {
 public:
  // Begins a load on the document; the address is the element's src text
  // against the document's base.
  ScriptLoadJob(HTMLScriptElement* element, HTMLDocument* document, int32_t charset);
  ~ScriptLoadJob() override;

  // The units appended, or -1.
  int32_t Run() override;
  int32_t StartStream(UrlStream* stream) override;
  void Abort() override;
  Browser* GetBrowser() override { return browser_; }
  HTMLDocument* GetDocument() override;
  HTMLElement* GetScriptElement() override;

  const Url* GetUrl() const { return &url_; }

 private:
  HTMLScriptElement* Element() const;
  void EndDocumentLoad();
  void Finish(bool compile);
  static bool TakeText(void* context, const char16_t* text, int32_t length);

  WeakRef* element_ = nullptr;
  WeakRef* document_ = nullptr;
  UrlStream* stream_ = nullptr;
  Browser* browser_ = nullptr;
  Url url_;
  int32_t charset_ = -1;
  bool load_ended_ = false;
  bool finished_ = false;
};
