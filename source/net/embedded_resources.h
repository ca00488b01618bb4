// The files of resources/, compiled into the program at build time.
#pragma once

struct EmbeddedResource {
  const char* name;            // file name as it stands in resources/
  const unsigned char* data;   // the bytes, followed by one 0 byte not counted in size
  unsigned size;
};

// Sorted by name; ends with an entry whose name is null.
extern const EmbeddedResource kEmbeddedResources[];
extern const unsigned kEmbeddedResourceCount;

// The resource with exactly this file name, or null.
const EmbeddedResource* FindEmbeddedResource(const char* name);
