/*
 * Serves files compiled into the program as if they were streams. A table built on first use joins
 * each known name with its MIME type, charset and embedded bytes; Open finds the slot by the
 * address's path and stores its index in the stream's scheme data. Read, ContentType and Charset
 * then work from that index, and Read also moves the offset kept beside it. InstallLocalScheme
 * puts these functions into the protocol table, which must happen before local addresses can be
 * opened.
 */
#include "net/local_scheme.h"

#include <cstring>

#include "net/embedded_resources.h"
#include "url/protocol_table.h"
#include "url/url.h"
#include "net/url_stream.h"
#include "platform/charset.h"
#include "platform/mime_types.h"

namespace {

// The state of one open stream: the table slot it reads and how many bytes of it were already
// given. The table itself stays unchanged, so several streams can read the same file
// independently.
struct LocalStreamData {
  int32_t index;
  uint32_t offset;
};

struct ResourceName {
  const char* name;
  int32_t mime;
};

// The order of the compiled-in resources.
const ResourceName kResourceNames[kLocalResourcesUsed] = {
    {"home.html", kMimeTextHtml},
    {"browse.html", kMimeTextHtml},
    {"demos.html", kMimeTextHtml},
    {"navigation.html", kMimeTextHtml},
    {"functions.html", kMimeTextHtml},
    {"voice.html", kMimeTextHtml},
    {"hqvoices.html", kMimeTextHtml},
    {"index.html", kMimeTextHtml},
    {"translate1.html", kMimeTextHtml},
    {"newcalc.html", kMimeTextHtml},
    {"chrome.html", kMimeTextHtml},
    {"loadChrome.html", kMimeTextHtml},
    {"style.css", kMimeTextCss},
    {"calculator.css", kMimeTextCss},
    {"calculator1.js", kMimeApplicationXJavascript},
    {"up.png", kMimeImagePng},
    {"up001.png", kMimeImagePng},
    {"up002.png", kMimeImagePng},
    {"up004.png", kMimeImagePng},
    {"back_default.png", kMimeImagePng},
    {"back_disable.png", kMimeImagePng},
    {"back_over.png", kMimeImagePng},
    {"back_halo.png", kMimeImagePng},
    {"back_over_halo.png", kMimeImagePng},
    {"forward_default.png", kMimeImagePng},
    {"forward_disable.png", kMimeImagePng},
    {"forward_over.png", kMimeImagePng},
    {"forward_halo.png", kMimeImagePng},
    {"forward_over_halo.png", kMimeImagePng},
    {"home_default.png", kMimeImagePng},
    {"home_over.png", kMimeImagePng},
    {"home_halo.png", kMimeImagePng},
    {"stop.png", kMimeImagePng},
    {"stop_halo.png", kMimeImagePng},
    {"stop_over.png", kMimeImagePng},
    {"microphone.png", kMimeImagePng},
    {"microphone_over.png", kMimeImagePng},
    {"microphone_halo.png", kMimeImagePng},
    {"magnifier_zoom_in.png", kMimeImagePng},
    {"magnifier_over.png", kMimeImagePng},
    {"magnifier_halo.png", kMimeImagePng},
    {"phone_sound.png", kMimeImagePng},
    {"phone_halo.png", kMimeImagePng},
    {"phone_over.png", kMimeImagePng},
    {"fade1.png", kMimeImagePng},
    {"network_local.png", kMimeImagePng},
    {"find.png", kMimeImagePng},
    {"calc.png", kMimeImagePng},
    {"lphoto.png", kMimeImagePng},
    {"translate.png", kMimeImagePng},
    {"document.png", kMimeImagePng},
    {"offline.png", kMimeImagePng},
    {"smallGlobe.gif", kMimeImageGif},
    {"gradient1.jpg", kMimeImageJpeg},
    // The chrome's save and online-status icons, in colour and greyed.
    {"savetoarchive.png", kMimeImagePng},
    {"savetoarchive_disabled.png", kMimeImagePng},
    {"online.png", kMimeImagePng},
    {"online_disabled.png", kMimeImagePng},
};

// Built once from kResourceNames; the slot index equals the position in that list, so
// kLocalResourcesUsed must match the number of entries.
struct Table {
  LocalResource slots[kLocalResourceSlots];
  Table() {
    // Zeroing first gives slots 58 to 148 their null name and null data, and leaves a used slot
    // without embedded bytes at null data and size 0.
    std::memset(static_cast<void*>(slots), 0, sizeof slots);
    for (int i = 0; i < kLocalResourcesUsed; ++i) {
      LocalResource& slot = slots[i];
      slot.name = kResourceNames[i].name;
      slot.mime = kResourceNames[i].mime;
      bool image = slot.mime == kMimeImagePng || slot.mime == kMimeImageGif ||
                   slot.mime == kMimeImageJpeg;
      // Pictures are not text, so they carry no charset; pages, style sheets and the script are
      // marked US-ASCII.
      slot.charset = image ? kCharsetNone : kCharsetUsAscii;
      if (const EmbeddedResource* embedded = FindEmbeddedResource(slot.name)) {
        slot.data = embedded->data;
        slot.size = embedded->size;
      }
    }
  }
};

const Table& TheTable() {
  // A function-local static is constructed on the first call and shared by later ones, so the
  // lookup of embedded files runs once.
  static const Table table;
  return table;
}

// Only A to Z change, so 'Q' becomes 'q' while accented letters stay as they are, whatever the
// locale.
char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c; }

