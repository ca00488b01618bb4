// The running program's own file, and running another program in its place.
#pragma once

#include <string>

// The folder that holds the running program (read through /proc/self/exe),
// without a trailing slash; "." when it cannot be read.
std::string port_program_folder();

// Replaces this process by the program at PATH, with ARGV (null-terminated,
// passed on unchanged) and the same environment, stdin, stdout and stderr.
// Returns only when that fails, with "cannot run PATH: <reason>" in *error.
void port_run_instead(const std::string& path, char** argv, std::string* error);
