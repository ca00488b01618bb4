// Decoded pictures (layout/cached_image.h) and the start-up step that hands
// documents their image caches.
#pragma once

#include "layout/cached_image.h"

// Hands documents their image caches (see DocumentImageOperations).
void InstallDocumentImages();
