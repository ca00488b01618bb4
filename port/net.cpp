/*
 * Wraps POSIX socket calls on plain descriptors and turns their errno into the -1 and -2 results.
 * A client's path is resolve, open, connect, then send and receive; after a connect that gives -2,
 * it can wait with the socket in the write and error sets and then check for a peer. The table of
 * test host names is the one state kept between calls, guarded by a mutex and consulted before the
 * system resolver.
 */
#include "port/net.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct HostEntry {
  std::string name;
  uint8_t address[4];
};

std::mutex g_hosts_lock;
std::vector<HostEntry> g_hosts;

// The error numbers that mean "try again later" or "still connecting".
bool WouldBlock(int error) {
  // With EINTR here, a send or receive that a signal stopped before it moved any bytes gives -2
  // and can be tried again.
  return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS || error == EALREADY ||
         error == EINTR;
}

}  // namespace

int port_net_init() { return 0; }
int port_net_exit() { return 0; }

int port_socket_open(int32_t* socket_out) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_out != nullptr) *socket_out = fd < 0 ? -1 : fd;
  return fd < 0 ? -1 : 0;
}

int port_net_resolve(uint8_t address[4], int32_t* length, const char* host) {
  if (address == nullptr || host == nullptr) return -1;
  {
    // The lock is held for this block alone, so a slow system lookup below does not keep other
    // threads from the table.
    std::lock_guard<std::mutex> hold(g_hosts_lock);
    for (const HostEntry& entry : g_hosts) {
      if (strcasecmp(entry.name.c_str(), host) == 0) {
        std::memcpy(address, entry.address, 4);
        if (length != nullptr) *length = 4;
        return 0;
      }
    }
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* answer = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &answer) != 0 || answer == nullptr) return -1;
  int result = -1;
  for (addrinfo* entry = answer; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
      const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
      std::memcpy(address, &in->sin_addr.s_addr, 4);
      if (length != nullptr) *length = 4;
      result = 0;
      break;
    }
  }
  freeaddrinfo(answer);
  return result;
}

void port_net_set_host_address(const char* host, const uint8_t address[4]) {
  if (host == nullptr || address == nullptr) return;
  std::lock_guard<std::mutex> hold(g_hosts_lock);
  // Replaces the address of a name already present, so the table keeps one entry per name and
  // lookups see the latest address.
  for (HostEntry& entry : g_hosts) {
    if (strcasecmp(entry.name.c_str(), host) == 0) {
      std::memcpy(entry.address, address, 4);
      return;
    }
  }
  HostEntry entry;
  entry.name = host;
  std::memcpy(entry.address, address, 4);
  g_hosts.push_back(entry);
}

void port_net_clear_host_addresses() {
  std::lock_guard<std::mutex> hold(g_hosts_lock);
  g_hosts.clear();
}

int port_socket_connect(int32_t socket, const uint8_t* address, uint16_t port) {
  if (address == nullptr) return -1;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  std::memcpy(&to.sin_addr.s_addr, address, 4);
  errno = 0;
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return 0;
  return WouldBlock(errno) ? -2 : -1;
}

int port_socket_is_connected(int32_t socket) {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  return ::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0 ? 1 : 0;
}

