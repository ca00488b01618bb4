// Decoded pictures and the per-document image cache.
//
// A CachedImage is reference counted and remembers the address it came from
// (the key a document requested it under), its decode status and how to draw
// itself into a rectangle, once or tiled.  A still picture is a BitmapImage:
// one device bitmap plus one scaled copy kept for the last other size asked.
// Animated GIFs are GifAnimations (gif_decoder.h).
//
// An ImageCache is a most-recently-used list of images.  An image whose last
// reference goes returns to its cache, which keeps finished images while the
// bytes in use stay below the keep threshold and deletes the others.
//
// UI thread only.
#pragma once

#include <cstdint>

#include "layout/render_context.h"
#include "platform/rect.h"

class ImageCache;

// Decode results, kept as an image's status and a decoder's error code.
enum ImageStatus : int32_t {
  kImageDecoded = 0,
  kImageInputError = 1,
  kImageFormatError = 2,
  kImageMemoryError = 3,
  kImageCorrupt = 4,       // also the status while decoding
  kImageGifTrailer = 5,    // a GIF decoded through its trailer
};

// What a holder keeps between draws of an animated image.
class AnimationState {
 public:
  virtual ~AnimationState() = default;
  virtual void Advance() = 0;
  // Milliseconds until the next frame is due, at least 1.
  virtual int32_t TimeToNextFrame() = 0;
  virtual int32_t IsFinished() = 0;
};

class CachedImage {
 public:
  CachedImage(const char16_t* url, int32_t initial_count);
  virtual ~CachedImage();
  CachedImage(const CachedImage&) = delete;
  CachedImage& operator=(const CachedImage&) = delete;

  virtual void AddRef();
  virtual int32_t GetRefCount() const { return ref_count_; }
  virtual const char16_t* GetUrl() const { return url_; }
  // 1 when both addresses exist and are equal, letter case ignored.
  virtual int32_t MatchesUrl(const char16_t* url) const;
  // At 0 the image goes back to its cache or, outside one, deletes itself.
  virtual void Release();
  virtual uint32_t GetByteSize() const = 0;
  virtual int32_t GetWidth() const { return 0; }
  virtual int32_t GetHeight() const { return 0; }
  virtual void SetStatus(int32_t status) { status_ = status; }
  virtual int32_t GetStatus() const { return status_; }
  // Draws into `rect` and answers the state the caller keeps for its next
  // draw (null for a still image).
  virtual AnimationState* Draw(AnimationState* state, const Rect& rect, RenderContext* context);
  virtual AnimationState* DrawTiled(AnimationState* state, const Rect& rect, int32_t origin_x,
                                    int32_t origin_y, RenderContext* context);
  virtual void ReleaseAnimation(AnimationState* state);

 private:
  friend class ImageCache;
  int32_t ref_count_;
  char16_t* url_ = nullptr;
  int32_t status_ = kImageCorrupt;
  ImageCache* cache_ = nullptr;
  CachedImage* older_ = nullptr;
  CachedImage* newer_ = nullptr;
};

class BitmapImage : public CachedImage {
 public:
  // Takes the bitmap (made through `context`) and a reference to the context.
  BitmapImage(RenderContext* context, PortBitmap* bitmap, const char16_t* url,
              int32_t initial_count);
  ~BitmapImage() override;

  uint32_t GetByteSize() const override { return 0; }
  int32_t GetWidth() const override { return width_; }
  int32_t GetHeight() const override { return height_; }
  AnimationState* Draw(AnimationState* state, const Rect& rect, RenderContext* context) override;
  AnimationState* DrawTiled(AnimationState* state, const Rect& rect, int32_t origin_x,
                            int32_t origin_y, RenderContext* context) override;

  // For tests: the scaled copy now kept, or null.
  const PortBitmap* scaled_copy() const { return scaled_; }

 private:
  RenderContext* context_;
  PortBitmap* bitmap_;
  PortBitmap* scaled_ = nullptr;
  int32_t width_;
  int32_t height_;
  int32_t scaled_width_ = 0;
  int32_t scaled_height_ = 0;
};

class ImageCache {
 public:
  ImageCache(uint32_t budget, uint32_t keep_threshold);
  // Clears the cache.
  ~ImageCache();
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  // 0 when linked at the most recent end; -1 for null or when it does not
  // fit the budget even after purging unreferenced images.
  int32_t Insert(CachedImage* image);
  // The first image from the most recent end matching the address, moved to
  // that end and with one more reference; null when none matches.
  CachedImage* Find(const char16_t* url);
  // Deletes unreferenced images from the least recent end until `bytes` are
  // freed; answers the bytes freed.
  uint32_t Purge(uint32_t bytes);
  // The image's last reference went: kept (finished, below the threshold)
  // or unlinked and deleted.
  void Return(CachedImage* image);
  void Unlink(CachedImage* image);
  // Unlinks every image; the unreferenced ones are deleted.
  void Clear();

  uint32_t bytes_in_use() const { return in_use_; }
  CachedImage* most_recent() const { return newest_; }
  CachedImage* least_recent() const { return oldest_; }
  int32_t Count() const;

 private:
  void LinkNewest(CachedImage* image);

  CachedImage* newest_ = nullptr;
  CachedImage* oldest_ = nullptr;
  uint32_t budget_;
  uint32_t in_use_ = 0;
  uint32_t keep_threshold_;
};
