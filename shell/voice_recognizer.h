// Voice input: the recognizer thread and its command words.
//
// DoRecognize (the chrome's voice button) starts one recognizer thread.  The
// thread reads "vocetra.arg" from the install folder, makes a PocketSphinx
// decoder, opens the microphone and loops: say "speak", wait for sound, feed
// the decoder until more than 10,000 samples of silence follow the last
// sound, take the first word of the hypothesis and act on it.  Letters,
// digits and editing words become key messages to the main window (most are
// confirmed by speech); HOME, SPEAK and STOP act on the browser and speech;
// QUIT, or the end of the input, ends voice input.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/speech_words.h"
#include "port/audio_in.h"
#include "shell/voice_actions.h"

// ---------------------------------------------------------------------------
// Process-wide words.

// 1 from DoRecognize until voice input ends.
extern std::atomic<int32_t> VoiceActiveFlag;
// The command code (1 to 49) of the last key command.
extern std::atomic<int32_t> VoiceCommandCode;
// Set by the recognizer just before it injects a key; the main window's key
// handling skips that key's spoken echo and clears the flag.
extern std::atomic<int32_t> VoiceKeyFlag;

// Reading a page aloud (the request, its latches and ReadPageAloud) lives in
// platform/speech_words.h, where the view's draw and the scripts reach it.

// ---------------------------------------------------------------------------
// The word table.

enum class VoiceCommand {
  kKey,         // a key command: sets VoiceCommandCode and injects its key
  kStopSpeech,  // STOP
  kHome,        // HOME
  kSpeak,       // SPEAK
  kQuit,        // QUIT: spoken back, then voice input ends
};

struct VoiceWord {
  const char* word;    // as the decoder spells it (upper case)
  const char* spoken;  // the confirmation, or null
  int code;            // the key command code, 0 for the other commands
  VoiceCommand command;
};

// The table entry for a word (ASCII case ignored), or null for any other word.
const VoiceWord* FindVoiceWord(const std::string& word);
// The prompt said before each word is listened for, and what is said when
// voice input ends.
constexpr const char* kVoicePrompt = "speak";
constexpr const char* kVoiceEnded = "voice input ended\n";
// Everything the recognizer loop says on its own: the prompt, each distinct
// confirmation of the table (in table order) and kVoiceEnded.
std::vector<std::string> VoiceSpokenPhrases();
// Every word of the table, in table order: the vocabulary the installed
// dictionary and grammar must cover exactly.
std::vector<std::string> VoiceVocabulary();

// The key message for a command code: its virtual key and the messages'
// second parameter.  False for a code outside 1 to 49.
struct VoiceKey {
  uint32_t virtual_key;
  uint32_t key_data;
};
bool VoiceKeyForCode(int code, VoiceKey* key);

// Sets VoiceKeyFlag, then sends the key-down and key-up messages of
// VoiceCommandCode's key, in that order.
void InjectVoiceKey(VoiceActions& actions);

// Acts on an utterance's first word as the word table says.  True when voice
// input must end (QUIT).
bool ActOnVoiceWord(const std::string& word, VoiceActions& actions);

// ---------------------------------------------------------------------------
// The recognizer.

// Samples read per block, and the silence after the last sound that ends an
// utterance once exceeded.
constexpr int kVoiceBlockSamples = 4096;
constexpr int64_t kUtteranceEndSilence = 10000;

// What the recognizer loop needs of the decoder.
class VoiceDecoder {
 public:
  virtual ~VoiceDecoder() = default;
  virtual int StartUtterance() = 0;  // 0, or negative on failure
  virtual int ProcessRaw(const int16_t* samples, int count) = 0;
  virtual int EndUtterance() = 0;
  // The best hypothesis of the last utterance, "" when there is none.
  virtual std::string Hypothesis() = 0;
};

// The loop over an opened device, until QUIT, the end of the input or a
// failure to set the silence detector up; clears VoiceActiveFlag at the end.
void RecognizerLoop(VoiceDecoder& decoder, PortAudioInput& device, VoiceActions& actions);

// Reads "vocetra.arg" from the install folder, makes the decoder (model
// files found below the install folder), opens the device with the "-adcdev"
// name at the "-samprate" rate, runs RecognizerLoop and frees everything.
// When voice input cannot start, VoiceActiveFlag is cleared and: a missing
// argument file shows the message box "fopen preStr = PATH file = 0" with
// the caption "cmdline"; one that does not parse is a FatalError; a decoder
// that cannot be made says nothing; no audio device is the FatalError
// "ad_open_dev failed\n".  When the speech recognition libraries cannot be
// loaded, the message box (caption "voice") says which and why.
void RecognizerSetup(VoiceActions& actions);

// The recognizer thread: RecognizerSetup, then it clears the recognizer
// thread handle.  The argument is the thread's session record.
uint32_t RecognizerThreadProc(void* session);

// Starts the recognizer thread (5 MB of stack, highest priority) acting on
// `actions`, which must stay alive until the thread ends.  0, or -1 when the
// thread cannot be made.
int StartRecognizer(VoiceActions& actions);

// Ahead of a session, on a thread of its own: loads PocketSphinx and
// SphinxBase (when they load, the session finds them loaded, or waits for
// the load in progress) and makes the waves of VoiceSpokenPhrases.  It
// changes nothing a session does, only how soon.  Once per process: later
// calls do nothing.
void PrepareRecognizer();

// The chrome's voice button: "voice already active" while voice is active;
// otherwise PrepareRecognizer, "voice active", a wait until speech is idle,
// VoiceActiveFlag set and StartRecognizer.
void DoRecognize(VoiceActions& actions);

// How the last voice session ended.
enum class VoiceOutcome {
  kNone,              // no session has ended yet
  kEnded,             // "voice input ended" (QUIT or the end of the input)
  kNoArgumentFile,    // vocetra.arg could not be opened
  kBadArgumentFile,   // vocetra.arg does not parse
  kNoDecoder,         // the decoder could not be made
  kNoLibrary,         // PocketSphinx or SphinxBase could not be loaded
  kNoAudioDevice,     // the microphone could not be opened
  kInitFailed,        // the silence detector could not be set up
};
VoiceOutcome LastVoiceOutcome();

// Waits until the recognizer thread (when one was started) has ended, and
// answers how the session ended.
VoiceOutcome WaitForRecognizer();

// The folder "vocetra.arg" is read from (the install folder).
std::string VoiceInstallFolder();
