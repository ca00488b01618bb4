/*
 * Drives the socket layer through real connections to a LoopbackServer, whose lambda plays the
 * peer while the test checks what SocketSend and SocketRecv return. Tests get a connected socket
 * from Connect, which also starts the layer, and close it themselves. Waiting is observed through
 * CountingCallback: it counts the steps, can abort, and can move a settable clock so that a minute
 * of idling takes no real minute. The last test needs no peer: it follows a factory's callback
 * into the sockets it creates or adopts.
 */
#include "net/socket_layer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sys.h"
#include "port/clock.h"
#include "port/net.h"
#include "tests/platform/loopback_server.h"

namespace {

const uint8_t kLoopback[4] = {127, 0, 0, 1};

// A connected socket of the socket layer, or kSysNoSocket.
SysSocket Connect(uint16_t port) {
  SysSocket socket = kSysNoSocket;
  // NetInit may be called again when the layer is already started and still answers 0, so tests
  // need no fixed order.
  if (NetInit() != 0 || NetOpenSocket(&socket) != 0) return kSysNoSocket;
  if (NetConnect(socket, kLoopback, port) != 0) {
    // The caller gets only kSysNoSocket on failure and could not close the socket, so it is closed
    // here.
    NetCloseSocket(socket);
    return kSysNoSocket;
  }
  return socket;
}

TEST(SocketLayer, StartsOnceAndStops) {
  // An earlier test in the same process may have left the layer started.
  NetCleanup();
  EXPECT_FALSE(NetIsStarted());
  EXPECT_EQ(NetInit(), 0);
  EXPECT_TRUE(NetIsStarted());
  EXPECT_EQ(NetInit(), 0);
  // One cleanup stops the layer after two successful starts: the starts are not counted.
  EXPECT_EQ(NetCleanup(), 0);
  EXPECT_FALSE(NetIsStarted());
  EXPECT_EQ(NetCleanup(), 0);
}

TEST(SocketLayer, OpenedSocketsResetOnCloseAndDoNotBlock) {
  SysSocket socket = kSysNoSocket;
  ASSERT_EQ(NetOpenSocket(&socket), 0);
  // Both values start out different from the expected ones, so the checks fail unless the getter
  // writes them.
  int on = 0;
  int32_t seconds = -1;
  ASSERT_EQ(port_socket_get_linger(socket, &on, &seconds), 0);
  EXPECT_EQ(on, 1);
  // Linger switched on with zero seconds is what makes a close reset the connection at once.
  EXPECT_EQ(seconds, 0);
  char byte;
  EXPECT_EQ(sys_socket_recv(socket, &byte, 1), -1);  // not connected, but it did not block
  NetCloseSocket(socket);
}

TEST(SocketLayer, DottedAddresses) {
  // Missing parts become 0 and a fifth part is ignored. Each part is decimal, so "010" is 10 and
  // not octal 8, and it is kept in one byte: 300 - 256 = 44.
  struct Case {
    const char* text;
    uint8_t expected[4];
  } cases[] = {
      {"10.0.0.1", {10, 0, 0, 1}}, {"1.2", {1, 2, 0, 0}},       {"300.1.1.1", {44, 1, 1, 1}},
      {"", {0, 0, 0, 0}},          {"9.8.7.6.5", {9, 8, 7, 6}}, {"010.0.0.1", {10, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    // The 99s show that parts the text lacks are really written as 0, even for the empty string.
    uint8_t address[4] = {99, 99, 99, 99};
    ParseDottedQuad(address, c.text);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(address[i], c.expected[i]) << c.text << " part " << i;
  }
  // The longest form has 15 characters, plus the terminator.
  char text[16];
  const uint8_t wide[4] = {255, 255, 255, 255};
  FormatDottedQuad(text, wide);
  EXPECT_STREQ(text, "255.255.255.255");
}

TEST(SocketLayer, DottedHostsSkipTheLookupUnlessTheyDoNotFormatBack) {
  // The test table would answer for both names; only the one that does not
  // format back identically asks it.  Nothing connects anywhere.
  const uint8_t table[4] = {127, 0, 0, 9};
  port_net_set_host_address("10.0.0.1", table);
  port_net_set_host_address("010.0.0.1", table);
  uint8_t address[4];
  ASSERT_EQ(ResolveHost(address, "10.0.0.1"), 0);
  EXPECT_EQ(address[0], 10);
  EXPECT_EQ(address[3], 1);
  ASSERT_EQ(ResolveHost(address, "010.0.0.1"), 0);
  EXPECT_EQ(address[0], 127);
  EXPECT_EQ(address[3], 9);
  port_net_clear_host_addresses();
  ASSERT_EQ(ResolveHost(address, "localhost"), 0);
  EXPECT_EQ(address[0], 127);
  EXPECT_EQ(ResolveHost(address, "no-such-host.invalid"), -1);
  EXPECT_EQ(ResolveHost(address, nullptr), -1);
}

TEST(SocketLayer, MinimumOneAnswersAtTheFirstBytesAndMinimumEqualsMaximumWaitsForAll) {
  // The pauses keep the sends apart on the wire, so the first receive finds only "abc" waiting.
  LoopbackServer server([](int32_t connection) {
    LoopbackServer::Send(connection, "abc");
    LoopbackServer::Pause(100);
    LoopbackServer::Send(connection, "defg");
    LoopbackServer::Pause(100);
    LoopbackServer::Send(connection, "hijk");
    LoopbackServer::Pause(60);
    LoopbackServer::Send(connection, "lmn");
  });
  SysSocket socket = Connect(server.Port());
  ASSERT_NE(socket, kSysNoSocket);
  char buffer[64];
  EXPECT_EQ(SocketRecv(socket, buffer, 1, sizeof buffer, nullptr, nullptr), 3);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  // Neither later send is enough alone: four bytes come from "defg" and four from "hijk".
  EXPECT_EQ(SocketRecv(socket, buffer, 8, 8, nullptr, nullptr), 8);
  EXPECT_EQ(std::string(buffer, 8), "defghijk");
  // The peer closes after three more bytes: fewer than asked for.
  EXPECT_EQ(SocketRecv(socket, buffer, 10, 10, nullptr, nullptr), 3);
  // With the peer gone and nothing left to read the answer is 0, not an error.
  EXPECT_EQ(SocketRecv(socket, buffer, 1, 10, nullptr, nullptr), 0);
  NetCloseSocket(socket);
}

TEST(SocketLayer, APeerThatClosesBeforeSendingGivesZero) {
  LoopbackServer server([](int32_t) {});
  SysSocket socket = Connect(server.Port());
  ASSERT_NE(socket, kSysNoSocket);
  char buffer[8];
  EXPECT_EQ(SocketRecv(socket, buffer, 1, sizeof buffer, nullptr, nullptr), 0);
  NetCloseSocket(socket);
}

TEST(SocketLayer, SendsEverythingAndReceivesTheAnswer) {
  std::string big(300000, 'x');
  // The lambda holds a reference to big, which is declared before the server and so outlives it.
  LoopbackServer server([&big](int32_t connection) {
    std::string got = LoopbackServer::Read(connection, big.size());
    // The server compares the contents, so "same" proves more than the byte count SocketSend
    // returns. A mismatch would arrive as "diff" in the four bytes read below.
    LoopbackServer::Send(connection, got == big ? "same" : "different");
  });
  SysSocket socket = Connect(server.Port());
  ASSERT_NE(socket, kSysNoSocket);
  EXPECT_EQ(SocketSend(socket, big.data(), static_cast<int32_t>(big.size()), nullptr, nullptr),
            static_cast<int32_t>(big.size()));
  char buffer[16];
  EXPECT_EQ(SocketRecv(socket, buffer, 4, 4, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(buffer, 4), "same");
  NetCloseSocket(socket);
}

// The context handed to CountingCallback. Assigning a fresh Counter resets the count and both
// settings between receives.
struct Counter {
  int calls = 0;
  int abort_at = 0;           // the call that answers -1 (0: never)
  uint32_t advance_ms = 0;    // how far each call moves the settable clock
};

int32_t CountingCallback(void* context) {
  Counter* counter = static_cast<Counter*>(context);
  ++counter->calls;
  if (counter->advance_ms != 0) port_clock_advance(counter->advance_ms);
  // From call number abort_at on, every call answers -1. A count equal to abort_at therefore
  // proves that the receive stopped at the first refusal.
  return counter->abort_at != 0 && counter->calls >= counter->abort_at ? -1 : 0;
}

TEST(SocketLayer, AnAbortingCallbackEndsAReceiveMidway) {
  LoopbackServer server([](int32_t connection) {
    LoopbackServer::Send(connection, "ab");
    // Without this wait the peer would close, and the receive would end with the two bytes instead
    // of reaching the abort.
    LoopbackServer::Read(connection, 1);  // waits until the client closes
  });
  SysSocket socket = Connect(server.Port());
  ASSERT_NE(socket, kSysNoSocket);
  Counter counter;
  counter.abort_at = 5;
  char buffer[16];
  uint32_t start = sys_get_ticks();
  // Two of the ten bytes were sent, yet an abort reports -1 and not a partial count.
  EXPECT_EQ(SocketRecv(socket, buffer, 10, 10, CountingCallback, &counter), -1);
  EXPECT_EQ(counter.calls, 5);
  EXPECT_LT(sys_get_ticks() - start, 1000u);
  counter = Counter();
  counter.abort_at = 1;
  // A minimum of 0 does not wait for data, but the callback is still asked and can make the call
  // fail.
  EXPECT_EQ(SocketRecv(socket, buffer, 0, 10, CountingCallback, &counter), -1);
  counter.abort_at = 0;
  EXPECT_EQ(SocketRecv(socket, buffer, 0, 10, CountingCallback, &counter), 0);
  NetCloseSocket(socket);
}

TEST(SocketLayer, SixtySecondsOfIdleWaitingFail) {
  LoopbackServer server([](int32_t connection) {
    LoopbackServer::Send(connection, "a");
    LoopbackServer::Read(connection, 1);  // silent until the client closes
  });
  SysSocket socket = Connect(server.Port());
  ASSERT_NE(socket, kSysNoSocket);
  // The clock now moves only when the callback advances it. It has to be set back at the end,
  // since other tests measure real elapsed ticks.
  port_clock_set_manual(true);
  Counter counter;
  // 3 * 20001 = 60003 ms, just over sixty seconds.
  counter.advance_ms = 20001;  // three idle steps pass the limit
  char buffer[16];
  EXPECT_EQ(SocketRecv(socket, buffer, 5, 5, CountingCallback, &counter), -1);
  EXPECT_GE(counter.calls, 3);
  EXPECT_LE(counter.calls, 6);
  // Just under the limit it goes on waiting; the abort ends it instead.
  counter = Counter();
  counter.advance_ms = 1000;
  // 50 * 1000 = 50000 ms stays below the limit. The time used up by the previous receive does not
  // count against this one.
  counter.abort_at = 50;
  EXPECT_EQ(SocketRecv(socket, buffer, 5, 5, CountingCallback, &counter), -1);
  EXPECT_EQ(counter.calls, 50);
  port_clock_set_manual(false);
  NetCloseSocket(socket);
}

TEST(SocketLayer, ARefusedPortFailsAtTheFirstWait) {
  uint16_t port = LoopbackServer::RefusingPort();
  ASSERT_NE(port, 0);
  ASSERT_EQ(NetInit(), 0);
  SysSocket socket = kSysNoSocket;
  ASSERT_EQ(NetOpenSocket(&socket), 0);
  uint32_t start = sys_get_ticks();
  // The refusal may show at once in NetConnect or only when the send first waits; both are
  // accepted, as long as it is quick.
  if (NetConnect(socket, kLoopback, port) == 0) {
    EXPECT_EQ(SocketSend(socket, "GET", 3, nullptr, nullptr), -1);
  }
  EXPECT_LT(sys_get_ticks() - start, 1000u);
  NetCloseSocket(socket);
}

// A socket of the test's own, as the HTTP client's tests hand it sockets.
class ScriptedSocket : public TcpSocket {
 public:
  ScriptedSocket() : TcpSocket(kSysNoSocket, nullptr, nullptr) {}
  // The result tells whether a callback is attached: 7 without one, otherwise whatever the
  // callback answers.
  int32_t Recv(void*, int32_t, int32_t) override { return callback_ != nullptr ? callback_(context_) : 7; }
  // Deletes itself, so an instance has to come from new.
  void Destroy() override { delete this; }
};

TEST(SocketLayer, FactoriesHandTheirCallbackToNewAndAdoptedSockets) {
  Counter counter;
  SocketFactory factory(CountingCallback, &counter);
  ASSERT_EQ(NetInit(), 0);
  TcpSocket* made = factory.Create();
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made->Handle(), kSysNoSocket);
  EXPECT_EQ(made->IsConnected(), 0);
  made->Destroy();

  TcpSocket* scripted = new ScriptedSocket();
  EXPECT_EQ(scripted->Recv(nullptr, 1, 1), 7);
  // Adopt returns the same pointer and attaches the factory's callback, so the next Recv answers 0
  // and counts one call.
  EXPECT_EQ(factory.Adopt(scripted), scripted);
  EXPECT_EQ(scripted->Recv(nullptr, 1, 1), 0);
  EXPECT_EQ(counter.calls, 1);
  EXPECT_EQ(scripted->Detach(), 1);
  EXPECT_EQ(scripted->Recv(nullptr, 1, 1), 7);
  EXPECT_EQ(factory.Adopt(nullptr), nullptr);
  // Adopting did not pass ownership to the factory: the test still destroys the socket.
  scripted->Destroy();
}

}  // namespace
