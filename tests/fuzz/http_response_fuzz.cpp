// HTTP responses read through a socket of our own in random pieces with
// random read capacities: no read goes past its capacity, and the status,
// the body and the final answer equal those of reading the response whole.
#include <cstring>
#include <string>
#include <vector>

#include "net/cookie_jar.h"
#include "net/credential_cache.h"
#include "net/http_connection.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/net/scripted_socket.h"

namespace {

struct Outcome {
  int32_t status = 0;
  std::string body;
  int32_t answer = 0;
};

Outcome ReadResponse(const std::string& response, uint32_t seed, bool pieces) {
  CookieJar::Clear();
  CredentialCache::Clear();
  fuzz::Chunks sizes(seed, 40);
  fuzz::Chunks capacities(seed * 7 + 1, 300);
  ScriptedFactory factory;
  int destroyed = 0;
  factory.queued.push_back(new ScriptedSocket(
      response, pieces ? std::function<int32_t()>([&sizes]() { return sizes.Next(); }) : nullptr,
      &destroyed));
  HttpConnection connection;
  connection.Init(&factory);
  Outcome outcome;
  if (connection.Get("/p", "127.0.0.1", 80, nullptr) != 0) fuzz::Fail("request not sent");
  for (int reads = 0; reads < 100000; ++reads) {
    int32_t capacity = pieces ? capacities.Next() : 1 << 20;
    std::vector<unsigned char> buffer(static_cast<size_t>(capacity));  // exact size: ASan sees overruns
    int32_t got = connection.Read(buffer.data(), capacity);
    if (got > capacity) fuzz::Fail("read past its capacity");
    if (got <= 0) {
      outcome.answer = got;
      break;
    }
    outcome.body.append(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(got));
  }
  outcome.status = connection.Status();
  connection.Release();
  KeepAlivePool::Clear();
  if (destroyed > 1) fuzz::Fail("socket destroyed twice");
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > 8192) return 0;
  uint32_t seed = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24);
  std::string response(reinterpret_cast<const char*>(data) + 4, size - 4);
  Outcome whole = ReadResponse(response, seed, false);
  Outcome pieces = ReadResponse(response, seed, true);
  if (whole.status != pieces.status) fuzz::Fail("status differs");
  if (whole.body != pieces.body) fuzz::Fail("body differs");
  if (whole.answer != pieces.answer) fuzz::Fail("answer differs");
  CookieJar::Clear();
  return 0;
}
