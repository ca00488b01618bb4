#include "shell/voice_recognizer.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "port/install_folder.h"
#include "port/thread.h"
#include "shell/silence_detector.h"
#include "shell/speech_libraries.h"
#include "shell/speech_output.h"

std::atomic<int32_t> VoiceActiveFlag{0};
std::atomic<int32_t> VoiceCommandCode{0};
std::atomic<int32_t> VoiceKeyFlag{0};


// ---------------------------------------------------------------------------
// VoiceActions defaults.

void VoiceActions::StopSpeech() { ::StopSpeech(); }

void VoiceActions::UtteranceEnded() {}

void VoiceActions::HeardWord(const char*) {}

void VoiceActions::ShowMessageBox(const char* text, const char* caption) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
}

void VoiceActions::FatalError(const char* message) {
  // The form of the speech library's fatal-error printer, with the place the
  // recognizer reports.
  std::fprintf(stderr, "FATAL_ERROR: \"vreldemo_pocket_pc\", line 2480: %s", message);
  std::fflush(stderr);
  std::exit(1);
}

// ---------------------------------------------------------------------------
// The word table.

namespace {

using C = VoiceCommand;

const VoiceWord kVoiceWords[] = {
    {"BACKWARD", nullptr, 1, C::kKey},
    {"FORWARD", nullptr, 2, C::kKey},
    {"ENTER", nullptr, 3, C::kKey},
    {"A", "A", 4, C::kKey},
    {"B", "B", 5, C::kKey},
    {"C", "C", 6, C::kKey},
    {"D", "D", 7, C::kKey},
    {"E", "E", 8, C::kKey},
    {"F", "F", 9, C::kKey},
    {"G", "G", 10, C::kKey},
    {"H", "H", 11, C::kKey},
    {"I", "I", 12, C::kKey},
    {"J", "J", 13, C::kKey},
    {"K", "K", 14, C::kKey},
    {"L", "L", 15, C::kKey},
    {"M", "M", 16, C::kKey},
    {"N", "N", 17, C::kKey},
    {"O", "O", 18, C::kKey},
    {"P", "P", 19, C::kKey},
    {"Q", "Q", 20, C::kKey},
    {"R", "R", 21, C::kKey},
    {"S", "S", 22, C::kKey},
    {"T", "T", 23, C::kKey},
    {"U", "U", 24, C::kKey},
    {"V", "V", 25, C::kKey},
    {"W", "W", 26, C::kKey},
    {"X", "X", 27, C::kKey},
    {"Y", "Y", 28, C::kKey},
    {"Z", "Z", 29, C::kKey},
    {"IOWA", "I", 12, C::kKey},
    {"INDIRECT", "I", 12, C::kKey},
    {"OHIO", "O", 18, C::kKey},
    {"PACIFIC", "P", 19, C::kKey},
    {"QUEBEC", "Q", 20, C::kKey},
    {"YELLOW", "Y", 28, C::kKey},
    {"ZERO", "zero", 30, C::kKey},
    {"ONE", "one", 31, C::kKey},
    {"TWO", "two", 32, C::kKey},
    {"THREE", "three", 33, C::kKey},
    {"FOUR", "four", 34, C::kKey},
    {"FIVE", "five", 35, C::kKey},
    {"SIX", "six", 36, C::kKey},
    {"SEVEN", "seven", 37, C::kKey},
    {"EIGHT", "eight", 38, C::kKey},
    {"NINE", "nine", 39, C::kKey},
    {"SPACE", "space", 40, C::kKey},
    {"ERASE", "erased", 41, C::kKey},
    {"DOT", "dot", 42, C::kKey},
    {"UP", nullptr, 43, C::kKey},
    {"DOWN", nullptr, 44, C::kKey},
    {"LEFT", nullptr, 45, C::kKey},
    {"RIGHT", nullptr, 46, C::kKey},
    {"COLON", "colon", 47, C::kKey},
    {"SLASH", "slash", 48, C::kKey},
    {"AT", "at", 49, C::kKey},
    {"STOP", nullptr, 0, C::kStopSpeech},
    {"HOME", nullptr, 0, C::kHome},
    {"SPEAK", nullptr, 0, C::kSpeak},
    {"QUIT", "QUIT", 0, C::kQuit},
};

bool SameWord(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] != '\0' && i < b.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return a[i] == '\0' && i == b.size();
}

