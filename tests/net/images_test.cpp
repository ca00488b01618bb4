// Cached images, the image cache, the decoder input, the zoom rule, the GIF
// timer and animation drawing, and decoding in pieces.
#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/html_document.h"
#include "document/html_element.h"
#include "layout/control_notice.h"
#include "layout/image_zoom.h"
#include "net/cached_image.h"
#include "net/engine_services.h"
#include "net/gif_decoder.h"
#include "net/image_decoder.h"
#include "platform/image_descriptor.h"
#include "port/clock.h"
#include "tools/headless_browser.h"
#include "tools/image_render.h"

namespace {

const bool kServicesInstalled = (InstallEngineServices(), true);

// An image with a chosen byte size that counts its deletions.
class CountedImage : public CachedImage {
 public:
  CountedImage(const char16_t* url, uint32_t size, int* deleted)
      : CachedImage(url, 0), size_(size), deleted_(deleted) {}
  ~CountedImage() override { ++*deleted_; }
  uint32_t GetByteSize() const override { return size_; }

 private:
  uint32_t size_;
  int* deleted_;
};

TEST(ImageCache, FindIgnoresLetterCaseAndMovesTheImageToTheFront) {
  int deleted = 0;
  ImageCache cache(0xFFFFFFFFu, 0x100000u);
  auto* a = new CountedImage(u"HTTP://host/a.png", 0, &deleted);
  auto* b = new CountedImage(u"HTTP://host/b.png", 0, &deleted);
  a->SetStatus(kImageDecoded);
  b->SetStatus(kImageDecoded);
  ASSERT_EQ(cache.Insert(a), 0);
  ASSERT_EQ(cache.Insert(b), 0);
  EXPECT_EQ(cache.most_recent(), b);
  CachedImage* found = cache.Find(u"http://HOST/A.PNG");
  EXPECT_EQ(found, a);
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_EQ(cache.most_recent(), a);
  EXPECT_EQ(cache.least_recent(), b);
  EXPECT_EQ(cache.Find(u"HTTP://host/c.png"), nullptr);
  EXPECT_EQ(cache.Find(nullptr), nullptr);
  found->Release();  // finished and below the threshold: kept
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(cache.Count(), 2);
  EXPECT_EQ(cache.Insert(nullptr), -1);
}

TEST(ImageCache, FailedImagesGoWithTheirLastReferenceFinishedOnesStay) {
  for (int32_t status : {0, 1, 2, 3, 4, 5}) {
    int deleted = 0;
    ImageCache cache(0xFFFFFFFFu, 0x100000u);
    auto* image = new CountedImage(u"k", 0, &deleted);
    image->AddRef();
    image->SetStatus(status);
    cache.Insert(image);
    image->Release();
    bool kept = status == 0 || status == 5;
    EXPECT_EQ(deleted, kept ? 0 : 1) << "status " << status;
    EXPECT_EQ(cache.Count(), kept ? 1 : 0) << "status " << status;
  }
}

TEST(ImageCache, PurgeDropsOnlyUnreferencedImagesOldestFirst) {
  int deleted = 0;
  ImageCache cache(0xFFFFFFFFu, 0x100000u);
  auto* held = new CountedImage(u"held", 10, &deleted);
  auto* old1 = new CountedImage(u"old1", 10, &deleted);
  auto* old2 = new CountedImage(u"old2", 10, &deleted);
  held->AddRef();
  cache.Insert(old1);
  cache.Insert(held);
  cache.Insert(old2);
  EXPECT_EQ(cache.bytes_in_use(), 30u);
  EXPECT_EQ(cache.Purge(5), 10u);  // stops once enough is freed
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(cache.Purge(0x7FFFFFFF), 10u);
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(cache.least_recent(), held);
  EXPECT_EQ(cache.bytes_in_use(), 10u);
  held->Release();
}

TEST(ImageCache, AnImageBeyondTheBudgetFirstPurgesThenIsRefused) {
  int deleted = 0;
  ImageCache cache(25, 0x100000u);
  auto* a = new CountedImage(u"a", 10, &deleted);
  auto* b = new CountedImage(u"b", 10, &deleted);
  ASSERT_EQ(cache.Insert(a), 0);
  b->AddRef();
  ASSERT_EQ(cache.Insert(b), 0);
  auto* c = new CountedImage(u"c", 10, &deleted);
  EXPECT_EQ(cache.Insert(c), 0);  // a, unreferenced, made room
  EXPECT_EQ(deleted, 1);
  auto* big = new CountedImage(u"big", 30, &deleted);
  big->AddRef();
  EXPECT_EQ(cache.Insert(big), -1);  // the caller keeps it
  EXPECT_EQ(big->GetRefCount(), 1);
  big->Release();  // outside a cache it deletes itself
  EXPECT_EQ(deleted, 3);             // c was purged trying, then big went
  b->Release();
}

TEST(ImageCache, ClearLetsHeldImagesLiveOnOutsideTheCache) {
  int deleted = 0;
  auto* cache = new ImageCache(0xFFFFFFFFu, 0x100000u);
  auto* held = new CountedImage(u"held", 0, &deleted);
  held->AddRef();
  cache->Insert(held);
  cache->Insert(new CountedImage(u"free", 0, &deleted));
  delete cache;
  EXPECT_EQ(deleted, 1);
  held->Release();
  EXPECT_EQ(deleted, 2);
}

// An element that records the notices it gets.
class WatchingElement : public HTMLElementContainer {
 public:
  explicit WatchingElement(HTMLDocument* document) : HTMLElementContainer(nullptr, document) {}
  void Notify(void* source, const ControlNotice* notice) override {
    sources.push_back(source);
    notices.push_back(*notice);
  }
  std::vector<void*> sources;
  std::vector<ControlNotice> notices;
};

TEST(DocumentImages, ACachedImageIsServedAtOnceAndPurgedAtANewPage) {
  headless::HeadlessBrowser browser;
  HTMLDocument* document = browser.document();
  ASSERT_NE(document, nullptr);
  ASSERT_NE(document->GetImageCache(), nullptr);
  Url url(u"local://pictures/a.png");
  std::vector<char16_t> key(FormatResourceKey(nullptr, &url));
  FormatResourceKey(key.data(), &url);
  int deleted = 0;
  auto* image = new CountedImage(key.data(), 0, &deleted);
  image->AddRef();  // the job's reference
  image->SetStatus(kImageDecoded);
  const ControlNotice ready = {kNoticeResource, kResourceImageReady};
  document->OnResourceLoaded(image, &ready);
  EXPECT_EQ(document->GetImageCache()->Count(), 1);
  image->Release();  // the job is done; the cache keeps it
  EXPECT_EQ(deleted, 0);

  WatchingElement element(document);
  document->RequestResource(u"LOCAL://pictures/A.PNG", &element);
  ASSERT_EQ(element.notices.size(), 1u);
  EXPECT_EQ(element.sources[0], image);
  EXPECT_TRUE(IsImageReadyNotice(&element.notices[0]));
  EXPECT_EQ(image->GetRefCount(), 0);  // the cache's reference went back
  EXPECT_EQ(document->CountResourceWaiters(key.data()), -1);  // no job was needed

  // Another kind of notice is not an image.
  const ControlNotice other = {kNoticeResource, 1};
  document->OnResourceLoaded(image, &other);
  EXPECT_EQ(document->GetImageCache()->Count(), 1);

  image->AddRef();  // a live element holds it
  auto* unheld = new CountedImage(u"LOCAL://pictures/b.png", 0, &deleted);
  unheld->SetStatus(kImageDecoded);
  document->OnResourceLoaded(unheld, &ready);
  document->Clear();
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(document->GetImageCache()->Count(), 1);
  image->Release();
}

// ---------------------------------------------------------------------------

class PictureFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas_ = std::make_unique<headless::Canvas>(1, 1);
    ASSERT_TRUE(canvas_->ok());
    context_ = new RenderContext(canvas_->port());
    context_->AddRef();
  }
  void TearDown() override {
    context_->Destroy();
    context_->Release();
  }
  headless::DecodeResult Decode(const std::string& bytes, int32_t piece, int32_t mime = 0) {
    headless::MemoryReader reader;
    reader.data = reinterpret_cast<const uint8_t*>(bytes.data());
    reader.size = bytes.size();
    piece_ = piece;
    if (piece > 0) {
      reader.next_piece = [](void* state) { return *static_cast<int32_t*>(state); };
      reader.piece_state = &piece_;
    }
    headless::DecodeResult result = headless::DecodeImage(&reader, mime, nullptr, context_);
    EXPECT_LE(reader.position, reader.size);
    return result;
  }

  std::unique_ptr<headless::Canvas> canvas_;
  RenderContext* context_ = nullptr;
  int32_t piece_ = 0;
};

