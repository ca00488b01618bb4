// Speech output: everything the program says goes through SpeakText.
//
// Texts are synthesized by Flite with the cmu_us_kal voice and played through
// port/audio on a speech thread, so the caller never waits for audio.  A text
// that arrives while another one plays waits in the SpeechQueue and is spoken,
// in arrival order, by the thread that is playing.  The stop flag cuts speech
// short before its next token, at the latest once the utterance that is
// playing has finished.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/speech_words.h"
#include "port/thread.h"

typedef struct cst_voice_struct cst_voice;
typedef struct cst_utterance_struct cst_utterance;

// ---------------------------------------------------------------------------
// Process-wide words.

// The Flite voice registered by InitSpeechOutput (null before, or when the
// voice could not be registered).
extern std::atomic<cst_voice*> SpeechVoice;
// SpeechBusyFlag (platform/speech_words.h) is 1 from the moment SpeakText
// hands a text to an idle speech output until the playing thread has drained
// the queue.
// 1 asks the playing text to stop before its next token; cleared by the loop
// that obeys it and by a SpeakText that finds speech idle.
extern std::atomic<int32_t> SpeakStopFlag;
// The copy most recently handed to the speech output, or null once it has
// been freed (it is owned and freed by the speech output).
extern std::atomic<const char*> SpeechCurrentText;

// The recognizer thread (null when none).  The recognizer stores its handle
// here once started and clears it before releasing the handle; speech output
// lowers its priority while speech plays and raises it again when idle.
void SetRecognizerThread(PortThread* thread);
PortThread* GetRecognizerThread();

// ---------------------------------------------------------------------------
// The queue of texts waiting while another text plays.

class SpeechQueue {
 public:
  static constexpr int kCapacity = 256;

  SpeechQueue() = default;
  ~SpeechQueue();
  SpeechQueue(const SpeechQueue&) = delete;
  SpeechQueue& operator=(const SpeechQueue&) = delete;

  // Takes ownership of a malloc'd text.  -1 (text not taken) when 256 wait.
  int Push(char* text);
  // The oldest waiting text, now owned by the caller (free it), or null.
  char* Pop();
  // Frees every waiting text.
  void Clear();
  int Count() const { return count_; }

 private:
  char* texts_[kCapacity] = {};
  int read_ = 0;
  int write_ = 0;
  int count_ = 0;
};

// ---------------------------------------------------------------------------
// Interfaces.

// Initialises Flite and registers the cmu_us_kal voice, once per process
// (later calls do nothing).  True when the voice is available.
bool InitSpeechOutput();
// Why speech output is not available, in one line ("cannot load
// libflite.so.1: ..." when Flite is missing); empty when it is.  Tries
// InitSpeechOutput first.
std::string SpeechOutputError();

// Speaks an 8-bit text (copied; null speaks nothing).  When speech is idle,
// the stop flag is cleared (a stop left from earlier does not silence it), a
// speech thread is started for the text and speech is marked busy before this
// returns.  Otherwise the text waits in the queue, in call order (dropped when
// 256 already wait), and a stop requested for the playing text stays in force.
void SpeakText(const char* text);

// SpeakText followed by WaitWhileSpeechBusy, for a caller that would only
// wait: when speech is idle the text (and whatever is queued meanwhile) is
// spoken on the calling thread, with no speech thread to start.
void SpeakTextAndWait(const char* text);

// The body of a speech thread: speaks `text` (a malloc'd copy it owns), then
// every text that waits in the queue, then marks speech idle.  Returns 0.
uint32_t SpeechThreadProc(void* text);

void HaltSpeech();  // set_speak_stop(1)
void set_speak_stop(int value);
int get_speak_stop();

int IsSpeechBusy();  // SpeechBusyFlag

// Waits while speech is busy: the speech thread signals the moment it marks
// speech idle, so the caller goes on at once.  At most `timeout_ms`
// milliseconds (negative: no limit).  True when speech is idle.
bool WaitWhileSpeechBusy(int timeout_ms = -1);
// Waits until everything handed to speech so far has been played (the last
// wave of the last text is out) or speech is idle, whichever comes first:
// the speech thread may still be tidying up (freeing what it synthesized).
// For a caller that ends the process once speech has been heard.  At most
// `timeout_ms` milliseconds (negative: no limit).  True when played.
bool WaitUntilSpeechPlayed(int timeout_ms = -1);

// The voice command STOP: empties the queue and sets the stop flag.
void StopSpeech();

// The chrome's stop button: the queue emptied and the stop flag set (as
// StopSpeech), then the warning beep, which cuts the playing wave short so it
// is heard at once (nothing of the stopped text plays after it), a wait until
// speech is idle, then the StopReady hook (the page reader frees its
// collected page text there).  Never call it
// on a speech thread (an utterance observer): it would wait for itself.
void StopReady();
void SetStopReadyHook(std::function<void()> hook);

// Connects the engine to speech output at start-up: the view's speak hook
// and the focused link's text become SpeakText, and StopReady frees the
// collected page text.
void InstallSpeechHooks();

// The speech loop over Flite.  `output_type` is "play" (port/audio), "none",
// or the name of a RIFF wave file to write.  Returns the seconds of speech
// produced.  Cuts an utterance at the voice's break rule, or when it already
// holds more than 150 tokens; tests the stop flag before every token.  A
// token longer than 64 bytes is spoken as pieces of 64.  The speech thread is
// its one caller while speech plays (other callers, tests, run it only while
// speech is idle); its syntheses and those of MakeSpeechWavesAhead take turns
// through one lock, since Flite's voice is not shared safely between threads.
float speak_text_stoppable(const char* text, cst_voice* voice, const char* output_type);

// Makes the waves of short texts that are about to be said again and again
// (the recognizer's prompt and confirmations) ahead of their first saying,
// for a thread of their own, and has the wave cache hold them: saying one of
// them then plays at once.  Synthesis stays one utterance at a time (a text
// said meanwhile waits for at most the one being made, then finds its wave
// made or makes it itself).  Nothing is played, the stop flag is left alone
// and no observer is told; texts too long to keep are skipped.  Held waves
// stay for the process (the cache's newest-first limit does not count them),
// so this is for a fixed set of phrases, not for texts that vary.
void MakeSpeechWavesAhead(const std::vector<std::string>& texts);

// Outputs one synthesized utterance: plays it ("play"), drops it ("none"), or
// writes it to the RIFF file named by `output_type` (appended when `append`
// is non-zero, else a new file).  Returns its seconds.
float play_or_save_utterance(cst_utterance* utterance, const char* output_type, int append);

// ---------------------------------------------------------------------------
// Observers (the headless tool and tests of other components use these).

// Called by SpeakText with each non-null text, on the caller's thread, before
// the text is queued or played.  An empty function removes the observer.
void SetSpeechObserver(std::function<void(const char* text)> observer);

struct SpeechUtterance {
  int tokens;       // tokens of the utterance
  int samples;      // samples of its wave (per channel)
  int sample_rate;  // samples per second
  int channels;
  // When its wave was handed to the output, and when the output was done
  // with it (played, written or dropped).
  std::chrono::steady_clock::time_point output_began;
  std::chrono::steady_clock::time_point output_ended;
};

// Called on the speech thread after each utterance has been output.
void SetUtteranceObserver(std::function<void(const SpeechUtterance& utterance)> observer);
