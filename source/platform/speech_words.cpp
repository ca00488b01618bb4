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

// Room for `length` more bytes after a separator when the text is not
// empty, or null (the text is left as it was).  The result points where the
// piece goes; the text is terminated after it.
char* GrowPageText(size_t length) {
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

void AppendPageText(const char16_t* piece, int32_t length) {
  if (piece == nullptr || length <= 1) return;
  char* at = GrowPageText(static_cast<size_t>(length));
  if (at == nullptr) return;
  // A unit whose low byte is 0 (U+0100, say) would end the text early and
  // hide everything collected after it; it reads as a space instead.
  for (int32_t i = 0; i < length; ++i) {
    char byte = static_cast<char>(piece[i] & 0xFF);
    at[i] = byte == '\0' ? ' ' : byte;
  }
}

void FreePageTextBuffer() {
  std::free(PageTextBuffer);
  PageTextBuffer = nullptr;
  g_known_buffer = nullptr;
  g_length = 0;
  g_capacity = 0;
}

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