TEST_F(PictureFixture, OneScaledCopyIsKeptForTheLastOtherSize) {
  std::vector<uint8_t> pixels(20 * 20 * 3, 0x80);
  ImageDescriptor d{};
  d.width = d.height = 20;
  d.bytes_per_row = 60;
  d.format = kImageFormatRgb;
  d.pixels = pixels.data();
  PortBitmap* bitmap = context_->CreateBitmap(&d);
  ASSERT_NE(bitmap, nullptr);
  auto* image = new BitmapImage(context_, bitmap, u"x", 1);
  EXPECT_EQ(context_->ref_count(), 2);
  Rect big{0, 0, 39, 39};
  image->Draw(nullptr, big, context_);
  const PortBitmap* copy = image->scaled_copy();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->width, 40);
  image->Draw(nullptr, big, context_);
  EXPECT_EQ(image->scaled_copy(), copy);  // scaled once
  Rect native{5, 5, 24, 24};
  image->Draw(nullptr, native, context_);
  EXPECT_EQ(image->scaled_copy(), copy);  // the native size leaves the copy alone
  Rect empty{0, 0, -1, 10};
  EXPECT_EQ(image->Draw(nullptr, empty, context_), nullptr);
  image->Release();
  EXPECT_EQ(context_->ref_count(), 1);
}

