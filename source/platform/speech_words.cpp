#include "platform/speech_words.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/service_hook.h"

std::atomic<int32_t> SpeechBusyFlag{0};
std::atomic<int32_t> SpeakPageRequestFlag{0};
char* PageTextBuffer = nullptr;
std::atomic<int32_t> ReadySuppressionLatch{0};
std::atomic<int32_t> BackTwoFlag{0};

namespace {

SpeakTextFunction g_speak = nullptr;

// The length and room of PageTextBuffer as this file last left it, so that a
// page of many pieces is collected in linear time.  When someone else has
// replaced the buffer meanwhile, its length is measured again.
const char* g_known_buffer = nullptr;
size_t g_length = 0;
size_t g_capacity = 0;
bool g_closed = false;  // ClosePageText until the next FreePageTextBuffer

// Room for `length` more bytes after a separator when the text is not
// empty, or null (the text is left as it was).  The result points where the
// piece goes; the text is terminated after it.
char* GrowPageText(size_t length) {
  if (g_closed) return nullptr;
  if (PageTextBuffer != g_known_buffer) {
    g_length = PageTextBuffer == nullptr ? 0 : std::strlen(PageTextBuffer);
    g_capacity = PageTextBuffer == nullptr ? 0 : g_length + 1;
    g_known_buffer = PageTextBuffer;
  }
  size_t separator = g_length > 0 ? 1 : 0;
  if (length > SIZE_MAX / 2 - g_length - separator - 1) return nullptr;
  size_t needed = g_length + separator + length + 1;
  if (needed > g_capacity) {
    size_t capacity = g_capacity < 64 ? 64 : g_capacity;
    while (capacity < needed) capacity *= 2;
    char* grown = static_cast<char*>(std::realloc(PageTextBuffer, capacity));
    if (grown == nullptr) return nullptr;
    PageTextBuffer = grown;
    g_known_buffer = grown;
    g_capacity = capacity;
  }
  if (separator) PageTextBuffer[g_length] = ' ';
  char* at = PageTextBuffer + g_length + separator;
  g_length += separator + length;
  PageTextBuffer[g_length] = '\0';
  return at;
}

}  // namespace

void AppendPageText(const char* piece, int32_t length) {
  if (piece == nullptr || length <= 1) return;
  char* at = GrowPageText(static_cast<size_t>(length));
  if (at == nullptr) return;
  for (int32_t i = 0; i < length; ++i) at[i] = piece[i] == '\0' ? ' ' : piece[i];
}

int64_t SpeechTextBytes(const char16_t* text, int32_t length, char* out) {
  int64_t n = 0;
  auto put = [&](const char* bytes) {
    for (const char* p = bytes; *p; ++p) {
      if (out != nullptr) out[n] = *p;
      ++n;
    }
  };
  for (int32_t i = 0; i < length; ++i) {
    char16_t unit = text[i];
    switch (unit) {
      case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: case 0x2035:
        put("'");
        continue;
      case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: case 0x2036:
        put("\"");
        continue;
      case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212:
        put("-");
        continue;
      case 0x2026:
        put("...");
        continue;
      default:
        break;
    }
    char byte = unit == 0 || unit == 0xA0 || unit > 0xFF ? ' ' : static_cast<char>(unit);
    if (out != nullptr) out[n] = byte;
    ++n;
  }
  return n;
}

char* SpeechTextDup(const char16_t* text, int32_t length) {
  if (text == nullptr || length < 0) return nullptr;
  int64_t n = SpeechTextBytes(text, length, nullptr);
  if (static_cast<uint64_t>(n) >= SIZE_MAX / 2) return nullptr;
  char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
  if (copy == nullptr) return nullptr;
  SpeechTextBytes(text, length, copy);
  copy[n] = '\0';
  return copy;
}

void AppendPageText(const char16_t* piece, int32_t length) {
  if (piece == nullptr || length <= 0) return;
  int64_t n = SpeechTextBytes(piece, length, nullptr);
  if (n <= 1 || static_cast<uint64_t>(n) >= SIZE_MAX / 2) return;
  char* at = GrowPageText(static_cast<size_t>(n));
  if (at == nullptr) return;
  SpeechTextBytes(piece, length, at);
}

void CaptureNodeText(const char16_t* text, int32_t length, int32_t run_start) {
  if (run_start != 0 || SpeakPageRequestFlag.load() == 0) return;
  AppendPageText(text, length);
}

void FreePageTextBuffer() {
  std::free(PageTextBuffer);
  PageTextBuffer = nullptr;
  g_known_buffer = nullptr;
  g_length = 0;
  g_capacity = 0;
  g_closed = false;
}

void ClosePageText() { g_closed = true; }

bool TakeBackTwoFlag() { return BackTwoFlag.exchange(0) != 0; }

void ReadPageAloud() {
  SpeakPageRequestFlag = 1;
  ReadySuppressionLatch = 1;
  FreePageTextBuffer();
  BackTwoFlag = 1;
}

void SetSpeakTextHook(SpeakTextFunction speak) { g_speak = speak; }

void SpeakNothing(const char*) {}

void SpeakThroughHook(const char* text) {
  if (g_speak == nullptr) {
    ReportMissingHook("speak");  // the text is then not spoken
    return;
  }
  g_speak(text);
}
