#include "port/sdl_library.h"

const char kPortSdlLibrary[] = "libSDL2-2.0.so.0";

namespace {

PortLazyLibrary<PortSdl>& Sdl() {
  // Never destroyed: windows and sound threads may still call SDL at exit.
  static auto* library = new PortLazyLibrary<PortSdl>({kPortSdlLibrary});
  return *library;
}

}  // namespace

const PortSdl* port_sdl(std::string* error) { return Sdl().Get(error); }

const PortSdl* port_sdl_if_loaded() { return Sdl().IfLoaded(); }

bool port_sdl_use_library(const std::string& file) { return Sdl().UseFiles({file}); }
