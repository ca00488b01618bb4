/*
 * Turns address text into stored fields, resolves it against a base, and compares, copies and
 * prints the result. Parse clears the string fields and expands variables, then ParseExpanded
 * picks the scheme and the step methods consume the text from left to right: user, authority,
 * port, path and fragment. Setters and Parse raise a version number; GetHost, GetPath and GetPort
 * use it to rebuild a cached transcoded view when it is out of date. Assign and Equals work on
 * that view for host, port and http-like paths, while the text form prints the stored fields.
 */
#include "url/url.h"

#include "url/transcoding_proxy.h"
#include "platform/sys.h"
#include "platform/text_piece.h"
#include "platform/wide_string.h"

namespace {

// Marks an empty field by its address: code that replaces a field compares with this pointer to
// decide whether there is a heap copy to free. It must not be freed or written to.
char16_t g_empty[1] = {0};

bool IsSlash(char16_t c) { return c == u'/' || c == u'\\'; }

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

int32_t Length(const char16_t* text) { return text ? static_cast<int32_t>(sys_wcslen(text)) : 0; }

// Index of the first unit of text[0..length) that is one of `set`, or length.
int32_t SpanTo(const char16_t* text, int32_t length, const char16_t* set) {
  for (int32_t i = 0; i < length; ++i) {
    for (const char16_t* s = set; *s; ++s) {
      if (text[i] == *s) return i;
    }
  }
  return length;
}

// Schemes whose relative path is hung off "/" when there is no base; ftp and telnet count too.
bool IsHttpFamily(int32_t scheme) {
  return scheme == kSchemeHttp || scheme == kSchemeFtp || scheme == kSchemeTelnet ||
         scheme == kSchemeHttps;
}

bool ContainsText(const char16_t* text, const char16_t* part) {
  if (!text || !*text) return false;
  int32_t n = Length(part);
  for (; *text; ++text) {
    if (sys_wcsncmp(text, part, n) == 0) return true;
  }
  return false;
}

// A heap string assembled from parts: measured, allocated once, then copied.
class TextBuilder {
 public:
  bool Measure() const { return buffer_ == nullptr; }
  // While buffer_ is null this only adds up lengths. The writing pass must therefore make the same
  // calls with the same texts as the measuring pass, or it would run past the allocation.
  void Add(const char16_t* text, int32_t n) {
    if (n < 0) n = Length(text);
    if (buffer_) sys_memcpy(buffer_ + length_, text, n * sizeof(char16_t));
    length_ += n;
  }
  void AddNarrow(const char* text) {
    for (; *text; ++text) {
      if (buffer_) buffer_[length_] = static_cast<unsigned char>(*text);
      ++length_;
    }
  }
  // The text escaped for the transcoding service's query.
  void AddEscaped(const char16_t* text) {
    length_ += TranscodingProxy::EscapeQueryText(buffer_ ? buffer_ + length_ : nullptr, text, -1);
  }
  void AddNumber(uint32_t value) {
    char digits[12];
    sys_ultoa(value, digits, 10);
    AddNarrow(digits);
  }
  // Switches from measuring to writing; false when out of memory.
  bool Allocate() {
    // One unit more than measured leaves room for the terminator that Finish writes. Resetting
    // length_ turns it from a total into the write position.
    buffer_ = static_cast<char16_t*>(sys_malloc((length_ + 1) * sizeof(char16_t)));
    length_ = 0;
    return buffer_ != nullptr;
  }
  // Ownership of the string passes to the caller; the builder has no destructor that would free
  // it.
  char16_t* Finish() {
    if (buffer_) buffer_[length_] = 0;
    return buffer_;
  }