// PC keyboard scan codes (set 1) of the letters A to Z and the digits 0 to 9.
const uint8_t kLetterScanCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
const uint8_t kDigitScanCodes[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};

constexpr uint32_t kRepeatOnce = 1;
constexpr uint32_t kExtendedKey = 1u << 24;

uint32_t WithScanCode(uint32_t scan_code) { return kRepeatOnce | (scan_code << 16); }

}  // namespace

const VoiceWord* FindVoiceWord(const std::string& word) {
  for (const VoiceWord& entry : kVoiceWords) {
    if (SameWord(entry.word, word)) return &entry;
  }
  return nullptr;
}

std::vector<std::string> VoiceSpokenPhrases() {
  std::vector<std::string> phrases = {kVoicePrompt};
  for (const VoiceWord& entry : kVoiceWords) {
    if (entry.spoken == nullptr) continue;
    bool known = false;
    for (const std::string& phrase : phrases) known = known || phrase == entry.spoken;
    if (!known) phrases.emplace_back(entry.spoken);
  }
  phrases.emplace_back(kVoiceEnded);
  return phrases;
}

std::vector<std::string> VoiceVocabulary() {
  std::vector<std::string> words;
  for (const VoiceWord& entry : kVoiceWords) words.emplace_back(entry.word);
  return words;
}

bool VoiceKeyForCode(int code, VoiceKey* key) {
  if (code >= 4 && code <= 29) {
    *key = {static_cast<uint32_t>('A' + code - 4), WithScanCode(kLetterScanCodes[code - 4])};
    return true;
  }
  if (code >= 30 && code <= 39) {
    *key = {static_cast<uint32_t>('0' + code - 30), WithScanCode(kDigitScanCodes[code - 30])};
    return true;
  }
  switch (code) {
    case 1: *key = {37, kRepeatOnce}; return true;                           // left arrow
    case 2: *key = {39, kRepeatOnce}; return true;                           // right arrow
    case 3: *key = {13, WithScanCode(0x1C)}; return true;                    // Enter
    case 40: *key = {32, WithScanCode(0x39)}; return true;                   // space
    case 41: *key = {8, WithScanCode(0x0E)}; return true;                    // backspace
    case 42: *key = {190, WithScanCode(0x34)}; return true;                  // period
    case 43: *key = {38, kRepeatOnce}; return true;                          // up
    case 44: *key = {40, kRepeatOnce}; return true;                          // down
    case 45: *key = {37, WithScanCode(0x4B) | kExtendedKey}; return true;    // left
    case 46: *key = {39, WithScanCode(0x4D) | kExtendedKey}; return true;    // right
    case 47: *key = {186, WithScanCode(0x27)}; return true;                  // colon
    // The slash key, so that an address spelled by voice gets "/"; the main
    // window's key table must map 191 to "/".
    case 48: *key = {191, WithScanCode(0x35)}; return true;
    case 49: *key = {64, kRepeatOnce}; return true;                          // the at sign
    default: return false;
  }
}

void InjectVoiceKey(VoiceActions& actions) {
  VoiceKey key;
  if (!VoiceKeyForCode(VoiceCommandCode.load(), &key)) return;
  VoiceKeyFlag = 1;
  actions.KeyDown(key.virtual_key, key.key_data);
  actions.KeyUp(key.virtual_key, key.key_data);
}

