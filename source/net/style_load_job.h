// The load of a linked or imported style sheet: its text goes to the
// document's style engine in pieces, with the sheet's address as the base
// of its own addresses.  The job holds the engine locked and the document's
// drawing suspended from its making to its end, so a page is not drawn with
// half a sheet.
#pragma once

#include <cstdint>

#include "net/load_job.h"
#include "url/url.h"

class StyleEngine;

class StyleLoadJob : public LoadJob {
 public:
  StyleLoadJob(StyleEngine* engine, const Url* url, int32_t charset);
  ~StyleLoadJob() override;

  // The units given to the engine, or -1.
  int32_t Run() override;
  int32_t StartStream(UrlStream* stream) override;
  void Abort() override;
  Browser* GetBrowser() override { return browser_; }
  HTMLDocument* GetDocument() override;

  const Url* GetUrl() const { return &url_; }

 private:
  // Lets go of the engine: drawing resumes, and the engine is unlocked once.
  void LetGo(bool refresh);
  static bool TakeText(void* context, const char16_t* text, int32_t length);

  bool started_ = false;
  Url url_;
  StyleEngine* engine_ = nullptr;
  UrlStream* stream_ = nullptr;
  Browser* browser_ = nullptr;
  int32_t charset_ = -1;
  bool draw_locked_ = false;
};

LoadJob* MakeStyleLoadJob(StyleEngine* engine, const Url* url, int32_t charset);