 private:
  char16_t* buffer_ = nullptr;
  int32_t length_ = 0;
};

// The URL variable registry; the engine registers none.
struct UrlVariable {
  // Eight units and a terminator.
  char16_t name[9];
  UrlVariableWriter writer;
};
constexpr int kMaxUrlVariables = 8;
UrlVariable g_variables[kMaxUrlVariables];
int g_variable_count = 0;

const UrlVariable* FindUrlVariable(const char16_t* name, int32_t length) {
  // AddUrlVariable cuts names to 8 units, so the name looked up is cut the same way: "LONGNAME1"
  // finds a variable stored as "LONGNAME". Of two equal names the one added first is found.
  if (length > 8) length = 8;
  for (int i = 0; i < g_variable_count; ++i) {
    if (Length(g_variables[i].name) == length &&
        sys_wcsncmp(g_variables[i].name, name, length) == 0) {
      return &g_variables[i];
    }
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Fields
// ---------------------------------------------------------------------------

Url::Url(const char16_t* text, const Url* base)
    : scheme_(kSchemeNone),
      port_(0),
      user_(g_empty),
      password_(g_empty),
      host_(g_empty),
      fragment_(g_empty),
      path_(g_empty) {
  if (text) Parse(text, base);
}

// The default constructor has to run first: Assign replaces fields through SetField, which frees
// whatever pointer it finds there unless it is g_empty.
Url::Url(const Url& other) : Url() { Assign(other); }

Url::~Url() {
  SetField(&user_, nullptr, 0);
  SetField(&password_, nullptr, 0);
  SetField(&host_, nullptr, 0);
  SetField(&path_, nullptr, 0);
  SetField(&fragment_, nullptr, 0);
  sys_free(view_path_);
}

// The new copy is made before the old one is freed, so text may point into the very field being
// replaced.
void Url::SetField(char16_t** field, const char16_t* text, int32_t n) {
  if (text && n < 0) n = Length(text);
  char16_t* copy = g_empty;
  if (text && n > 0) {
    copy = static_cast<char16_t*>(sys_malloc((n + 1) * sizeof(char16_t)));
    if (copy) {
      sys_memcpy(copy, text, n * sizeof(char16_t));
      copy[n] = 0;
    } else {
      copy = g_empty;
    }
  }
  if (*field != g_empty) sys_free(*field);
  *field = copy;
}

void Url::SetUser(const char16_t* text) { SetField(&user_, text, -1), Touch(); }
void Url::SetPassword(const char16_t* text) { SetField(&password_, text, -1), Touch(); }
void Url::SetHost(const char16_t* text) { SetField(&host_, text, -1), Touch(); }
void Url::SetFragment(const char16_t* text) { SetField(&fragment_, text, -1), Touch(); }
void Url::SetRawPath(const char16_t* text) { SetField(&path_, text, -1), Touch(); }

void Url::SetPath(const char16_t* text) {
  SetField(&path_, text, -1);
  if (path_ != g_empty) NormalizePathSegments(path_);
  Touch();
}

// With the path "/a?x=1" and the query "y=2" the result is "/a?y=2"; a null query leaves "/a?".
// The new path is built before the old one is freed, so a failed allocation leaves the Url as it
// was.
void Url::SetQuery(const char16_t* query) {
  int32_t keep = 0;
  while (path_[keep] && path_[keep] != u'?') ++keep;
  TextBuilder builder;
  // Pass 0 measures and ends in the allocation, pass 1 writes the same parts.
  for (int pass = 0; pass < 2; ++pass) {
    builder.Add(path_, keep);
    builder.Add(u"?", 1);
    if (query) builder.Add(query, -1);
    if (pass == 0 && !builder.Allocate()) return;
  }
  char16_t* text = builder.Finish();
  if (path_ != g_empty) sys_free(path_);
  path_ = text;
  Touch();
}

// ---------------------------------------------------------------------------
// The transcoded view
// ---------------------------------------------------------------------------

bool Url::IsTranscoded() const {
  // Only http addresses go through the service, and never one carrying a
  // user name: its credentials would end up in the service's query.
  if (!TranscodingProxy::IsActive() || scheme_ != kSchemeHttp) return false;
  if (user_[0] != 0 || password_[0] != 0) return false;
  // A host that already contains the service host is not wrapped again. This also keeps a copy
  // made by Assign, which stores the service's host and the prefixed path, from gaining a second
  // prefix.
  return !ContainsText(host_, TranscodingProxy::GetWideHost());
}

// Rebuilds the cached view only when the Url's version or the setting's generation has moved. A
// change to a field that is not followed by Touch would leave GetHost, GetPath and GetPort
// reporting old values.
void Url::RefreshView() const {
  uint32_t generation = TranscodingProxy::GetGeneration();
  if (view_version_ == version_ && view_generation_ == generation) return;
  // Both numbers are recorded before the work, so a view found inactive, or one that failed for
  // lack of memory, is also remembered until something changes.
  view_version_ = version_;
  view_generation_ = generation;
  sys_free(view_path_);
  view_path_ = nullptr;
  view_active_ = IsTranscoded();
  if (!view_active_) return;
  // "/gwt/n?u=http://" + host [+ ":" port] + path, the address escaped as
  // the service's query needs ("&", "#", "+" and "%" would cut or change
  // it).  The port stays in the address the service fetches, so h:8080/x and
  // h/x stay different pages.
  TextBuilder builder;
  for (int pass = 0; pass < 2; ++pass) {
    builder.AddNarrow(TranscodingProxy::kPathPrefix);
    builder.AddEscaped(host_);
    if (port_ != GetDefaultPort(scheme_)) {
      builder.Add(u":", 1);
      builder.AddNumber(port_);
    }
    builder.AddEscaped(path_);
    if (pass == 0 && !builder.Allocate()) {
      view_active_ = false;  // without memory the stored fields stand
      return;
    }
  }
  view_path_ = builder.Finish();
}

const char16_t* Url::GetHost() const {
  RefreshView();
  return view_active_ ? TranscodingProxy::GetWideHost() : host_;
}

const char16_t* Url::GetPath() const {
  RefreshView();
  return view_active_ ? view_path_ : path_;
}

uint16_t Url::GetPort() const {
  RefreshView();
  return view_active_ ? TranscodingProxy::GetPort() : static_cast<uint16_t>(port_);
}

// ---------------------------------------------------------------------------
// Parsing
// ---------------------------------------------------------------------------

int Url::UrlFromNarrow(const char* text) {
  if (!text) return Parse(nullptr, nullptr);
  char16_t wide[kMaxNarrowLength + 1];
  NarrowToWideCopyN(wide, text, kMaxNarrowLength);
  // Guarantees an end for text that fills the whole buffer.
  wide[kMaxNarrowLength] = 0;
  return Parse(wide, nullptr);
}

int Url::Parse(const char16_t* text, const Url* base) {
  // Leaves before any field is cleared, so null or empty text keeps the previous address.
  if (!text || !*text) return -1;
  // A Url parsed against itself reads its old fields from a copy.
  Url* saved = nullptr;
  if (base == this) base = saved = new Url(*this);
  // The old fields are freed before text is read, so text must not point into this Url's own
  // fields.
  SetField(&user_, nullptr, 0);
  SetField(&password_, nullptr, 0);
  SetField(&host_, nullptr, 0);
  SetField(&path_, nullptr, 0);
  SetField(&fragment_, nullptr, 0);
  char16_t expanded[kMaxTextLength + 1];
  // The limit of 1023 units applies to the expanded text, not to the text passed in.
  ExpandUrlVariables(expanded, text, kMaxTextLength);
  int result = ParseExpanded(expanded, base);
  // The steps below mostly write fields without raising the version, so it is raised once here, on
  // failure too.
  Touch();
  delete saved;
  return result;
}

int Url::ParseExpanded(const char16_t* text, const Url* base) {
  scheme_ = kSchemeNone;
  while (*text == u' ') ++text;
  int32_t length = Length(text);
  int32_t colon = SpanTo(text, length, u":");
  // Only the part before the first ":" is tried as a scheme. "localhost:80/x" without a base names
  // none, so it becomes a relative http reference: host "localhost", path "/localhost:80/x".
  int32_t scheme = colon < length ? FindScheme(text, colon) : -1;
  if (scheme >= 0) {
    text += colon + 1;
  } else {
    // No known scheme: a reference of the base's scheme (http without one),
    // the whole text, ":" included.
    scheme = (base && base->scheme_ >= 0) ? base->scheme_ : kSchemeHttp;
  }
  scheme_ = scheme;
  // A base of another scheme lends nothing: from here on it counts as absent.
  if (base && base->scheme_ != scheme_) base = nullptr;

  switch (scheme_) {
    case kSchemeHttp:
    case kSchemeHttps:
      return ParseAuthority(text, base, false);
    case kSchemeFtp:
    case kSchemeTelnet:
      return ParseUserStep(text, base);
    case kSchemeFile:
    case kSchemeLocal:
    case kSchemeOffline:
      port_ = GetDefaultPort(scheme_);
      if (text[0] == u'/' && text[1] == u'/') text += 2;
      return ParsePathStep(text, base);
    case kSchemeJavascript:
      port_ = 0;
      if (text[0] == u'/' && text[1] == u'/') text += 2;
      // Stored whole, without normalising or splitting off a fragment, since script text may hold
      // "#", "?" or "../" with other meanings.
      SetField(&path_, text, -1);
      return 0;
    default:  // locals, cache
      // The scheme is already set at this point and the string fields are empty.
      return -1;
  }
}

// Settles the user for ftp and telnet, then passes the rest on to ParseAuthority. "//bob@h/x"
// stores "bob" and goes on with "@h/x"; without a user in the text, the base's user or "anonymous"
// is stored.
int Url::ParseUserStep(const char16_t* text, const Url* base) {
  if (text[0] == u'/' && text[1] == u'/') {
    int32_t length = Length(text + 2);
    int32_t slash = SpanTo(text + 2, length, u"/");
    // Searching only up to the first "/" keeps an "@" inside the path from being taken for the end
    // of a user name.
    int32_t at = SpanTo(text + 2, slash, u"@");
    if (at < slash) {
      // Everything before the "@" (a ":password" included) is the user; the
      // password field stays empty.
      SetField(&user_, text + 2, at);
      return ParseAuthority(text + 2 + at, base, true);
    }
  }
  if (base && base->user_[0]) {
    SetField(&user_, base->user_, -1);
  } else {
    SetField(&user_, u"anonymous", -1);
  }
  return ParseAuthority(text, base, false);
}

// Text starting with "//", or with "@" after a user, names a host of its own; other text is a
// relative reference that takes host and port from the base. after_user tells a leftover "@" from
// a path that happens to begin with one.
int Url::ParseAuthority(const char16_t* text, const Url* base, bool after_user) {
  if (!*text) return 0;
  int32_t skip = 0;
  if (text[0] == u'/' && text[1] == u'/') {
    skip = 2;
  } else if (after_user && text[0] == u'@') {
    skip = 1;
  }
  if (skip) {
    text += skip;
    int32_t host_length = SpanTo(text, Length(text), u"/:?#");
    if (host_length > 0) SetField(&host_, text, host_length);
    // The base stays useful for the path only when its host, as its view reports it, equals the
    // host just read, case included. Otherwise a relative remainder would be merged with a path
    // from another host.
    if (base) {
      const char16_t* base_host = base->GetHost();
      if (sys_wcscmp(base_host, host_) != 0) base = nullptr;
    }
    return ParsePortStep(text + host_length, base);
  }
  // Host and port come from the base's view, and ParsePathStep reads the base path through the
  // same view, so the three belong together.
  if (base && base->GetHost()[0]) {
    SetField(&host_, base->GetHost(), -1);
    port_ = base->GetPort();
  } else {
    SetField(&host_, u"localhost", -1);
    port_ = GetDefaultPort(scheme_);
  }
  return ParsePathStep(text, base);
}

int Url::ParsePortStep(const char16_t* text, const Url* base) {
  port_ = GetDefaultPort(scheme_);
  if (text[0] == u':') {
    ++text;
    // Counts everything up to the next separator, digits or not, and the text is moved past all of
    // it.
    int32_t digits = SpanTo(text, Length(text), u"/?#");
    // An empty port (":" directly before the path) means the default.
    if (digits > 0) {
      char16_t number[16];
      // Fifteen units and the terminator fill number exactly; further digits are ignored.
      int32_t n = digits < 15 ? digits : 15;
      sys_memcpy(number, text, n * sizeof(char16_t));
      number[n] = 0;
      // Only the low 16 bits are kept, so 65616 becomes 80.
      port_ = static_cast<uint32_t>(sys_wcstol(number, 10)) & 0xFFFF;
    }
    text += digits;
  }
  return ParsePathStep(text, base);
}

int Url::ParsePathStep(const char16_t* text, const Url* base) {
  int32_t length = Length(text);
  if (length == 0) {
    SetPath(u"/");
    return 0;
  }
  // For ftp and telnet a "#" belongs to the path, so no fragment is split off.
  bool to_end = scheme_ == kSchemeFtp || scheme_ == kSchemeTelnet;
  int32_t path_length = to_end ? length : SpanTo(text, length, u"#");

  // A leading separator or a drive such as "c:" makes the path absolute, and the base path is not
  // used.
  if (IsSlash(text[0]) || (IsAsciiLetter(text[0]) && text[1] == u':')) {
    SetField(&path_, text, path_length);
    NormalizePathSegments(path_);
  } else if (text[0] == u'#' && base) {
    // "#top" keeps the base's path with its query; the fragment itself is stored further down, as
    // path_length is 0 here.
    SetField(&path_, base->GetPath(), -1);
  } else if (base) {
    // "c.htm" against "/a/b.htm" gives "/a/c.htm", and "../c" against "/a/b/d" gives "/a/c".
    MergePath(base->GetPath(), text, path_length);
  } else if (IsHttpFamily(scheme_)) {
    // Without a base the reference hangs off the root: a/b becomes /a/b.
    MergePath(u"/", text, path_length);
  } else {
    SetField(&path_, text, path_length);
    NormalizePathSegments(path_);
  }
  if (path_length < length && text[path_length] == u'#') {
    SetField(&fragment_, text + path_length + 1, -1);
  }
  return 0;
}

// Neither base_path nor reference may point into path_, because it is freed before they are
// copied. Parse meets this by reading from a saved copy when a Url is its own base.
void Url::MergePath(const char16_t* base_path, const char16_t* reference, int32_t length) {
  if (!base_path) base_path = g_empty;
  bool http = scheme_ == kSchemeHttp || scheme_ == kSchemeHttps;
  // The base is used up to and including its last separator; for http the
  // scan ends at the query, and a reference that is only a query keeps the
  // whole base path before the base's own query.
  int32_t keep = 0;
  int32_t i = 0;
  for (; base_path[i]; ++i) {
    // Stopping here keeps a "/" inside the query, as in "/a/b?u=/c/d", from being taken for the
    // end of the directory.
    if (http && base_path[i] == u'?') break;
    if (IsSlash(base_path[i])) keep = i + 1;
  }
  // i now stands at the base's "?" or its terminator, so "?q=1" against "/a/b?x" gives "/a/b?q=1".
  if (http && length > 0 && reference[0] == u'?') keep = i;

  char16_t* merged = static_cast<char16_t*>(sys_malloc((keep + length + 1) * sizeof(char16_t)));
  if (path_ != g_empty) sys_free(path_);
  path_ = g_empty;
  Touch();
  // Out of memory leaves the path empty, not the old one.
  if (!merged) return;
  sys_memcpy(merged, base_path, keep * sizeof(char16_t));
  sys_memcpy(merged + keep, reference, length * sizeof(char16_t));
  merged[keep + length] = 0;
  NormalizePathSegments(merged);
  // An empty result is freed rather than stored, which keeps the rule that an empty field is
  // g_empty.
  if (merged[0]) {
    path_ = merged;
  } else {
    sys_free(merged);
  }
}

// ---------------------------------------------------------------------------
// Dot segments
// ---------------------------------------------------------------------------

void NormalizePathSegments(char16_t* path) {
  if (!path) return;
  // Only the path proper: a query may hold anything.
  int32_t end = 0;
  while (path[end] && path[end] != u'?') ++end;
  // Length with the query included: the part behind "?" is not examined, but it has to move along
  // when something before it is removed.
  int32_t total = Length(path);

  // Closes the gap from..to by moving the tail down, terminator included (hence the + 1). Source
  // and target overlap, which is why this is a memmove. Both ends shrink by the same amount, so
  // end still marks the "?".
  auto remove = [&](int32_t from, int32_t to) {
    sys_memmove(path + from, path + to, (total - to + 1) * sizeof(char16_t));
    total -= to - from;
    end -= to - from;
  };
  auto is_segment_start = [&](int32_t i) { return i == 0 || IsSlash(path[i - 1]); };

  // Pass 1: "./" at a segment start goes.
  for (int32_t i = 0; i < end; ++i) {
    // A dot in the middle of a name, as in "a./b", does not start a segment and stays. The inner
    // loop repeats at the same index because a removal brings the next segment there, as in
    // "././a".
    if (!is_segment_start(i)) continue;
    while (i + 1 < end && path[i] == u'.' && IsSlash(path[i + 1])) remove(i, i + 2);
  }
  // Pass 2: "../" at a segment start other than the first character takes
  // the previous segment with it.
  bool changed = true;
  // Each removal shifts the text and may bring another ".." behind a new neighbour, so the scan
  // restarts from the beginning. It ends because every round that changes something shortens the
  // path.
  while (changed) {
    changed = false;
    // Needs a separator after the "..", inside the path proper, so a final ".." without one stays.
    for (int32_t i = 1; i + 2 < end; ++i) {
      if (!is_segment_start(i) || path[i] != u'.' || path[i + 1] != u'.' || !IsSlash(path[i + 2])) {
        continue;
      }
      // Walk back from two characters before the ".." to the nearest
      // separator, never before the start of the path.
      int32_t from = i - 2;
      // In "/../x" i is 1 and from would be -1; clamped to 0, the removal leaves "/x".
      if (from < 0) from = 0;
      while (from > 0 && !IsSlash(path[from])) --from;
      // In "/a/b/../c" i is 5 and from stops at 2, so units 2 to 6 go and "/a/c" is left: the
      // separator before "b" goes and the one after ".." takes its place.
      remove(from, i + 2);
      changed = true;
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// Copy and compare
// ---------------------------------------------------------------------------

void Url::Assign(const Url& other) {
  if (&other == this) return;
  scheme_ = other.scheme_;
  // Fields that the scheme's case does not name keep what this Url held before.
  switch (scheme_) {
    case kSchemeFtp:
    case kSchemeTelnet:
      SetField(&user_, other.user_, -1);
      // The password is cleared, not copied.
      SetField(&password_, nullptr, 0);
      [[fallthrough]];
    case kSchemeHttp:
    case kSchemeHttps:
      // Through the view: a copy of a transcoded Url holds the service's
      // host and the prefixed path, and keeps reporting them.
      SetField(&host_, other.GetHost(), -1);
      SetField(&path_, other.GetPath(), -1);
      port_ = other.GetPort();
      SetField(&fragment_, other.fragment_, -1);
      break;
    case kSchemeFile:
    case kSchemeLocal:
    case kSchemeOffline:
      SetField(&path_, other.path_, -1);
      if (path_ != g_empty) NormalizePathSegments(path_);
      SetField(&fragment_, other.fragment_, -1);
      break;
    case kSchemeJavascript:
      SetField(&path_, other.path_, -1);
      break;
    default:
      break;
  }
  Touch();
}

// User, password and fragment do not count, so "/a#x" and "/a#y" on one host are equal. As the
// view is compared, a transcoded Url equals a copy of itself made by Assign.
int Url::Equals(const Url& other) const {
  if (scheme_ != other.scheme_) return 0;
  if (sys_wcsicmp(GetHost(), other.GetHost()) != 0) return 0;
  if (GetPort() != other.GetPort()) return 0;
  return sys_wcscmp(GetPath(), other.GetPath()) == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Text form
// ---------------------------------------------------------------------------

UrlText::UrlText(const Url& url) : TextPieceList(10), port_(url.GetStoredPort()) {
  // The pieces borrow the fields of url, so url has to outlive this object and stay unchanged.
  AppendUrlText(url);
}

UrlText::~UrlText() = default;

void UrlText::AppendUrlText(const Url& url) {
  int32_t scheme = url.GetScheme();
  const char* name = GetSchemeName(scheme);
  if (!name) return;
  // The longest form is an ftp address with user, port and fragment: name, "://", user, "@", host,
  // ":", path, "#" and fragment use all nine entries of parts_, and the port has a piece of its
  // own. A further piece would need a larger array.
  int used = 0;
  auto add_narrow = [&](const char* text) {
    parts_[used].SetNarrowText(text);
    Append(&parts_[used++], false);
  };
  auto add_wide = [&](const char16_t* text) {
    parts_[used].SetText(text);
    Append(&parts_[used++], false);
  };
  add_narrow(name);
  add_narrow("://");
  if (scheme == kSchemeTelnet || scheme == kSchemeJavascript || scheme == kSchemeCache) return;
  if (scheme == kSchemeFtp) {
    const char16_t* user = url.GetUser();
    if (user[0] && sys_wcscmp(user, u"anonymous") != 0) {
      add_wide(user);
      add_narrow("@");
    }
  }
  if (scheme == kSchemeHttp || scheme == kSchemeFtp || scheme == kSchemeHttps) {
    // The stored host, port and path are printed, so the text shows the original address even
    // while the view reports the service.
    if (url.GetStoredHost()[0]) add_wide(url.GetStoredHost());
    if (url.GetStoredPort() != GetDefaultPort(scheme)) {
      add_narrow(":");
      Append(&port_, false);
    }
  }
  add_wide(url.GetRawPath());
  if (url.GetFragment()[0]) {
    add_narrow("#");
    add_wide(url.GetFragment());
  }
}

// The piece list lives only for this call; the joined string is separate and belongs to the
// caller, who returns it through FreeString.
char16_t* Url::ToNewString() const {
  UrlText text(*this);
  return text.Join();
}

void Url::FreeString(char16_t* text) { TextPiece::FreeJoined(text); }

// ---------------------------------------------------------------------------
// URL variables
// ---------------------------------------------------------------------------

int AddUrlVariable(const char16_t* name, UrlVariableWriter writer) {
  if (!name || !writer || g_variable_count >= kMaxUrlVariables) return -1;
  UrlVariable& variable = g_variables[g_variable_count];
  int n = 0;
  // Longer names are cut to 8 units, which FindUrlVariable matches by cutting its argument too.
  for (; n < 8 && name[n]; ++n) variable.name[n] = name[n];
  variable.name[n] = 0;
  variable.writer = writer;
  ++g_variable_count;
  return 0;
}

// Resetting the count is enough: lookups stop at it, and later additions overwrite the old slots.
void ClearUrlVariables() { g_variable_count = 0; }

int ExpandUrlVariables(char16_t* destination, const char16_t* source, int capacity) {
  int written = 0;
  if (!destination || capacity < 0) return 0;
  if (source) {
    while (*source && written < capacity) {
      if (*source != u'%') {
        destination[written++] = *source++;
        continue;
      }
      // Escapes such as "%41" are copied as they stand, not decoded. They win over variables, so a
      // name that begins with two hexadecimal digits, like "ADDR", is not expanded. A terminator
      // in source[1] ends the test before source[2] is read.
      if (IsHexDigit(source[1]) && IsHexDigit(source[2])) {
        for (int k = 0; k < 3 && written < capacity; ++k) destination[written++] = *source++;
        continue;
      }
      const char16_t* name = source + 1;
      const char16_t* close = name;
      while (*close && *close != u'%') ++close;
      if (!*close) {  // no closing "%": only the "%" goes
        ++source;
        continue;
      }
      const UrlVariable* variable = FindUrlVariable(name, static_cast<int32_t>(close - name));
      if (variable) {
        int n = variable->writer(destination + written, capacity - written);
        // The writer's answer is capped at the room that was left, so written cannot pass
        // capacity; zero or a negative answer adds nothing.
        if (n > 0) written += n < capacity - written ? n : capacity - written;
      }
      source = close + 1;
    }
  }
  // Runs for a null source too, and is the reason destination needs one unit beyond capacity.
  destination[written] = 0;
  return written;
}
