/*
 * Runs the tcp command against a loopback server living in the test process and compares the whole
 * printed transcript. Each server is given a function that plays the peer's side of one
 * connection. The last test covers a refused port and malformed arguments, where only failure is
 * required.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/loopback_server.h"
#include "tests/tools/run_command.h"

namespace {

TEST(TcpCommand, ExchangesBytesWithALocalServer) {
  LoopbackServer server([](int32_t connection) {
    std::string got = LoopbackServer::Read(connection, 5);
    LoopbackServer::Send(connection, "got " + std::to_string(got.size()) + "\n");
    // The pause lets the first reply arrive as a receive of its own instead of merged with the
    // second.
    LoopbackServer::Pause(50);
    LoopbackServer::Send(connection, "caf\xe9\tbye");
  });
  ASSERT_TRUE(server.Listening());
  int status = 0;
  std::string out = RunTool("tcp 127.0.0.1 " + std::to_string(server.Port()) +
                                " --send 'a\\r\\nb\\\\' --recv 1 100",
                            &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out,
            "address 127.0.0.1\n"
            "sent 5\n"
            "received 6 \"got 5\\n\"\n"
            "closed\n");
}

TEST(TcpCommand, ReceivesUntilThePeerClosesAfterALastSend) {
  LoopbackServer server([](int32_t connection) {
    LoopbackServer::Read(connection, 2);
    LoopbackServer::Send(connection, "one");
    LoopbackServer::Pause(50);
    LoopbackServer::Send(connection, "caf\xe9\t");
  });
  int status = 0;
  std::string out = RunTool("tcp localhost " + std::to_string(server.Port()) + " --send hi", &status);
  EXPECT_EQ(status, 0) << out;
  // The byte E9 is counted as one but printed as UTF-8, and the tab is printed as an escape. The
  // receive of 0 marks the peer's close.
  EXPECT_EQ(out,
            "address 127.0.0.1\n"
            "sent 2\n"
            "received 3 \"one\"\n"
            "received 5 \"caf\xc3\xa9\\t\"\n"
            "received 0 \"\"\n"
            "closed\n");
}

TEST(TcpCommand, FailsAtOnceOnARefusedPortAndOnBadInput) {
  int status = 0;
  std::string out = RunTool("tcp 127.0.0.1 " + std::to_string(LoopbackServer::RefusingPort()) +
                                " --send x",
                            &status);
  EXPECT_NE(status, 0) << out;
  EXPECT_NE(out.find("lorvasil-headless tcp:"), std::string::npos) << out;
  for (const char* arguments : {"tcp", "tcp 127.0.0.1", "tcp 127.0.0.1 0", "tcp 127.0.0.1 80 --recv 5 2",
                                "tcp 127.0.0.1 80 --bogus", "tcp no-such-host.invalid 80"}) {
    RunTool(arguments, &status);
    EXPECT_NE(status, 0) << arguments;
  }
}

}  // namespace
