// Decoding a picture held in memory and drawing it as the engine does, for
// the image command and the image fuzz harness.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "layout/render_context.h"
#include "net/cached_image.h"
#include "net/gif_decoder.h"
#include "net/image_decoder.h"
#include "tools/headless_canvas.h"

namespace headless {

// Hands out a byte array in pieces; `next_piece` (null: as much as asked)
// chooses each piece's largest size.  Reads never pass the array's end.
struct MemoryReader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t position = 0;
  int32_t (*next_piece)(void* state) = nullptr;
  void* piece_state = nullptr;

  static int32_t Read(uint8_t* destination, int32_t maximum, void* context) {
    auto* self = static_cast<MemoryReader*>(context);
    size_t left = self->size - self->position;
    size_t n = maximum > 0 ? static_cast<size_t>(maximum) : 0;
    if (self->next_piece) {
      int32_t piece = self->next_piece(self->piece_state);
      if (piece > 0 && static_cast<size_t>(piece) < n) n = static_cast<size_t>(piece);
    }
    if (n > left) n = left;
    std::memcpy(destination, self->data + self->position, n);
    self->position += n;
    return static_cast<int32_t>(n);
  }
};

struct DecodeResult {
  ImageDecoderKind kind = kNoImageDecoder;
  CachedImage* image = nullptr;  // one reference, or null
  int32_t error = 0;
  int32_t frames = 0;
  int32_t loop = 0;
};

// Picks the decoder for the bytes (or the MIME id) and decodes them.
inline DecodeResult DecodeImage(MemoryReader* reader, int32_t mime_id, const char16_t* url,
                                RenderContext* context) {
  DecodeResult result;
  int32_t sniff = reader->size < 1024 ? static_cast<int32_t>(reader->size) : 1024;
  result.kind = PickImageDecoder(reader->data, sniff, mime_id);
  ImageDecoder* decoder = MakeImageDecoder(result.kind);
  if (!decoder) return result;
  decoder->SetReader(MemoryReader::Read, reader);
  decoder->SetRenderContext(context);
  result.image = decoder->Decode(url);
  result.error = decoder->GetError();
  result.frames = decoder->GetFrameCount();
  result.loop = decoder->GetLoopCount();
  delete decoder;
  return result;
}

// What the image's Draw puts into a width x height rectangle, as 8-bit RGBA
// rows; pixels the image leaves undrawn have alpha 0.  An animation is drawn
// with its state at `frame`.  Empty on failure.
inline std::vector<uint8_t> RenderImageRgba(CachedImage* image, int32_t width, int32_t height,
                                            int32_t frame) {
  std::vector<uint8_t> rgba;
  if (!image || width < 1 || height < 1) return rgba;
  // Drawn once over white and once over black: a pixel that differs is
  // one the image did not draw.
  std::vector<uint32_t> seen[2];
  const uint32_t backgrounds[2] = {0xFFFFFF, 0x000000};
  for (int pass = 0; pass < 2; ++pass) {
    Canvas canvas(width, height, backgrounds[pass]);
    if (!canvas.ok()) return rgba;
    RenderContext* context = new RenderContext(canvas.port());
    context->AddRef();
    AnimationState* state = nullptr;
    auto* animation = dynamic_cast<GifAnimation*>(image);
    if (animation && animation->frame_count() > 1) {
      auto* timer = new GifTimer(animation->records(), animation->frame_count());
      for (int32_t i = 0; i < frame; ++i) timer->Advance();
      state = timer;
    }
    Rect all{0, 0, width - 1, height - 1};
    state = image->Draw(state, all, context);
    if (state) image->ReleaseAnimation(state);
    const GdiSurface& screen = canvas.End();
    seen[pass].assign(screen.data(), screen.data() + static_cast<size_t>(width) * height);
    context->Destroy();
    context->Release();
  }
  rgba.resize(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < seen[0].size(); ++i) {
    uint32_t p = seen[0][i];
    bool drawn = p == seen[1][i];
    rgba[4 * i] = drawn ? static_cast<uint8_t>(p >> 16) : 0;
    rgba[4 * i + 1] = drawn ? static_cast<uint8_t>(p >> 8) : 0;
    rgba[4 * i + 2] = drawn ? static_cast<uint8_t>(p) : 0;
    rgba[4 * i + 3] = drawn ? 255 : 0;
  }
  return rgba;
}

}  // namespace headless
