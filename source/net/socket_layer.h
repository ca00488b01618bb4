// The network code's sockets: a one-time start of the socket library,
// non-blocking TCP sockets with fixed options, host resolution that takes
// dotted addresses as they are, and send and receive loops that wait in
// 20 ms steps, ask an abort callback between steps (so the host can serve
// its window and a load can cancel itself) and give up after 60 seconds
// without progress.
//
// The HTTP client sees sockets only as TcpSocket objects made by a
// SocketFactory; both are virtual so that tests and fuzzers can hand it
// sockets of their own.
#pragma once

#include <cstdint>

#include "platform/sys_net.h"

// Called between waits: negative aborts the operation.
using NetAbortCallback = int32_t (*)(void* context);

// How long one wait of the send and receive loops lasts, and how long they
// go on without anything ready.
constexpr int32_t kNetWaitStepMs = 20;
constexpr uint32_t kNetIdleLimitMs = 60000;

// Starts the socket library once: 0 (at once when started), or -1.
int32_t NetInit();
// Stops the socket library when started; 0.  Called at engine shutdown.
int32_t NetCleanup();
// Whether NetInit has started the library (for tests).
bool NetIsStarted();

// A TCP socket: linger on with 0 seconds (closing resets at once), no Nagle
// delay, non-blocking.  0 with *socket_out set, or -1.
int32_t NetOpenSocket(SysSocket* socket_out);
// 0 when connected or still connecting (the first send waits for the
// connection), -1 on failure.
int32_t NetConnect(SysSocket socket, const uint8_t address[4], uint16_t port);
int32_t NetCloseSocket(SysSocket socket);
int32_t NetIsConnected(SysSocket socket);

// Receives at least `minimum` and at most `maximum` bytes: the bytes
// received (fewer when the peer closed or nothing more was waiting), or -1
// for an error, an abort or 60 s of idle waiting.  A minimum below 1 only
// asks the callback.
int32_t SocketRecv(SysSocket socket, void* buffer, int32_t minimum, int32_t maximum,
                   NetAbortCallback callback, void* context);
// Sends the n bytes: the bytes sent (fewer when the socket stopped taking
// them, which callers treat as failure), or -1.
int32_t SocketSend(SysSocket socket, const void* bytes, int32_t n, NetAbortCallback callback,
                   void* context);

// The IPv4 address of the host: a text that starts with a digit and formats
// back exactly from its dotted parts is taken without a lookup.  0 or -1.
int32_t ResolveHost(uint8_t address[4], const char* host);
// "A.B.C.D" into text (at least 16 bytes).
void FormatDottedQuad(char* text, const uint8_t address[4]);
// Up to four "."-separated decimal parts, each cut to a byte; missing parts 0.
void ParseDottedQuad(uint8_t address[4], const char* text);

class TcpSocket {
 public:
  TcpSocket(SysSocket socket, NetAbortCallback callback, void* context)
      : socket_(socket), callback_(callback), context_(context) {}

  virtual int32_t Resolve(uint8_t address[4], const char* host);
  virtual int32_t Connect(const uint8_t address[4], uint16_t port);
  // 1 while the peer is still connected and the connection idle, else 0.
  virtual int32_t IsConnected();
  virtual int32_t Send(const void* bytes, int32_t n);
  virtual int32_t Recv(void* buffer, int32_t minimum, int32_t maximum);
  // Forgets the callback and its context before the socket is parked; 1.
  virtual int32_t Detach();
  // Closes the socket and frees the object.
  virtual void Destroy();
  // Takes the callback of the stream that adopts a parked socket.
  virtual void SetCallback(NetAbortCallback callback, void* context);

  SysSocket Handle() const { return socket_; }

 protected:
  virtual ~TcpSocket() = default;

  SysSocket socket_;
  NetAbortCallback callback_;
  void* context_;
};

class SocketFactory {
 public:
  SocketFactory(NetAbortCallback callback = nullptr, void* context = nullptr)
      : callback_(callback), context_(context) {}
  virtual ~SocketFactory() = default;

  // A new socket carrying the factory's callback, or null.
  virtual TcpSocket* Create();
  // Gives a parked socket the factory's callback and returns it; null for null.
  virtual TcpSocket* Adopt(TcpSocket* socket);

  void SetCallback(NetAbortCallback callback, void* context) {
    callback_ = callback;
    context_ = context;
  }

 protected:
  NetAbortCallback callback_;
  void* context_;
};
