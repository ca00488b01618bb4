// The image harnesses: a picture decoded from whole reads and again from
// reads of random sizes must end with the same status, error and pixels,
// and no read may pass the end of the input.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "layout/render_context.h"
#include "net/image_decoder.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/image_render.h"

namespace fuzz {

struct Picture {
  bool made = false;
  int32_t error = 0;
  int32_t status = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t frames = 0;
  std::vector<uint8_t> pixels;
};

inline RenderContext* SharedRenderContext() {
  static headless::Canvas* canvas = new headless::Canvas(1, 1);
  static RenderContext* context = [] {
    auto* made = new RenderContext(canvas->port());
    made->AddRef();
    return made;
  }();
  return context;
}

inline int32_t NextPiece(void* state) { return static_cast<Chunks*>(state)->Next(); }

// Decodes with the decoder of `kind`, or the picked one when kind is
// kNoImageDecoder; `chunks` null reads as much as is asked.
inline Picture DecodePicture(ImageDecoderKind kind, int32_t mime, const uint8_t* data, size_t size,
                             Chunks* chunks) {
  Picture picture;
  headless::MemoryReader reader;
  reader.data = data;
  reader.size = size;
  if (chunks) {
    reader.next_piece = NextPiece;
    reader.piece_state = chunks;
  }
  if (kind == kNoImageDecoder) {
    kind = PickImageDecoder(data, static_cast<int32_t>(size < 1024 ? size : 1024), mime);
  }
  ImageDecoder* decoder = MakeImageDecoder(kind);
  if (!decoder) return picture;
  decoder->SetReader(headless::MemoryReader::Read, &reader);
  decoder->SetRenderContext(SharedRenderContext());
  CachedImage* image = decoder->Decode(nullptr);
  picture.error = decoder->GetError();
  picture.frames = decoder->GetFrameCount();
  delete decoder;
  if (reader.position > reader.size) Fail("read past the input");
  if (!image) return picture;
  picture.made = true;
  picture.status = image->GetStatus();
  picture.width = image->GetWidth();
  picture.height = image->GetHeight();
  // Drawing is checked for pictures small enough to draw quickly.
  if (int64_t{picture.width} * picture.height <= 4096) {
    picture.pixels = headless::RenderImageRgba(image, picture.width, picture.height,
                                               picture.frames > 1 ? picture.frames - 1 : 0);
  }
  image->Release();
  return picture;
}

inline void CheckPieces(ImageDecoderKind kind, const uint8_t* data, size_t size) {
  if (size < 2 || size > 65536) return;
  Input input(data, size);
  uint32_t seed = input.Byte();
  int32_t mime = 17 + 2 * (input.Byte() % 4);  // BMP, GIF, JPEG or PNG
  Picture whole = DecodePicture(kind, mime, input.Rest(), input.RestSize(), nullptr);
  Chunks chunks(seed * 2654435761u + 1, 1 + static_cast<int32_t>(seed % 37));
  Picture pieces = DecodePicture(kind, mime, input.Rest(), input.RestSize(), &chunks);
  if (whole.made != pieces.made || whole.error != pieces.error || whole.status != pieces.status ||
      whole.width != pieces.width || whole.height != pieces.height ||
      whole.frames != pieces.frames || whole.pixels != pieces.pixels) {
    Fail("a picture read in pieces differs from the whole read");
  }
  if (whole.made && (whole.width < 1 || whole.height < 1)) Fail("an empty picture was made");
}

}  // namespace fuzz
