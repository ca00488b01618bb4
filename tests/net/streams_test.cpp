/*
 * Covers the path of loaded data in three stages: the pool that grants stream blocks to jobs, the
 * stream calls that go through a scheme's operations, and the readers that turn bytes into text.
 * RecordingJob and BytesReader stand at the ends of that path, and the FakeHttp fixture swaps the
 * operations of the http scheme, so nothing touches a network. Readers are stacked, each pulling
 * from the one below: bytes, pushback, charset decoding, then HTML escaping.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "net/load_job.h"
#include "url/protocol_table.h"
#include "net/stream_pool.h"
#include "net/stream_readers.h"
#include "url/url.h"
#include "net/url_stream.h"
#include "platform/charset.h"

namespace {

// A job that only records the stream blocks it is handed.
class RecordingJob : public LoadJob {
 public:
  int32_t Run() override { return 0; }
  // The pool calls this to grant a block. The job only notes the pointer; the test must give the
  // block back with Release.
  int32_t StartStream(UrlStream* stream) override {
    granted.push_back(stream);
    return stream != nullptr ? 0 : -1;
  }
  Browser* GetBrowser() override { return nullptr; }
  HTMLDocument* GetDocument() override { return nullptr; }
  std::vector<UrlStream*> granted;
};

TEST(StreamPool, FourStreamsAtOnceTheFifthWaitsAndGetsTheFirstReleasedBlock) {
  StreamPool pool;
  RecordingJob jobs[5];
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pool.Request(&jobs[i]), 0);
  // Request answers 0 when a block was granted during the call and 1 when the job was queued.
  EXPECT_EQ(pool.Request(&jobs[4]), 1);
  EXPECT_EQ(pool.Available(), 0);
  EXPECT_TRUE(jobs[4].granted.empty());

  UrlStream* first = jobs[0].granted.at(0);
  // Releasing starts the waiting job before the call returns, so its granted list can be checked
  // right away.
  pool.Release(first, false);
  ASSERT_EQ(jobs[4].granted.size(), 1u);
  EXPECT_EQ(jobs[4].granted[0], first);  // the block is passed on, not freed
  EXPECT_EQ(pool.Available(), 0);
  // Starts at 1 because the block of jobs[0] now belongs to jobs[4]. Releasing from index 0 would
  // give the same block back twice.
  for (int i = 1; i < 5; ++i) pool.Release(jobs[i].granted.at(0), false);
  EXPECT_EQ(pool.Available(), 4);
  EXPECT_EQ(pool.Waiting(), 0);
}

TEST(StreamPool, WithdrawnJobIsNeverStartedAndForcedBlocksAreNotCounted) {
  StreamPool pool;
  RecordingJob holders[4];
  for (auto& job : holders) ASSERT_EQ(pool.Request(&job), 0);
  RecordingJob withdrawn;
  RecordingJob next;
  EXPECT_EQ(pool.Request(&withdrawn), 1);
  EXPECT_EQ(pool.Request(&next), 1);
  // The withdrawn job was first in the queue, so the released block would have gone to it.
  pool.Withdraw(&withdrawn);
  pool.Release(holders[0].granted.at(0), false);
  EXPECT_TRUE(withdrawn.granted.empty());
  EXPECT_EQ(next.granted.size(), 1u);

  // A forced request gets a block even though all four are taken.
  UrlStream* forced = pool.Allocate(true);
  ASSERT_NE(forced, nullptr);
  EXPECT_EQ(pool.Allocate(false), nullptr);  // none left unforced
  // The flag has to match the one used in Allocate: released as forced, the block does not raise
  // the available count, which stays 0.
  pool.Release(forced, true);
  EXPECT_EQ(pool.Available(), 0);
  pool.Release(nullptr, false);
  // holders[0] is left out, since its block passed to next and is released through it.
  for (int i = 1; i < 4; ++i) pool.Release(holders[i].granted.at(0), false);
  pool.Release(next.granted.at(0), false);
  EXPECT_EQ(pool.Available(), 4);
}

TEST(StreamPool, DeletedJobLeavesTheProcessPool) {
  // This pool is shared by the whole process, so every block taken here must be returned before
  // the test ends.
  StreamPool& pool = StreamPool::Instance();
  std::vector<std::unique_ptr<RecordingJob>> holders;
  // Takes whatever is free until the pool is empty, so the next request has to wait.
  while (pool.Available() > 0) {
    holders.push_back(std::make_unique<RecordingJob>());
    ASSERT_EQ(pool.Request(holders.back().get()), 0);
  }
  auto waiting = std::make_unique<RecordingJob>();
  EXPECT_EQ(pool.Request(waiting.get()), 1);
  waiting.reset();  // the destructor withdraws it
  EXPECT_EQ(pool.Waiting(), 0);
  for (auto& job : holders) pool.Release(job->granted.at(0), false);
  EXPECT_EQ(pool.Available(), StreamPool::kStreams);
}

// A scheme whose reads report a followed redirect a given number of times.
int g_redirects_left = 0;
int FakeOpen(UrlStream*, const Url*, const SysDate*, const ProtocolRecord*) { return 0; }
int FakeRead(UrlStream*, void* buffer, int32_t capacity) {
  if (g_redirects_left > 0) {
    --g_redirects_left;
    // Tells UrlStream::Read that a redirect was followed and that it should read again.
    return -4;
  }
  if (capacity < 2) return -1;
  std::memcpy(buffer, "ok", 2);
  return 2;
}
int FakeClose(UrlStream*) { return 0; }

// Replaces the http operations in the shared protocol table for one test. The old ones are copied
// first and put back in TearDown, or later tests would read from the fake.
class FakeHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = GetProtocolRecord(kSchemeHttp)->operations;
    // Operations not assigned below stay null, which the ContentType check relies on.
    ProtocolOperations fake{};
    fake.Open = FakeOpen;
    fake.Read = FakeRead;
    fake.Close = FakeClose;
    SetProtocolOperations(kSchemeHttp, fake);
  }
  void TearDown() override { SetProtocolOperations(kSchemeHttp, saved_); }
  ProtocolOperations saved_{};
};

TEST_F(FakeHttp, NineRedirectsAreFollowedTheTenthFailsTheRead) {
  Url url(u"http://example.test/a");
  UrlStream stream;
  // The state has to be 0 before the first use, since Open and Close go by it.
  ResetUrlStream(&stream);
  ASSERT_EQ(UrlStream::Open(&stream, &url, nullptr), 0);
  EXPECT_EQ(stream.state, kStreamReadable);
  char buffer[8];
  g_redirects_left = 9;
  // One Read call makes ten FakeRead calls: nine answer -4 and the tenth delivers "ok".
  EXPECT_EQ(UrlStream::Read(&stream, buffer, sizeof buffer), 2);
  g_redirects_left = 10;
  // The tenth -4 in a row ends the call with -1, before FakeRead comes to its data.
  EXPECT_EQ(UrlStream::Read(&stream, buffer, sizeof buffer), -1);
  g_redirects_left = 0;
  EXPECT_EQ(UrlStream::Write(&stream, "x", 1), -1);  // not writable
  EXPECT_EQ(UrlStream::ContentType(&stream), -1);     // the scheme has no such operation
  EXPECT_EQ(UrlStream::Close(&stream), 0);
  EXPECT_EQ(stream.state, 0u);
  EXPECT_EQ(UrlStream::Close(&stream), 0);  // closed already
}

TEST(UrlStream, SchemesWithoutTheOperationFail) {
  UrlStream stream;
  ResetUrlStream(&stream);
  Url ftp(u"ftp://example.test/file");
  EXPECT_EQ(UrlStream::Open(&stream, &ftp, nullptr), -1);
  EXPECT_EQ(stream.state, 0u);
  Url file(u"file:///tmp/x");
  EXPECT_EQ(UrlStream::OpenWithData(&stream, &file, u"text/plain", 3), -1);
  EXPECT_EQ(UrlStream::Close(&stream), 0);  // never opened
}

// Runs one Convert call. Capacity, consumed and produced are in bytes, two to a UTF-16 unit, while
// the strings count units.
std::u16string ToHtml(const std::u16string& text, int32_t capacity, int32_t* consumed) {
  TextToHtmlConverter converter;
  // The extra unit keeps the buffer from being empty at capacity 0; the converter is not told
  // about it.
  std::vector<char16_t> out(static_cast<size_t>(capacity / 2) + 1);
  ConversionResult result{};
  converter.Convert(&result, out.data(), capacity, text.data(),
                    static_cast<int32_t>(text.size() * 2));
  *consumed = result.consumed;
  return std::u16string(out.data(), static_cast<size_t>(result.produced / 2));
}

TEST(TextToHtmlConverter, EscapesAndBreaks) {
  struct Case {
    std::u16string in;
    int32_t capacity;
    std::u16string out;
    int32_t consumed;
  };
  // A carriage return yields nothing and a line feed yields "<br>". An escape is written whole or
  // not at all: in "ab&" with 12 bytes, "ab" takes 4 and the 8 left are too few for the 10 of
  // "&amp;", so only 4 input bytes are consumed. "\r" needs no room and is consumed even at
  // capacity 0.
  const Case cases[] = {
      {u"a<b&\"c>", 200, u"a&lt;b&amp;&quot;c&gt;", 14},
      {u"one\r\ntwo", 200, u"one<br>two", 16},
      {u"&", 6, u"", 0},  // "&amp;" needs 10 bytes
      {u"ab&", 12, u"ab", 4},
      {u"\r", 0, u"", 2},
  };
  for (const Case& c : cases) {
    int32_t consumed = -1;
    EXPECT_EQ(ToHtml(c.in, c.capacity, &consumed), c.out);
    EXPECT_EQ(consumed, c.consumed);
  }
}

// A reader over a fixed byte string, delivering at most `step` bytes a call.
class BytesReader : public StreamReader {
 public:
  BytesReader(std::string bytes, int32_t step) : bytes_(std::move(bytes)), step_(step) {}
  int32_t Read(void* buffer, int32_t capacity) override {
    if (capacity < 1) return -2;
    int32_t n = static_cast<int32_t>(bytes_.size() - offset_);
    if (n > capacity) n = capacity;
    // Short deliveries make the readers above cope with characters cut between two reads.
    if (n > step_) n = step_;
    std::memcpy(buffer, bytes_.data() + offset_, static_cast<size_t>(n));
    offset_ += static_cast<size_t>(n);
    return n;
  }

 private:
  std::string bytes_;
  size_t offset_ = 0;
  int32_t step_;
};

// `piece` counts units, while Read takes and returns bytes. An error ends the loop just as the end
// of the data does.
std::u16string ReadAllUnits(StreamReader* reader, int32_t piece) {
  std::u16string text;
  std::vector<char16_t> buffer(static_cast<size_t>(piece));
  for (;;) {
    int32_t n = reader->Read(buffer.data(), piece * 2);
    if (n <= 0) break;
    text.append(buffer.data(), static_cast<size_t>(n / 2));
  }
  return text;
}

TEST(ConvertingReader, CharacterCutAtTheEndIsNeverDelivered) {
  // One byte a call splits the two-byte \xC3\xA9 across reads, so its first byte must be kept for
  // the next one. The literal is split before "c" because c is a hex digit and would extend the
  // escape. The last \xC3 never gets its second byte.
  BytesReader bytes("ab\xC3\xA9" "c\xC3", 1);
  CharsetDecoder decoder(kCharsetUtf8);
  ConvertingReader reader(&decoder, &bytes, 16);
  EXPECT_EQ(ReadAllUnits(&reader, 8), u"ab\u00e9c");
  char16_t unit;
  EXPECT_EQ(reader.Read(&unit, 2), 0);
  EXPECT_EQ(reader.Read(&unit, 0), -2);
}

TEST(ConvertingReader, PlainTextChainEscapesWhatPushbackAndStreamDeliver) {
  BytesReader rest("\r\n\xE2\x82\xAC>end", 3);
  PushbackReader pushback(&rest, "x<y", 3);
  CharsetDecoder decoder(kCharsetUtf8);
  ConvertingReader decoded(&decoder, &pushback, 5);
  TextToHtmlConverter escape;
  // The source here is itself a ConvertingReader, so the bytes this one buffers are UTF-16 units,
  // three at a time.
  ConvertingReader html(&escape, &decoded, 6);
  // Seven units are 14 bytes, enough for the longest piece here, "&lt;" or "<br>" with 8. A buffer
  // smaller than an escape would get nothing.
  EXPECT_EQ(ReadAllUnits(&html, 7), u"x&lt;y<br>\u20ac&gt;end");
}

TEST(PushbackReader, GivenBytesComeFirst) {
  BytesReader rest("cd", 10);
  PushbackReader reader(&rest, "ab", 2);
  char buffer[8];
  EXPECT_EQ(reader.Read(buffer, 1), 1);
  EXPECT_EQ(buffer[0], 'a');
  // One read crosses the border: the "b" left over, then "cd" from the reader behind.
  EXPECT_EQ(reader.Read(buffer, 8), 3);
  EXPECT_EQ(std::string(buffer, 3), "bcd");
  EXPECT_EQ(reader.Read(buffer, 8), 0);
}

TEST(BufferedReader, FillAndConsume) {
  BytesReader bytes("abcdef", 4);
  // The converter may be null because only Fill and Consume are called, not Read.
  ConvertingReader reader(nullptr, &bytes, 4);  // used only as a buffer here
  // Fill answers 0 for success; the number of bytes held comes from Filled.
  EXPECT_EQ(reader.Fill(), 0);
  EXPECT_EQ(reader.Filled(), 4);
  EXPECT_EQ(reader.Fill(), 0);  // full: nothing read
  EXPECT_EQ(reader.Consume(0), -2);
  EXPECT_EQ(reader.Consume(3), 0);
  EXPECT_EQ(reader.Filled(), 1);
  EXPECT_EQ(reader.Data()[0], 'd');
  // The kept "d" moves to the front and "ef" is read in behind it.
  EXPECT_EQ(reader.Fill(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.Data()), 3), "def");
  // Asking for more than is held just empties the buffer.
  EXPECT_EQ(reader.Consume(99), 0);
  EXPECT_EQ(reader.Filled(), 0);
}

}  // namespace
