/*
 * Runs procedures on pthreads behind a heap record that the creator and the new thread share.
 * port_thread_create fills the record before pthread_create hands it to ThreadStart, which notes
 * the kernel thread id, applies the priority and keeps the result. The record is deleted when both
 * sides have let go, so a handle is used up by one join or one detach.
 */
#include "port/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <new>

struct PortThread {
  pthread_t handle{};
  PortThreadProc proc = nullptr;
  void* argument = nullptr;
  int priority = PORT_THREAD_PRIORITY_NORMAL;
  std::atomic<pid_t> tid{0};
  uint32_t result = 0;
  // One reference for the handle's holder, one for the running thread.
  std::atomic<int> references{2};
};

namespace {

int NiceOf(int priority) {
  if (priority <= PORT_THREAD_PRIORITY_IDLE) return 19;
  if (priority <= PORT_THREAD_PRIORITY_LOWEST) return 10;
  if (priority <= PORT_THREAD_PRIORITY_BELOW_NORMAL) return 5;
  if (priority == PORT_THREAD_PRIORITY_NORMAL) return 0;
  if (priority <= PORT_THREAD_PRIORITY_HIGHEST) return -5;
  return -10;
}

int ApplyPriority(pid_t tid, int priority) {
  // Zero means the thread has not stored its id yet; setpriority would take 0 as the caller and
  // change the wrong thread.
  if (tid == 0) return -1;
  return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceOf(priority)) == 0 ? 0 : -1;
}

pid_t CurrentTid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

void ReleaseRecord(PortThread* thread) {
  // fetch_sub gives the count before the drop, so the side that sees 1 is the last: 2 to 1 keeps
  // the record, 1 to 0 deletes it.
  if (thread->references.fetch_sub(1) == 1) delete thread;
}

void* ThreadStart(void* raw) {
  auto* thread = static_cast<PortThread*>(raw);
  thread->tid.store(CurrentTid());
  if (thread->priority != PORT_THREAD_PRIORITY_NORMAL) ApplyPriority(thread->tid, thread->priority);
  thread->result = thread->proc(thread->argument);
  ReleaseRecord(thread);
  return nullptr;
}

}  // namespace

PortThread* port_thread_create(PortThreadProc proc, void* argument, size_t stack_bytes,
                               int priority) {
  if (proc == nullptr) return nullptr;
  auto* thread = new (std::nothrow) PortThread;
  if (thread == nullptr) return nullptr;
  thread->proc = proc;
  thread->argument = argument;
  thread->priority = priority;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  size_t stack = stack_bytes < kPortThreadMinimumStack ? kPortThreadMinimumStack : stack_bytes;
  pthread_attr_setstacksize(&attributes, stack);
  int error = pthread_create(&thread->handle, &attributes, ThreadStart, thread);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    // ThreadStart never ran, so nobody will drop the two references and the record is deleted
    // outright.
    delete thread;
    return nullptr;
  }
  return thread;
}

int port_thread_set_priority(PortThread* thread, int priority) {
  if (thread == nullptr) return -1;
  thread->priority = priority;
  return ApplyPriority(thread->tid.load(), priority);
}

int port_thread_set_current_priority(int priority) { return ApplyPriority(CurrentTid(), priority); }

int port_thread_join(PortThread* thread, uint32_t* result) {
  if (thread == nullptr) return -1;
  // Once joined, the thread has stored its result and dropped its own reference, so the release
  // below frees the record.
  pthread_join(thread->handle, nullptr);
  if (result != nullptr) *result = thread->result;
  ReleaseRecord(thread);
  return 0;
}

void port_thread_detach(PortThread* thread) {
  if (thread == nullptr) return;
  pthread_detach(thread->handle);
  ReleaseRecord(thread);
}

bool port_thread_is_current(const PortThread* thread) {
  return thread != nullptr && pthread_equal(thread->handle, pthread_self());
}

void port_sleep_ms(uint32_t milliseconds) {
  timespec delay{static_cast<time_t>(milliseconds / 1000),
                 static_cast<long>(milliseconds % 1000) * 1000000L};
  // 1500 ms is 1 s and 500000000 ns. nanosleep writes the time left back into `delay`, so after a
  // signal only the rest is slept.
  while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
  }
}
