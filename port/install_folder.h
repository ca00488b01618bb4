// The install folder: where vocetra.arg and the voice models live.
#pragma once

#include <string>

// LORVASIL_HOME when it is set and not empty; otherwise the folder "data"
// next to the running program.  Never ends with a slash (except "/").
std::string port_install_folder();
