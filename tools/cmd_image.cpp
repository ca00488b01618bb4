// image FILE OUT.png [--frame N] [--url ADDRESS]: decodes FILE with the
// decoder its first bytes (or, failing them, its extension's MIME id) choose,
// prints what the decoder found and writes what the image draws into a
// rectangle of its own size as an 8-bit RGBA PNG.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/file_scheme.h"
#include "platform/wide_string.h"
#include "port/png_file.h"
#include "tools/charset_text.h"
#include "tools/headless.h"
#include "tools/image_render.h"

namespace {

// Works in one pass from arguments to file bytes, decoded image, RGBA buffer and PNG, and a stage
// that fails ends the command through headless::Fail. What the decoder found is printed before
// drawing starts, so a failed draw or write still leaves those lines on stdout. Once DecodeImage
// has run, every exit goes through the finish lambda, which gives back the image and the render
// context.
constexpr const char* kCommand = "image";
constexpr const char* kUsage = "usage: image FILE OUT.png [--frame N] [--url ADDRESS]";

int RunImage(int argc, char** argv) {
  const char* path = nullptr;
  const char* out = nullptr;
  const char* url = nullptr;
  long frame = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--frame" && i + 1 < argc) {
      char* end = nullptr;
      frame = std::strtol(argv[++i], &end, 10);
      // strtol leaves end at the first character it can't use, so "12x" is refused. The upper
      // bound also keeps the later cast to int32_t lossless.
      if (!end || *end || frame < 0 || frame > 1000000) return headless::Fail(kCommand, "bad --frame");
    } else if (arg == "--url" && i + 1 < argc) {
      url = argv[++i];
    } else if (!path) {
      path = argv[i];
    } else if (!out) {
      out = argv[i];
    } else {
      return headless::Fail(kCommand, kUsage);
    }
  }
  if (!path || !out) return headless::Fail(kCommand, kUsage);
  std::string bytes;
  if (!charset_text::ReadFile(path, &bytes)) return headless::Fail(kCommand, std::string("cannot read ") + path);

  std::u16string wide_url;
  if (url) {
    // Each byte becomes one UTF-16 unit. Without the unsigned char cast, a signed char 0xE9 would
    // widen to 0xFFE9 instead of 0x00E9.
    for (const char* p = url; *p; ++p) wide_url += static_cast<char16_t>(static_cast<unsigned char>(*p));
  }
  // This canvas only supplies the port for the decoding context, so one pixel is enough; the
  // picture's own size isn't known yet.
  headless::Canvas decode_canvas(1, 1);
  if (!decode_canvas.ok()) return headless::Fail(kCommand, "cannot make a canvas");
  RenderContext* context = new RenderContext(decode_canvas.port());
  context->AddRef();
  headless::MemoryReader reader;
  // The reader points into bytes, which must stay alive and unchanged while it is read.
  reader.data = reinterpret_cast<const uint8_t*>(bytes.data());
  reader.size = bytes.size();
  headless::DecodeResult result =
      headless::DecodeImage(&reader, MimeIdOfExtension(path), url ? wide_url.c_str() : nullptr, context);
  // Releases the image while its context still exists, then hands the code back so that a caller
  // can return it directly.
  auto finish = [&](int code) {
    if (result.image) result.image->Release();
    context->Destroy();
    context->Release();
    return code;
  };
  if (result.kind == kNoImageDecoder) {
    finish(0);
    return headless::Fail(kCommand, "not a picture of a known kind");
  }
  std::printf("decoder %s\n", ImageDecoderName(result.kind));
  if (!result.image) {
    std::fflush(stdout);
    finish(0);
    return headless::Fail(kCommand, "not decoded (error " + std::to_string(result.error) + ")");
  }
  CachedImage* image = result.image;
  int32_t width = image->GetWidth(), height = image->GetHeight();
  std::printf("size %d %d\n", width, height);
  std::printf("frames %d\n", result.frames);
  std::printf("loop %d\n", result.loop);
  // Only a GifAnimation has frame records to list; other images get just the totals above.
  if (auto* animation = dynamic_cast<GifAnimation*>(image)) {
    for (int32_t i = 0; i < animation->frame_count(); ++i) {
      const GifFrameRecord& r = animation->records()[i];
      std::printf("frame %d %d %d %d %d delay %d disposal %d\n", i, r.left, r.top, r.width,
                  r.height, r.delay, r.disposal);
    }
  }
  int32_t status = image->GetStatus();
  std::printf("status %d\n", status);
  std::fflush(stdout);
  std::vector<uint8_t> rgba = headless::RenderImageRgba(image, width, height, static_cast<int32_t>(frame));
  if (rgba.empty() || !PortWriteRgbaPng(out, width, height, rgba.data())) {
    finish(0);
    return headless::Fail(kCommand, std::string("cannot write ") + out);
  }
  // The PNG has been written by now, but a nonzero image status still makes the exit code 1.
  return finish(status == 0 ? 0 : 1);
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("image",
                          "image FILE OUT.png [--frame N] [--url ADDRESS] decode a picture and draw it",
                          RunImage)
