/*
 * Finds a resource by exact name with a binary search, which works only while the table stays
 * sorted in the byte order that strcmp uses.
 */
#include "net/embedded_resources.h"

#include <cstring>

const EmbeddedResource* FindEmbeddedResource(const char* name) {
  if (name == nullptr) return nullptr;
  unsigned low = 0;
  unsigned high = kEmbeddedResourceCount;
  while (low < high) {
    unsigned middle = low + (high - low) / 2;
    int order = std::strcmp(kEmbeddedResources[middle].name, name);
    if (order == 0) return &kEmbeddedResources[middle];
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return nullptr;
}