int port_socket_peer_closed(int32_t socket) {
  pollfd entry{socket, POLLIN, 0};
  int ready = ::poll(&entry, 1, 0);
  if (ready < 0) return errno == EINTR ? 0 : 1;
  if (ready == 0) return 0;
  if ((entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return 1;
  char byte;
  // Peeking leaves the byte for a later receive, and MSG_DONTWAIT keeps a blocking socket from
  // waiting if nothing is there after all.
  ssize_t peeked = ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (peeked < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : 1;
  return 1;  // closed (0), or bytes waiting that belong to no request
}

int port_socket_send(int32_t socket, const void* bytes, int32_t n) {
  if (n < 0) return -1;
  errno = 0;
  ssize_t sent = ::send(socket, bytes, static_cast<size_t>(n), MSG_NOSIGNAL);
  // This can be less than n, so the caller has to send the rest from that offset.
  if (sent >= 0) return static_cast<int>(sent);
  return WouldBlock(errno) ? -2 : -1;
}

int port_socket_recv(int32_t socket, void* buffer, int32_t n) {
  if (n < 0) return -1;
  errno = 0;
  ssize_t received = ::recv(socket, buffer, static_cast<size_t>(n), 0);
  if (received >= 0) return static_cast<int>(received);
  return WouldBlock(errno) ? -2 : -1;
}

int port_socket_close(int32_t socket) { return ::close(socket) == 0 ? 0 : -1; }

int port_socket_set_blocking(int32_t socket, int blocking) {
  int flags = ::fcntl(socket, F_GETFL, 0);
  if (flags < 0) return -1;
  flags = blocking != 0 ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return ::fcntl(socket, F_SETFL, flags) == 0 ? 0 : -1;
}

int port_socket_set_delay(int32_t socket, int delay) {
  // The sense is reversed: delay 0 sets TCP_NODELAY to 1, which turns off the gathering of small
  // writes.
  int value = delay == 0 ? 1 : 0;
  return ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) == 0 ? 0 : -1;
}

int port_socket_set_linger(int32_t socket, int on, int32_t seconds) {
  linger value{};
  value.l_onoff = on != 0 ? 1 : 0;
  // With lingering on, 0 seconds makes close drop unsent data and reset the connection, and a
  // negative value ends up the same.
  value.l_linger = seconds < 0 ? 0 : seconds;
  return ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &value, sizeof value) == 0 ? 0 : -1;
}

int port_socket_get_linger(int32_t socket, int* on, int32_t* seconds) {
  linger value{};
  socklen_t length = sizeof value;
  if (::getsockopt(socket, SOL_SOCKET, SO_LINGER, &value, &length) != 0) return -1;
  if (on != nullptr) *on = value.l_onoff;
  if (seconds != nullptr) *seconds = value.l_linger;
  return 0;
}

int port_net_wait(int32_t* read_set, int32_t* read_count, int32_t* write_set, int32_t* write_count,
                  int32_t* error_set, int32_t* error_count, int32_t milliseconds) {
  int32_t* sets[3] = {read_set, write_set, error_set};
  int32_t* counts[3] = {read_count, write_count, error_count};
  // One poll entry per descriptor, asking for what its sets want.
  std::vector<pollfd> entries;
  // Finds or adds the entry for a descriptor, so one named in two sets is polled once with both
  // wishes. The reference holds only until the next entry is added, as push_back may move them.
  auto entry_of = [&entries](int32_t fd) -> pollfd& {
    for (pollfd& entry : entries) {
      if (entry.fd == fd) return entry;
    }
    entries.push_back(pollfd{fd, 0, 0});
    return entries.back();
  };
  for (int s = 0; s < 3; ++s) {
    if (sets[s] == nullptr || counts[s] == nullptr) continue;
    for (int32_t i = 0; i < *counts[s]; ++i) {
      pollfd& entry = entry_of(sets[s][i]);
      if (s == 0) entry.events |= POLLIN;
      if (s == 1) entry.events |= POLLOUT;
    }
  }
  int ready = ::poll(entries.data(), entries.size(), milliseconds < 0 ? -1 : milliseconds);
  // A signal can end the wait early; the caller then sees the same result as at a time-out, with
  // emptied sets and 0.
  if (ready < 0 && errno != EINTR) return -1;
  if (ready < 0) {
    for (pollfd& entry : entries) entry.revents = 0;  // interrupted: nothing ready
  }
  int total = 0;
  for (int s = 0; s < 3; ++s) {
    if (sets[s] == nullptr || counts[s] == nullptr) continue;
    int32_t kept = 0;
    for (int32_t i = 0; i < *counts[s]; ++i) {
      const pollfd& entry = entry_of(sets[s][i]);
      // A hang-up alone counts for the read and write sets but not the error set. POLLERR counts
      // for all three, so a socket named once in each adds 3 to the total.
      short mask = s == 0 ? (POLLIN | POLLHUP | POLLERR | POLLNVAL)
                   : s == 1 ? (POLLOUT | POLLHUP | POLLERR | POLLNVAL)
                            : (POLLERR | POLLNVAL);
      // Packs in place: kept never passes i, so no unread entry is lost. {4, 7, 9} with 4 and 9
      // ready becomes {4, 9, 9} and a count of 2.
      if ((entry.revents & mask) != 0) sets[s][kept++] = entry.fd;
    }
    *counts[s] = kept;
    total += kept;
  }
  return total;
}

int port_net_listen_loopback(int32_t* socket_out, uint16_t* port_out) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // The port stays 0, so bind picks a free one and getsockname reads it back into this address.
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof at;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
    ::close(fd);
    return -1;
  }
  *socket_out = fd;
  *port_out = ntohs(at.sin_port);
  return 0;
}

int port_net_accept(int32_t listener, int32_t* socket_out, int32_t milliseconds) {
  pollfd entry{listener, POLLIN, 0};
  // A time-out and a failed poll both give -1, leaving *socket_out untouched.
  if (::poll(&entry, 1, milliseconds) <= 0) return -1;
  int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return -1;
  *socket_out = fd;
  return 0;
}
