/*
 * Takes the folder from the environment or from beside the program, then trims it: "/opt/x//"
 * gives "/opt/x", "//" gives "/".
 */
#include "port/install_folder.h"

#include "port/program_file.h"

#include <cstdlib>

std::string port_install_folder() {
  std::string folder;
  const char* home = std::getenv("LORVASIL_HOME");
  if (home != nullptr && home[0] != '\0') {
    folder = home;
  } else {
    folder = port_program_folder();
    if (folder.back() != '/') folder += '/';
    folder += "data";
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}