// The decoder input as a decoder sees it.
class InputProbe : public ImageDecoder {
 public:
  CachedImage* Decode(const char16_t*) override { return nullptr; }
  using ImageDecoder::available;
  using ImageDecoder::Fail;
  using ImageDecoder::Fill;
  using ImageDecoder::ReadByte;
  using ImageDecoder::Refill;
  using ImageDecoder::Skip;
};

TEST(ImageDecoderInput, ReadBytePastTheEndAnswersZeroAndErrorOneWithoutJumping) {
  std::string data = "ab";
  headless::MemoryReader reader;
  reader.data = reinterpret_cast<const uint8_t*>(data.data());
  reader.size = data.size();
  InputProbe probe;
  probe.SetReader(headless::MemoryReader::Read, &reader);
  EXPECT_EQ(probe.ReadByte(), 'a');
  EXPECT_EQ(probe.ReadByte(), 'b');
  EXPECT_EQ(probe.GetError(), 0);
  EXPECT_EQ(probe.ReadByte(), 0);
  EXPECT_EQ(probe.GetError(), kImageInputError);
  probe.Fail(kImageCorrupt);  // not armed: stored, no jump
  EXPECT_EQ(probe.GetError(), kImageCorrupt);
}

TEST(ImageDecoderInput, RefillGathersOneByteReadsAndSkipStopsAtTheEnd) {
  std::string data(5000, 'x');
  headless::MemoryReader reader;
  reader.data = reinterpret_cast<const uint8_t*>(data.data());
  reader.size = data.size();
  int32_t one = 1;
  reader.next_piece = [](void* state) { return *static_cast<int32_t*>(state); };
  reader.piece_state = &one;
  InputProbe probe;
  probe.SetReader(headless::MemoryReader::Read, &reader);
  probe.Refill(10);
  EXPECT_EQ(probe.available(), ImageDecoder::kBufferSize);  // filled, not just 10
  probe.Skip(4990);
  EXPECT_EQ(probe.available(), 10);
  probe.Skip(100);  // only 10 are left
  EXPECT_EQ(probe.available(), 0);
  EXPECT_EQ(probe.GetError(), 0);
  EXPECT_EQ(reader.position, reader.size);
}

