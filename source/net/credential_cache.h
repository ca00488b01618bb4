// CredentialCache: the process-wide store of HTTP credentials.  Per host and
// port it keeps a list of realms, each with the path prefix it protects, a
// user, a password, an authentication scheme and an expiry.  The HTTP client
// asks it for the record covering a request path and adds a Basic
// Authorization line; the host's authentication dialog stores what the user
// typed through SetCredentials.  Memory only; engine thread only.
//
// Texts are stored whole: a long user, password, realm or host is kept as it
// is, never cut (a cut value would never match again).
#pragma once

#include <cstdint>

#include "platform/sys_date.h"

// Authentication schemes.
enum AuthScheme : int32_t {
  kAuthNone = 0,
  kAuthBasic = 1,
  kAuthDigest = 2,
};

struct HostCredentials;

struct RealmCredentials {
  char* realm;
  char* path;  // the protected prefix; empty until set
  SysDate expiry;
  int32_t lifetime;  // seconds; 0: no expiry
  int32_t scheme;
  char* user;
  char* password;
  HostCredentials* owner;
  RealmCredentials* previous;
  RealmCredentials* next;

  // An empty prefix becomes the request path; otherwise the prefix is cut to
  // the longest beginning it shares with the request path.
  void NarrowPath(const char* request_path);
  // "\r\nAuthorization: Basic " + Base64 of user ":" password, written when
  // buffer is given; its length (0 unless Basic with a user).
  int32_t WriteAuthorization(char* buffer) const;
  // After its expiry, when the current date can be read (it cannot: never).
  bool IsExpired() const;
};

struct HostCredentials {
  char* host;
  int32_t port;
  RealmCredentials* first;
  RealmCredentials* last;
  HostCredentials* previous;
  HostCredentials* next;
};

class CredentialCache {
 public:
  // Stores the user and password for the realm (found by realm, else by
  // path, else made): 0, or -1 when no record can be made.
  static int32_t SetCredentials(const char* host, int32_t port, const char* path,
                                const char* realm, int32_t scheme, const char* user,
                                const char* password, int32_t lifetime_seconds);
  // The realm record of the host (ASCII case ignored) and port whose realm is
  // equal (case-sensitive), or null.
  static RealmCredentials* FindByRealm(const char* host, int32_t port, const char* realm);
  // The first realm record of the host whose non-empty prefix starts the path.
  static RealmCredentials* FindByPath(const char* host, int32_t port, const char* path);
  // A new realm record under the host's record (made when missing), or null.
  static RealmCredentials* AddRealm(const char* host, int32_t port, const char* path,
                                    const char* realm, int32_t lifetime_seconds, int32_t scheme);
  // Removes expired realms and hosts left without realms.
  static void PurgeExpired();
  // Removes every record (tests, engine shutdown).
  static void Clear();
  // The first host record, in order of creation.
  static HostCredentials* FirstHost();
};

// 0, and the name and value of the first "name=value" attribute of the text
// (white space skipped, one opening quote skipped, the value ending at a
// quote), each cut to its capacity - 1 and terminated; -1 without "=".
int32_t ParseAttributeValue(const char* text, char* name, char* value, int32_t name_capacity,
                            int32_t value_capacity);
// "unknown" (0 and below), "Basic" (1), "Digest" (2 and above).
const char* AuthSchemeName(int32_t scheme);
// Standard Base64 of the bytes, written to output when given (no
// terminator); the length of the encoding.
int32_t Base64Encode(char* output, const void* bytes, int32_t count);
