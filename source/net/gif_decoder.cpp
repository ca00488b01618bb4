/*
 * Turns a GIF byte stream into a drawable image and plays it back. Decode reads the header and
 * then block by block: extensions leave pending values for the next image block, each image block
 * is LZW-decoded into a linked list of index frames, and MakeAnimation turns that list into
 * bitmaps and timing records owned by a GifAnimation. The reading methods share one error_ field,
 * which also ends the main loop when the trailer arrives. When drawing, a GifTimer supplies the
 * current frame, and Draw rebuilds the visible picture from frame 0 without advancing the timer.
 */
#include "net/gif_decoder.h"

#include <cstring>
#include <new>

#include "platform/image_descriptor.h"
#include "platform/sys.h"

namespace {

// Table links lead to strictly lower codes, so even the longest string 12-bit codes can build fits
// on this stack with its root and one extra character.
constexpr int32_t kStackSize = 4106;
constexpr int32_t kTableSize = 4097;
constexpr int32_t kMaxCodeSize = 12;
constexpr int64_t kFrameCostPixels = 64;

}  // namespace

// ---------------------------------------------------------------------------
// GifTimer
// ---------------------------------------------------------------------------

GifTimer::GifTimer(const GifFrameRecord* records, int32_t frame_count)
    : frame_count_(frame_count), records_(records) {
  ScheduleCurrent();
}

// GIF delays are hundredths of a second, so a delay of 7 gives 70 ms. Null records or a frame
// index out of range make the frame due at once.
void GifTimer::ScheduleCurrent() {
  int32_t delay = records_ && current_ < frame_count_ ? records_[current_].delay : 0;
  due_ = sys_get_ticks() + static_cast<uint32_t>(delay * 10);
}

// Wrapping to frame 0 is what counts a completed loop; Draw compares that count with the loop
// limit. The new frame's delay runs from now, not from the old due time, so a late call does not
// make later frames hurry.
void GifTimer::Advance() {
  if (frame_count_ < 1) return;
  if (++current_ >= frame_count_) {
    current_ = 0;
    ++loops_;
  }
  ScheduleCurrent();
}

// The signed difference survives the wrap of the 32-bit tick counter: due 5 with ticks at
// 0xFFFFFFFB gives 10. Overdue frames yield 1, so the result is at least 1.
int32_t GifTimer::TimeToNextFrame() {
  int32_t left = static_cast<int32_t>(due_ - sys_get_ticks());
  return left < 1 ? 1 : left;
}

// ---------------------------------------------------------------------------
// GifAnimation
// ---------------------------------------------------------------------------

GifAnimation::GifAnimation(RenderContext* context, const char16_t* url, PortBitmap** bitmaps,
                           int32_t frame_count, int32_t loop_count, GifFrameRecord* records)
    : CachedImage(url, 1),
      context_(context),
      bitmaps_(bitmaps),
      frame_count_(frame_count),
      loop_count_(loop_count),
      records_(records) {
  // This reference keeps the context alive until the destructor has freed the bitmaps through it.
  if (context_) context_->AddRef();
  // The image size grows to enclose the frames rather than following the header's screen size: a
  // frame at left 10 with width 20 needs a width of 30. Draw scales against this size.
  for (int32_t i = 0; records_ && i < frame_count_; ++i) {
    int32_t right = int32_t{records_[i].left} + records_[i].width;
    int32_t bottom = int32_t{records_[i].top} + records_[i].height;
    if (right > width_) width_ = right;
    if (bottom > height_) height_ = bottom;
  }
}

// Takes down what the constructor was given: the bitmaps, both arrays and the records belong to
// this object. The context is released last because the frees above go through it.
GifAnimation::~GifAnimation() {
  for (int32_t i = 0; i < frame_count_; ++i) {
    if (bitmaps_ && context_) context_->FreeBitmap(bitmaps_[i]);
    if (scaled_ && scaled_[i] && context_) context_->FreeScaledBitmap(scaled_[i]);
  }
  delete[] bitmaps_;
  delete[] scaled_;
  delete[] records_;
  if (context_) context_->Release();
}

