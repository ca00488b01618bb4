// lorvasil-headless tcp HOST PORT [--send TEXT] [--recv MIN MAX]...
//
// Resolves HOST, connects through the socket layer and runs the steps in
// order: --send sends TEXT (with \r \n \t \\ decoded), --recv makes one
// receive of at least MIN and at most MAX bytes.  After a last step that is
// not a receive it receives whatever comes until the peer closes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/socket_layer.h"
#include "tools/headless.h"

namespace {

constexpr const char* kCommand = "tcp";
constexpr const char* kUsage = "usage: tcp HOST PORT [--send TEXT] [--recv MIN MAX]...";

struct Step {
  bool send;
  std::string text;
  int32_t minimum = 0;
  int32_t maximum = 0;
};

bool ReadNumber(const char* text, long low, long high, long* value) {
  char* end = nullptr;
  long number = std::strtol(text, &end, 10);
  if (end == text || *end != 0 || number < low || number > high) return false;
  *value = number;
  return true;
}

// \r \n \t and \\ become their characters; any other backslash stays.
std::string DecodeEscapes(const char* text) {
  std::string out;
  for (const char* p = text; *p != 0; ++p) {
    if (*p == '\\' && p[1] != 0 && std::strchr("rnt\\", p[1]) != nullptr) {
      ++p;
      out += *p == 'r' ? '\r' : *p == 'n' ? '\n' : *p == 't' ? '\t' : '\\';
    } else {
      out += *p;
    }
  }
  return out;
}

// One receive, printed; its answer.
int32_t Receive(SysSocket socket, int32_t minimum, int32_t maximum) {
  std::vector<unsigned char> buffer(maximum > 0 ? static_cast<size_t>(maximum) : 1);
  int32_t received = SocketRecv(socket, buffer.data(), minimum, maximum, nullptr, nullptr);
  std::printf("received %d %s\n", received,
              headless_quote(headless_latin1_to_utf8(reinterpret_cast<const char*>(buffer.data()), received > 0 ? static_cast<size_t>(received) : 0)).c_str());
  std::fflush(stdout);
  return received;
}

int RunTcp(int argc, char** argv) {
  if (argc < 3) return headless::Fail(kCommand, kUsage);
  const char* host = argv[1];
  long port = 0;
  if (!ReadNumber(argv[2], 1, 65535, &port)) return headless::Fail(kCommand, "bad port " + std::string(argv[2]));
  std::vector<Step> steps;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--send") == 0 && i + 1 < argc) {
      steps.push_back(Step{true, DecodeEscapes(argv[++i])});
    } else if (std::strcmp(argv[i], "--recv") == 0 && i + 2 < argc) {
      long minimum = 0, maximum = 0;
      if (!ReadNumber(argv[i + 1], -1, 1 << 24, &minimum) ||
          !ReadNumber(argv[i + 2], 0, 1 << 24, &maximum) || minimum > maximum) {
        return headless::Fail(kCommand, "--recv needs MIN and MAX with MIN <= MAX");
      }
      Step step{false, ""};
      step.minimum = static_cast<int32_t>(minimum);
      step.maximum = static_cast<int32_t>(maximum);
      steps.push_back(step);
      i += 2;
    } else {
      return headless::Fail(kCommand, kUsage);
    }
  }

  uint8_t address[4];
  if (NetInit() != 0) return headless::Fail(kCommand, "the socket library does not start");
  if (ResolveHost(address, host) != 0) return headless::Fail(kCommand, "cannot resolve " + std::string(host));
  char dotted[16];
  FormatDottedQuad(dotted, address);
  std::printf("address %s\n", dotted);
  std::fflush(stdout);
  SysSocket socket = kSysNoSocket;
  if (NetOpenSocket(&socket) != 0) return headless::Fail(kCommand, "cannot open a socket");
  if (NetConnect(socket, address, static_cast<uint16_t>(port)) != 0) {
    NetCloseSocket(socket);
    return headless::Fail(kCommand, "cannot connect to " + std::string(dotted) + ":" + argv[2]);
  }
  // A step that fails (a refused connection fails the first one) ends the
  // run with an error once its line is printed.
  bool failed = false;
  for (const Step& step : steps) {
    if (step.send) {
      int32_t sent = SocketSend(socket, step.text.data(), static_cast<int32_t>(step.text.size()),
                                nullptr, nullptr);
      std::printf("sent %d\n", sent);
      std::fflush(stdout);
      failed = sent != static_cast<int32_t>(step.text.size());
    } else {
      failed = Receive(socket, step.minimum, step.maximum) < 0;
    }
    if (failed) break;
  }
  if (!failed && (steps.empty() || steps.back().send)) {
    for (;;) {
      int32_t received = Receive(socket, 1, 4096);
      failed = received < 0;
      if (received <= 0) break;
    }
  }
  NetCloseSocket(socket);
  std::printf("closed\n");
  NetCleanup();
  if (failed) return headless::Fail(kCommand, "the connection to " + std::string(dotted) + ":" + argv[2] + " failed");
  return 0;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("tcp", "tcp HOST PORT [--send TEXT] [--recv MIN MAX]...   talk to a TCP server",
                          RunTcp)
