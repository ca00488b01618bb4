// Url: the parsed form of every address the engine loads or compares.  It is
// built from UTF-16 text, optionally against a base Url; it resolves relative
// references, removes dot segments, compares itself with another Url and
// prints itself back as text.
//
// Each string field holds either a heap copy owned by the Url or the one
// shared empty string.  A Url has no virtual operations and is copied only
// through Assign (or the explicit copy constructor, which starts empty and
// assigns).
#pragma once

#include <cstdint>

#include "url/protocol_table.h"
#include "platform/text_piece.h"

class Url {
 public:
  // Longest text Parse looks at; longer text is cut.
  static constexpr int kMaxTextLength = 1023;
  // Longest 8-bit text UrlFromNarrow widens.
  static constexpr int kMaxNarrowLength = 383;

  // Empty fields, scheme -1, port 0; then Parse (text, base) when text is given.
  explicit Url(const char16_t* text = nullptr, const Url* base = nullptr);
  // Empty fields, then Assign (other).
  explicit Url(const Url& other);
  Url& operator=(const Url&) = delete;
  ~Url();

  // 0, or -1 for null or empty text and for the schemes that cannot be parsed
  // ("locals", "cache").  base may be null.
  int Parse(const char16_t* text, const Url* base);
  // Widens at most 383 bytes of 8-bit text and parses it without a base.
  int UrlFromNarrow(const char* text);

  int32_t GetScheme() const { return scheme_; }
  // The port; while the transcoding service stands in for this Url, the
  // scheme's default port (the service's own).
  uint16_t GetPort() const;
  uint16_t GetStoredPort() const { return static_cast<uint16_t>(port_); }
  const char16_t* GetUser() const { return user_; }
  const char16_t* GetPassword() const { return password_; }
  const char16_t* GetFragment() const { return fragment_; }
  const char16_t* GetRawPath() const { return path_; }
  const char16_t* GetStoredHost() const { return host_; }
  // Host and path as the transcoded view reports them (see
  // transcoding_proxy.h); the stored ones when the view does not apply.  The
  // pointers stay valid until the Url or the setting changes.
  const char16_t* GetHost() const;
  const char16_t* GetPath() const;
  // Whether GetHost/GetPath report the transcoding service.
  bool IsTranscoded() const;

  void SetScheme(int32_t scheme) { scheme_ = scheme; }
  void SetPort(uint32_t port) { port_ = port & 0xFFFF; }
  void SetUser(const char16_t* text);
  void SetPassword(const char16_t* text);
  void SetHost(const char16_t* text);
  void SetFragment(const char16_t* text);
  void SetRawPath(const char16_t* text);  // stores without normalising
  void SetPath(const char16_t* text);     // stores, then normalises unless empty
  void SetQuery(const char16_t* query);   // replaces "?" and what follows

  // Copies the scheme, then the fields that scheme uses.
  void Assign(const Url& other);
  // 1 when equal: same scheme, hosts equal ignoring ASCII case, same port,
  // same path (host, port and path as the view reports them).
  int Equals(const Url& other) const;

  // A new heap string of the text form (free with FreeString), or null.
  char16_t* ToNewString() const;
  static void FreeString(char16_t* text);

  // Stores exactly n units of text (n < 0: up to the terminator) into a
  // field, freeing its previous copy; nothing or a failed allocation leaves
  // the shared empty string.
  static void SetField(char16_t** field, const char16_t* text, int32_t n);

  // Merges a reference with the directory of a base path (see url.cpp).
  void MergePath(const char16_t* base_path, const char16_t* reference, int32_t length);

 private:
  int ParseExpanded(const char16_t* text, const Url* base);
  int ParseUserStep(const char16_t* text, const Url* base);
  int ParseAuthority(const char16_t* text, const Url* base, bool after_user);
  int ParsePortStep(const char16_t* text, const Url* base);
  int ParsePathStep(const char16_t* text, const Url* base);
  void Touch() { ++version_; }
  void RefreshView() const;

  int32_t scheme_;
  uint32_t port_;
  char16_t* user_;
  char16_t* password_;
  char16_t* host_;
  char16_t* fragment_;
  char16_t* path_;

  // The transcoded view, rebuilt when the Url or the setting changed.
  uint32_t version_ = 0;
  mutable uint32_t view_version_ = 0;
  mutable uint32_t view_generation_ = 0;
  mutable bool view_active_ = false;
  mutable char16_t* view_path_ = nullptr;
};

// Rewrites a UTF-16 path in place, removing "." and ".." segments.  Only the
// part before a "?" is touched, and nothing before the path's start is read.
void NormalizePathSegments(char16_t* path);

// Copies source into destination (at most capacity units, then a
// terminator: destination must hold capacity + 1 units), expanding
// %NAME% variables from the registry; returns the units written.  A "%" with
// two hexadecimal digits stays; an unknown variable is removed with both "%";
// a "%" without a closing "%" is dropped.
int ExpandUrlVariables(char16_t* destination, const char16_t* source, int capacity);

// A URL variable: the name is compared over at most 8 units; the writer
// stores the value in destination (capacity units) and answers the units
// written.  The engine registers none.
using UrlVariableWriter = int (*)(char16_t* destination, int capacity);
int AddUrlVariable(const char16_t* name, UrlVariableWriter writer);  // 0 or -1
void ClearUrlVariables();

// The text form of a Url as a list of text pieces: the scheme name, "://",
// for ftp the user and "@" (unless the user is empty or "anonymous"), for
// http, ftp and https the stored host and ":" + the port when it is not the
// scheme's default, then the stored path and "#" + the fragment.  telnet,
// javascript and cache print nothing after "://"; a Url without a scheme
// prints nothing.  The pieces borrow the Url's fields, which must not change
// while the list lives.  Constructing one over a Url (on the caller's stack)
// makes the text form; destroying it frees it.
class UrlText : public TextPieceList {
 public:
  explicit UrlText(const Url& url);
  ~UrlText() override;

 private:
  void AppendUrlText(const Url& url);

  StringPiece parts_[9];
  NumberPiece port_;
};

