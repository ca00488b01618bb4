/*
 * Keeps HTTP credentials in two levels of doubly linked lists: host records hang off two
 * process-wide pointers, and a host owns the list of its realm records. SetCredentials looks for a
 * realm by name, then by path, and otherwise appends one through AddRealm; Fill then replaces its
 * scheme, expiry, user and password. WriteAuthorization turns a found record into a header line
 * with the help of Base64Encode. The texts in a record are separate allocations, so removal goes
 * through UnlinkRealm and UnlinkHost, which repair the neighbours' links before freeing.
 */
#include "net/credential_cache.h"

#include "platform/sys.h"

namespace {

// Both ends are null together when the cache is empty; AddRealm appends new hosts at the tail.
HostCredentials* g_first_host = nullptr;
HostCredentials* g_last_host = nullptr;

bool IsSpace(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\v'; }

// Replaces the owned text with a copy of the text (null: ""); false without memory.
bool SetText(char** field, const char* text) {
  // The copy is made before the old text is freed, so without memory the field keeps its old
  // value.
  char* copy = sys_strdup(text != nullptr ? text : "");
  if (copy == nullptr) return false;
  sys_free(*field);
  *field = copy;
  return true;
}

// The port is part of the key: the same name on ports 80 and 8080 has two records with separate
// realms.
HostCredentials* FindHost(const char* host, int32_t port) {
  if (host == nullptr) return nullptr;
  for (HostCredentials* record = g_first_host; record != nullptr; record = record->next) {
    if (record->port == port && sys_stricmp(record->host, host) == 0) return record;
  }
  return nullptr;
}

// Touches no list, so AddRealm can use it on a half-built record, whose texts not yet made are
// still null from sys_calloc.
void FreeRealm(RealmCredentials* realm) {
  sys_free(realm->realm);
  sys_free(realm->path);
  sys_free(realm->user);
  sys_free(realm->password);
  sys_free(realm);
}

// A missing neighbour means that the global head or tail moves instead, so removing the only host
// leaves both null. The realm list is not walked here: the callers come only once host->first is
// null, otherwise its realms would leak.
void UnlinkHost(HostCredentials* host) {
  (host->previous != nullptr ? host->previous->next : g_first_host) = host->next;
  (host->next != nullptr ? host->next->previous : g_last_host) = host->previous;
  sys_free(host->host);
  sys_free(host);
}

// Needs a linked record with its owner set. The host record stays even when this was its last
// realm, so callers look at host->first afterwards.
void UnlinkRealm(RealmCredentials* realm) {
  HostCredentials* host = realm->owner;
  (realm->previous != nullptr ? realm->previous->next : host->first) = realm->next;
  (realm->next != nullptr ? realm->next->previous : host->last) = realm->previous;
  FreeRealm(realm);
}

void SetExpiry(RealmCredentials* record, int32_t lifetime) {
  record->lifetime = lifetime;
  if (lifetime == 0) {
    // IsExpired compares dates without looking at the lifetime, so a record without expiry depends
    // on this date.
    sys_date_set_never(&record->expiry);
    return;
  }
  // Now plus the lifetime; without a current date the sum starts from an
  // empty date (and nothing expires while no date can be read).
  SysDate now{0, 0};
  sys_date_now(&now);
  sys_date_add_seconds(&now, lifetime);
  record->expiry = now;
}

// Sets scheme, expiry, user and password; false without memory.
bool Fill(RealmCredentials* record, int32_t scheme, const char* user, const char* password,
          int32_t lifetime) {
  record->scheme = scheme;
  SetExpiry(record, lifetime);
  // With another scheme the stored user and password stay as they are.
  if (scheme == kAuthBasic || scheme == kAuthDigest) {
    // Both copies are made before either old text is freed, so a failure keeps the old user and
    // password together instead of pairing a new name with an old password.
    char* new_user = sys_strdup(user != nullptr ? user : "");
    char* new_password = sys_strdup(password != nullptr ? password : "");
    if (new_user == nullptr || new_password == nullptr) {
      sys_free(new_user);
      sys_free(new_password);
      return false;
    }
    sys_free(record->user);
    sys_free(record->password);
    record->user = new_user;
    record->password = new_password;
  }
  return true;
}

}  // namespace

// A realm seen at "/docs/a.html" and then at "/docs/b.html" ends up with the prefix "/docs/". When
// the two share nothing the prefix becomes empty; FindByPath then skips the record, and the next
// call takes its request path whole.
void RealmCredentials::NarrowPath(const char* request_path) {
  if (request_path == nullptr) return;
  if (path == nullptr || path[0] == 0) {
    SetText(&path, request_path);
    return;
  }
  // The loop needs no test for the end of request_path: its closing 0 differs from any character
  // still left in path.
  size_t common = 0;
  while (path[common] != 0 && path[common] == request_path[common]) ++common;
  path[common] = 0;
}

int32_t RealmCredentials::WriteAuthorization(char* buffer) const {
  if (scheme != kAuthBasic || user == nullptr || user[0] == 0) return 0;
  static const char kPrefix[] = "\r\nAuthorization: Basic ";
  int32_t user_length = static_cast<int32_t>(sys_strlen(user));
  int32_t password_length = password != nullptr ? static_cast<int32_t>(sys_strlen(password)) : 0;
  int32_t plain_length = user_length + 1 + password_length;
  int32_t length = sys_strappend(buffer, 0, kPrefix, static_cast<int>(sizeof kPrefix - 1));
  // For sizing, the plain text is never built, since Base64Encode returns before reading the bytes
  // when it has no output. User "bob" with password "pw" counts 3 + 1 + 2 = 6 bytes, so 8
  // characters follow the prefix.
  if (buffer == nullptr) return length + Base64Encode(nullptr, nullptr, plain_length);
  char* plain = static_cast<char*>(sys_malloc(static_cast<size_t>(plain_length)));
  if (plain == nullptr) return 0;
  sys_memcpy(plain, user, static_cast<size_t>(user_length));
  plain[user_length] = ':';
  if (password_length > 0) sys_memcpy(plain + user_length + 1, password, static_cast<size_t>(password_length));
  length += Base64Encode(buffer + length, plain, plain_length);
  // Clears this copy of the password before its memory goes back to the allocator.
  sys_memset(plain, 0, static_cast<size_t>(plain_length));
  sys_free(plain);
  return length;
}

bool RealmCredentials::IsExpired() const {
  SysDate now;
  if (sys_date_now(&now) != 0) return false;
  return sys_date_compare(&now, &expiry) > 0;
}

// Neither this nor FindByPath looks at the expiry: an expired record is still found until
// PurgeExpired unlinks it.
RealmCredentials* CredentialCache::FindByRealm(const char* host, int32_t port, const char* realm) {
  HostCredentials* record = FindHost(host, port);
  if (record == nullptr || realm == nullptr) return nullptr;
  for (RealmCredentials* entry = record->first; entry != nullptr; entry = entry->next) {
    if (sys_strcmp(entry->realm, realm) == 0) return entry;
  }
  return nullptr;
}

// The first match in list order wins, not the longest: a realm with prefix "/" added before one
// with "/docs/" also answers for "/docs/a.html". The comparison is by characters, so "/doc" covers
// "/docs/a.html" too.
RealmCredentials* CredentialCache::FindByPath(const char* host, int32_t port, const char* path) {
  HostCredentials* record = FindHost(host, port);
  if (record == nullptr || path == nullptr) return nullptr;
  size_t path_length = sys_strlen(path);
  for (RealmCredentials* entry = record->first; entry != nullptr; entry = entry->next) {
    size_t prefix_length = sys_strlen(entry->path);
    if (prefix_length >= 1 && prefix_length <= path_length &&
        sys_strncmp(entry->path, path, prefix_length) == 0) {
      return entry;
    }
  }
  return nullptr;
}

// Does not look for an existing realm of the same name; SetCredentials does that first.
RealmCredentials* CredentialCache::AddRealm(const char* host, int32_t port, const char* path,
                                            const char* realm, int32_t lifetime, int32_t scheme) {
  if (host == nullptr) return nullptr;
  HostCredentials* owner = FindHost(host, port);
  bool made_host = false;
  if (owner == nullptr) {
    owner = static_cast<HostCredentials*>(sys_calloc(1, sizeof(HostCredentials)));
    if (owner == nullptr) return nullptr;
    if (!SetText(&owner->host, host)) {
      sys_free(owner);
      return nullptr;
    }
    owner->port = port;
    owner->previous = g_last_host;
    (g_last_host != nullptr ? g_last_host->next : g_first_host) = owner;
    g_last_host = owner;
    // The host is already linked before its realm exists, so a failure below has to take it out
    // again, but only if it was made in this call.
    made_host = true;
  }
  auto* record = static_cast<RealmCredentials*>(sys_calloc(1, sizeof(RealmCredentials)));
  if (record == nullptr || !SetText(&record->realm, realm) || !SetText(&record->path, path) ||
      !SetText(&record->user, "") || !SetText(&record->password, "")) {
    // The record is not in the owner's list yet, hence FreeRealm and not UnlinkRealm.
    if (record != nullptr) FreeRealm(record);
    if (made_host) UnlinkHost(owner);
    return nullptr;
  }
  record->scheme = scheme;
  SetExpiry(record, lifetime);
  record->owner = owner;
  record->previous = owner->last;
  (owner->last != nullptr ? owner->last->next : owner->first) = record;
  owner->last = record;
  return record;
}

int32_t CredentialCache::SetCredentials(const char* host, int32_t port, const char* path,
                                        const char* realm, int32_t scheme, const char* user,
                                        const char* password, int32_t lifetime) {
  if (host == nullptr) return -1;
  RealmCredentials* record = nullptr;
  if (realm != nullptr) {
    record = FindByRealm(host, port, realm);
    if (record != nullptr) {
      record->NarrowPath(path);
    } else if (path != nullptr) {
      // A record found by path keeps its own realm text and prefix; Fill changes the rest.
      record = FindByPath(host, port, path);
    }
  }
  if (record != nullptr) return Fill(record, scheme, user, password, lifetime) ? 0 : -1;
  record = AddRealm(host, port, path, realm, lifetime, scheme);
  if (record == nullptr) return -1;
  if (!Fill(record, scheme, user, password, lifetime)) {
    // Read now, because UnlinkRealm frees the record that holds the pointer.
    HostCredentials* owner = record->owner;
    UnlinkRealm(record);
    if (owner->first == nullptr) UnlinkHost(owner);
    return -1;
  }
  return 0;
}

void CredentialCache::PurgeExpired() {
  HostCredentials* host = g_first_host;
  while (host != nullptr) {
    // The next pointers of both levels are read first, since unlinking frees the record they stand
    // in.
    HostCredentials* next_host = host->next;
    RealmCredentials* realm = host->first;
    while (realm != nullptr) {
      RealmCredentials* next = realm->next;
      if (realm->IsExpired()) UnlinkRealm(realm);
      realm = next;
    }
    if (host->first == nullptr) UnlinkHost(host);
    host = next_host;
  }
}

void CredentialCache::Clear() {
  // Unlinking moves the head pointers forward, which is what ends both loops.
  while (g_first_host != nullptr) {
    while (g_first_host->first != nullptr) UnlinkRealm(g_first_host->first);
    UnlinkHost(g_first_host);
  }
}

HostCredentials* CredentialCache::FirstHost() { return g_first_host; }

// The text realm="My Site", x=1 gives the name realm and the value My Site. Without quotes the
// value runs to the end of the text: a=b, c=d gives "b, c=d".
int32_t ParseAttributeValue(const char* text, char* name, char* value, int32_t name_capacity,
                            int32_t value_capacity) {
  if (text == nullptr || name == nullptr || value == nullptr || name_capacity < 1 ||
      value_capacity < 1) {
    return -1;
  }
  const char* p = text;
  while (IsSpace(*p)) ++p;
  int32_t n = 0;
  for (; *p != 0 && *p != '='; ++p) {
    // Characters beyond the capacity are dropped but still scanned, so the "=" after an overlong
    // name is found.
    if (n < name_capacity - 1) name[n++] = *p;
  }
  name[n] = 0;
  if (*p != '=') return -1;
  ++p;
  while (IsSpace(*p)) ++p;
  if (*p == '"' || *p == '\'') ++p;
  n = 0;
  for (; *p != 0 && *p != '"' && *p != '\''; ++p) {
    if (n < value_capacity - 1) value[n++] = *p;
  }
  value[n] = 0;
  return 0;
}

const char* AuthSchemeName(int32_t scheme) {
  if (scheme <= kAuthNone) return "unknown";
  return scheme == kAuthBasic ? "Basic" : "Digest";
}

int32_t Base64Encode(char* output, const void* bytes, int32_t count) {
  if (count < 1) return 0;
  // Rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  int32_t length = (count + 2) / 3 * 4;
  if (output == nullptr) return length;
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const unsigned char* in = static_cast<const unsigned char*>(bytes);
  char* out = output;
  for (int32_t i = 0; i < count; i += 3) {
    // The bytes are read as unsigned, so one above 127 cannot spread its sign into the group. The
    // single byte "M" (0x4D) splits into 19 and 16, which gives "TQ==".
    uint32_t group = static_cast<uint32_t>(in[i]) << 16;
    if (i + 1 < count) group |= static_cast<uint32_t>(in[i + 1]) << 8;
    if (i + 2 < count) group |= in[i + 2];
    *out++ = kAlphabet[(group >> 18) & 63];
    *out++ = kAlphabet[(group >> 12) & 63];
    *out++ = i + 1 < count ? kAlphabet[(group >> 6) & 63] : '=';
    *out++ = i + 2 < count ? kAlphabet[group & 63] : '=';
  }
  return length;
}
