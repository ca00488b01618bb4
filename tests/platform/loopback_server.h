// A scripted TCP server on 127.0.0.1 for socket tests: it accepts one
// connection on its own thread and runs the script given to it (send bytes,
// pause, read, close) with blocking sockets.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <thread>

#include "port/net.h"
#include "port/thread.h"

class LoopbackServer {
 public:
  // The script gets the accepted connection; the connection is closed after
  // it returns.
  explicit LoopbackServer(std::function<void(int32_t connection)> script) {
    if (port_net_listen_loopback(&listener_, &port_) != 0) return;
    thread_ = std::thread([this, script]() {
      int32_t connection = -1;
      if (port_net_accept(listener_, &connection, 5000) != 0) return;
      script(connection);
      port_socket_close(connection);
    });
  }
  ~LoopbackServer() {
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) port_socket_close(listener_);
  }

  uint16_t Port() const { return port_; }
  bool Listening() const { return listener_ >= 0; }

  static void Send(int32_t connection, const std::string& bytes) {
    port_socket_send(connection, bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  // Reads until `n` bytes came or the peer closed.
  static std::string Read(int32_t connection, size_t n) {
    std::string got;
    char buffer[512];
    while (got.size() < n) {
      int r = port_socket_recv(connection, buffer, static_cast<int32_t>(
                                   std::min(sizeof buffer, n - got.size())));
      if (r <= 0) break;
      got.append(buffer, static_cast<size_t>(r));
    }
    return got;
  }
  static void Pause(uint32_t ms) { port_sleep_ms(ms); }

  // A port on which nothing listens (opened, read and closed again).
  static uint16_t RefusingPort() {
    int32_t listener = -1;
    uint16_t port = 0;
    if (port_net_listen_loopback(&listener, &port) != 0) return 0;
    port_socket_close(listener);
    return port;
  }

 private:
  int32_t listener_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};
