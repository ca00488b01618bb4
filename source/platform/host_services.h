// What the host hands the engine with each browser: the graphics port it
// draws into and a table of host services.
#pragma once

#include <cstdint>

struct GraphicsPort;
struct HostServices;
struct HostEvent;
class Browser;

// Takes one host window message.  Without `wait`, returns 0 at once when
// none is queued.  Otherwise takes the next message: for the quit message
// returns -1 and stores its exit code in `exit_code`; any other message is
// translated and dispatched and the result is 0.
using HostPumpMessageFunction = int32_t (*)(HostServices* services, int32_t wait,
                                            int32_t* exit_code);

// Posts the quit message with the exit code to the host's queue, so that the
// host's own message loop ends when it next takes a message.
using HostPostQuitFunction = void (*)(HostServices* services, int32_t exit_code);

struct HostServices {
  HostPumpMessageFunction PumpMessage;
  void* host;  // what the operations act on (the host's window)
  HostPostQuitFunction PostQuit;
};

using HostEventCallback = int32_t (*)(Browser* browser, HostEvent* event);

struct BrowserHostRecord {
  GraphicsPort* port;
  HostServices* services;
  HostEventCallback event_callback;
  void* user_data;
};

// How many host messages are being dispatched by PumpMessage right now
// (raised by one around each dispatch, so a handler can tell that it runs
// inside a pump).
int32_t HostMessageNesting();
