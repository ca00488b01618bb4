/*
 * Finds the running binary through /proc and replaces the process image with execv, which returns
 * only on failure.
 */
#include "port/program_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string port_program_folder() {
  char program[4096];
  ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
  // readlink adds no terminating zero, so the length comes from n.
  std::string exe = n > 0 ? std::string(program, static_cast<size_t>(n)) : std::string();
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

void port_run_instead(const std::string& path, char** argv, std::string* error) {
  execv(path.c_str(), argv);
  *error = "cannot run " + path + ": " + std::strerror(errno);
}
