// Wave input: WAV files as the microphone (checked against files and raw
// samples made by sox), and the SDL2 capture device fed by SDL's disk driver.
#include "port/audio_in.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "port/install_folder.h"
#include "tests/port/temp_dir.h"

namespace {

// A value of LORVASIL_AUDIO_IN left by the shell or by an earlier test would replace the capture
// device with a file. It is therefore cleared on both sides of each test, and the device test
// counts on finding it unset.
class AudioIn : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.ok());
    unsetenv("LORVASIL_AUDIO_IN");
  }
  void TearDown() override {
    unsetenv("LORVASIL_AUDIO_IN");
  }

  // Runs "sox INPUT OUTPUT EFFECTS" with OUTPUT in the test's folder.
  std::string Sox(const std::string& input, const std::string& name,
                  const std::string& effects = "") {
    // `input` goes into the command unquoted because it may hold options as well as a path, so
    // callers put their own quotes round a path. Options that follow the input describe the output
    // file.
    std::string path = dir_ + "/" + name;
    std::string command = "sox " + input + " '" + path + "' " + effects + " 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
  }

  static std::vector<int16_t> ReadRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
      // The casts to uint8_t stop a signed char from spreading its sign into the high byte: 80 01
      // must give 0x0180 = 384, not -128. An odd last byte is dropped, and a file that cannot be
      // opened gives no samples.
      samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                        (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    }
    return samples;
  }

  // Zero counts as positive, so -5, 0, 5 is one crossing. A sine crosses twice a period, whatever
  // the sample rate.
  static int ZeroCrossings(const std::vector<int16_t>& samples) {
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
      if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
    }
    return crossings;
  }

  // Must stay above dir_, whose initialiser uses it: members are built in declaration order.
  TempDir temp_{"audio-in"};
  const std::string& dir_ = temp_.path();
};

TEST_F(AudioIn, AWavAtTheRequestedRateIsReadSampleForSample) {
  std::string wav = Sox("-n -r 16000 -c 1 -b 16 -e signed", "tone.wav", "synth 0.5 sine 440 vol 0.5");
  // The raw file is decoded from the same WAV, not synthesised again, so the two can be compared
  // exactly. Half a second at 16000 Hz is 8000 samples.
  std::string raw = Sox("'" + wav + "' -t raw -e signed -b 16 -L", "tone.raw");
  std::vector<int16_t> samples;
  std::string error;
  ASSERT_TRUE(port_wave_read_mono(wav, 16000, &samples, &error)) << error;
  EXPECT_EQ(samples, ReadRaw(raw));
  EXPECT_EQ(samples.size(), 8000u);
}

