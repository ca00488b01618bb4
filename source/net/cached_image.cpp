// The document's side of the image cache: the operations through which a
// document makes, searches and fills its ImageCache (DocumentImageOperations).
#include "net/cached_image.h"

#include "document/html_document.h"

// ---------------------------------------------------------------------------
// The document's side
// ---------------------------------------------------------------------------

namespace {

ImageCache* CreateCache(uint32_t budget, uint32_t keep) { return new ImageCache(budget, keep); }
void DeleteCache(ImageCache* cache) { delete cache; }
uint32_t PurgeCache(ImageCache* cache, uint32_t bytes) { return cache->Purge(bytes); }
CachedImage* FindImage(ImageCache* cache, const char16_t* key) { return cache->Find(key); }
int32_t InsertImage(ImageCache* cache, CachedImage* image) { return cache->Insert(image); }
void ReleaseImage(CachedImage* image) {
  if (image) image->Release();
}
const char16_t* ImageKey(CachedImage* image) { return image ? image->GetUrl() : nullptr; }

const DocumentImageOperations kDocumentImages = {CreateCache, DeleteCache, PurgeCache, FindImage,
                                                 InsertImage, ReleaseImage, ImageKey};

}  // namespace

void InstallDocumentImages() { SetDocumentImageOperations(&kDocumentImages); }
