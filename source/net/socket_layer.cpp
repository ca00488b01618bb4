/*
 * Provides TCP sockets that do not block, with sends and receives that can time out or be aborted
 * by a callback. SocketFactory opens a socket and hands its own callback to the TcpSocket, which
 * passes transfers on to MoveBytes. That loop alternates short waits with transfers and asks the
 * callback between them. ResolveHost supplies the four address bytes that a connect takes.
 */
#include "net/socket_layer.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/sys.h"

namespace {

std::atomic<bool> g_started{false};

// Asks the callback when there is one: true when it says to abort.
bool Aborted(NetAbortCallback callback, void* context) {
  return callback != nullptr && callback(context) < 0;
}

// What one wait of a send or receive loop found.
enum class Wait { kReady, kIdle, kFailed };

// Waits for one step of kNetWaitStepMs at most, so that the caller can ask its abort callback
// between steps. The failed set is looked at first: an error wins over readiness.
Wait WaitFor(SysSocket socket, bool for_writing) {
  SockList ready{1, {socket}};
  SockList failed{1, {socket}};
  int result = sys_net_select(for_writing ? nullptr : &ready, for_writing ? &ready : nullptr,
                              &failed, kNetWaitStepMs);
  if (result < 0 || sys_socklist_contains(&failed, socket)) return Wait::kFailed;
  return sys_socklist_contains(&ready, socket) ? Wait::kReady : Wait::kIdle;
}

// The loop that both directions share: moves bytes until `minimum` have
// moved, the socket stops taking or giving them, or it fails.
int32_t MoveBytes(SysSocket socket, unsigned char* bytes, int32_t minimum, int32_t maximum,
                  bool sending, NetAbortCallback callback, void* context) {
  // With no minimum nothing is moved, even when maximum is larger.
  if (minimum < 1) return Aborted(callback, context) ? -1 : 0;
  // Compared with the clock only when a wait finds the socket idle. The unsigned subtraction
  // survives a wrap of the tick counter: from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ticks.
  const uint32_t start = sys_get_ticks();
  int32_t moved = 0;
  for (;;) {
    if (Aborted(callback, context)) return -1;
    Wait wait = WaitFor(socket, sending);
    if (wait == Wait::kFailed) return -1;
    if (wait == Wait::kReady) {
      int result = sending ? sys_socket_send(socket, bytes + moved, maximum - moved)
                           : sys_socket_recv(socket, bytes + moved, maximum - moved);
      // Both results end the loop without an error, so the count may fall short of the minimum:
      // 300 bytes moved out of 500 returns 300. Callers must compare it with what they asked for.
      if (result == 0 || result == -2) break;
      if (result < 0) return -1;
      moved += result;
      if (moved >= minimum) break;
    } else if (static_cast<uint32_t>(sys_get_ticks() - start) > kNetIdleLimitMs) {
      return -1;
    }
  }
  // An abort at this point discards the count, although the bytes have already moved.
  return Aborted(callback, context) ? -1 : moved;
}

}  // namespace

int32_t NetInit() {
  if (g_started.load()) return 0;
  if (sys_net_init() != 0) return -1;
  // Set only after success, so a failed start can be tried again.
  g_started.store(true);
  return 0;
}

int32_t NetCleanup() {
  // The exchange lets just one of several callers shut the network down.
  if (g_started.exchange(false)) sys_net_exit();
  return 0;
}

bool NetIsStarted() { return g_started.load(); }

int32_t NetOpenSocket(SysSocket* socket_out) {
  SysSocket socket = kSysNoSocket;
  if (socket_out != nullptr) *socket_out = kSysNoSocket;
  if (sys_socket_open(&socket) != 0) return -1;
  if (sys_socket_set_linger(socket, 1, 0) != 0) {
    sys_socket_close(socket);
    return -1;
  }
  // The result is ignored: unlike linger and blocking mode, this setting is not required for the
  // socket to be handed out.
  sys_socket_set_delay(socket, 0);
  if (sys_socket_set_blocking(socket, 0) != 0) {
    sys_socket_close(socket);
    return -1;
  }
  if (socket_out != nullptr) *socket_out = socket;
  return 0;
}

int32_t NetConnect(SysSocket socket, const uint8_t address[4], uint16_t port) {
  int result = sys_socket_connect(socket, address, port);
  // The socket does not block, so success here need not mean that the connection is already made.
  return result == 0 || result == -2 ? 0 : -1;
}

