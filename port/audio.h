// Wave output: the handset's wave-out device, played one buffer at a time.
//
// The backend is chosen by LORVASIL_AUDIO_OUT when the first wave is played:
//   unset      the sound device (SDL2 audio); when it cannot be opened, one
//              warning line on stderr and the waves are dropped silently;
//   none       waves are dropped;
//   PATH.wav   every wave is appended to one RIFF file (16-bit PCM), created
//              afresh by the first wave at that wave's rate and channels.
// SDL's dummy driver plays in real time; tests that do not listen to the
// sound are quicker with `none` or a file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Plays `frames` frames of interleaved 16-bit PCM and returns once they have
// been played (the device has drained them, or they are in the file), or once
// a beep has cut the wave short.  When `cancel` is given and is non-zero by
// the time the output is free for this wave, nothing of it is played: a wave
// whose player was asked to stop while it waited never follows a beep.
// 0 on success (dropping counts as success when no device exists), -1 for bad
// arguments or a write error.
int port_audio_play(const int16_t* samples, size_t frames, int sample_rate, int channels,
                    const std::atomic<int32_t>* cancel = nullptr);

// The warning beep (the handset's MessageBeep): a short tone through the same
// output, always heard.  A wave that is playing is cut short first (the rest
// of its samples dropped, the device cleared), and the beep follows at once;
// returns once the beep has played.
void port_audio_beep();

// Closes the current backend (the WAV file is complete at every moment, so
// nothing is lost); the next play reads LORVASIL_AUDIO_OUT again.
void port_audio_out_reset();
