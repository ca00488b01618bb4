// The transcoding service setting of the environment, read by the commands
// that load addresses as the application reads it.
#pragma once

#include <cstdlib>
#include <string>

#include "tools/headless.h"
#include "url/transcoding_proxy.h"

// LORVASIL_TRANSCODER: HOST or HOST:PORT; unset or empty fetches directly.
// 0, or the command's failure for a bad value.
inline int ApplyTranscoderSetting(const char* command) {
  const char* setting = std::getenv("LORVASIL_TRANSCODER");
  if (TranscodingProxy::SetService(setting) != 0) {
    return headless::Fail(command, std::string("bad LORVASIL_TRANSCODER ") + headless_quote(setting));
  }
  return 0;
}