int32_t NetCloseSocket(SysSocket socket) { return sys_socket_close(socket); }

int32_t NetIsConnected(SysSocket socket) { return sys_socket_is_connected(socket); }

int32_t SocketRecv(SysSocket socket, void* buffer, int32_t minimum, int32_t maximum,
                   NetAbortCallback callback, void* context) {
  return MoveBytes(socket, static_cast<unsigned char*>(buffer), minimum, maximum, false, callback,
                   context);
}

int32_t SocketSend(SysSocket socket, const void* bytes, int32_t n, NetAbortCallback callback,
                   void* context) {
  // The const_cast only serves the loop shared with receiving; when sending is true the bytes are
  // not written to.
  return MoveBytes(socket, static_cast<unsigned char*>(const_cast<void*>(bytes)), n, n, true,
                   callback, context);
}

void FormatDottedQuad(char* text, const uint8_t address[4]) {
  std::snprintf(text, 16, "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
}

void ParseDottedQuad(uint8_t address[4], const char* text) {
  std::memset(address, 0, 4);
  const char* p = text;
  for (int i = 0; i < 4 && p != nullptr && *p != 0; ++i) {
    address[i] = static_cast<uint8_t>(sys_strtol(p, 10) & 0xFF);
    p = sys_strchr(p, '.');
    if (p != nullptr) ++p;
  }
}

int32_t ResolveHost(uint8_t address[4], const char* host) {
  if (host == nullptr || address == nullptr) return -1;
  if (sys_isdigit(static_cast<unsigned char>(host[0]))) {
    uint8_t parsed[4];
    char text[16];
    ParseDottedQuad(parsed, host);
    FormatDottedQuad(text, parsed);
    if (sys_strcmp(text, host) == 0) {
      std::memcpy(address, parsed, 4);
      return 0;
    }
  }
  int32_t length = 0;
  // Resolved into a local array, so a failure leaves the caller's address untouched.
  uint8_t found[4];
  if (sys_net_resolve(found, &length, host) != 0 || length != 4) return -1;
  std::memcpy(address, found, 4);
  return 0;
}

int32_t TcpSocket::Resolve(uint8_t address[4], const char* host) {
  return ResolveHost(address, host);
}

int32_t TcpSocket::Connect(const uint8_t address[4], uint16_t port) {
  return NetConnect(socket_, address, port);
}

// A peer may have closed for seconds while getpeername still succeeds, so
// the connection also counts as gone once the peer closed it (or sent
// something nobody asked for).
int32_t TcpSocket::IsConnected() {
  return sys_socket_is_connected(socket_) != 0 && sys_socket_peer_closed(socket_) == 0 ? 1 : 0;
}

int32_t TcpSocket::Send(const void* bytes, int32_t n) {
  return SocketSend(socket_, bytes, n, callback_, context_);
}

int32_t TcpSocket::Recv(void* buffer, int32_t minimum, int32_t maximum) {
  return SocketRecv(socket_, buffer, minimum, maximum, callback_, context_);
}

int32_t TcpSocket::Detach() {
  // After this the socket no longer refers to its former user's context; Adopt gives it a new
  // callback.
  callback_ = nullptr;
  context_ = nullptr;
  return 1;
}

void TcpSocket::Destroy() {
  if (socket_ != kSysNoSocket) sys_socket_close(socket_);
  socket_ = kSysNoSocket;
  // The object must have come from new, and the caller's pointer is dead afterwards.
  delete this;
}

void TcpSocket::SetCallback(NetAbortCallback callback, void* context) {
  callback_ = callback;
  context_ = context;
}

TcpSocket* SocketFactory::Create() {
  SysSocket socket = kSysNoSocket;
  if (NetOpenSocket(&socket) != 0) return nullptr;
  TcpSocket* made = new (std::nothrow) TcpSocket(socket, callback_, context_);
  // No TcpSocket exists to own the open socket, so it is closed here.
  if (made == nullptr) sys_socket_close(socket);
  return made;
}

TcpSocket* SocketFactory::Adopt(TcpSocket* socket) {
  if (socket == nullptr) return nullptr;
  socket->SetCallback(callback_, context_);
  return socket;
}
