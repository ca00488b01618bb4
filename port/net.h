// TCP sockets over POSIX: IPv4 stream sockets, name lookup, non-blocking
// connect, send and receive that report "would block" by a result of their
// own, socket options, and a wait on sets of sockets in milliseconds.
//
// A socket is a descriptor; -1 means none.  An IPv4 address is 4 bytes in
// network order (the first byte is the first number of the dotted form).
// Results: 0 (or a count) on success, -1 on failure, -2 when the operation
// would block or is still in progress.
#pragma once

#include <cstdint>

// The socket library needs no start or stop here; both answer 0.
int port_net_init();
int port_net_exit();

// A TCP socket: 0 and *socket_out set, or -1 with *socket_out = -1.
int port_socket_open(int32_t* socket_out);

// The first IPv4 address of the host name: 0 with 4 bytes in address and
// *length = 4, or -1.  Names in the test table (below) answer from it.
int port_net_resolve(uint8_t address[4], int32_t* length, const char* host);

// Test table of host names: a name set here resolves to the address without
// a lookup until the table is cleared.  Names compare ignoring ASCII case.
void port_net_set_host_address(const char* host, const uint8_t address[4]);
void port_net_clear_host_addresses();

// Connects to the address and port: 0 connected; -2 still connecting;
// -1 for another error or a null address.
int port_socket_connect(int32_t socket, const uint8_t* address, uint16_t port);
// 1 while the socket has a peer (getpeername succeeds), else 0.
int port_socket_is_connected(int32_t socket);
// 1 when the peer has closed or reset the connection, or has sent bytes
// that nobody asked for (so the connection is not idle), else 0.  Does not
// wait or take any bytes.
int port_socket_peer_closed(int32_t socket);
// Bytes sent (never raising SIGPIPE); -2 would block; -1 error.
int port_socket_send(int32_t socket, const void* bytes, int32_t n);
// Bytes received, 0 when the peer closed; -2 would block; -1 error.
int port_socket_recv(int32_t socket, void* buffer, int32_t n);
int port_socket_close(int32_t socket);
// O_NONBLOCK off when blocking is non-zero, else on.
int port_socket_set_blocking(int32_t socket, int blocking);
// TCP_NODELAY on when delay is 0, else off.
int port_socket_set_delay(int32_t socket, int delay);
// SO_LINGER with {on, seconds}.
int port_socket_set_linger(int32_t socket, int on, int32_t seconds);
// SO_LINGER as set: 0 with *on and *seconds, or -1 (for tests).
int port_socket_get_linger(int32_t socket, int* on, int32_t* seconds);

// Waits until a socket of the sets is ready or the time-out passes (a
// negative time-out waits without limit).  Each set is an array of `count`
// descriptors (a null set takes no part); on return each set holds, in its
// first entries, the ready ones and *count their number.  A socket is
// readable when a receive would not block (data, the peer's close or an
// error), writable when a send would not block or a connect finished, and
// in the error set when it carries a pending error (a refused connect).
// The number of ready entries over all sets, 0 at the time-out, -1 on error.
int port_net_wait(int32_t* read_set, int32_t* read_count, int32_t* write_set, int32_t* write_count,
                  int32_t* error_set, int32_t* error_count, int32_t milliseconds);

// For tests: a listening socket on 127.0.0.1 at a free port (blocking), and
// an accept that waits at most `milliseconds`.  0 or -1.
int port_net_listen_loopback(int32_t* socket_out, uint16_t* port_out);
int port_net_accept(int32_t listener, int32_t* socket_out, int32_t milliseconds);