TEST(ImageDecoderInput, AReaderErrorIsAnInputError) {
  InputProbe probe;
  probe.SetReader([](uint8_t*, int32_t, void*) { return -1; }, nullptr);
  probe.Refill(1);
  EXPECT_EQ(probe.GetError(), kImageInputError);
  uint8_t buffer[4];
  EXPECT_EQ(probe.Fill(buffer, 4, 4), -1);
}

TEST(ImageZoom, OnlyLocalJpegFilesSpelledInOneCaseFollowTheZoomLevel) {
  struct Case {
    const char16_t* url;
    int32_t applies;
  } cases[] = {
      {u"file:///pictures/a.jpg", 1},   {u"FILE:///PICTURES/A.JPG", 1},
      {u"file:///a.jpeg", 1},           {u"file:///A.JPEG", 1},
      {u"FILE:///a.jpg", 1},            {u"File:///a.jpg", 0},
      {u"file:///a.Jpg", 0},            {u"http://h/a.jpg", 0},
      {u"file:///a.png", 0},            {u"file", 0},
      {u"", 0},                         {nullptr, 0},
      {u"file:///a.jpg?x", 0},
  };
  ASSERT_EQ(GetImageZoomLevel(), kInitialImageZoomLevel);
  for (const Case& c : cases) {
    SetJpegScaleDenominator(1);
    EXPECT_EQ(ApplyZoomToLocalJpeg(c.url), c.applies);
    EXPECT_EQ(GetJpegScaleDenominator(), c.applies ? 4 : 1);
  }
  SetJpegScaleDenominator(1);
  EXPECT_EQ(CycleImageZoomLevel(), 2);
  EXPECT_EQ(CycleImageZoomLevel(), 1);
  EXPECT_EQ(CycleImageZoomLevel(), 4);
}

TEST(GifTimer, DelaysInHundredthsAndAFrameWithoutControlIsDueAtOnce) {
  port_clock_set_manual(true);
  port_clock_set(1000);
  GifFrameRecord records[3] = {{0, 0, 1, 1, 5, 0, 0}, {0, 0, 1, 1, -1, 0, 0}, {0, 0, 1, 1, 1, 0, 0}};
  GifTimer timer(records, 3);
  EXPECT_EQ(timer.current_frame(), 0);
  EXPECT_EQ(timer.TimeToNextFrame(), 50);
  port_clock_advance(20);
  EXPECT_EQ(timer.TimeToNextFrame(), 30);
  port_clock_advance(100);
  EXPECT_EQ(timer.TimeToNextFrame(), 1);  // overdue: at least 1
  timer.Advance();
  EXPECT_EQ(timer.TimeToNextFrame(), 1);  // -1: at once
  timer.Advance();
  EXPECT_EQ(timer.TimeToNextFrame(), 10);
  timer.Advance();
  EXPECT_EQ(timer.current_frame(), 0);
  EXPECT_EQ(timer.loops_completed(), 1);
  port_clock_set_manual(false);
}

// A GIF of `count` frames, each one pixel at (i, 0) of a count x 1 picture,
// with the given disposal, and a NETSCAPE count.
std::string PixelRowGif(int count, int disposal, int loops) {
  std::string g = "GIF89a";
  auto u16 = [&](int v) {
    g += static_cast<char>(v & 0xFF);
    g += static_cast<char>(v >> 8);
  };
  u16(count);
  u16(1);
  g += '\x80';  // global table of 2
  g += '\0';
  g += '\0';
  g += std::string("\0\0\0\xFF\xFF\xFF", 6);
  g += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
  u16(loops);
  g += '\0';
  for (int i = 0; i < count; ++i) {
    g += std::string("\x21\xF9\x04", 3);
    g += static_cast<char>(disposal << 2);
    u16(1);
    g += std::string("\0\0", 2);
    g += '\x2C';
    u16(i);
    u16(0);
    u16(1);
    u16(1);
    g += '\0';
    // Minimum code size 2: clear (4), pixel 1, end (5) in 3-bit codes.
    g += std::string("\x02\x02\x4C\x01\x00", 5);
  }
  g += '\x3B';
  return g;
}