// Draws one frame at the requested size. The exact size uses the bitmap directly; other sizes use
// one cached scaled copy per frame, remade when the size changes. Copies are made and freed
// through context_, while drawing goes to the context passed in.
void GifAnimation::DrawFrame(int32_t i, int32_t x, int32_t y, int32_t width, int32_t height,
                             RenderContext* context) {
  PortBitmap* bitmap = bitmaps_ ? bitmaps_[i] : nullptr;
  if (!bitmap || width < 1 || height < 1) return;
  if (width == bitmap->width && height == bitmap->height) {
    context->DrawBitmap(x, y, bitmap);
    return;
  }
  if (!scaled_) {
    scaled_ = new (std::nothrow) PortBitmap*[frame_count_];
    // Null slots mean no copy yet; both the lookup below and the destructor test for that.
    if (scaled_) std::memset(scaled_, 0, sizeof(PortBitmap*) * frame_count_);
  }
  // Without memory for the cache, the frame is stretched afresh on this draw and the allocation is
  // tried again next time.
  if (!scaled_) {
    context->StretchBitmap(x, y, width, height, bitmap);
    return;
  }
  PortBitmap*& copy = scaled_[i];
  if (copy && (copy->width != width || copy->height != height)) {
    context_->FreeScaledBitmap(copy);
    copy = nullptr;
  }
  if (!copy) copy = context_->CreateScaledBitmap(bitmap, width, height);
  if (copy) context->DrawBitmap(x, y, copy);
}

// The returned state must be passed to the next Draw and finally to ReleaseAnimation. A null state
// on an animated image creates a timer here; a still image hands back the state it was given. A
// non-null state must be a GifTimer, since the cast is unchecked.
AnimationState* GifAnimation::Draw(AnimationState* state, const Rect& rect,
                                   RenderContext* context) {
  // Rect edges are inclusive, so left 0 and right 9 make a width of 10. The 64-bit arithmetic
  // keeps extreme coordinates from overflowing before the range check.
  int64_t w = int64_t{rect.right} - rect.left + 1;
  int64_t h = int64_t{rect.bottom} - rect.top + 1;
  if (!context || frame_count_ < 1 || w < 1 || h < 1 || w > INT32_MAX || h > INT32_MAX)
    return state;
  GifTimer* timer = static_cast<GifTimer*>(state);
  if (frame_count_ < 2 || !records_) {
    int32_t frame = timer ? timer->current_frame() : 0;
    if (frame >= frame_count_) frame = frame_count_ - 1;
    if (frame < 0) frame = 0;
    DrawFrame(frame, rect.left, rect.top, static_cast<int32_t>(w), static_cast<int32_t>(h),
              context);
    return state;
  }
  if (!timer) {
    timer = new (std::nothrow) GifTimer(records_, frame_count_);
    if (!timer) return nullptr;
  }
  int32_t current = timer->current_frame();
  if (current >= frame_count_) current = frame_count_ - 1;

  // The frames left on screen: rebuilt from frame 0, each frame's disposal
  // acting before the next one is pushed.
  int32_t stack[kDisposalStackSize];
  // The stack holds indices of frames still visible, oldest first. With disposals 1, 3, 1 and
  // frame 2 current: 0 is pushed, then 1, then frame 1's disposal 3 removes it and 2 is pushed,
  // leaving 0 and 2 to draw.
  int32_t depth = 0;
  for (int32_t i = 0; i <= current; ++i) {
    // For frame 0 this picks the last frame, but its disposal has no effect because the stack is
    // still empty.
    int32_t before = i == 0 ? frame_count_ - 1 : i - 1;
    uint8_t disposal = records_[before].disposal;
    // Disposal 2 drops the whole stack, not just the previous frame's area.
    if (disposal == 2) {
      depth = 0;
    } else if (disposal == 3 && depth > 0) {
      --depth;
    }
    // When full, the oldest frame is given up so that the current one still gets a place on top.
    if (depth == kDisposalStackSize) {
      std::memmove(stack, stack + 1, sizeof(int32_t) * (kDisposalStackSize - 1));
      --depth;
    }
    stack[depth++] = i;
  }
  // At least 1, because both are divisors below.
  int64_t big_w = width_ > 0 ? width_ : 1;
  int64_t big_h = height_ > 0 ? height_ : 1;
  for (int32_t k = 0; k < depth; ++k) {
    const GifFrameRecord& r = records_[stack[k]];
    // Offsets and sizes scale with the target: in a 200-wide image drawn 100 wide, left 50 becomes
    // 25. A frame whose scaled width or height rounds down to 0 is skipped by DrawFrame.
    int32_t x = rect.left + static_cast<int32_t>(r.left * w / big_w);
    int32_t y = rect.top + static_cast<int32_t>(r.top * h / big_h);
    DrawFrame(stack[k], x, y, static_cast<int32_t>(r.width * w / big_w),
              static_cast<int32_t>(r.height * h / big_h), context);
  }
  // Finished is recomputed on each draw and holds on the last frame of the last play: with
  // loop_count_ 3, that is when two loops are complete. A loop_count_ of 0 does not finish.
  int32_t finished = 0;
  if (loop_count_ != 0 && timer->loops_completed() == loop_count_ - 1 &&
      current == frame_count_ - 1)
    finished = 1;
  timer->set_finished(finished);
  return timer;
}

