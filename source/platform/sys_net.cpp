/*
 * Forwards socket calls to the port layer and keeps small socket lists for waiting. Setup, lookup
 * and option calls fold a nonzero port result into -1, while connect, send, receive, exit and the
 * state queries pass it through unchanged. The list functions bound a list's count before using it
 * as an index, and sys_net_select does the same before handing over the arrays.
 */
#include "platform/sys_net.h"

#include "port/net.h"

int sys_net_init() { return port_net_init() == 0 ? 0 : -1; }

int sys_net_exit() { return port_net_exit(); }

int sys_socket_open(SysSocket* socket_out) {
  // Opened into a local, so a failure stores kSysNoSocket whatever the port call left behind.
  SysSocket opened = kSysNoSocket;
  int result = port_socket_open(&opened);
  if (socket_out != nullptr) *socket_out = result == 0 ? opened : kSysNoSocket;
  return result == 0 ? 0 : -1;
}

int sys_net_resolve(uint8_t address[4], int32_t* length, const char* host) {
  return port_net_resolve(address, length, host) == 0 ? 0 : -1;
}

int sys_socket_connect(SysSocket socket, const uint8_t* address, uint16_t port) {
  if (address == nullptr) return -1;
  // Not folded into -1: the caller must be able to tell -2, still in progress, from an error.
  return port_socket_connect(socket, address, port);
}

int sys_socket_is_connected(SysSocket socket) { return port_socket_is_connected(socket); }

int sys_socket_peer_closed(SysSocket socket) { return port_socket_peer_closed(socket); }

int sys_socket_send(SysSocket socket, const void* bytes, int32_t n) {
  return port_socket_send(socket, bytes, n);
}

int sys_socket_recv(SysSocket socket, void* buffer, int32_t n) {
  return port_socket_recv(socket, buffer, n);
}

int sys_socket_close(SysSocket socket) { return port_socket_close(socket) == 0 ? 0 : -1; }

int sys_socket_set_blocking(SysSocket socket, int blocking) {
  return port_socket_set_blocking(socket, blocking) == 0 ? 0 : -1;
}

int sys_socket_set_delay(SysSocket socket, int delay) {
  return port_socket_set_delay(socket, delay) == 0 ? 0 : -1;
}

int sys_socket_set_linger(SysSocket socket, int on, int32_t milliseconds) {
  // Whole seconds, rounded down: 1500 gives 1, and 999 gives 0.
  int32_t seconds = on != 0 && milliseconds > 0 ? milliseconds / 1000 : 0;
  return port_socket_set_linger(socket, on, seconds) == 0 ? 0 : -1;
}

namespace {

// The number of entries a list really holds: never more than its capacity.
int32_t UsedCount(SockList* list) {
  // The corrected count is written back to the list, so callers may use this for its side effect
  // alone.
  if (list->count > kSockListCapacity) list->count = kSockListCapacity;
  if (list->count < 0) list->count = 0;
  return list->count;
}

}  // namespace

void sys_socklist_clear(SockList* list) {
  if (list != nullptr) list->count = 0;
}

int sys_socklist_contains(SockList* list, SysSocket socket) {
  if (list == nullptr) return 0;
  int32_t count = UsedCount(list);
  for (int32_t i = 0; i < count; ++i) {
    if (list->sockets[i] == socket) return 1;
  }
  return 0;
}

void sys_socklist_add(SockList* list, SysSocket socket) {
  // The search also bounds the count, which the index below depends on. A full list drops the
  // socket silently.
  if (list == nullptr || sys_socklist_contains(list, socket)) return;
  if (list->count < kSockListCapacity) list->sockets[list->count++] = socket;
}

int sys_net_select(SockList* read, SockList* write, SockList* error, int32_t milliseconds) {
  SockList* lists[3] = {read, write, error};
  for (SockList* list : lists) {
    if (list != nullptr) UsedCount(list);
  }
  // Counts go by address because the wait rewrites the lists to the ready sockets; refill them
  // before waiting again.
  return port_net_wait(read != nullptr ? read->sockets : nullptr,
                       read != nullptr ? &read->count : nullptr,
                       write != nullptr ? write->sockets : nullptr,
                       write != nullptr ? &write->count : nullptr,
                       error != nullptr ? error->sockets : nullptr,
                       error != nullptr ? &error->count : nullptr, milliseconds);
}
