// lorvasil-headless: the engine without a window.
//
// Each subcommand lives in its own tools/cmd_<name>.cpp and registers itself:
//
//   static int RunFoo(int argc, char** argv);   // argv[0] is "foo"
//   LORVASIL_HEADLESS_COMMAND("foo", "foo [--bar] FILE   what it prints", RunFoo)
//
// The usage string is the synopsis with every option, then at least two
// spaces, then what the command does; `help` lines the two up in columns.
//
// A subcommand prints stable UTF-8 text on stdout and returns 0, or prints a
// one-line message on stderr and returns non-zero for bad input.
#pragma once

#include <cstddef>
#include <string>

namespace headless {

using CommandFunction = int (*)(int argc, char** argv);

struct CommandRegistrar {
  CommandRegistrar(const char* name, const char* usage, CommandFunction function);
};

// Prints "lorvasil-headless NAME: MESSAGE" on stderr and returns 1, so a
// subcommand can write `return headless::Fail("foo", "no such file");`.
int Fail(const char* command, const std::string& message);

}  // namespace headless

// The text between double quotes, with \n, \t, \\ and \" escaped and nothing
// else: `"a\"b"` for a"b.  The result includes the surrounding quotes.
std::string headless_quote(const std::string& utf8);

// 8-bit text read as Latin-1, written as UTF-8.
inline std::string headless_latin1_to_utf8(const char* bytes, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

#define LORVASIL_HEADLESS_CONCAT2(a, b) a##b
#define LORVASIL_HEADLESS_CONCAT(a, b) LORVASIL_HEADLESS_CONCAT2(a, b)
#define LORVASIL_HEADLESS_COMMAND(name, usage, function)                 \
  static ::headless::CommandRegistrar LORVASIL_HEADLESS_CONCAT(         \
      lorvasil_headless_command_, __COUNTER__)(name, usage, function);
