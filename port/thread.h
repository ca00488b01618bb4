// Threads, sleeping and locks for the shell's speech and recognizer threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

// Priorities, best effort: lowering may take effect (nice value of the
// thread), raising above normal usually needs privileges and is then ignored.
enum PortThreadPriority {
  PORT_THREAD_PRIORITY_IDLE = -15,
  PORT_THREAD_PRIORITY_LOWEST = -2,
  PORT_THREAD_PRIORITY_BELOW_NORMAL = -1,
  PORT_THREAD_PRIORITY_NORMAL = 0,
  PORT_THREAD_PRIORITY_ABOVE_NORMAL = 1,
  PORT_THREAD_PRIORITY_HIGHEST = 2,
  PORT_THREAD_PRIORITY_TIME_CRITICAL = 15,
};

using PortThreadProc = uint32_t (*)(void* argument);

struct PortThread;

// Smallest stack a thread gets, whatever it asks for: the handset's stack
// reservations were sized for 32-bit frames, and the speech and recognition
// libraries use far deeper stacks on a 64-bit desktop.
constexpr size_t kPortThreadMinimumStack = 1024 * 1024;

// Starts `proc(argument)` on a new thread with at least `stack_bytes` of stack
// (see kPortThreadMinimumStack) and the given priority.  Null on failure.
// The handle must be released with port_thread_join or port_thread_detach.
PortThread* port_thread_create(PortThreadProc proc, void* argument, size_t stack_bytes,
                               int priority = PORT_THREAD_PRIORITY_NORMAL);

// Best effort; 0 when applied, -1 when the system refused it.
int port_thread_set_priority(PortThread* thread, int priority);
// Priority of the calling thread, best effort.
int port_thread_set_current_priority(int priority);

// Waits for the thread to end, stores its result when `result` is not null,
// and frees the handle.  0 on success, -1 for a null handle.
int port_thread_join(PortThread* thread, uint32_t* result = nullptr);

// Lets the thread run on by itself and frees the handle.
void port_thread_detach(PortThread* thread);

// True when called on the thread the handle stands for.
bool port_thread_is_current(const PortThread* thread);

void port_sleep_ms(uint32_t milliseconds);

// The lock between threads.
using PortMutex = std::mutex;
using PortLock = std::lock_guard<std::mutex>;
