/*
 * Keeps decoded pictures alive by reference count, draws them, and holds them in a list ordered by
 * recent use under a byte budget. A picture enters through ImageCache::Insert, is handed out again
 * by Find with one more reference, and comes back through Release, which lets Return keep or
 * delete it. The list links live inside the images, and an image's cache pointer tells which
 * cache, if any, holds it. The byte count has to follow the list, so linking and unlinking go with
 * an adjustment of in_use_.
 */
#include "layout/cached_image.h"

#include <algorithm>

#include "platform/sys.h"
#include "platform/wide_string.h"

// ---------------------------------------------------------------------------
// CachedImage
// ---------------------------------------------------------------------------

CachedImage::CachedImage(const char16_t* url, int32_t initial_count) : ref_count_(initial_count) {
  if (url) url_ = DupWideString(url);
}

CachedImage::~CachedImage() {
  if (cache_) cache_->Unlink(this);
  FreeWideString(url_);
}

void CachedImage::AddRef() { ++ref_count_; }

int32_t CachedImage::MatchesUrl(const char16_t* url) const {
  return url && url_ && sys_wcsicmp(url, url_) == 0 ? 1 : 0;
}

// The count stops at 0. The image may be gone when this returns, so the caller must not touch it
// again. After ImageCache::Clear a still referenced image has no cache and deletes itself here on
// its last release.
void CachedImage::Release() {
  if (ref_count_ > 0) --ref_count_;
  if (ref_count_ > 0) return;
  if (cache_) {
    cache_->Return(this);
  } else {
    delete this;
  }
}

AnimationState* CachedImage::Draw(AnimationState*, const Rect&, RenderContext*) { return nullptr; }

AnimationState* CachedImage::DrawTiled(AnimationState*, const Rect&, int32_t, int32_t,
                                       RenderContext*) {
  return nullptr;
}

void CachedImage::ReleaseAnimation(AnimationState*) {}

// ---------------------------------------------------------------------------
// BitmapImage
// ---------------------------------------------------------------------------

BitmapImage::BitmapImage(RenderContext* context, PortBitmap* bitmap, const char16_t* url,
                         int32_t initial_count)
    : CachedImage(url, initial_count),
      context_(context),
      bitmap_(bitmap),
      width_(bitmap ? bitmap->width : 0),
      height_(bitmap ? bitmap->height : 0) {
  if (context_) context_->AddRef();
}

BitmapImage::~BitmapImage() {
  if (context_) {
    // Both bitmaps are freed before the context reference goes, because freeing them needs the
    // context.
    context_->FreeBitmap(bitmap_);
    if (scaled_) context_->FreeScaledBitmap(scaled_);
    context_->Release();
  }
}

AnimationState* BitmapImage::Draw(AnimationState*, const Rect& rect, RenderContext* context) {
  // The right and bottom edges belong to the rectangle, so 10 to 19 is 10 wide. The 64-bit
  // arithmetic keeps extreme coordinates from overflowing.
  int64_t w = int64_t{rect.right} - rect.left + 1;
  int64_t h = int64_t{rect.bottom} - rect.top + 1;
  if (w < 1 || h < 1 || !bitmap_ || !context) return nullptr;
  if (w == width_ && h == height_) {
    context->DrawBitmap(rect.left, rect.top, bitmap_);
    return nullptr;
  }
  // The copy is reused while the size asked stays the same. Its size fields are cleared before a
  // new one is made, so a failed creation leaves no copy and the next draw tries again.
  if (!scaled_ || scaled_width_ != w || scaled_height_ != h) {
    if (scaled_) context_->FreeScaledBitmap(scaled_);
    scaled_ = nullptr;
    scaled_width_ = scaled_height_ = 0;
    if (w > INT32_MAX || h > INT32_MAX) return nullptr;
    scaled_ = context_->CreateScaledBitmap(bitmap_, static_cast<int32_t>(w), static_cast<int32_t>(h));
    if (!scaled_) return nullptr;
    scaled_width_ = static_cast<int32_t>(w);
    scaled_height_ = static_cast<int32_t>(h);
  }
  context->DrawBitmap(rect.left, rect.top, scaled_);
  return nullptr;
}

