/*
 * Keeps one table of URL schemes, indexed by scheme number, with default ports and stream
 * operations. The lookups turn a number into a row, name or port, or a text into a number. Callers
 * of GetProtocolRecord get a pointer into the table itself, so operations installed later by
 * SetProtocolOperations show through it.
 */
#include "url/protocol_table.h"

int RefuseOpenWithData(UrlStream*, const char16_t*, int32_t) { return -1; }
int RefuseWrite(UrlStream*, const void*, int32_t) { return -1; }

namespace {

// "locals" is known by name but refuses every stream operation.
int RefuseOpen(UrlStream*, const Url*, const SysDate*, const ProtocolRecord*) { return -1; }
int RefuseRead(UrlStream*, void*, int32_t) { return -1; }
int RefuseStream(UrlStream*) { return -1; }

constexpr ProtocolOperations kNoOperations = {nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr};
constexpr ProtocolOperations kRefusingOperations = {
    RefuseOpen, RefuseOpenWithData, RefuseRead, RefuseWrite, RefuseStream, RefuseStream, nullptr};

// The row's position is its scheme number, so rows must not be reordered alone.
ProtocolRecord g_protocols[kSchemeCount] = {
    {"http", 80, kNoOperations},
    {"ftp", 21, kNoOperations},
    {"telnet", 20, kNoOperations},
    {"file", 0, kNoOperations},
    {"https", 443, kNoOperations},
    {"local", 0, kNoOperations},
    {"locals", 80, kRefusingOperations},
    {"javascript", 0, kNoOperations},
    {"cache", 0, kNoOperations},
    {"offline", 0, kNoOperations},
};

// Folds ASCII letters alone, independent of locale.
char16_t FoldUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

}  // namespace

const ProtocolRecord* GetProtocolRecord(int32_t scheme) {
  if (scheme < 0 || scheme >= kSchemeCount) return nullptr;
  return &g_protocols[scheme];
}

const char* GetSchemeName(int32_t scheme) {
  const ProtocolRecord* record = GetProtocolRecord(scheme);
  return record ? record->name : nullptr;
}

uint16_t GetDefaultPort(int32_t scheme) {
  const ProtocolRecord* record = GetProtocolRecord(scheme);
  return record ? record->default_port : 0;
}

int32_t FindScheme(const char16_t* text, int32_t length) {
  if (!text || length <= 0) return -1;
  for (int32_t index = 0; index < kSchemeCount; ++index) {
    const char* name = g_protocols[index].name;
    int32_t i = 0;
    while (i < length && name[i] &&
           FoldUpper(text[i]) == FoldUpper(static_cast<unsigned char>(name[i]))) {
      ++i;
    }
    // Text and name must end together: "https" with length 5 stops at 4 in the "http" row, which
    // is refused, and matches row 4. The text needs no terminator.
    if (i == length && name[i] == 0) return index;
  }
  return -1;
}

int SetProtocolOperations(int32_t scheme, const ProtocolOperations& operations) {
  if (scheme < 0 || scheme >= kSchemeCount) return -1;
  g_protocols[scheme].operations = operations;
  return 0;
}
