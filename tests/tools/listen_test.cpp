// lorvasil-headless listen: words spoken by espeak-ng and by the program's
// own Flite voice, laid out in a WAV file, become the right transcript.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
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

  // The words spoken one after the other with a second's pause (or the one
  // given), as a WAV.
  std::string Speech(const std::vector<std::string>& words, const std::string& voice,
                     double pause_seconds = 1.0) {
    std::vector<std::vector<int16_t>> spoken;
    for (const std::string& word : words) {
      std::vector<int16_t> samples;
      bool ok = voice == "flite" ? voice_test::FliteWord(word, dir_, &samples)
                                 : voice_test::EspeakWord(word, voice, dir_, &samples);
      EXPECT_TRUE(ok) << word;
      spoken.push_back(samples);
    }
    std::string path = dir_ + "/speech-" + std::to_string(files_++) + ".wav";
    EXPECT_TRUE(voice_test::WriteWav(path, voice_test::Sequence(spoken, pause_seconds)));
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

// Words that begin softly (H, F, S, TH) or with a stop (K, P) are heard whole
// whatever comes before them: the first word after the start, the same word
// again, and every word after every other.  The recognizer hands the decoder
// the background just before each sound; an utterance that started at its
// first loud frame lost the onset (K came out as J, P as B or T).
TEST_F(Listen, WordsWithSoftOnsetsAreHeardInAnyOrder) {
  // Each sequence says every word of its set after every word of the set,
  // itself included, exactly once.
  auto every_pair = [](const std::vector<std::string>& set) {
    const int k = static_cast<int>(set.size());
    std::vector<int> order;
    std::vector<int> a(static_cast<size_t>(2 * k + 2), 0);
    std::function<void(int, int)> build = [&](int t, int p) {  // a de Bruijn sequence
      if (t > 2) {
        if (2 % p == 0) order.insert(order.end(), a.begin() + 1, a.begin() + p + 1);
        return;
      }
      a[t] = a[t - p];
      build(t + 1, p);
      for (int j = a[t - p] + 1; j < k; ++j) {
        a[t] = j;
        build(t + 1, t);
      }
    };
    build(1, 1);
    order.push_back(order.front());
    std::vector<std::string> words;
    for (int i : order) words.push_back(set[static_cast<size_t>(i)]);
    return words;
  };
  const std::vector<std::string> home3 = {"home", "home", "home"};
  struct Case {
    const char* voice;
    std::vector<std::string> words;
  } cases[] = {
      {"en-us+klatt2", home3},
      {"en-us+klatt2", every_pair({"home", "forward", "speak", "three", "seven"})},
      {"en-us+klatt2", every_pair({"home", "five", "slash", "six", "four"})},
      {"en-us+klatt2", every_pair({"k", "p", "three", "seven"})},
      {"en-us+klatt3", every_pair({"home", "forward", "speak", "three", "seven"})},
      {"flite", home3},
      {"flite", every_pair({"home", "forward", "three", "seven"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.voice);
    Result r = Run("'" + Speech(c.words, c.voice, 1.2) + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> expected;
    for (std::string word : c.words) {
      for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      expected.push_back(word);
    }
    EXPECT_EQ(Words(r.out), expected);
  }
}

TEST_F(Listen, FailuresAreReportedWithANonZeroExit) {
  std::string empty_home = dir_ + "/empty";
  ASSERT_EQ(system(("mkdir -p '" + empty_home + "'").c_str()), 0);
  // Argument files that do not parse: one line naming the file and the
  // option, and none of the speech library's option table.
  auto home_with = [&](const std::string& name, const std::string& arguments) {
    std::string home = dir_ + "/" + name;
    EXPECT_EQ(system(("mkdir -p '" + home + "'").c_str()), 0);
    std::ofstream(home + "/vocetra.arg") << arguments;
    return home;
  };
  std::string unknown = home_with("unknown", "-hmm en-us\n-nosuchoption 1\n");
  std::string no_value = home_with("no-value", "-hmm en-us\n-jsgf vocetra.gram\n-dict\n");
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
      {"'" + quiet + "'", unknown,
       "lorvasil-headless listen: cannot parse " + unknown +
           "/vocetra.arg: Unknown argument name '-nosuchoption'\n"},
      {"'" + quiet + "'", no_value,
       "lorvasil-headless listen: cannot parse " + no_value +
           "/vocetra.arg: Argument value for '-dict' missing\n"},
      {"", kData, "lorvasil-headless listen: usage: listen [--times] FILE.wav\n"},
      {"a.wav b.wav", kData, "lorvasil-headless listen: usage: listen [--times] FILE.wav\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    Result r = Run(c.arguments, c.home);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err, c.message);
  }
}

}  // namespace
