// CookieJar: the browser's process-wide cookie store, in memory only.  It
// takes cookies from Set-Cookie response headers, from META http-equiv
// "Set-Cookie" and from scripts assigning document.cookie, and builds the
// value of the Cookie request header for a host and path.  Its size is held
// to a budget of 32768 bytes (a cookie costs the lengths of its domain,
// path, name and value plus 36); when a new cookie does not fit, the oldest
// ones are evicted.  Engine thread only.
#pragma once

#include <cstdint>

#include "platform/record_list.h"
#include "platform/sys_date.h"

class Url;

struct CookieRecord {
  char* domain;
  char* path;
  char* name;
  char* value;
  int16_t secure;
  SysDate expiry;  // year 0 or seconds 0: no expiry

  int32_t Cost() const;
  // Only with an expiry, a readable current date and the expiry before it:
  // no current date can be read, so no cookie expires.
  bool IsExpired() const;
  // Has a domain, is not expired, its domain matches the host and the path
  // starts with its path (ASCII case ignored).
  bool Matches(const char* host, const char* path) const;
  void Free();
};

class CookieJar {
 public:
  static constexpr int32_t kBudget = 32768;
  static constexpr int32_t kRecordOverhead = 36;

  // Stores the cookie of a Set-Cookie value for the request's host and path:
  // 0 stored, -1 refused.
  static int32_t SetCookie(const char* header, const char* host, const char* path);
  // The same for UTF-16 texts (each unit narrowed to its low byte).
  static int32_t SetCookieWide(const char16_t* header, const char16_t* host, const char16_t* path);
  // The Cookie value for a request ("a=1; b=2"), written when buffer is
  // given; its length.  Secure cookies only go with a secure request.
  static int32_t BuildCookieHeader(char* buffer, const char* host, const char* path, bool secure);
  // The cookies matching the host and path, in insertion order.
  static CookieRecord* FirstMatch(const char* host, const char* path, RecordListIter* iter);
  static CookieRecord* NextMatch(const char* host, const char* path, RecordListIter* iter);
  // Every cookie in insertion order (null at the end).
  static CookieRecord* First(RecordListIter* iter);
  static CookieRecord* Next(RecordListIter* iter);
  // The cookie whose name, domain and path all equal these (ASCII case
  // ignored), or null.
  static CookieRecord* FindExact(const char* name, const char* domain, const char* path);
  // Unlinks and frees the cookie: 0, or -1 when it is not in the jar.
  static int32_t Remove(CookieRecord* cookie);
  static void PurgeExpired();
  static void Clear();
  static int32_t BudgetLeft();
  static int32_t Count();
};

// Whether the host lies in the cookie domain (one leading "." ignored): the
// same name, or a name ending in "." + the domain.  ASCII case ignored.
bool CookieDomainMatches(const char* host, const char* domain);

// document.cookie of a page at the address: the Cookie value for its own
// host and path (secure for https), as a new text the caller frees with
// sys_free (null without memory).
char* DocumentCookieText(const Url* address);
// An assignment to document.cookie: the text read as a Set-Cookie header of
// the page at the address.  0 or -1.
int32_t SetDocumentCookie(const Url* address, const char16_t* text);
