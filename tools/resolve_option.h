// The --resolve NAME:A.B.C.D option of the commands that load addresses:
// the name resolves to that address without a lookup, so tests reach only
// servers they started on the loopback address.
#pragma once

#include <cstring>
#include <string>

#include "net/socket_layer.h"
#include "port/net.h"

// False unless the text is NAME:A.B.C.D with a non-empty name.
inline bool ParseResolveOption(const char* text) {
  const char* colon = std::strrchr(text, ':');
  if (colon == nullptr || colon == text) return false;
  std::string name(text, static_cast<size_t>(colon - text));
  uint8_t address[4];
  char back[16];
  ParseDottedQuad(address, colon + 1);
  FormatDottedQuad(back, address);
  if (std::strcmp(back, colon + 1) != 0) return false;
  port_net_set_host_address(name.c_str(), address);
  return true;
}
