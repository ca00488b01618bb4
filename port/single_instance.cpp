/*
 * Lets one process per name and runtime folder hold a file lock; a later one fails to take it and
 * sends a short message over a Unix socket instead. The holder's listener thread answers such a
 * message by calling on_raise on that thread. The lock alone decides who is first, so the holder
 * keeps its instance even when the socket cannot be set up.
 */
#include "port/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

// The listener thread works on this through a raw pointer, so it must outlive the thread; the
// destructor joins before it deletes.
struct PortSingleInstance::Impl {
  int lock_fd = -1;
  int listen_fd = -1;
  int stop_pipe[2] = {-1, -1};
  std::string socket_path;
  std::function<void()> on_raise;
  std::thread listener;

  void Listen() {
    for (;;) {
      pollfd fds[2] = {{listen_fd, POLLIN, 0}, {stop_pipe[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      // Looked at before the socket, so a stop wins over a waiting peer.
      if (fds[1].revents) return;
      if (fds[0].revents & POLLIN) {
        int peer = accept(listen_fd, nullptr, nullptr);
        if (peer < 0) continue;
        char buffer[16];
        // A bounded wait: a peer that says nothing does not hold the listener.
        pollfd in{peer, POLLIN, 0};
        // The bytes are not compared; one is enough to count as a request. on_raise must not
        // destroy the instance, because the destructor joins this very thread.
        if (poll(&in, 1, 1000) > 0 && read(peer, buffer, sizeof buffer) > 0 && on_raise) on_raise();
        close(peer);
      }
    }
  }
};

std::string PortSingleInstance::RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return runtime;
  std::string folder = "/tmp/lorvasil-" + std::to_string(getuid());
  mkdir(folder.c_str(), 0700);
  return folder;
}

namespace {

bool FillAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  // The path needs room for its terminating zero too, so one exactly as long as sun_path is
  // refused.
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

void AskToRaise(const std::string& path) {
  sockaddr_un address;
  if (!FillAddress(path, &address)) return;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const char message[] = "raise";
    ssize_t written = write(fd, message, sizeof message - 1);
    (void)written;
  }
  close(fd);
}

}  // namespace

std::unique_ptr<PortSingleInstance> PortSingleInstance::Acquire(const std::string& name,
                                                                 std::function<void()> on_raise,
                                                                 bool* other_running) {
  if (other_running) *other_running = false;
  std::string folder = RuntimeFolder();
  std::string lock_path = folder + "/" + name + ".lock";
  std::string socket_path = folder + "/" + name + ".sock";
  int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // The system drops the lock when the holder's process ends, even by a crash, so the lock file
  // can stay on disk.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    if (other_running) *other_running = true;
    AskToRaise(socket_path);
    return nullptr;
  }
  std::unique_ptr<PortSingleInstance> instance(new PortSingleInstance);
  Impl* impl = new Impl;
  instance->impl_ = impl;
  impl->lock_fd = fd;
  impl->on_raise = std::move(on_raise);
  impl->socket_path = socket_path;
  // The lock is ours, so a socket file left by an instance that died is stale.
  unlink(socket_path.c_str());
  sockaddr_un address;
  int listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd >= 0 && FillAddress(socket_path, &address) &&
      bind(listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      listen(listen_fd, 4) == 0 && pipe2(impl->stop_pipe, O_CLOEXEC) == 0) {
    impl->listen_fd = listen_fd;
    impl->listener = std::thread([impl] { impl->Listen(); });
  } else if (listen_fd >= 0) {
    close(listen_fd);
  }
  return instance;
}

PortSingleInstance::~PortSingleInstance() {
  if (!impl_) return;
  if (impl_->listener.joinable()) {
    ssize_t written = write(impl_->stop_pipe[1], "x", 1);
    (void)written;
    impl_->listener.join();
  }
  if (impl_->listen_fd >= 0) {
    close(impl_->listen_fd);
    unlink(impl_->socket_path.c_str());
  }
  for (int end : impl_->stop_pipe)
    if (end >= 0) close(end);
  // The lock goes last. Released earlier, it would let a new instance bind its socket at the same
  // path, only for the unlink above to remove it.
  if (impl_->lock_fd >= 0) close(impl_->lock_fd);
  delete impl_;
}