// Tiles do not animate: frame 0 alone is used, and no state is created.
AnimationState* GifAnimation::DrawTiled(AnimationState*, const Rect& rect, int32_t origin_x,
                                        int32_t origin_y, RenderContext* context) {
  if (context && frame_count_ > 0 && bitmaps_ && bitmaps_[0])
    context->TileBitmap(rect, origin_x, origin_y, bitmaps_[0]);
  return nullptr;
}

void GifAnimation::ReleaseAnimation(AnimationState* state) { delete state; }

// ---------------------------------------------------------------------------
// GifImageDecoder
// ---------------------------------------------------------------------------

GifImageDecoder::GifImageDecoder() = default;

GifImageDecoder::~GifImageDecoder() {
  FreeFrames();
  delete[] global_table_;
  FreeTables();
}

void GifImageDecoder::FreeFrame(Frame* frame) {
  if (!frame) return;
  delete[] frame->pixels;
  delete[] frame->local_table;
  delete frame;
}

// Frees the linked frames and then the one still being read. A frame is either in the list or in
// current_frame_, not both, so nothing is deleted twice.
void GifImageDecoder::FreeFrames() {
  for (Frame* f = first_frame_; f;) {
    Frame* next = f->next;
    FreeFrame(f);
    f = next;
  }
  first_frame_ = last_frame_ = nullptr;
  if (current_frame_) FreeFrame(current_frame_);
  current_frame_ = nullptr;
}

// The pointers are cleared because DecodeLzw calls this on its way out and the destructor calls it
// again.
void GifImageDecoder::FreeTables() {
  delete[] stack_;
  delete[] suffix_;
  delete[] prefix_;
  stack_ = suffix_ = nullptr;
  prefix_ = nullptr;
}

// Reads the 13-byte header and the optional global palette. Only the letters "GIF" are checked;
// the version bytes after them are ignored.
bool GifImageDecoder::ReadHeader() {
  uint8_t header[13];
  for (uint8_t& b : header) b = ReadByte();
  if (error_) return false;
  if (header[0] != 'G' || header[1] != 'I' || header[2] != 'F') {
    error_ = kImageFormatError;
    return false;
  }
  screen_width_ = static_cast<uint16_t>(header[6] | (header[7] << 8));
  screen_height_ = static_cast<uint16_t>(header[8] | (header[9] << 8));
  screen_flags_ = header[10];
  background_ = header[11];
  aspect_ = header[12];
  // The low three flag bits give the colour count: 0 means 2 colours, 7 means 256.
  global_table_size_ = 1 << ((screen_flags_ & 7) + 1);
  if (screen_flags_ & 0x80) {
    global_table_ = new (std::nothrow) uint8_t[768];
    if (!global_table_) {
      error_ = kImageMemoryError;
      return false;
    }
    // The buffer has room for 256 colours whatever the declared count, and the entries the file
    // does not supply stay black.
    std::memset(global_table_, 0, 768);
    for (int32_t i = 0; i < global_table_size_ * 3; ++i) global_table_[i] = ReadByte();
  }
  return error_ == 0;
}