bool EqualsIgnoringCase(const char16_t* wide, const char* narrow) {
  for (;; ++wide, ++narrow) {
    char16_t a = FoldAscii(*wide);
    // The cast to unsigned char keeps a byte above 0x7F from being sign-extended into a different
    // 16-bit value.
    char16_t b = FoldAscii(static_cast<unsigned char>(*narrow));
    // The terminators are compared like other characters, so "UP.PNG" equals "up.png", but "up"
    // fails at the dot and no read goes past the shorter text.
    if (a != b) return false;
    if (a == 0) return true;
  }
}

}  // namespace

const LocalResource* GetLocalResourceTable() { return TheTable().slots; }

int32_t FindLocalResource(const char16_t* name) {
  if (name == nullptr) return -1;
  const LocalResource* slots = GetLocalResourceTable();
  for (int32_t i = 0; i < kLocalResourcesUsed; ++i) {
    // A slot whose file the program does not carry is not served.
    if (slots[i].data != nullptr && EqualsIgnoringCase(name, slots[i].name)) return i;
  }
  return -1;
}

namespace LocalScheme {

int Open(UrlStream* stream, const Url* url, const SysDate*, const ProtocolRecord*) {
  if (stream == nullptr || url == nullptr) return -1;
  // The whole path has to be a resource name, so a path with a query behind the name finds nothing
  // and the open fails.
  int32_t index = FindLocalResource(url->GetPath());
  if (index < 0) return -1;
  // The state lives inside the stream block, so nothing is allocated here and closing has nothing
  // to free.
  LocalStreamData* data = stream->SchemeData<LocalStreamData>();
  data->index = index;
  data->offset = 0;
  return 0;
}

int Read(UrlStream* stream, void* buffer, int32_t capacity) {
  if (stream == nullptr || capacity < 0) return -1;
  LocalStreamData* data = stream->SchemeData<LocalStreamData>();
  // The index is checked again because the scheme data is plain memory in the stream block.
  if (data->index < 0 || data->index >= kLocalResourcesUsed) return -1;
  const LocalResource& slot = GetLocalResourceTable()[data->index];
  // This test must come before the subtraction, which is unsigned and would wrap to a huge count
  // if the offset passed the size. It also answers 0, the end of the stream, for each read after
  // the last byte.
  if (data->offset >= slot.size) return 0;
  uint32_t left = slot.size - data->offset;
  // A file of 10000 bytes read with a capacity of 8192 gives 8192 bytes, then 1808, then 0.
  uint32_t n = left < static_cast<uint32_t>(capacity) ? left : static_cast<uint32_t>(capacity);
  std::memcpy(buffer, slot.data + data->offset, n);
  data->offset += n;
  return static_cast<int>(n);
}

int ContentType(UrlStream* stream) {
  LocalStreamData* data = stream->SchemeData<LocalStreamData>();
  if (data->index < 0 || data->index >= kLocalResourcesUsed) return -1;
  return GetLocalResourceTable()[data->index].mime;
}

int Charset(UrlStream* stream) {
  LocalStreamData* data = stream->SchemeData<LocalStreamData>();
  if (data->index < 0 || data->index >= kLocalResourcesUsed) return -1;
  return GetLocalResourceTable()[data->index].charset;
}

}  // namespace LocalScheme

namespace {
int CloseNothing(UrlStream*) { return 0; }
}  // namespace

void InstallLocalScheme() {
  // Value-initialised, so an operation not assigned below stays null. Opening with a body and
  // writing get refusing functions, since these resources can only be read.
  ProtocolOperations operations{};
  operations.Open = LocalScheme::Open;
  operations.OpenWithData = RefuseOpenWithData;
  operations.Read = LocalScheme::Read;
  operations.Write = RefuseWrite;
  operations.ContentType = LocalScheme::ContentType;
  operations.Close = CloseNothing;
  operations.Charset = LocalScheme::Charset;
  SetProtocolOperations(kSchemeLocal, operations);
}