TEST_F(PictureFixture, TheDisposalStackKeepsTheLastFiftyFrames) {
  headless::DecodeResult result = Decode(PixelRowGif(60, 1, 0), 0);
  ASSERT_NE(result.image, nullptr);
  EXPECT_EQ(result.frames, 60);
  std::vector<uint8_t> rgba = headless::RenderImageRgba(result.image, 60, 1, 59);
  ASSERT_EQ(rgba.size(), 60u * 4);
  for (int x = 0; x < 60; ++x) EXPECT_EQ(rgba[4 * x + 3], x < 10 ? 0 : 255) << "x " << x;
  result.image->Release();
}

TEST_F(PictureFixture, RestoreToBackgroundDrawsTheNextFrameAlone) {
  headless::DecodeResult result = Decode(PixelRowGif(5, 2, 0), 0);
  ASSERT_NE(result.image, nullptr);
  std::vector<uint8_t> rgba = headless::RenderImageRgba(result.image, 5, 1, 3);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(rgba[4 * x + 3], x == 3 ? 255 : 0) << "x " << x;
  result.image->Release();
  result = Decode(PixelRowGif(5, 3, 0), 0);
  ASSERT_NE(result.image, nullptr);
  rgba = headless::RenderImageRgba(result.image, 5, 1, 3);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(rgba[4 * x + 3], x == 3 ? 255 : 0) << "x " << x;
  result.image->Release();
}

TEST_F(PictureFixture, ALoopCountFinishesOnTheLastFrameOfTheLastPlay) {
  headless::DecodeResult result = Decode(PixelRowGif(2, 1, 1), 0);  // plays twice
  ASSERT_NE(result.image, nullptr);
  EXPECT_EQ(result.loop, 2);
  Rect all{0, 0, 1, 0};
  AnimationState* state = result.image->Draw(nullptr, all, context_);
  ASSERT_NE(state, nullptr);
  std::vector<int32_t> finished;
  for (int i = 0; i < 4; ++i) {
    state = result.image->Draw(state, all, context_);
    finished.push_back(state->IsFinished());
    state->Advance();
  }
  EXPECT_EQ(finished, (std::vector<int32_t>{0, 0, 0, 1}));
  result.image->ReleaseAnimation(state);
  result.image->Release();
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(PictureFixture, OneByteReadsDecodeTheSameAsWholeReads) {
  std::string folder = std::string(LORVASIL_SOURCE_DIR) + "/resources";
  DIR* dir = opendir(folder.c_str());
  ASSERT_NE(dir, nullptr);
  int pictures = 0;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() < 4) continue;
    std::string ext = name.substr(name.size() - 4);
    if (ext != ".png" && ext != ".gif" && ext != ".jpg") continue;
    std::string bytes = ReadWhole(folder + "/" + name);
    headless::DecodeResult whole = Decode(bytes, 0);
    headless::DecodeResult pieces = Decode(bytes, 1);
    ASSERT_NE(whole.image, nullptr) << name;
    ASSERT_NE(pieces.image, nullptr) << name;
    EXPECT_EQ(whole.image->GetStatus(), pieces.image->GetStatus()) << name;
    int32_t w = whole.image->GetWidth(), h = whole.image->GetHeight();
    EXPECT_EQ(headless::RenderImageRgba(whole.image, w, h, 0),
              headless::RenderImageRgba(pieces.image, w, h, 0))
        << name;
    whole.image->Release();
    pieces.image->Release();
    ++pictures;
  }
  closedir(dir);
  EXPECT_GT(pictures, 30);
}

