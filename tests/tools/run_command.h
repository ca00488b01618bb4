// Runs a shell command for the tool tests and collects what it prints.
#pragma once

#include <cstdio>
#include <string>

// The command's standard output; *status gets pclose's status (-1 when the
// command could not be started).
inline std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    *status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  *status = pclose(pipe);
  return out;
}

// lorvasil-headless with the arguments; standard output and error together.
inline std::string RunTool(const std::string& arguments, int* status) {
  return RunCommand(std::string(LORVASIL_HEADLESS_TOOL) + " " + arguments + " 2>&1", status);
}