AnimationState* BitmapImage::DrawTiled(AnimationState*, const Rect& rect, int32_t origin_x,
                                       int32_t origin_y, RenderContext* context) {
  if (bitmap_ && context) context->TileBitmap(rect, origin_x, origin_y, bitmap_);
  return nullptr;
}

// ---------------------------------------------------------------------------
// ImageCache
// ---------------------------------------------------------------------------

ImageCache::ImageCache(uint32_t budget, uint32_t keep_threshold)
    : budget_(budget), keep_threshold_(keep_threshold) {}

ImageCache::~ImageCache() { Clear(); }

int32_t ImageCache::Count() const {
  int32_t n = 0;
  for (CachedImage* image = newest_; image; image = image->older_) ++n;
  return n;
}

void ImageCache::LinkNewest(CachedImage* image) {
  image->cache_ = this;
  image->newer_ = nullptr;
  image->older_ = newest_;
  if (newest_) newest_->newer_ = image;
  newest_ = image;
  if (!oldest_) oldest_ = image;
}

int32_t ImageCache::Insert(CachedImage* image) {
  if (!image || image->cache_) return -1;
  uint64_t size = image->GetByteSize();
  uint64_t wanted = uint64_t{in_use_} + size;
  // Only the excess is purged: with a budget of 1000, 900 in use and a size of 300, Purge is asked
  // for 200. Images with references stay, so the fit is tested again afterwards.
  if (wanted > budget_) Purge(static_cast<uint32_t>(std::min<uint64_t>(wanted - budget_, UINT32_MAX)));
  if (uint64_t{in_use_} + size > budget_) return -1;
  LinkNewest(image);
  in_use_ += static_cast<uint32_t>(size);
  return 0;
}

CachedImage* ImageCache::Find(const char16_t* url) {
  for (CachedImage* image = newest_; image; image = image->older_) {
    if (image->MatchesUrl(url) != 1) continue;
    uint32_t size = image->GetByteSize();
    // Unlink takes the size off in_use_ and LinkNewest does not add it, so it is put back here.
    Unlink(image);
    LinkNewest(image);
    in_use_ += size;
    image->AddRef();
    return image;
  }
  return nullptr;
}

uint32_t ImageCache::Purge(uint32_t bytes) {
  uint32_t freed = 0;
  for (CachedImage* image = oldest_; image && freed < bytes;) {
    // The neighbour is read first because the image may be deleted below.
    CachedImage* next = image->newer_;
    if (image->GetRefCount() == 0) {
      freed += image->GetByteSize();
      Unlink(image);
      delete image;
    }
    image = next;
  }
  return freed;
}

void ImageCache::Return(CachedImage* image) {
  if (!image || image->GetRefCount() > 0) return;
  int32_t status = image->GetStatus();
  // An image kept here stays linked with a count of 0, so Find can hand it out again and Purge can
  // delete it.
  if ((status == kImageDecoded || status == kImageGifTrailer) && in_use_ < keep_threshold_) return;
  Unlink(image);
  delete image;
}

void ImageCache::Unlink(CachedImage* image) {
  if (!image || image->cache_ != this) return;
  if (image->newer_) {
    image->newer_->older_ = image->older_;
  } else {
    newest_ = image->older_;
  }
  if (image->older_) {
    image->older_->newer_ = image->newer_;
  } else {
    oldest_ = image->newer_;
  }
  image->newer_ = image->older_ = nullptr;
  image->cache_ = nullptr;
  uint32_t size = image->GetByteSize();
  in_use_ = size > in_use_ ? 0 : in_use_ - size;
}

void ImageCache::Clear() {
  while (CachedImage* image = newest_) {
    Unlink(image);
    if (image->GetRefCount() == 0) delete image;
  }
}