TEST_F(PictureFixture, ATwentyFourBitBmpSplitAnywhereDecodesTheSame) {
  // 3 x 2 pixels of 24 bits: rows of 9 bytes padded to 12.
  std::string bmp = std::string("BM", 2) + std::string(12, '\0');
  bmp[10] = 54;
  std::string info(40, '\0');
  info[0] = 40;
  info[4] = 3;
  info[8] = 2;
  info[12] = 1;
  info[14] = 24;
  bmp += info;
  for (int i = 0; i < 24; ++i) bmp += static_cast<char>(i * 10);
  headless::DecodeResult whole = Decode(bmp, 0);
  ASSERT_NE(whole.image, nullptr);
  std::vector<uint8_t> expected = headless::RenderImageRgba(whole.image, 3, 2, 0);
  // Top row first, each triplet turned from blue-green-red.
  EXPECT_EQ(expected[0], 140);
  EXPECT_EQ(expected[1], 130);
  EXPECT_EQ(expected[2], 120);
  whole.image->Release();
  for (int piece = 1; piece <= 7; ++piece) {
    headless::DecodeResult split = Decode(bmp, piece);
    ASSERT_NE(split.image, nullptr) << piece;
    EXPECT_EQ(headless::RenderImageRgba(split.image, 3, 2, 0), expected) << piece;
    split.image->Release();
  }
}

TEST_F(PictureFixture, AFailedLocalJpegLeavesTheNextJpegAtFullSize) {
  std::string good = ReadWhole(std::string(LORVASIL_SOURCE_DIR) + "/resources/gradient1.jpg");
  ASSERT_GT(good.size(), 100u);
  auto decode = [&](const std::string& bytes, const char16_t* url) {
    headless::MemoryReader reader;
    reader.data = reinterpret_cast<const uint8_t*>(bytes.data());
    reader.size = bytes.size();
    return headless::DecodeImage(&reader, 21, url, context_);
  };
  headless::DecodeResult local = decode(good, u"file:///pictures/gradient1.jpg");
  ASSERT_NE(local.image, nullptr);
  EXPECT_EQ(local.image->GetWidth(), 60);  // 240 x 48 at a quarter
  EXPECT_EQ(local.image->GetHeight(), 12);
  local.image->Release();
  EXPECT_EQ(GetJpegScaleDenominator(), 1);
  headless::DecodeResult broken = decode(good.substr(0, 40) + std::string(64, '\x55'),
                                         u"file:///pictures/broken.jpg");
  EXPECT_EQ(broken.image, nullptr);
  EXPECT_EQ(broken.error, kImageFormatError);
  EXPECT_EQ(GetJpegScaleDenominator(), 1);
  headless::DecodeResult remote = decode(good, u"http://example.com/gradient1.jpg");
  ASSERT_NE(remote.image, nullptr);
  EXPECT_EQ(remote.image->GetWidth(), 240);
  remote.image->Release();
}

TEST(PickImageDecoder, FirstBytesThenTheMimeType) {
  struct Case {
    std::string bytes;
    int32_t mime;
    ImageDecoderKind kind;
  } cases[] = {
      {"GIF89a", 23, kGifDecoder},
      {"GI", 19, kGifDecoder},
      {std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11), 0, kJpegDecoder},
      // A camera picture (Exif) is a JPEG by its first bytes whatever its type.
      {std::string("\xFF\xD8\xFF\xE1\0\x10" "Exif", 10), 0, kJpegDecoder},
      {std::string("\xFF\xD8\xFF", 3), 0, kJpegDecoder},
      {std::string("\xFF\xD8", 2), 0, kNoImageDecoder},
      {std::string("\xFF\xD8\xFF\xE1\0\x10" "Exif", 10), 21, kJpegDecoder},
      {std::string("\x89PNG\r\n\x1A\n", 8), 17, kPngDecoder},
      {std::string("\x8AMNG\r\n\x1A\n", 8), 23, kNoImageDecoder},
      {"BM", 0, kBmpDecoder},
      {"hello", 17, kBmpDecoder},
      {"hello", 1, kNoImageDecoder},
      {"", 21, kJpegDecoder},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PickImageDecoder(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                               static_cast<int32_t>(c.bytes.size()), c.mime),
              c.kind)
        << c.bytes;
  }
}

}  // namespace