// A RIFF file put together chunk by chunk: "fmt " for 16-bit mono PCM at
// `rate` (with `format_extra` more bytes), `samples` as the data, and the
// named chunks of odd lengths placed before the format and after the data.
std::string RiffBytes(int rate, size_t format_extra, const std::vector<int16_t>& samples) {
  // Lowest byte first, whatever the host's order: 16000 (0x3E80) in four bytes is 80 3E 00 00.
  auto little = [](std::string* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  auto chunk = [&](std::string* out, const char* id, const std::string& body) {
    out->append(id, 4);
    // The size leaves out the padding byte. "odd" is recorded as 3 but takes 4 bytes, so a reader
    // that skips by the size alone lands one byte before "fmt ".
    little(out, static_cast<uint32_t>(body.size()), 4);
    *out += body;
    if (body.size() % 2 != 0) out->push_back('\0');
  };
  std::string format;
  little(&format, 1, 2);             // PCM
  little(&format, 1, 2);             // one channel
  little(&format, static_cast<uint32_t>(rate), 4);
  little(&format, static_cast<uint32_t>(rate) * 2, 4);
  little(&format, 2, 2);             // bytes a frame
  little(&format, 16, 2);            // bits a sample
  // Gives a format chunk of 16, 18 or 38 bytes for the lengths the test uses, so the reader has to
  // go by the chunk's size to find what follows.
  format.append(format_extra, '\0');
  std::string data;
  for (int16_t sample : samples) little(&data, static_cast<uint16_t>(sample), 2);
  std::string body = "WAVE";
  chunk(&body, "LIST", "odd");
  chunk(&body, "fmt ", format);
  chunk(&body, "data", data);
  chunk(&body, "junk", "x");
  std::string file = "RIFF";
  // Counts "WAVE" and the padded chunks, but not "RIFF" or this field itself.
  little(&file, static_cast<uint32_t>(body.size()), 4);
  return file + body;
}

TEST_F(AudioIn, APlainWavWithOtherChunksIsReadAsSoxReadsIt) {
  std::vector<int16_t> written;
  // 7919 is odd, so the 3001 values are all different and spread over the 16-bit range, starting
  // at -32768 and -24849. A lost, repeated or shifted sample cannot go unnoticed.
  for (int i = 0; i < 3001; ++i) written.push_back(static_cast<int16_t>((i * 7919) % 65536 - 32768));
  for (size_t format_extra : {0, 2, 22}) {
    SCOPED_TRACE(format_extra);
    std::string wav = dir_ + "/chunks.wav";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read.
    std::ofstream(wav, std::ios::binary) << RiffBytes(16000, format_extra, written);
    std::vector<int16_t> samples;
    std::string error;
    ASSERT_TRUE(port_wave_read_mono(wav, 16000, &samples, &error)) << error;
    EXPECT_EQ(samples, written);
    EXPECT_EQ(samples, ReadRaw(Sox("'" + wav + "' -t raw -e signed -b 16 -L", "chunks.raw")));
    // At another rate the same file is converted.
    ASSERT_TRUE(port_wave_read_mono(wav, 8000, &samples, &error)) << error;
    // `samples` held 3001 values before the second read, so this also shows that the call replaces
    // the vector's contents. About 1500 are expected, with two either way for the converter's
    // edges.
    EXPECT_NEAR(static_cast<double>(samples.size()), written.size() / 2.0, 2.0);
  }
}

TEST_F(AudioIn, OtherRatesAndChannelsAreConvertedToTheRequestedRate) {
  struct Case {
    const char* format;
    int rate;        // asked for
    size_t samples;  // one second
  } cases[] = {
      {"-r 8000 -c 1 -b 16", 16000, 16000},
      {"-r 22050 -c 1 -b 16", 16000, 16000},
      {"-r 44100 -c 2 -b 16", 16000, 16000},
      {"-r 16000 -c 1 -b 8 -e unsigned", 16000, 16000},
      {"-r 16000 -c 1 -b 16", 8000, 8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    std::string wav = Sox(std::string("-n ") + c.format, "in.wav", "synth 1.0 sine 500 vol 0.5");
    std::vector<int16_t> samples;
    ASSERT_TRUE(port_wave_read_mono(wav, c.rate, &samples));
    // One percent leaves room for the resampler's edges: 160 samples at 16000 Hz, 80 at 8000 Hz.
    // The length alone would not show a wrong pitch, hence the crossings as well.
    EXPECT_NEAR(static_cast<double>(samples.size()), static_cast<double>(c.samples), c.samples * 0.01);
    // Still a 500 Hz tone: a thousand zero crossings a second.
    EXPECT_NEAR(ZeroCrossings(samples), 1000, 6);
  }
}

TEST_F(AudioIn, AFileThatIsNotAWavCannotBeTheMicrophone) {
  std::ofstream(dir_ + "/text.wav") << "not a wave file at all";
  // Three ways to fail: nothing there, a file without a RIFF header, and a folder.
  for (std::string path : {dir_ + "/missing.wav", dir_ + "/text.wav", dir_}) {
    SCOPED_TRACE(path);
    setenv("LORVASIL_AUDIO_IN", path.c_str(), 1);
    std::string error;
    // A bad file must give null even though a device name is passed; there is no falling back to
    // the device.
    EXPECT_EQ(port_audio_in_open("default", 16000, &error), nullptr);
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}

TEST_F(AudioIn, AWavMicrophoneDeliversWhileRecordingAndThenEnds) {
  // In noise, unlike in a steady tone, a skipped or repeated block shows up in the comparison. 0.6
  // s makes 9600 samples.
  std::string wav = Sox("-n -r 16000 -c 1 -b 16", "noise.wav", "synth 0.6 whitenoise vol 0.1");
  std::vector<int16_t> expected;
  ASSERT_TRUE(port_wave_read_mono(wav, 16000, &expected));
  setenv("LORVASIL_AUDIO_IN", wav.c_str(), 1);
  std::unique_ptr<PortAudioInput> mic = port_audio_in_open(nullptr, 16000);
  ASSERT_NE(mic, nullptr);
  EXPECT_EQ(mic->sample_rate(), 16000);

  std::vector<int16_t> buffer(4096), got;
  EXPECT_EQ(mic->Read(buffer.data(), 4096), -1) << "nothing is recorded before the start";
  ASSERT_EQ(mic->StartRecording(), 0);
  ASSERT_EQ(mic->Read(buffer.data(), 1000), 1000);
  got.insert(got.end(), buffer.begin(), buffer.begin() + 1000);
  // Stopped, the file waits where it is.
  mic->StopRecording();
  EXPECT_EQ(mic->Read(buffer.data(), 4096), -1);
  // Read gives -1 both when stopped and at the end of the file; Ended() tells the two apart.
  EXPECT_FALSE(mic->Ended());
  mic->StartRecording();
  int n;
  while ((n = mic->Read(buffer.data(), 4096)) > 0) got.insert(got.end(), buffer.begin(), buffer.begin() + n);
  // The loop would also stop on 0, so this checks that the file never answers "nothing yet". With
  // full reads, the 8600 samples left come as 4096, 4096 and 408.
  EXPECT_EQ(n, -1);
  EXPECT_TRUE(mic->Ended());
  EXPECT_EQ(got, expected);
}

TEST_F(AudioIn, TheCaptureDeviceRecordsWhatTheDiskDriverPlaysIn) {
  std::vector<int16_t> ramp(6000);
  // The subtraction is unsigned and wraps for small i, but the cast keeps the low 16 bits, so the
  // ramp climbs from -20000 to 21993 without repeating a value.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 7 - 20000);
  std::string raw = dir_ + "/capture.raw";
  {
    // The inner block closes the file, and so flushes it, before the driver opens it.
    std::ofstream out(raw, std::ios::binary);
    for (int16_t s : ramp) {
      out.put(static_cast<char>(s & 0xFF));
      out.put(static_cast<char>((s >> 8) & 0xFF));
    }
  }
  // SDL looks at these when the audio device is opened, so they have to be set before
  // port_audio_in_open.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILEIN", raw.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "2", 1);
  std::string error;
  std::unique_ptr<PortAudioInput> mic = port_audio_in_open("default", 16000, &error);
  ASSERT_NE(mic, nullptr) << error;
  std::vector<int16_t> buffer(4096), got;
  ASSERT_EQ(mic->StartRecording(), 0);
  // The limit on waits turns a device that delivers nothing into a failed size check instead of a
  // hang. Here 0 means no data yet, while a negative result would mean recording had stopped.
  for (int waits = 0; got.size() < ramp.size() && waits < 500; ++waits) {
    int n = mic->Read(buffer.data(), 4096);
    ASSERT_GE(n, 0);
    got.insert(got.end(), buffer.begin(), buffer.begin() + n);
    if (n == 0) mic->WaitForData(10);
  }
  ASSERT_GE(got.size(), ramp.size());
  // The last read may run past the ramp, so the surplus is cut off before comparing.
  got.resize(ramp.size());
  EXPECT_EQ(got, ramp);
  // Once stopped, what was still collected is read, then "no more data".
  mic->StopRecording();
  int n = 0;
  // Both data and 0 keep the loop going; only a negative result ends it, within 1000 reads.
  for (int reads = 0; reads < 1000 && (n = mic->Read(buffer.data(), 4096)) >= 0; ++reads) {
  }
  EXPECT_EQ(n, -1);
  // The device is closed before the driver setting changes. The fixture does not restore
  // SDL_AUDIODRIVER, so the next line does it for later tests.
  mic.reset();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST(InstallFolder, ComesFromLorvasilHomeOrSitsNextToTheProgram) {
  setenv("LORVASIL_HOME", "/opt/lorvasil///", 1);
  EXPECT_EQ(port_install_folder(), "/opt/lorvasil");
  // An empty value counts as unset and gives the same folder as the unset variable below.
  setenv("LORVASIL_HOME", "", 1);
  char program[4096];
  // readlink adds no terminating zero, so the string is built from the returned length. A program
  // at /a/b/test expects /a/b/data.
  ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
  ASSERT_GT(n, 0);
  std::string exe(program, static_cast<size_t>(n));
  EXPECT_EQ(port_install_folder(), exe.substr(0, exe.rfind('/')) + "/data");
  unsetenv("LORVASIL_HOME");
  EXPECT_EQ(port_install_folder(), exe.substr(0, exe.rfind('/')) + "/data");
}

}  // namespace