// Consumes length-prefixed sub-blocks up to and including the zero-length one that ends them.
void GifImageDecoder::SkipSubBlocks() {
  for (;;) {
    uint8_t size = ReadByte();
    if (error_ || size == 0) return;
    Skip(size);
  }
}

// Handles the block after its 0x21 byte. The graphic control extension sets the pending values for
// the next image, the NETSCAPE2.0 one sets the loop count, and others are skipped.
void GifImageDecoder::ReadExtension() {
  uint8_t label = ReadByte();
  if (error_) return;
  if (label == 0xF9) {
    uint8_t size = ReadByte();
    if (error_) return;
    if (size != 4) {
      error_ = kImageFormatError;
      return;
    }
    uint8_t packed = ReadByte();
    uint16_t delay = ReadByte();
    delay = static_cast<uint16_t>(delay | (ReadByte() << 8));
    uint8_t index = ReadByte();
    uint8_t terminator = ReadByte();
    if (error_) return;
    if (terminator != 0) {
      error_ = kImageFormatError;
      return;
    }
    // A stated delay of 0 becomes 1, which is 10 ms.
    pending_delay_ = delay == 0 ? 1 : delay;
    // Bits 2 to 4 hold the disposal and bit 0 says whether the index is transparent: packed 0x09
    // gives disposal 2 with transparency. -1 stands for no transparent colour.
    pending_disposal_ = static_cast<uint8_t>((packed >> 2) & 7);
    pending_transparent_ = (packed & 1) ? index : -1;
    return;
  }
  uint8_t size = ReadByte();
  if (error_) return;
  if (label == 0xFF && size == 11) {
    char name[11];
    for (char& c : name) c = static_cast<char>(ReadByte());
    if (error_) return;
    if (std::memcmp(name, "NETSCAPE2.0", 11) == 0) {
      uint8_t sub = ReadByte();
      if (error_) return;
      if (sub == 3) {
        ReadByte();  // sub-block id
        uint16_t count = ReadByte();
        count = static_cast<uint16_t>(count | (ReadByte() << 8));
        if (error_) return;
        // A count n means n repeats after the first play; 0 plays forever.
        loop_count_ = count == 0 ? 0 : int32_t{count} + 1;
      } else if (sub != 0) {
        Skip(sub);
      } else {
        // The zero just read was the terminator; calling SkipSubBlocks now would swallow the next
        // block.
        return;
      }
    }
    SkipSubBlocks();
    return;
  }
  Skip(size);
  if (error_) return;
  SkipSubBlocks();
}

// Returns the next code, lowest bits first, or -1 when the data ends or error_ is set. Codes may
// straddle bytes and sub-blocks, so leftover bits stay in bit_buffer_. With 3-bit codes, byte 0x8C
// yields 4, then 1, and leaves two bits for the next code.
int32_t GifImageDecoder::ReadCode() {
  while (bit_count_ < code_size_) {
    if (sub_block_left_ == 0) {
      uint8_t size = ReadByte();
      if (error_) return -1;
      if (size == 0) {
        // Records that the terminator has been consumed, so DecodeLzw does not look for it again.
        data_ended_ = true;
        return -1;
      }
      sub_block_left_ = size;
    }
    uint8_t byte = ReadByte();
    if (error_) return -1;
    --sub_block_left_;
    bit_buffer_ |= uint32_t{byte} << bit_count_;
    bit_count_ += 8;
  }
  int32_t code = static_cast<int32_t>(bit_buffer_ & ((1u << code_size_) - 1));
  bit_buffer_ >>= code_size_;
  bit_count_ -= code_size_;
  return code;
}

