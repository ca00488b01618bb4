// The load of a picture: the first 1024 bytes pick the decoder (by
// signature, else by the stream's content type), the decoder reads the
// sniffed bytes and then the stream, and the decoded CachedImage is held.
// DocumentImageLoadJob also hands the picture to the document whose elements
// wait for it, and drops the document's waiting entry when it ends.
#pragma once

#include <cstdint>

#include "net/load_job.h"
#include "url/url.h"

class CachedImage;
struct WeakRef;

class ImageLoadJob : public LoadJob {
 public:
  static constexpr int32_t kSniffSize = 1024;
  static constexpr int32_t kDocumentImageMode = 2;

  ImageLoadJob(const Url* url, const char16_t* key, Browser* browser, int32_t mode);
  ~ImageLoadJob() override;

  // 0 with a picture (or when the address gave no bytes), -1 otherwise.
  int32_t Run() override;
  int32_t StartStream(UrlStream* stream) override;
  Browser* GetBrowser() override { return browser_; }
  HTMLDocument* GetDocument() override { return nullptr; }
  virtual void SetBrowser(Browser* browser) { browser_ = browser; }

  CachedImage* GetImage() const { return image_; }
  const char16_t* GetKey() const { return key_; }
  const Url* GetUrl() const { return &url_; }

 protected:
  void ReleaseStream();

  int32_t mode_;
  Url url_;
  Browser* browser_;
  CachedImage* image_ = nullptr;
  char16_t* key_ = nullptr;
  UrlStream* stream_ = nullptr;
  bool started_ = false;
  // The status callback's context (a document-image job's own).
  bool report_status_ = false;
};

class DocumentImageLoadJob : public ImageLoadJob {
 public:
  DocumentImageLoadJob(const Url* url, const char16_t* key, HTMLDocument* document, Browser* browser,
                       int32_t mode);
  ~DocumentImageLoadJob() override;

  int32_t Run() override;
  HTMLDocument* GetDocument() override;

 private:
  WeakRef* document_ = nullptr;
};

// The stream reader of image decoders: the sniffed bytes first, then the
// stream.  `state` is an ImageSniffState.
struct ImageSniffState {
  UrlStream* stream;
  const uint8_t* sniffed;
  int32_t remaining;
};
int32_t ReadSniffedThenStream(uint8_t* destination, int32_t capacity, void* state);

// The document's image job factory.
LoadJob* MakeDocumentImageLoadJob(const Url* url, const char16_t* key, HTMLDocument* document,
                                  Browser* browser);
