/*
 * Exercises the socket layer over real loopback connections. A test opens a socket, picks blocking
 * or non-blocking mode and connects to a LoopbackServer whose handler decides how the peer
 * behaves; sys_net_select and SockList then report what became ready. The lists are input and
 * output at once: after a wait they hold just the sockets that are ready, so they must be filled
 * again before the next one. A result of -2 means not finished yet, while -1 is a failure.
 */
#include "platform/sys_net.h"

#include <gtest/gtest.h>

#include "platform/sys.h"
#include "port/net.h"
#include "tests/platform/loopback_server.h"

namespace {

const uint8_t kLoopback[4] = {127, 0, 0, 1};

// Waits until the socket is writable (a connect finished), at most 2 s.
int WaitWritable(SysSocket socket, SockList* errors) {
  SockList write{1, {socket}};
  // The caller passes a list without initial values, so it is cleared before the socket goes in.
  sys_socklist_clear(errors);
  sys_socklist_add(errors, socket);
  // A positive result may come from the error list alone, so the write list is checked as well.
  return sys_net_select(nullptr, &write, errors, 2000) > 0 && sys_socklist_contains(&write, socket);
}

TEST(SysNet, NonBlockingConnectCompletesLater) {
  LoopbackServer server([](int32_t connection) { LoopbackServer::Read(connection, 1); });
  ASSERT_TRUE(server.Listening());
  ASSERT_EQ(sys_net_init(), 0);
  SysSocket socket = kSysNoSocket;
  ASSERT_EQ(sys_socket_open(&socket), 0);
  // This has to come before the connect: a blocking connect would wait and answer 0 instead of -2.
  ASSERT_EQ(sys_socket_set_blocking(socket, 0), 0);
  EXPECT_EQ(sys_socket_connect(socket, kLoopback, server.Port()), -2);
  SockList errors;
  EXPECT_TRUE(WaitWritable(socket, &errors));
  EXPECT_EQ(errors.count, 0);
  EXPECT_EQ(sys_socket_is_connected(socket), 1);
  EXPECT_EQ(sys_socket_send(socket, "x", 1), 1);
  EXPECT_EQ(sys_socket_close(socket), 0);
  EXPECT_EQ(sys_socket_connect(socket, nullptr, 80), -1);
  EXPECT_EQ(sys_net_exit(), 0);
}

TEST(SysNet, ReceiveAnswersMinusTwoWhenIdleAndZeroAfterThePeerClosed) {
  LoopbackServer server([](int32_t connection) {
    LoopbackServer::Read(connection, 1);  // "go": then close without a word
  });
  SysSocket socket = kSysNoSocket;
  ASSERT_EQ(sys_socket_open(&socket), 0);
  // The connect finishes while the socket still blocks; only then is blocking turned off, so that
  // the receive with no data answers -2 instead of waiting.
  ASSERT_EQ(sys_socket_connect(socket, kLoopback, server.Port()), 0);  // blocking
  ASSERT_EQ(sys_socket_set_blocking(socket, 0), 0);
  char buffer[16];
  EXPECT_EQ(sys_socket_recv(socket, buffer, sizeof buffer), -2);
  // One byte lets the handler return. The peer's close then makes the socket readable, and the
  // receive answers 0 rather than -2.
  EXPECT_EQ(sys_socket_send(socket, "g", 1), 1);
  SockList read{1, {socket}};
  ASSERT_EQ(sys_net_select(&read, nullptr, nullptr, 2000), 1);
  EXPECT_EQ(sys_socket_recv(socket, buffer, sizeof buffer), 0);
  sys_socket_close(socket);
}

TEST(SysNet, LingerIsSetInWholeSeconds) {
  SysSocket socket = kSysNoSocket;
  ASSERT_EQ(sys_socket_open(&socket), 0);
  // Milliseconds are cut down to whole seconds: 2500 gives 2 and 999 gives 0. Negative times give
  // 0, and so does any time when linger is off.
  struct Case {
    int on;
    int32_t milliseconds;
    int expected_on;
    int32_t expected_seconds;
  } cases[] = {{1, 2500, 1, 2}, {1, 0, 1, 0}, {1, 999, 1, 0}, {0, 5000, 0, 0}, {1, -3000, 1, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(sys_socket_set_linger(socket, c.on, c.milliseconds), 0);
    // Both start at -1, which no case expects, so a getter that stores nothing is noticed.
    int on = -1;
    int32_t seconds = -1;
    ASSERT_EQ(port_socket_get_linger(socket, &on, &seconds), 0);
    EXPECT_EQ(on, c.expected_on) << c.milliseconds;
    EXPECT_EQ(seconds, c.expected_seconds) << c.milliseconds;
  }
  EXPECT_EQ(sys_socket_set_delay(socket, 0), 0);
  sys_socket_close(socket);
  EXPECT_EQ(sys_socket_set_linger(socket, 1, 0), -1);  // closed
  EXPECT_EQ(sys_socket_set_blocking(socket, 0), -1);
}

TEST(SysNet, SelectTimesOutAfterItsMilliseconds) {
  SysSocket socket = kSysNoSocket;
  SockList read, errors;
  uint32_t start, waited;
  // The peer waits for a byte and sends none, so nothing becomes ready during the 20 ms wait.
  LoopbackServer server([](int32_t connection) { LoopbackServer::Read(connection, 1); });
  ASSERT_EQ(sys_socket_open(&socket), 0);
  ASSERT_EQ(sys_socket_connect(socket, kLoopback, server.Port()), 0);
  read = SockList{1, {socket}};
  errors = SockList{1, {socket}};
  start = sys_get_ticks();
  EXPECT_EQ(sys_net_select(&read, nullptr, &errors, 20), 0);
  waited = sys_get_ticks() - start;
  // One millisecond less than asked allows for the two tick readings being whole numbers.
  EXPECT_GE(waited, 19u);
  EXPECT_LT(waited, 500u);
  EXPECT_EQ(read.count, 0);
  EXPECT_EQ(errors.count, 0);
  // This byte releases the handler, which is still waiting in its read.
  sys_socket_send(socket, "x", 1);
  sys_socket_close(socket);
}

TEST(SysNet, ARefusedConnectIsInTheErrorListAtTheFirstWait) {
  uint16_t port = LoopbackServer::RefusingPort();
  ASSERT_NE(port, 0);
  SysSocket socket = kSysNoSocket;
  ASSERT_EQ(sys_socket_open(&socket), 0);
  ASSERT_EQ(sys_socket_set_blocking(socket, 0), 0);
  int connected = sys_socket_connect(socket, kLoopback, port);
  // A refusal may come at once as -1 or later through the error list; both are accepted.
  if (connected == -2) {
    SockList errors;
    uint32_t start = sys_get_ticks();
    // The result is ignored because a failed connect can also count as writable; the error list
    // decides.
    WaitWritable(socket, &errors);
    EXPECT_EQ(sys_socklist_contains(&errors, socket), 1);
    EXPECT_LT(sys_get_ticks() - start, 1000u);
  } else {
    EXPECT_EQ(connected, -1);
  }
  EXPECT_EQ(sys_socket_is_connected(socket), 0);
  sys_socket_close(socket);
}

TEST(SysNet, SockListHoldsAtMostTwenty) {
  SockList list;
  sys_socklist_clear(&list);
  // Of 100 to 129 the first twenty, 100 to 119, are kept and the others dropped.
  for (int i = 0; i < 30; ++i) sys_socklist_add(&list, 100 + i);
  EXPECT_EQ(list.count, 20);
  sys_socklist_add(&list, 100);
  EXPECT_EQ(list.count, 20);
  EXPECT_EQ(sys_socklist_contains(&list, 119), 1);
  EXPECT_EQ(sys_socklist_contains(&list, 120), 0);
  list.count = 25;  // a stored count beyond the capacity
  // The lookup also repairs the list: it brings the count back to 20, so the search stays inside
  // the array.
  EXPECT_EQ(sys_socklist_contains(&list, 119), 1);
  EXPECT_EQ(list.count, 20);
  sys_socklist_clear(&list);
  sys_socklist_add(&list, 7);
  sys_socklist_add(&list, 7);
  EXPECT_EQ(list.count, 1);
}

TEST(SysNet, ResolvesNamesAndTheTestTable) {
  uint8_t address[4] = {0, 0, 0, 0};
  int32_t length = 0;
  ASSERT_EQ(sys_net_resolve(address, &length, "localhost"), 0);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(address[0], 127);
  const uint8_t mapped[4] = {127, 0, 0, 7};
  port_net_set_host_address("Example.Test", mapped);
  // The table is matched without regard to case.
  ASSERT_EQ(sys_net_resolve(address, &length, "example.test"), 0);
  EXPECT_EQ(address[3], 7);
  // The table is shared by the whole process, so an entry left in it would reach later tests.
  port_net_clear_host_addresses();
  EXPECT_EQ(sys_net_resolve(address, &length, "example.invalid"), -1);
}

}  // namespace