// Fills frame->pixels with palette indices. Each table entry is a prefix code plus one suffix
// byte, so a string is unwound backwards onto the stack and then popped in forward order. The
// caller must have allocated zeroed pixels and rejected zero dimensions.
void GifImageDecoder::DecodeLzw(Frame* frame) {
  stack_ = new (std::nothrow) uint8_t[kStackSize];
  suffix_ = new (std::nothrow) uint8_t[kTableSize];
  prefix_ = new (std::nothrow) uint16_t[kTableSize];
  if (!stack_ || !suffix_ || !prefix_) {
    FreeTables();
    error_ = kImageMemoryError;
    return;
  }
  std::memset(suffix_, 0, kTableSize);
  std::memset(prefix_, 0, sizeof(uint16_t) * kTableSize);
  minimum_code_size_ = ReadByte();
  if (error_) return FreeTables();
  if (minimum_code_size_ > 10) {
    error_ = kImageFormatError;
    return FreeTables();
  }
  // Codes below clear are literal indices. With a minimum size of 2, clear is 4, end is 5, the
  // first free entry is 6 and reading starts with 3-bit codes.
  const int32_t clear = 1 << minimum_code_size_;
  const int32_t end = clear + 1;
  int32_t next = clear + 2;
  code_size_ = static_cast<uint8_t>(minimum_code_size_ + 1);
  bit_buffer_ = 0;
  bit_count_ = 0;
  data_ended_ = false;
  uint8_t first_size = ReadByte();
  if (error_) return FreeTables();
  if (first_size == 0) {
    error_ = kImageFormatError;
    return FreeTables();
  }
  sub_block_left_ = first_size;

  // Pixels go into the frame row by row, in the interlaced pass order when
  // the image is interlaced, and never past the frame's last pixel.
  const int32_t width = frame->width, height = frame->height;
  const int64_t total = int64_t{width} * height;
  const bool interlaced = (frame->flags & 0x40) != 0;
  static const int32_t kPassStart[4] = {0, 4, 2, 1};
  static const int32_t kPassStep[4] = {8, 8, 4, 2};
  int64_t written = 0;
  int32_t x = 0, y = 0, pass = 0;
  auto put = [&](uint8_t value) {
    if (written >= total || y >= height) return;
    frame->pixels[static_cast<size_t>(y) * width + x] = value;
    ++written;
    if (++x < width) return;
    x = 0;
    if (!interlaced) {
      ++y;
      return;
    }
    y += kPassStep[pass];
    // Passes that have no rows in a short image are stepped over. A height of 10 fills rows 0, 8,
    // 4, 2, 6, 1, 3, 5, 7, 9.
    while (y >= height && pass < 3) {
      ++pass;
      y = kPassStart[pass];
    }
  };

  int32_t previous = -1;
  uint8_t first_char = 0;
  bool corrupt = false;
  while (written < total) {
    int32_t code = ReadCode();
    if (code < 0 || code == end) break;
    if (code == clear) {
      code_size_ = static_cast<uint8_t>(minimum_code_size_ + 1);
      next = clear + 2;
      // Repeated clear codes collapse into one. The code after them must stand alone, since the
      // table is now empty; one that is not a literal is taken as 0.
      do {
        code = ReadCode();
      } while (code == clear);
      if (code < 0 || code == end) break;
      if (code >= clear + 2) code = 0;
      put(static_cast<uint8_t>(code));
      previous = code;
      first_char = static_cast<uint8_t>(code);
      continue;
    }
    if (previous < 0) {
      // Nothing to build on: only a root code can start the data.
      if (code >= clear) {
        corrupt = true;
        break;
      }
      put(static_cast<uint8_t>(code));
      previous = code;
      first_char = static_cast<uint8_t>(code);
      continue;
    }
    // A code beyond the next free one names an entry never made.
    if (code > next) {
      corrupt = true;
      break;
    }
    int32_t in_code = code;
    int32_t sp = 0;
    // The code may name the entry about to be made: the previous string plus its own first
    // character. With clear 4, the codes 4, 1, 6 meet this at 6 and output 1, 1 for it.
    if (code == next) {
      stack_[sp++] = first_char;
      code = previous;
    }
    while (code >= clear) {
      // Stopping one short of the stack's end leaves room for the root pushed after the loop.
      if (code >= 0x1000 || sp >= kStackSize - 1) {
        corrupt = true;
        break;
      }
      stack_[sp++] = suffix_[code];
      code = prefix_[code];
    }
    if (corrupt) break;
    first_char = static_cast<uint8_t>(code);
    stack_[sp++] = first_char;
    // A full table stays as it is until a clear code, and decoding goes on with the existing
    // entries.
    if (next < (1 << code_size_) && next < 0x1000) {
      suffix_[next] = first_char;
      prefix_[next] = static_cast<uint16_t>(previous);
      ++next;
      // Codes widen as soon as the free index no longer fits: once entries 6 and 7 exist, next is
      // 8 and reading moves from 3 to 4 bits.
      if (next == (1 << code_size_) && code_size_ < kMaxCodeSize) ++code_size_;
    }
    previous = in_code;
    while (sp > 0) put(stack_[--sp]);
  }
  FreeTables();
  if (corrupt) {
    error_ = kImageCorrupt;
    return;
  }
  // If the terminator was already read, skipping further would eat the block that follows the
  // image.
  if (error_ || data_ended_) return;
  // The rest of the image data.
  Skip(sub_block_left_);
  sub_block_left_ = 0;
  if (!error_) SkipSubBlocks();
}