bool ActOnVoiceWord(const std::string& word, VoiceActions& actions) {
  if (word.empty()) return false;
  const VoiceWord* entry = FindVoiceWord(word);
  if (entry == nullptr) {
    // A lone character that is not a letter means nothing; any other word is
    // said back.
    if (word.size() != 1) SpeakText(word.c_str());
    return false;
  }
  switch (entry->command) {
    case VoiceCommand::kKey:
      VoiceCommandCode = entry->code;
      if (entry->spoken != nullptr) SpeakText(entry->spoken);
      InjectVoiceKey(actions);
      return false;
    case VoiceCommand::kStopSpeech:
      actions.StopSpeech();
      return false;
    case VoiceCommand::kHome:
      actions.LoadHomePage();
      return false;
    case VoiceCommand::kSpeak:
      actions.ReadPage();
      return false;
    case VoiceCommand::kQuit:
      SpeakText(word.c_str());
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// The recognizer loop.

namespace {

std::atomic<int> g_last_outcome{static_cast<int>(VoiceOutcome::kNone)};

void EndSession(VoiceOutcome outcome) {
  g_last_outcome = static_cast<int>(outcome);
  VoiceActiveFlag = 0;
}

// The first whitespace-delimited word of a hypothesis, at most 255 bytes.
std::string FirstWord(const std::string& hypothesis) {
  size_t start = hypothesis.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return std::string();
  size_t end = hypothesis.find_first_of(" \t\r\n", start);
  std::string word = hypothesis.substr(start, end == std::string::npos ? end : end - start);
  if (word.size() > 255) word.resize(255);
  return word;
}

}  // namespace

VoiceOutcome LastVoiceOutcome() { return static_cast<VoiceOutcome>(g_last_outcome.load()); }

void RecognizerLoop(VoiceDecoder& decoder, PortAudioInput& device, VoiceActions& actions) {
  std::unique_ptr<SilenceDetector> detector = SilenceDetector::Create(&device);
  if (detector == nullptr || device.StartRecording() < 0 || detector->Calibrate() < 0) {
    SpeakText("initialization failed\n");
    EndSession(VoiceOutcome::kInitFailed);
    return;
  }

  std::vector<int16_t> block(kVoiceBlockSamples);
  bool input_ended = false;
  while (!input_ended) {
    SpeakTextAndWait(kVoicePrompt);

    // Wait for sound.
    int count;
    while ((count = detector->Read(block.data(), kVoiceBlockSamples)) == 0) {
      device.WaitForData(200);
    }
    bool captured = false;
    if (count < 0) {
      // The end of the input ends voice input as QUIT does; any other
      // failure is reported and listening starts over.
      if (device.Ended()) break;
      SpeakText("recognition failed code two");
    } else {
      captured = true;
      if (decoder.StartUtterance() < 0) SpeakText("recognition failed code one");
      decoder.ProcessRaw(block.data(), count);

      // Capture until more than kUtteranceEndSilence samples of silence
      // follow the last sound.
      int64_t last_sound = detector->LastSoundTimestamp();
      for (;;) {
        count = detector->Read(block.data(), kVoiceBlockSamples);
        if (count < 0) {
          if (device.Ended()) {
            input_ended = true;
          } else {
            SpeakText("recognition failed code two");
          }
          break;
        }
        if (count > 0) {
          last_sound = detector->LastSoundTimestamp();
          decoder.ProcessRaw(block.data(), count);
          continue;
        }
        if (detector->ReadTimestamp() - last_sound > kUtteranceEndSilence) break;
        decoder.ProcessRaw(block.data(), 0);
        device.WaitForData(20);
      }
    }

    if (captured) actions.UtteranceEnded();
    device.StopRecording();
    while (device.Read(block.data(), kVoiceBlockSamples) >= 0) {
    }
    detector->Reset();

    bool quit = false;
    if (captured) {
      decoder.EndUtterance();
      std::string word = FirstWord(decoder.Hypothesis());
      actions.HeardWord(word.c_str());
      quit = ActOnVoiceWord(word, actions);
    }
    if (quit) break;

    WaitWhileSpeechBusy();
    if (!input_ended && device.StartRecording() < 0) {
      if (device.Ended()) break;
      SpeakText("start failed");
    }
  }

  SpeakText(kVoiceEnded);
  EndSession(VoiceOutcome::kEnded);
}

// ---------------------------------------------------------------------------
// Set-up over PocketSphinx.

namespace {

class PocketSphinxDecoder : public VoiceDecoder {
 public:
  PocketSphinxDecoder(const ShellSphinx& sphinx, ps_decoder_t* ps) : sphinx_(sphinx), ps_(ps) {}
  ~PocketSphinxDecoder() override { sphinx_.ps_free(ps_); }

  int StartUtterance() override { return sphinx_.ps_start_utt(ps_); }
  int ProcessRaw(const int16_t* samples, int count) override {
    if (count <= 0) return 0;
    return sphinx_.ps_process_raw(ps_, samples, static_cast<size_t>(count), FALSE, FALSE);
  }
  int EndUtterance() override { return sphinx_.ps_end_utt(ps_); }
  std::string Hypothesis() override {
    int32 score = 0;
    const char* hypothesis = sphinx_.ps_get_hyp(ps_, &score);
    return hypothesis != nullptr ? hypothesis : "";
  }

 private:
  const ShellSphinx& sphinx_;
  ps_decoder_t* ps_;
};

// The decoder's options plus the audio device's name (and the sample rate,
// should the decoder's table ever lack it).
const arg_t* RecognizerArguments(const ShellSphinx& sphinx) {
  static const std::vector<arg_t> table = [&sphinx] {
    std::vector<arg_t> arguments;
    bool has_rate = false;
    for (const arg_t* argument = sphinx.ps_args(); argument->name != nullptr; ++argument) {
      arguments.push_back(*argument);
      if (std::strcmp(argument->name, "-samprate") == 0) has_rate = true;
    }
    arguments.push_back({"-adcdev", ARG_STRING, nullptr, "Name of the audio input device"});
    if (!has_rate) arguments.push_back({"-samprate", ARG_INTEGER, "16000", "Sample rate"});
    arguments.push_back({nullptr, 0, nullptr, nullptr});
    return arguments;
  }();
  return table.data();
}

int ArgumentType(const ShellSphinx& sphinx, const char* name) {
  for (const arg_t* argument = RecognizerArguments(sphinx); argument->name != nullptr; ++argument) {
    if (std::strcmp(argument->name, name) == 0) return argument->type;
  }
  return 0;
}

bool Readable(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

std::string InFolder(const std::string& folder, const char* value) {
  if (value[0] == '/') return value;  // already a full path
  return folder + "/" + value;
}

// The model files are found in the install folder: with "-hmm F", each model
// option that is not set gets F's file of that kind when it exists; the
// language model, grammar and dictionary are read below the install folder.
void ApplyInstallFolder(const ShellSphinx& sphinx, cmd_ln_t* config, const std::string& home) {
  static const struct {
    const char* option;
    const char* file;
  } kModelFiles[] = {
      {"-mdef", "mdef"},
      {"-mean", "means"},
      {"-var", "variances"},
      {"-tmat", "transition_matrices"},
      {"-mixw", "mixture_weights"},
      {"-sendump", "sendump"},
      {"-kdtree", "kdtrees"},
      {"-fdict", "noisedict"},
      {"-lda", "feature_transform"},
      {"-featparams", "feat.params"},
  };
  const char* hmm = sphinx.cmd_ln_str_r(config, "-hmm");
  if (hmm != nullptr) {
    std::string folder = InFolder(home, hmm);
    for (const auto& model : kModelFiles) {
      // This decoder has no k-d trees; options it lacks are skipped.
      if (!sphinx.cmd_ln_exists_r(config, model.option)) continue;
      if (sphinx.cmd_ln_str_r(config, model.option) != nullptr) continue;
      std::string path = folder + "/" + model.file;
      if (Readable(path)) sphinx.cmd_ln_set_str_r(config, model.option, path.c_str());
    }
    sphinx.cmd_ln_set_str_r(config, "-hmm", folder.c_str());
  }
  for (const char* option : {"-lm", "-jsgf", "-fsg", "-dict"}) {
    const char* value = sphinx.cmd_ln_str_r(config, option);
    if (value != nullptr) sphinx.cmd_ln_set_str_r(config, option, InFolder(home, value).c_str());
  }
}

int SampleRate(const ShellSphinx& sphinx, cmd_ln_t* config) {
  if (ArgumentType(sphinx, "-samprate") & ARG_FLOATING) {
    return static_cast<int>(sphinx.cmd_ln_float_r(config, "-samprate"));
  }
  return static_cast<int>(sphinx.cmd_ln_int_r(config, "-samprate"));
}

// Parses the argument file against the recognizer's options.  The parser's
// messages go to a scratch file instead of the terminal: its complaints, and
// on a missing or bad value its whole option table, which it writes to the
// standard error stream itself (so that stream points at the scratch file
// while the parser runs; no other thread writes there then, since voice input
// starts once speech is idle).  On failure `why` gets the parser's first
// complaint, which names the option.  Afterwards the libraries' own messages
// stay quiet unless "-logfn" names a file.
cmd_ln_t* ParseArgumentFile(const ShellSphinx& sphinx, const std::string& path, std::string* why) {
  FILE* messages = std::tmpfile();
  std::fflush(stderr);
  const int saved_stderr = messages != nullptr ? dup(STDERR_FILENO) : -1;
  if (saved_stderr >= 0) dup2(fileno(messages), STDERR_FILENO);
  sphinx.err_set_logfp(messages);
  cmd_ln_t* config =
      sphinx.cmd_ln_parse_file_r(nullptr, RecognizerArguments(sphinx), path.c_str(), TRUE);
  sphinx.err_set_logfp(nullptr);
  std::fflush(stderr);
  if (saved_stderr >= 0) {
    dup2(saved_stderr, STDERR_FILENO);
    close(saved_stderr);
  }
  if (messages == nullptr) return config;
  if (config == nullptr) {
    std::rewind(messages);
    char line[1024];
    while (why->empty() && std::fgets(line, sizeof line, messages) != nullptr) {
      // "ERROR: "file.c", line N: text": the text alone.
      if (std::strncmp(line, "ERROR: ", 7) != 0) continue;
      const char* text = std::strstr(line, ": ");
      text = text != nullptr ? std::strstr(text + 2, ": ") : nullptr;
      if (text == nullptr) continue;
      why->assign(text + 2);
      while (!why->empty() && (why->back() == '\n' || why->back() == '\r')) why->pop_back();
    }
  }
  std::fclose(messages);
  return config;
}

}  // namespace

std::string VoiceInstallFolder() { return port_install_folder(); }

void RecognizerSetup(VoiceActions& actions) {
  const std::string home = VoiceInstallFolder();
  const std::string path = home + "/vocetra.arg";
  if (!Readable(path)) {
    char text[1200];
    std::snprintf(text, sizeof text, "fopen preStr = %s file = %x", path.c_str(), 0u);
    actions.ShowMessageBox(text, "cmdline");
    EndSession(VoiceOutcome::kNoArgumentFile);
    return;
  }

  std::string why;
  const ShellSphinx* sphinx = shell_sphinx(&why);
  if (sphinx == nullptr) {
    actions.ShowMessageBox(why.c_str(), "voice");
    EndSession(VoiceOutcome::kNoLibrary);
    return;
  }
  cmd_ln_t* config = ParseArgumentFile(*sphinx, path, &why);
  if (config == nullptr) {
    std::string message = "cannot parse " + path + (why.empty() ? "" : ": " + why) + "\n";
    actions.FatalError(message.c_str());
    EndSession(VoiceOutcome::kBadArgumentFile);
    return;
  }
  ApplyInstallFolder(*sphinx, config, home);
  ps_decoder_t* ps = sphinx->ps_init(config);
  const char* device_option = sphinx->cmd_ln_str_r(config, "-adcdev");
  const bool named_device = device_option != nullptr;
  const std::string device_name = named_device ? device_option : "";
  const int rate = SampleRate(*sphinx, config);
  sphinx->cmd_ln_free_r(config);
  if (ps == nullptr) {
    EndSession(VoiceOutcome::kNoDecoder);
    return;
  }
  PocketSphinxDecoder decoder(*sphinx, ps);

  std::unique_ptr<PortAudioInput> device =
      port_audio_in_open(named_device ? device_name.c_str() : nullptr, rate);
  if (device == nullptr) {
    actions.FatalError("ad_open_dev failed\n");
    EndSession(VoiceOutcome::kNoAudioDevice);
    return;
  }
  RecognizerLoop(decoder, *device, actions);
}

// ---------------------------------------------------------------------------
// The recognizer thread.

namespace {

constexpr size_t kRecognizerStack = 5 * 1024 * 1024;

struct RecognizerSession {
  VoiceActions* actions;
  PortThread* thread = nullptr;
};

// Guards the handle below and its registration with the speech output.
std::mutex g_thread_lock;
RecognizerSession* g_session = nullptr;

// Waits for the thread of a finished session and frees it.
void JoinSession(RecognizerSession* session) {
  if (session == nullptr) return;
  port_thread_join(session->thread);
  delete session;
}

RecognizerSession* TakeSession() {
  std::lock_guard<std::mutex> hold(g_thread_lock);
  RecognizerSession* session = g_session;
  g_session = nullptr;
  return session;
}

}  // namespace

uint32_t RecognizerThreadProc(void* argument) {
  auto* session = static_cast<RecognizerSession*>(argument);
  RecognizerSetup(*session->actions);
  port_audio_in_thread_done();
  std::lock_guard<std::mutex> hold(g_thread_lock);
  // A newer session may have registered its own thread meanwhile.
  if (GetRecognizerThread() == session->thread) SetRecognizerThread(nullptr);
  return 0;
}

int StartRecognizer(VoiceActions& actions) {
  // The thread of an earlier session has cleared VoiceActiveFlag and is at
  // most tidying up: wait for it, so its end cannot touch the new session.
  JoinSession(TakeSession());

  std::lock_guard<std::mutex> hold(g_thread_lock);
  auto* session = new RecognizerSession{&actions};
  session->thread = port_thread_create(RecognizerThreadProc, session, kRecognizerStack,
                                       PORT_THREAD_PRIORITY_HIGHEST);
  if (session->thread == nullptr) {
    delete session;
    return -1;
  }
  g_session = session;
  SetRecognizerThread(session->thread);
  return 0;
}

namespace {

// Loads the speech recognition libraries, then makes what the recognizer loop
// says ahead of its first saying.  It runs at normal priority: a lower one
// could hold up a synthesis that speech is waiting for.
uint32_t PrepareRecognizerProc(void*) {
  if (shell_sphinx() != nullptr) MakeSpeechWavesAhead(VoiceSpokenPhrases());
  return 0;
}

}  // namespace

void PrepareRecognizer() {
  // The libraries stay loaded and the waves stay held for the process: the
  // first press prepares them, later ones have nothing to do.
  static std::atomic<bool> prepared{false};
  if (prepared.exchange(true)) return;
  PortThread* thread = port_thread_create(PrepareRecognizerProc, nullptr, kRecognizerStack,
                                          PORT_THREAD_PRIORITY_NORMAL);
  if (thread == nullptr) {
    prepared = false;
    return;
  }
  port_thread_detach(thread);
}

void DoRecognize(VoiceActions& actions) {
  if (VoiceActiveFlag.load() != 0) {
    SpeakText("voice already active");
    return;
  }
  // While "voice active" is said, the libraries are loaded and the waves made
  // on a thread of their own.
  PrepareRecognizer();
  SpeakTextAndWait("voice active");
  VoiceActiveFlag = 1;
  if (StartRecognizer(actions) != 0) VoiceActiveFlag = 0;
}

VoiceOutcome WaitForRecognizer() {
  JoinSession(TakeSession());
  return LastVoiceOutcome();
}
