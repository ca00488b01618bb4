// The "local" scheme: the pages, style sheets, script and images compiled
// into the program, looked up by name in the LocalResourceTable.
#pragma once

#include <cstdint>

struct UrlStream;
class Url;
struct SysDate;
struct ProtocolRecord;

struct LocalResource {
  const char* name;           // null in an empty slot
  int32_t mime;               // MIME id
  uint32_t size;              // bytes
  const unsigned char* data;  // null when the program carries no such file
  int32_t charset;            // us-ascii for pages, style sheets and the script; none for images
};

constexpr int kLocalResourceSlots = 149;
constexpr int kLocalResourcesUsed = 58;

// The table; slots past the used ones are empty.
const LocalResource* GetLocalResourceTable();
// The index of the used slot whose name equals the text ignoring ASCII case
// (whole texts), or -1.
int32_t FindLocalResource(const char16_t* name);

// Fills the local slots of the scheme table.
void InstallLocalScheme();

namespace LocalScheme {
int Open(UrlStream* stream, const Url* url, const SysDate* modified_since,
         const ProtocolRecord* record);
int Read(UrlStream* stream, void* buffer, int32_t capacity);
int ContentType(UrlStream* stream);
int Charset(UrlStream* stream);
}  // namespace LocalScheme