// Reads one image with its optional palette and appends it to the list. On an early return the
// frame stays in current_frame_, where FreeFrames finds it.
void GifImageDecoder::ReadImageBlock() {
  uint8_t b[9];
  for (uint8_t& v : b) v = ReadByte();
  if (error_) return;
  Frame* frame = new (std::nothrow) Frame{};
  if (!frame) {
    error_ = kImageMemoryError;
    return;
  }
  current_frame_ = frame;
  frame->left = static_cast<uint16_t>(b[0] | (b[1] << 8));
  frame->top = static_cast<uint16_t>(b[2] | (b[3] << 8));
  frame->width = static_cast<uint16_t>(b[4] | (b[5] << 8));
  frame->height = static_cast<uint16_t>(b[6] | (b[7] << 8));
  frame->flags = b[8];
  frame->delay = pending_delay_;
  frame->transparent = pending_transparent_;
  frame->disposal = pending_disposal_;
  // The pending values apply to one image, so they are reset once taken. The 0xFFFF marks a frame
  // with no stated delay and becomes -1 when MakeAnimation narrows it to int16_t.
  pending_delay_ = 0xFFFF;
  pending_transparent_ = -1;
  pending_disposal_ = 0;
  if (frame->flags & 0x80) {
    frame->local_table = new (std::nothrow) uint8_t[768];
    if (!frame->local_table) {
      error_ = kImageMemoryError;
      return;
    }
    std::memset(frame->local_table, 0, 768);
    int32_t entries = 1 << ((frame->flags & 7) + 1);
    for (int32_t i = 0; i < entries * 3; ++i) frame->local_table[i] = ReadByte();
    if (error_) return;
  }
  if (frame->width == 0 || frame->height == 0) {
    error_ = kImageFormatError;
    return;
  }
  int64_t size = int64_t{frame->width} * frame->height;
  // Every frame also costs its records and its bitmap: a tiny frame counts
  // as a few pixels more, so that millions of them cannot pass the limit.
  pixels_so_far_ += size < kFrameCostPixels ? kFrameCostPixels : size;
  if (pixels_so_far_ > kMaxImagePixels) {
    error_ = kImageMemoryError;
    return;
  }
  frame->pixels = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
  if (!frame->pixels) {
    error_ = kImageMemoryError;
    return;
  }
  // Pixels the data does not reach keep index 0.
  std::memset(frame->pixels, 0, static_cast<size_t>(size));
  DecodeLzw(frame);
  // Other errors, corrupt data among them, leave the frame out of the list and make Decode return
  // null, even if earlier frames were good.
  if (error_ && error_ != kImageInputError) return;
  // A frame cut short by the end of the data keeps what arrived.
  current_frame_ = nullptr;
  if (last_frame_) {
    last_frame_->next = frame;
  } else {
    first_frame_ = frame;
  }
  last_frame_ = frame;
  ++frame_count_;
}

