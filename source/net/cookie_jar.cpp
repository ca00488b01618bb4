/*
 * Keeps one shared list of cookies within a byte budget. SetCookie parses a header, checks its
 * domain against the sending host, replaces a cookie of the same name, domain and path, and drops
 * the oldest ones until the new one fits. BuildCookieHeader purges expired cookies, then joins the
 * matching ones into text. The budget left plus the cost of the stored cookies equals kBudget, so
 * code that adds or removes a record must adjust g_budget too. The document functions at the end
 * wrap both directions for a page address.
 */
#include "net/cookie_jar.h"

#include "net/socket_layer.h"
#include "platform/sys.h"
#include "platform/wide_string.h"
#include "url/protocol_table.h"
#include "url/url.h"

namespace {

RecordList g_cookies;  // CookieRecord* in insertion order
bool g_cookies_ready = false;
int32_t g_budget = CookieJar::kBudget;

// The list is set up on first use, so the code here reaches it through this function and not
// through g_cookies.
RecordList* Cookies() {
  if (!g_cookies_ready) {
    g_cookies.InitPointerList();
    g_cookies_ready = true;
  }
  return &g_cookies;
}

bool IsSpace(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\v'; }

const char* SkipSpace(const char* p) {
  while (IsSpace(*p)) ++p;
  return p;
}

// A copy of text[0, n), or null without memory.
char* CopyPart(const char* text, size_t n) {
  char* copy = static_cast<char*>(sys_malloc(n + 1));
  if (copy == nullptr) return nullptr;
  sys_memcpy(copy, text, n);
  copy[n] = 0;
  return copy;
}

size_t Length(const char* text) { return text != nullptr ? sys_strlen(text) : 0; }

// A host of four dotted decimal parts.
bool IsDottedAddress(const char* host) {
  uint8_t parsed[4];
  char text[16];
  if (!sys_isdigit(static_cast<unsigned char>(host[0]))) return false;
  ParseDottedQuad(parsed, host);
  FormatDottedQuad(text, parsed);
  return sys_strcmp(text, host) == 0;
}

// Whether a request host may set a cookie for the domain attribute: it must
// lie in the domain, and apart from the host's own name the domain must hold
// a dot between labels ("com" and ".com" do not), and a dotted IPv4 host
// sets cookies only for itself.
bool DomainAllowed(const char* host, const char* domain) {
  const char* bare = domain[0] == '.' ? domain + 1 : domain;
  // The host's own name is tested first, so that localhost, which has no dot, can still name
  // itself.
  if (sys_stricmp(bare, host) == 0) return true;
  if (!CookieDomainMatches(host, domain)) return false;
  if (IsDottedAddress(host)) return false;
  const char* dot = sys_strchr(bare, '.');
  return dot != nullptr && dot != bare && dot[1] != 0;
}

}  // namespace

bool CookieDomainMatches(const char* host, const char* domain) {
  if (host == nullptr || domain == nullptr) return false;
  if (domain[0] == '.') ++domain;
  size_t host_length = sys_strlen(host);
  size_t domain_length = sys_strlen(domain);
  if (domain_length == 0) return false;
  if (host_length == domain_length) return sys_stricmp(host, domain) == 0;
  if (host_length < domain_length + 1) return false;
  return host[host_length - domain_length - 1] == '.' &&
         sys_stricmp(host + host_length - domain_length, domain) == 0;
}

// Must give the same result when a cookie is added and when it is removed, so the strings of a
// stored record must not change.
int32_t CookieRecord::Cost() const {
  return static_cast<int32_t>(Length(domain) + Length(path) + Length(name) + Length(value)) +
         CookieJar::kRecordOverhead;
}

bool CookieRecord::IsExpired() const {
  // An expiry left at zero, as SetCookie starts it, means the cookie has no end date.
  if (expiry.year == 0 || expiry.seconds == 0) return false;
  SysDate now;
  if (sys_date_now(&now) != 0) return false;
  return sys_date_compare(&expiry, &now) < 0;
}

// The secure flag is not tested here; BuildCookieHeader does that. An empty cookie path fits any
// request, even one without a path; otherwise the request path must begin with it, ignoring case.
bool CookieRecord::Matches(const char* host, const char* request_path) const {
  if (domain == nullptr || domain[0] == 0 || IsExpired()) return false;
  if (!CookieDomainMatches(host, domain)) return false;
  size_t n = Length(path);
  if (n == 0) return true;
  return request_path != nullptr && sys_strlen(request_path) >= n &&
         sys_strnicmp(request_path, path, n) == 0;
}

void CookieRecord::Free() {
  sys_free(domain);
  sys_free(path);
  sys_free(name);
  sys_free(value);
  sys_free(this);
}

int32_t CookieJar::SetCookie(const char* header, const char* host, const char* request_path) {
  if (header == nullptr || host == nullptr) return -1;
  const char* p = SkipSpace(header);
  const char* equals = sys_strchr(p, '=');
  if (equals == nullptr) return -1;
  const char* value_start = equals + 1;
  const char* value_end = value_start;
  while (*value_end != 0 && *value_end != ';') ++value_end;

  const char* path_at = nullptr;
  size_t path_length = 0;
  const char* domain_at = nullptr;
  size_t domain_length = 0;
  bool secure = false;
  SysDate expiry{0, 0};
  // Each turn starts on a semicolon. Attributes are recognised by their first letters, ignoring
  // case, and a later path or domain replaces an earlier one. The positions found point into the
  // header and are copied after the loop.
  for (const char* attribute = value_end; *attribute == ';';) {
    attribute = SkipSpace(attribute + 1);
    const char* end = attribute;
    while (*end != 0 && *end != ';') ++end;
    const char* eq = attribute;
    while (eq < end && *eq != '=') ++eq;
    const char* text = eq < end ? SkipSpace(eq + 1) : nullptr;
    if (text != nullptr && text > end) text = end;
    if (sys_strnicmp(attribute, "path", 4) == 0) {
      if (text != nullptr) path_at = text, path_length = static_cast<size_t>(end - text);
    } else if (sys_strnicmp(attribute, "domai", 5) == 0) {
      if (text != nullptr) domain_at = text, domain_length = static_cast<size_t>(end - text);
    } else if (sys_strnicmp(attribute, "expires", 7) == 0) {
      if (text != nullptr) {
        char* date = CopyPart(text, static_cast<size_t>(end - text));
        if (date == nullptr) return -1;
        sys_date_parse(&expiry, date);
        sys_free(date);
      }
    } else if (sys_strnicmp(attribute, "secure", 6) == 0) {
      secure = true;
    }
    attribute = end;
  }

  const char* own_path = request_path != nullptr ? request_path : "";
  if (path_at == nullptr) {
    path_at = own_path;
    const char* query = sys_strchr(own_path, '?');
    // The default path ends before the query: /a/b?x=1 gives /a/b, length 4.
    path_length = query != nullptr ? static_cast<size_t>(query - own_path) : sys_strlen(own_path);
  }
  auto* cookie = static_cast<CookieRecord*>(sys_calloc(1, sizeof(CookieRecord)));
  if (cookie == nullptr) return -1;
  cookie->name = CopyPart(p, static_cast<size_t>(equals - p));
  cookie->value = CopyPart(value_start, static_cast<size_t>(value_end - value_start));
  cookie->path = CopyPart(path_at, path_length);
  cookie->domain = domain_at != nullptr ? CopyPart(domain_at, domain_length) : sys_strdup(host);
  cookie->secure = secure ? 1 : 0;
  cookie->expiry = expiry;
  // The domain is checked only when the header named one, since the default is the host itself.
  if (cookie->name == nullptr || cookie->value == nullptr || cookie->path == nullptr ||
      cookie->domain == nullptr || (domain_at != nullptr && !DomainAllowed(host, cookie->domain))) {
    cookie->Free();
    return -1;
  }
  // This comes before the expiry test, so a header with a past date deletes the stored cookie,
  // although the call then returns -1. It also gives the old cookie's cost back to the budget.
  if (CookieRecord* same = FindExact(cookie->name, cookie->domain, cookie->path)) Remove(same);
  int32_t cost = cookie->Cost();
  if (cookie->IsExpired() || cost > kBudget) {
    cookie->Free();
    return -1;
  }
  RecordList* cookies = Cookies();
  // The first record is the oldest. With 100 left and a cost of 250, dropping records of 90 and 80
  // gives 270 and ends the loop. The cost is at most kBudget here, so emptying the list makes
  // enough room.
  while (g_budget < cost) {
    RecordListIter iter;
    CookieRecord* oldest = static_cast<CookieRecord*>(cookies->FirstPointer(&iter));
    if (oldest == nullptr) break;
    Remove(oldest);
  }
  if (g_budget < cost || cookies->PushBackPointer(cookie) != 0) {
    cookie->Free();
    return -1;
  }
  g_budget -= cost;
  return 0;
}

int32_t CookieJar::SetCookieWide(const char16_t* header, const char16_t* host, const char16_t* path) {
  char* narrow_header = WideToNarrowDup(header);
  char* narrow_host = WideToNarrowDup(host);
  char* narrow_path = WideToNarrowDup(path);
  int32_t result = -1;
  if (narrow_header != nullptr && narrow_host != nullptr && narrow_path != nullptr) {
    result = SetCookie(narrow_header, narrow_host, narrow_path);
  }
  sys_free(narrow_header);
  sys_free(narrow_host);
  sys_free(narrow_path);
  return result;
}

// A null buffer only measures, as DocumentCookieText does first; the returned length leaves out
// the terminator, which that caller adds itself.
int32_t CookieJar::BuildCookieHeader(char* buffer, const char* host, const char* path, bool secure) {
  PurgeExpired();
  int32_t length = 0;
  RecordListIter iter;
  for (CookieRecord* cookie = FirstMatch(host, path, &iter); cookie != nullptr;
       cookie = NextMatch(host, path, &iter)) {
    if (cookie->secure != 0 && !secure) continue;
    // Testing the length rather than the loop position avoids a stray separator when secure
    // cookies are passed over.
    if (length > 0) length = sys_strappend(buffer, length, "; ", 2);
    length = sys_strappend(buffer, length, cookie->name, static_cast<int>(Length(cookie->name)));
    length = sys_strappend(buffer, length, "=", 1);
    length = sys_strappend(buffer, length, cookie->value, static_cast<int>(Length(cookie->value)));
  }
  return length;
}

CookieRecord* CookieJar::FirstMatch(const char* host, const char* path, RecordListIter* iter) {
  for (CookieRecord* cookie = First(iter); cookie != nullptr; cookie = Next(iter)) {
    if (cookie->Matches(host, path)) return cookie;
  }
  return nullptr;
}

// Goes on from where FirstMatch left the iterator, so the list must not change in between.
CookieRecord* CookieJar::NextMatch(const char* host, const char* path, RecordListIter* iter) {
  for (CookieRecord* cookie = Next(iter); cookie != nullptr; cookie = Next(iter)) {
    if (cookie->Matches(host, path)) return cookie;
  }
  return nullptr;
}

CookieRecord* CookieJar::First(RecordListIter* iter) {
  return static_cast<CookieRecord*>(Cookies()->FirstPointer(iter));
}

CookieRecord* CookieJar::Next(RecordListIter* iter) {
  return static_cast<CookieRecord*>(Cookies()->NextPointer(iter));
}

CookieRecord* CookieJar::FindExact(const char* name, const char* domain, const char* path) {
  RecordListIter iter;
  for (CookieRecord* cookie = First(&iter); cookie != nullptr; cookie = Next(&iter)) {
    // Domains are compared as stored, so .example.com and example.com are different cookies here,
    // though they match the same hosts.
    if (sys_stricmp(cookie->name, name) == 0 && sys_stricmp(cookie->domain, domain) == 0 &&
        sys_stricmp(cookie->path, path) == 0) {
      return cookie;
    }
  }
  return nullptr;
}

int32_t CookieJar::Remove(CookieRecord* cookie) {
  RecordListIter iter;
  RecordList* cookies = Cookies();
  for (void* record = cookies->FirstPointer(&iter); record != nullptr;
       record = cookies->NextPointer(&iter)) {
    // The record is found by address and freed, so the caller's pointer is dead after a result of
    // 0; a record that is not in the list is left alone.
    if (record == cookie) {
      cookies->RemoveCurrent(&iter);
      g_budget += cookie->Cost();
      cookie->Free();
      return 0;
    }
  }
  return -1;
}

void CookieJar::PurgeExpired() {
  RecordListIter iter;
  RecordList* cookies = Cookies();
  CookieRecord* cookie = static_cast<CookieRecord*>(cookies->FirstPointer(&iter));
  while (cookie != nullptr) {
    if (cookie->IsExpired()) {
      g_budget += cookie->Cost();
      cookie->Free();
      // RemoveCurrent already steps to the next record and returns the address of its slot, so the
      // pointer is copied out. Calling NextPointer as well would pass over a record.
      void* following = cookies->RemoveCurrent(&iter);
      cookie = nullptr;
      if (following != nullptr) sys_memcpy(&cookie, following, sizeof cookie);
    } else {
      cookie = static_cast<CookieRecord*>(cookies->NextPointer(&iter));
    }
  }
}

void CookieJar::Clear() {
  RecordListIter iter;
  RecordList* cookies = Cookies();
  for (void* record = cookies->FirstPointer(&iter); record != nullptr;
       record = cookies->NextPointer(&iter)) {
    static_cast<CookieRecord*>(record)->Free();
  }
  // The list holds only pointers, so the records are freed before it is emptied.
  cookies->Clear();
  g_budget = kBudget;
}

int32_t CookieJar::BudgetLeft() { return g_budget; }

int32_t CookieJar::Count() { return Cookies()->Count(); }

namespace {

// The address's own host and its path without the query, narrowed.
bool OwnHostAndPath(const Url* address, char** host, char** path) {
  *host = WideToNarrowDup(address->GetStoredHost());
  *path = WideToNarrowDup(address->GetRawPath());
  return *host != nullptr && *path != nullptr;
}

}  // namespace

char* DocumentCookieText(const Url* address) {
  char* host = nullptr;
  char* path = nullptr;
  char* text = nullptr;
  if (address != nullptr && OwnHostAndPath(address, &host, &path)) {
    bool secure = address->GetScheme() == kSchemeHttps;
    int32_t length = CookieJar::BuildCookieHeader(nullptr, host, path, secure);
    // With no matching cookies the length is 0 and the result is an empty string; null means no
    // address or no memory.
    text = static_cast<char*>(sys_malloc(static_cast<size_t>(length) + 1));
    if (text != nullptr) {
      CookieJar::BuildCookieHeader(text, host, path, secure);
      text[length] = 0;
    }
  }
  sys_free(host);
  sys_free(path);
  return text;
}

int32_t SetDocumentCookie(const Url* address, const char16_t* text) {
  if (address == nullptr || text == nullptr) return -1;
  return CookieJar::SetCookieWide(text, address->GetStoredHost(), address->GetRawPath());
}
