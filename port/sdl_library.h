// SDL2, loaded on first use: the first window, sound or sound file.  The port
// files call SDL through this table; <SDL.h> gives the types and constants.
#pragma once

#include <SDL.h>

#include <string>

#include "port/shared_library.h"

// Some SDL names are macros over these: SDL_BlitSurface is SDL_UpperBlit and
// SDL_LoadWAV is SDL_LoadWAV_RW over SDL_RWFromFile.
#define PORT_SDL_FUNCTIONS(X)                                                              \
  X(SDL_InitSubSystem) X(SDL_QuitSubSystem) X(SDL_GetError) X(SDL_SetHint) X(SDL_free)     \
  X(SDL_TLSCleanup)                                                                        \
  /* sound out and in */                                                                   \
  X(SDL_OpenAudioDevice) X(SDL_CloseAudioDevice) X(SDL_PauseAudioDevice)                   \
  X(SDL_GetAudioDeviceStatus) X(SDL_QueueAudio) X(SDL_DequeueAudio)                        \
  X(SDL_GetQueuedAudioSize) X(SDL_ClearQueuedAudio)                                        \
  /* sound files and conversion */                                                         \
  X(SDL_RWFromFile) X(SDL_LoadWAV_RW) X(SDL_FreeWAV) X(SDL_NewAudioStream)                 \
  X(SDL_AudioStreamPut) X(SDL_AudioStreamGet) X(SDL_AudioStreamFlush) X(SDL_FreeAudioStream) \
  /* the window */                                                                         \
  X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_ShowWindow) X(SDL_RaiseWindow)            \
  X(SDL_GetWindowID) X(SDL_GetWindowSize) X(SDL_SetWindowSize) X(SDL_GetWindowSurface)     \
  X(SDL_UpdateWindowSurfaceRects) X(SDL_CreateRGBSurfaceWithFormatFrom) X(SDL_FreeSurface) \
  X(SDL_UpperBlit) X(SDL_ShowSimpleMessageBox)                                             \
  X(SDL_HasClipboardText) X(SDL_GetClipboardText) X(SDL_SetClipboardText)                  \
  /* events */                                                                             \
  X(SDL_PollEvent) X(SDL_WaitEventTimeout) X(SDL_PushEvent) X(SDL_RegisterEvents)

PORT_LIBRARY_TABLE(PortSdl, PORT_SDL_FUNCTIONS)

// The SDL2 library's file name.
extern const char kPortSdlLibrary[];

// SDL, loaded on the first call; null (with the reason in `error`, one line
// naming the library) when it or one of its functions is missing.
const PortSdl* port_sdl(std::string* error = nullptr);
// SDL if it is loaded already; never loads it.
const PortSdl* port_sdl_if_loaded();
// For tests: load SDL from `file` instead.  Only before the first use; false
// after it.
bool port_sdl_use_library(const std::string& file);