// Returns a new image, or null with error_ set. Bytes between blocks that are not a known marker
// are passed over. Input that stops early still gives an image if at least one frame was kept.
CachedImage* GifImageDecoder::Decode(const char16_t* url) {
  if (!HasBuffer()) {
    error_ = kImageMemoryError;
    return nullptr;
  }
  frame_count_ = 0;
  if (!ReadHeader()) {
    // A file that ends inside the header holds no picture.
    if (error_ == kImageInputError) error_ = kImageFormatError;
    return nullptr;
  }
  while (!error_) {
    uint8_t byte = ReadByte();
    if (error_) break;
    if (byte == 0x21) {
      ReadExtension();
    } else if (byte == 0x2C) {
      ReadImageBlock();
    } else if (byte == 0x3B) {
      error_ = kImageGifTrailer;
    }
  }
  if (error_ != kImageInputError && error_ != kImageGifTrailer) return nullptr;
  if (frame_count_ == 0) {
    // No image block: nothing to show.
    error_ = error_ == kImageGifTrailer ? kImageFormatError : kImageInputError;
    return nullptr;
  }
  return MakeAnimation(url);
}

// Builds the bitmaps and records from the frame list. Once the GifAnimation exists it owns both
// arrays; before that, each failure path here has to free them.
CachedImage* GifImageDecoder::MakeAnimation(const char16_t* url) {
  if (!render_context_) {
    error_ = kImageMemoryError;
    return nullptr;
  }
  PortBitmap** bitmaps = new (std::nothrow) PortBitmap*[frame_count_];
  GifFrameRecord* records = new (std::nothrow) GifFrameRecord[frame_count_];
  if (!bitmaps || !records) {
    delete[] bitmaps;
    delete[] records;
    error_ = kImageMemoryError;
    return nullptr;
  }
  // Slots stay null until their bitmap is made, so the failure loop does not read uninitialised
  // pointers.
  std::memset(bitmaps, 0, sizeof(PortBitmap*) * frame_count_);
  const uint8_t* table = global_table_;
  int32_t table_size = global_table_ ? global_table_size_ : 0;
  int32_t i = 0;
  bool failed = false;
  for (Frame* f = first_frame_; f; f = f->next, ++i) {
    // The palette is the frame's own, else the global one. With neither, the table of the nearest
    // earlier frame that had one carries over; it is still valid because frames live until the
    // decoder frees them. If there is none, the whole image fails.
    if (f->flags & 0x80) {
      table = f->local_table;
      table_size = 1 << ((f->flags & 7) + 1);
    } else if (global_table_) {
      table = global_table_;
      table_size = global_table_size_;
    }
    records[i] = GifFrameRecord{f->left, f->top, f->width, f->height,
                                static_cast<int16_t>(f->delay), f->disposal, 0};
    if (!table) {
      failed = true;
      break;
    }
    ImageDescriptor d{};
    d.width = f->width;
    d.height = f->height;
    d.bytes_per_row = f->width;
    d.format = kImageFormatIndexed;
    d.transparent = f->transparent >= 0 ? 1 : 0;
    d.transparent_index = static_cast<uint16_t>(f->transparent >= 0 ? f->transparent : 0);
    d.palette_count = table_size;
    d.palette = table;
    d.pixels = f->pixels;
    bitmaps[i] = render_context_->CreateBitmap(&d);
    if (!bitmaps[i]) {
      failed = true;
      break;
    }
    // Released frame by frame, so index data and bitmaps for the whole animation are not held at
    // the same time.
    delete[] f->pixels;
    f->pixels = nullptr;
  }
  if (failed) {
    for (int32_t k = 0; k < frame_count_; ++k) render_context_->FreeBitmap(bitmaps[k]);
    delete[] bitmaps;
    delete[] records;
    error_ = kImageMemoryError;
    return nullptr;
  }
  GifAnimation* animation = new (std::nothrow)
      GifAnimation(render_context_, url, bitmaps, frame_count_, loop_count_, records);
  if (!animation) {
    for (int32_t k = 0; k < frame_count_; ++k) render_context_->FreeBitmap(bitmaps[k]);
    delete[] bitmaps;
    delete[] records;
    error_ = kImageMemoryError;
    return nullptr;
  }
  // The trailer marks a complete file and becomes the decoded status; a file cut short keeps its
  // input error as the status.
  animation->SetStatus(error_ == kImageGifTrailer ? kImageDecoded : error_);
  return animation;
}
