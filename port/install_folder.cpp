#include "port/install_folder.h"

#include <unistd.h>

#include <cstdlib>

std::string port_install_folder() {
  std::string folder;
  const char* home = std::getenv("LORVASIL_HOME");
  if (home != nullptr && home[0] != '\0') {
    folder = home;
  } else {
    char program[4096];
    ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
    std::string exe = n > 0 ? std::string(program, static_cast<size_t>(n)) : std::string();
    size_t slash = exe.rfind('/');
    folder = (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/data";
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}
