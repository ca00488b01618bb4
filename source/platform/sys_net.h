// TCP sockets for the network code: start and stop the socket library, IPv4
// stream sockets, host lookup, non-blocking connect, send and receive that
// report an operation that would block by -2, options, and a wait on lists
// of sockets in milliseconds.  The socket layer (net/socket_layer.h) is
// their only user; it calls them from the UI thread.
#pragma once

#include <cstdint>

// A platform socket handle; kSysNoSocket means none.
using SysSocket = int32_t;
constexpr SysSocket kSysNoSocket = -1;

constexpr int32_t kSockListCapacity = 20;

// A list of at most 20 sockets.
struct SockList {
  int32_t count;
  SysSocket sockets[kSockListCapacity];
};

// 0, or -1.
int sys_net_init();
int sys_net_exit();
// A TCP socket (IPv4, stream): 0; -1 with kSysNoSocket stored.
int sys_socket_open(SysSocket* socket_out);
// The first IPv4 address of the host: 0 with 4 bytes in address and
// *length = 4; -1 without an answer.
int sys_net_resolve(uint8_t address[4], int32_t* length, const char* host);
// 0 connected; -2 would block or in progress; -1 for other errors or a null
// address.
int sys_socket_connect(SysSocket socket, const uint8_t* address, uint16_t port);
// 1 while the socket has a peer, else 0.
int sys_socket_is_connected(SysSocket socket);
// 1 when the peer has closed the connection or sent bytes nobody asked for
// (the connection is not idle); 0 while it is open and quiet.
int sys_socket_peer_closed(SysSocket socket);
// Bytes moved; 0 from a receive when the peer closed; -2 would block; -1
// other errors.
int sys_socket_send(SysSocket socket, const void* bytes, int32_t n);
int sys_socket_recv(SysSocket socket, void* buffer, int32_t n);
int sys_socket_close(SysSocket socket);
// Options: 0, or -1.  Blocking mode; the Nagle delay (off when delay is 0);
// linger {on, milliseconds / 1000 seconds when on and milliseconds > 0,
// else 0}.
int sys_socket_set_blocking(SysSocket socket, int blocking);
int sys_socket_set_delay(SysSocket socket, int delay);
int sys_socket_set_linger(SysSocket socket, int on, int32_t milliseconds);

void sys_socklist_clear(SockList* list);
// 1 when the socket is among the list's entries (a count above 20 is first
// cut to 20), else 0.
int sys_socklist_contains(SockList* list, SysSocket socket);
// Appends unless present or full.
void sys_socklist_add(SockList* list, SysSocket socket);

// Waits until a socket of the given lists (null lists take no part) is
// ready, at most `milliseconds` (negative: no limit); then each given list
// holds only its ready sockets.  The number of ready sockets, 0 at the
// time-out, -1 on error.
int sys_net_select(SockList* read, SockList* write, SockList* error, int32_t milliseconds);
