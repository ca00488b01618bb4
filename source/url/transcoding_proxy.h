// The transcoding service setting.  While it is enabled and a service host is
// set, every http Url whose host does not already contain the service host
// reports the service's host and port and the path "/gwt/n?u=http://" + its own host (and port, when it is not the
// scheme's default) + its own path.
//
// The switch is on by default; the host is empty by default, and while it is
// empty nothing is transcoded.  The host application reads the host from its
// settings (LORVASIL_TRANSCODER) and sets it here.
#pragma once

#include <cstdint>

namespace TranscodingProxy {

constexpr int kMaxHostLength = 127;
// The request path the service expects in front of the original address.
extern const char kPathPrefix[];  // "/gwt/n?u=http://"

void SetEnabled(bool enabled);
bool IsEnabled();
// Stores a copy of the 8-bit host name (cut to 127 bytes); null or "" clears it.
// The service port becomes 80.
void SetHost(const char* host);
// The setting as the application reads it: HOST or HOST:PORT (port 1 to
// 65535, 80 when not given); null or "" clears it.  0, or -1 (nothing
// changed) for a bad port.
int SetService(const char* setting);
// The service's port (80 unless SetService named one).
uint16_t GetPort();
const char* GetHost();               // never null
const char16_t* GetWideHost();       // the same, widened; never null
// Enabled and a host is set.
bool IsActive();
// Writes (when `out` is not null) the text as it goes into the service's
// query, where it follows "u=": "&", "#", "+", "%", space, control units and
// everything outside ASCII (as UTF-8 bytes) are percent-escaped.  A negative
// length reads to the terminator.  Answers the units written (no terminator).
int32_t EscapeQueryText(char16_t* out, const char16_t* text, int32_t length);
// Whether the text names one of the service's own sites: "http://" followed
// by the service's domain (its host without a leading "www."), with or
// without "www.".
bool NamesServiceSite(const char16_t* text);
// Changes whenever the setting changes, so views computed from it can tell
// when they are stale.
uint32_t GetGeneration();

}  // namespace TranscodingProxy
