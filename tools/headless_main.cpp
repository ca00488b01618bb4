#include "tools/headless.h"

#include "platform/wide_string.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace headless {
namespace {

struct Command {
  std::string usage;
  CommandFunction function;
};

std::map<std::string, Command>& Commands() {
  static std::map<std::string, Command> commands;
  return commands;
}

int PrintHelp(int, char**) {
  std::printf("usage: lorvasil-headless COMMAND [ARGUMENTS]\n\ncommands:\n");
  for (const auto& entry : Commands()) {
    std::printf("  %s\n", entry.second.usage.c_str());
  }
  std::printf("\nSee README.md, section \"lorvasil-headless\", for what each prints.\n");
  return 0;
}

}  // namespace

CommandRegistrar::CommandRegistrar(const char* name, const char* usage,
                                   CommandFunction function) {
  Commands()[name] = Command{usage, function};
}

int Fail(const char* command, const std::string& message) {
  std::fprintf(stderr, "lorvasil-headless %s: %s\n", command, message.c_str());
  return 1;
}

}  // namespace headless

std::string headless_quote(const std::string& utf8) { return QuoteText(utf8); }

LORVASIL_HEADLESS_COMMAND("help", "help                 list the commands", headless::PrintHelp)

int main(int argc, char** argv) {
  if (argc < 2) {
    headless::PrintHelp(0, nullptr);
    return 2;
  }
  auto& commands = headless::Commands();
  auto it = commands.find(argv[1]);
  if (it == commands.end()) {
    std::fprintf(stderr, "lorvasil-headless: unknown command \"%s\" (try: lorvasil-headless help)\n",
                 argv[1]);
    return 2;
  }
  std::fflush(stdout);
  int result = it->second.function(argc - 1, argv + 1);
  std::fflush(stdout);
  return result;
}
