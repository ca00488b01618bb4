// GIF pictures (87a and 89a): the decoder, the animation it makes and the
// timer a holder keeps to play it.
//
// The decoder reads every image block into a frame with its position, delay,
// disposal and transparent index, and the NETSCAPE2.0 loop count; each frame
// becomes one device bitmap.  The animation draws the frame current for a
// GifTimer, composed from the earlier frames that the disposal methods leave
// on screen, scaled to the target rectangle.
#pragma once

#include <cstdint>

#include "net/image_decoder.h"

// The animation's data per frame.  Positions and sizes are the file's
// unsigned 16-bit numbers; the delay is in hundredths of a second, -1 for a
// frame without graphic control (due at once).
struct GifFrameRecord {
  uint16_t left;
  uint16_t top;
  uint16_t width;
  uint16_t height;
  int16_t delay;
  uint8_t disposal;
  uint8_t spare;
};

class GifTimer : public AnimationState {
 public:
  // Frame 0, due after its delay.
  GifTimer(const GifFrameRecord* records, int32_t frame_count);
  // The next frame (past the last: frame 0 and one more loop), due after its
  // delay.
  void Advance() override;
  int32_t TimeToNextFrame() override;
  int32_t IsFinished() override { return finished_; }

  int32_t current_frame() const { return current_; }
  int32_t loops_completed() const { return loops_; }
  void set_finished(int32_t finished) { finished_ = finished; }

 private:
  void ScheduleCurrent();

  int32_t current_ = 0;
  int32_t loops_ = 0;
  int32_t frame_count_;
  uint32_t due_ = 0;
  int32_t finished_ = 0;
  const GifFrameRecord* records_;
};

class GifAnimation : public CachedImage {
 public:
  static constexpr int32_t kDisposalStackSize = 50;

  // Takes the bitmaps (made through `context`, entries may be null) and the
  // records; loop count 0 plays forever, else that many times.
  GifAnimation(RenderContext* context, const char16_t* url, PortBitmap** bitmaps,
               int32_t frame_count, int32_t loop_count, GifFrameRecord* records);
  ~GifAnimation() override;

  uint32_t GetByteSize() const override { return 0; }
  int32_t GetWidth() const override { return width_; }
  int32_t GetHeight() const override { return height_; }
  AnimationState* Draw(AnimationState* state, const Rect& rect, RenderContext* context) override;
  AnimationState* DrawTiled(AnimationState* state, const Rect& rect, int32_t origin_x,
                            int32_t origin_y, RenderContext* context) override;
  void ReleaseAnimation(AnimationState* state) override;

  int32_t frame_count() const { return frame_count_; }
  int32_t loop_count() const { return loop_count_; }
  const GifFrameRecord* records() const { return records_; }

 private:
  // Draws frame i at (x, y) with the given size.
  void DrawFrame(int32_t i, int32_t x, int32_t y, int32_t width, int32_t height,
                 RenderContext* context);

  RenderContext* context_;
  PortBitmap** bitmaps_;
  PortBitmap** scaled_ = nullptr;
  int32_t frame_count_;
  int32_t loop_count_;
  GifFrameRecord* records_;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

class GifImageDecoder : public ImageDecoder {
 public:
  GifImageDecoder();
  ~GifImageDecoder() override;

  // A GifAnimation, or null after a format, memory or corrupt-data error.
  CachedImage* Decode(const char16_t* url) override;
  int32_t GetFrameCount() override { return frame_count_; }
  int32_t GetLoopCount() override { return loop_count_; }

 private:
  struct Frame {
    uint16_t left, top, width, height;
    uint16_t delay;
    uint8_t flags;
    uint8_t* pixels;
    uint8_t* local_table;
    Frame* next;
    int16_t transparent;
    uint8_t disposal;
  };

  bool ReadHeader();
  void ReadExtension();
  void ReadImageBlock();
  // Skips sub-blocks up to and including the zero-size terminator.
  void SkipSubBlocks();
  void DecodeLzw(Frame* frame);
  // The next code, or -1 at the end of the image data or of the input.
  int32_t ReadCode();
  void FreeFrame(Frame* frame);
  void FreeTables();
  void FreeFrames();
  CachedImage* MakeAnimation(const char16_t* url);

  uint8_t minimum_code_size_ = 0;
  uint8_t code_size_ = 0;
  uint32_t bit_buffer_ = 0;
  int32_t bit_count_ = 0;
  int16_t sub_block_left_ = 0;
  uint16_t screen_width_ = 0;
  uint16_t screen_height_ = 0;
  uint8_t screen_flags_ = 0;
  uint8_t background_ = 0;
  uint8_t aspect_ = 0;
  int32_t global_table_size_ = 0;
  uint8_t* global_table_ = nullptr;
  int32_t frame_count_ = 0;
  int32_t loop_count_ = 1;
  Frame* first_frame_ = nullptr;
  Frame* current_frame_ = nullptr;
  uint8_t* stack_ = nullptr;
  uint8_t* suffix_ = nullptr;
  uint16_t* prefix_ = nullptr;
  // Pending graphic control values for the next image block.
  uint16_t pending_delay_ = 0xFFFF;
  int16_t pending_transparent_ = -1;
  uint8_t pending_disposal_ = 0;
  // The data terminator of the image being read was consumed.
  bool data_ended_ = false;
  int64_t pixels_so_far_ = 0;
  Frame* last_frame_ = nullptr;
};
