/*
 * Runs the say command as a separate process and checks its exit status, its two output streams
 * and the audio it writes. The local RunTool sets environment variables through env and keeps
 * standard error apart from standard output. Utterances then turns the printed lines into numbers,
 * which the tests compare with the text given and with the wave file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/port/temp_dir.h"
#include "tests/port/wav_reader.h"
#include "tests/tools/run_command.h"

namespace {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the tool with `environment` (assignments for env(1)) and `arguments`.
ToolRun RunTool(const std::string& environment, const std::string& arguments) {
  // Has to outlive the reading of stderr.txt below, since the file lies in this directory.
  TempDir temp("say");
  std::string err_path = temp.Path("stderr.txt");
  std::string command = "env " + environment + " " + LORVASIL_HEADLESS_TOOL + " " + arguments +
                        " 2>" + err_path;
  ToolRun run;
  run.out = RunCommand(command, &run.status);
  char buffer[4096];
  size_t n;
  if (FILE* err = std::fopen(err_path.c_str(), "r")) {
    while ((n = fread(buffer, 1, sizeof buffer, err)) > 0) run.err.append(buffer, n);
    std::fclose(err);
  }
  return run;
}

struct Line {
  int tokens, samples, rate;
};

// A line of any other form fails the test and is skipped. "utterance 2 9000 8000" becomes {2,
// 9000, 8000}.
std::vector<Line> Utterances(const std::string& out) {
  std::vector<Line> lines;
  std::istringstream in(out);
  std::string line;
  const std::regex form("utterance ([0-9]+) ([0-9]+) ([0-9]+)");
  while (std::getline(in, line)) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(line, m, form)) << line;
    // Four entries are the whole match plus three groups; a failed match leaves none to convert.
    if (m.size() == 4) lines.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])});
  }
  return lines;
}

TEST(HeadlessSay, PrintsEachUtteranceInOrderAndWritesTheWaveFile) {
  TempDir temp("say");
  std::string wav_path = temp.Path("say.wav");
  ToolRun run = RunTool("LORVASIL_AUDIO_OUT=" + wav_path,
                    "say 'Hello there. How are you?' '' 'Goodbye'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<Line> lines = Utterances(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  long samples = 0;
  // The first argument splits into two utterances of 2 and 3 words, the empty one adds none, and
  // the last has 1.
  const int tokens[] = {2, 3, 1};
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].tokens, tokens[i]);
    EXPECT_EQ(lines[i].rate, 8000);
    EXPECT_GT(lines[i].samples, 2000);
    samples += lines[i].samples;
  }
  WavContents wav = ReadWav(wav_path);
  ASSERT_TRUE(wav.ok);
  EXPECT_EQ(wav.rate, 8000);
  // Equal totals mean that the file holds every utterance with nothing added between them.
  EXPECT_EQ(static_cast<long>(wav.frames()), samples);
  EXPECT_GT(wav.Rms(), 0.02);
}

TEST(HeadlessSay, WithoutASoundCardWarnsOnceAndStillSpeaks) {
  // The -u removes any inherited output setting, so the unknown driver name takes effect.
  ToolRun run = RunTool("-u LORVASIL_AUDIO_OUT SDL_AUDIODRIVER=no-such-driver", "say one two");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Utterances(run.out).size(), 2u);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("no sound device"), std::string::npos);
}

TEST(HeadlessSay, NoTextIsAOneLineError) {
  ToolRun run = RunTool("LORVASIL_AUDIO_OUT=none", "say");
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

}  // namespace
