// lorvasil-headless listen: words spoken by espeak-ng and by the program's
// own Flite voice, laid out in a WAV file, become the right transcript.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "shell/voice_recognizer.h"
#include "tests/shell/voice_test_audio.h"
#include "tests/tools/run_command.h"

namespace {

const std::string kData = std::string(LORVASIL_BINARY_DIR) + "/data";

struct Result {
  int status;
  std::string out;
  std::string err;
};

class Listen : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_.ok()); }

  Result Run(const std::string& arguments, const std::string& home = kData) {
    std::string err = dir_ + "/stderr.txt";
    std::string command = "LORVASIL_HOME='" + home + "' LORVASIL_AUDIO_OUT=none '" +
                          LORVASIL_HEADLESS_TOOL + "' listen " + arguments + " 2>'" + err + "'";
    Result result;
    int status = -1;
    result.out = RunCommand(command, &status);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    result.err = text.str();
    return result;
  }

  // The words spoken one after the other with a second's pause, as a WAV.
  std::string Speech(const std::vector<std::string>& words, const std::string& voice) {
    std::vector<std::vector<int16_t>> spoken;
    for (const std::string& word : words) {
      std::vector<int16_t> samples;
      bool ok = voice == "flite" ? voice_test::FliteWord(word, dir_, &samples)
                                 : voice_test::EspeakWord(word, voice, dir_, &samples);
      EXPECT_TRUE(ok) << word;
      spoken.push_back(samples);
    }
    std::string path = dir_ + "/speech-" + std::to_string(files_++) + ".wav";
    EXPECT_TRUE(voice_test::WriteWav(path, voice_test::Sequence(spoken)));
    return path;
  }

  static std::vector<std::string> Words(const std::string& transcript) {
    std::vector<std::string> words;
    std::istringstream lines(transcript);
    std::string line;
    while (std::getline(lines, line)) {
      if (line == "word") words.push_back("");
      if (line.compare(0, 5, "word ") == 0) words.push_back(line.substr(5));
    }
    return words;
  }

  TempDir temp_{"listen"};
  const std::string& dir_ = temp_.path();
  int files_ = 0;
};

TEST_F(Listen, CommandWordsBecomeTheirActions) {
  Result r = Run("'" + Speech({"forward", "backward", "enter", "home", "speak", "stop", "quit",
                               "forward"},
                              "en-us+klatt") +
                 "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "speak \"voice active\"\n"
            "speak \"speak\"\nword FORWARD\nkey 39\n"
            "speak \"speak\"\nword BACKWARD\nkey 37\n"
            "speak \"speak\"\nword ENTER\nkey 13\n"
            "speak \"speak\"\nword HOME\nhome\n"
            "speak \"speak\"\nword SPEAK\nread-page\n"
            "speak \"speak\"\nword STOP\nstop-speech\n"
            "speak \"speak\"\nword QUIT\nspeak \"QUIT\"\n"
            "speak \"voice input ended\\n\"\n");
}

// Spelling with the program's own voice; the end of the file ends voice
// input as QUIT does.
TEST_F(Listen, SpelledWordsTypeTheirKeysUntilTheFileEnds) {
  Result r = Run("'" + Speech({"pacific", "quebec", "iowa", "slash", "dot"}, "flite") + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "speak \"voice active\"\n"
            "speak \"speak\"\nword PACIFIC\nspeak \"P\"\nkey 80\n"
            "speak \"speak\"\nword QUEBEC\nspeak \"Q\"\nkey 81\n"
            "speak \"speak\"\nword IOWA\nspeak \"I\"\nkey 73\n"
            "speak \"speak\"\nword SLASH\nspeak \"slash\"\nkey 191\n"
            "speak \"speak\"\nword DOT\nspeak \"dot\"\nkey 190\n"
            "speak \"speak\"\n"
            "speak \"voice input ended\\n\"\n");
}

TEST_F(Listen, DigitsAndALetterAreTyped) {
  // Words the recognizer hears reliably in this voice; the E-set letters
  // (B, D, E, G, P, T, V, Z) are not among them, which is why the table
  // has PACIFIC and the rest.
  Result r = Run("'" + Speech({"one", "seven", "zero", "three", "o", "r"}, "en-us+klatt2") + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Words(r.out), (std::vector<std::string>{"ONE", "SEVEN", "ZERO", "THREE", "O", "R"}));
  EXPECT_NE(r.out.find("speak \"one\"\nkey 49\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("speak \"zero\"\nkey 48\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("speak \"R\"\nkey 82\n"), std::string::npos) << r.out;
}

TEST_F(Listen, FailuresAreReportedWithANonZeroExit) {
  std::string empty_home = dir_ + "/empty";
  ASSERT_EQ(system(("mkdir -p '" + empty_home + "'").c_str()), 0);
  std::string quiet = Speech({}, "flite");
  struct Case {
    std::string arguments;
    std::string home;
    std::string message;
  } cases[] = {
      {"'" + dir_ + "/missing.wav'", kData,
       "lorvasil-headless listen: no audio input (ad_open_dev failed): " + dir_ + "/missing.wav\n"},
      {"'" + quiet + "'", empty_home,
       "lorvasil-headless listen: cmdline: fopen preStr = " + empty_home + "/vocetra.arg file = 0\n"},
      {"", kData, "lorvasil-headless listen: usage: listen FILE.wav\n"},
      {"a.wav b.wav", kData, "lorvasil-headless listen: usage: listen FILE.wav\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    Result r = Run(c.arguments, c.home);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err, c.message);
  }
}

// How well the recognizer does on the whole vocabulary in several synthetic
// voices.  Slow (a minute or two); run by hand with
// --gtest_also_run_disabled_tests --gtest_filter='*Accuracy*'.
TEST_F(Listen, DISABLED_AccuracyOverTheVocabulary) {
  std::vector<std::string> vocabulary;
  for (const std::string& word : VoiceVocabulary()) {
    if (word != "QUIT") vocabulary.push_back(word);
  }
  vocabulary.push_back("QUIT");
  std::vector<std::string> spoken;
  for (std::string word : vocabulary) {
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    spoken.push_back(word);
  }
  int total_right = 0, total = 0;
  for (const char* voice : {"en-us", "en-us+f3", "en-us+m3", "en-us+klatt", "en-us+klatt2",
                            "en-us+klatt3", "en-us+klatt4", "flite"}) {
    // A word misheard as QUIT ends the session: go on with the words after it.
    std::vector<std::string> heard;
    while (heard.size() < spoken.size()) {
      std::vector<std::string> rest(spoken.begin() + static_cast<std::ptrdiff_t>(heard.size()),
                                    spoken.end());
      std::vector<std::string> more = Words(Run("'" + Speech(rest, voice) + "'").out);
      if (more.empty()) break;
      heard.insert(heard.end(), more.begin(), more.end());
      if (more.back() != "QUIT") break;
    }
    int right = 0;
    std::string misses;
    for (size_t i = 0; i < vocabulary.size(); ++i) {
      std::string got = i < heard.size() ? heard[i] : "(none)";
      if (got == vocabulary[i]) {
        ++right;
      } else {
        misses += " " + vocabulary[i] + "->" + got;
      }
    }
    std::printf("%-14s %2d/%zu misses:%s\n", voice, right, vocabulary.size(), misses.c_str());
    total_right += right;
    total += static_cast<int>(vocabulary.size());
  }
  std::printf("all voices: %d/%d (%.0f%%)\n", total_right, total, 100.0 * total_right / total);
}

}  // namespace
