#include "tools/headless.h"

#include "platform/wide_string.h"
#ifdef LORVASIL_HEADLESS_FULL_PROGRAM
#include "shell/page_reader.h"
#else
#include "full_program_help.h"
#include "port/program_file.h"
#endif

#include <algorithm>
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

#ifdef LORVASIL_HEADLESS_FULL_PROGRAM

// A usage string is the command's synopsis, then two or more spaces, then
// what it does.  The help lists the two in columns: the description column
// starts after the longest synopsis that fits within kSynopsisLimit; a
// longer synopsis has its description on the next line, in that column.
void SplitUsage(const std::string& usage, std::string* synopsis, std::string* description) {
  size_t gap = usage.find("  ");
  if (gap == std::string::npos) {
    *synopsis = usage;
    description->clear();
    return;
  }
  *synopsis = usage.substr(0, gap);
  size_t start = usage.find_first_not_of(' ', gap);
  *description = start == std::string::npos ? std::string() : usage.substr(start);
}

int PrintHelp(int, char**) {
  std::printf("usage: lorvasil-headless COMMAND [ARGUMENTS]\n\ncommands:\n");
  constexpr size_t kSynopsisLimit = 40;
  size_t width = 0;
  std::string synopsis, description;
  for (const auto& entry : Commands()) {
    SplitUsage(entry.second.usage, &synopsis, &description);
    if (synopsis.size() <= kSynopsisLimit) width = std::max(width, synopsis.size());
  }
  const int column = static_cast<int>(width);
  for (const auto& entry : Commands()) {
    SplitUsage(entry.second.usage, &synopsis, &description);
    if (description.empty()) {
      std::printf("  %s\n", synopsis.c_str());
    } else if (synopsis.size() > width) {
      std::printf("  %s\n  %-*s   %s\n", synopsis.c_str(), column, "", description.c_str());
    } else {
      std::printf("  %-*s   %s\n", column, synopsis.c_str(), description.c_str());
    }
  }
  std::printf("\nSee README.md, section \"lorvasil-headless\", for what each prints.\n");
  return 0;
}

#else

// The list of every command, the full program's included.
int PrintHelp(int, char**) {
  std::fputs(kFullProgramHelp, stdout);
  return 0;
}

#endif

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

// The tool is two programs built from these sources.  The full one holds
// every command and links the script and shell layers (so SpiderMonkey,
// Flite and PocketSphinx).  lorvasil-headless holds only the commands that
// need neither, so it starts without mapping them; asked for anything else
// it runs the full program, found next to itself, with the same arguments;
// its `help` prints the full program's list, taken from it at build time.
LORVASIL_HEADLESS_COMMAND("help", "help   list the commands", headless::PrintHelp)

#ifndef LORVASIL_HEADLESS_FULL_PROGRAM

namespace {

constexpr const char* kFullProgram = "lorvasil-headless-all";

int RunFullProgram(char** argv) {
  std::fflush(stdout);
  std::string error;
  port_run_instead(port_program_folder() + "/" + kFullProgram, argv, &error);
  std::fprintf(stderr, "lorvasil-headless: %s (it holds the commands that run script or speech)\n",
               error.c_str());
  return 2;
}

}  // namespace

#endif

int main(int argc, char** argv) {
#ifndef LORVASIL_HEADLESS_FULL_PROGRAM
  if (argc >= 2 && headless::Commands().count(argv[1]) == 0) return RunFullProgram(argv);
#endif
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
#ifdef LORVASIL_HEADLESS_FULL_PROGRAM
  InstallShellServices();
#endif
  int result = it->second.function(argc - 1, argv + 1);
  std::fflush(stdout);
  return result;
}
