/*
 * Decodes a JPEG through libjpeg, feeding it from the buffer that the base image decoder refills.
 * Decode sets up the error and source managers, marks the recovery point and calls ReadImage,
 * which fills pixels_ and the descriptor from which the cached image is made. During that call the
 * library asks JpegFillInputBuffer and JpegSkipInputData for bytes, and a fatal error leaves
 * through JpegErrorExit, which jumps back into Decode for cleanup.
 */
#include "net/jpeg_decoder.h"

#include <cstring>
#include <new>

#include <jerror.h>

#include "layout/image_zoom.h"
#include "platform/image_descriptor.h"

namespace {

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr info) {
  // An empty buffer makes the library call JpegFillInputBuffer for its first byte.
  info->src->bytes_in_buffer = 0;
  info->src->next_input_byte = nullptr;
}

// A bad restart marker ends the picture.
boolean ResyncToRestart(j_decompress_ptr info, int) {
  JpegErrorExit(reinterpret_cast<j_common_ptr>(info));
  return FALSE;
}

void TermSource(j_decompress_ptr) {}

// Warnings (a premature end, corrupt data) are not printed.
void QuietOutput(j_common_ptr) {}

}  // namespace

void JpegErrorExit(j_common_ptr info) {
  // The cast holds because the library's manager is the first member of ErrorManager. The jump
  // skips the rest of the library's frames, so callers set error_ beforehand when they want
  // something other than the format error.
  auto* errors = reinterpret_cast<JpegImageDecoder::ErrorManager*>(info->err);
  JpegImageDecoder* decoder = errors->decoder;
  decoder->armed_ = false;
  std::longjmp(decoder->jump_, 1);
}

boolean JpegFillInputBuffer(j_decompress_ptr info) {
  auto* source = reinterpret_cast<JpegImageDecoder::Source*>(info->src);
  JpegImageDecoder* decoder = source->decoder;
  // The library is done with everything it was handed.
  if (source->handed > 0) decoder->Consume(source->handed);
  // Cleared so that the two bytes of the made-up end marker below are not later consumed from the
  // decoder's own buffer.
  source->handed = 0;
  decoder->Refill(ImageDecoder::kBufferSize);
  if (decoder->error_) JpegErrorExit(reinterpret_cast<j_common_ptr>(info));
  if (decoder->available_ <= 0) {
    // The data ended: an end-of-image marker finishes what arrived.
    WARNMS(info, JWRN_JPEG_EOF);
    info->src->next_input_byte = kEndOfImage;
    info->src->bytes_in_buffer = 2;
    return TRUE;
  }
  // The library reads straight from the decoder's buffer, so these bytes are only noted here and
  // are consumed at the next refill, when it has finished with them.
  source->handed = decoder->available_;
  info->src->next_input_byte = decoder->position_;
  info->src->bytes_in_buffer = static_cast<size_t>(decoder->available_);
  return TRUE;
}

void JpegSkipInputData(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  // A skip may span several refills. With 100 bytes buffered and 250 to skip, the first pass drops
  // 100 and refills; if 200 arrive, the loop ends with 150 left, and 50 stay readable.
  while (count > static_cast<long>(info->src->bytes_in_buffer)) {
    count -= static_cast<long>(info->src->bytes_in_buffer);
    info->src->bytes_in_buffer = 0;
    JpegFillInputBuffer(info);
    // Past the end only the end-of-image marker is left.
    if (info->src->next_input_byte == kEndOfImage) return;
  }
  info->src->next_input_byte += count;
  info->src->bytes_in_buffer -= static_cast<size_t>(count);
}

JpegImageDecoder::JpegImageDecoder() = default;

JpegImageDecoder::~JpegImageDecoder() {
  if (created_) jpeg_destroy_decompress(&info_);
  FreeBuffers();
  delete source_;
}

void JpegImageDecoder::FreeBuffers() {
  // Clearing the pointers lets the destructor call this again after Decode has already freed the
  // buffers.
  delete[] pixels_;
  pixels_ = nullptr;
  delete[] rows_;
  rows_ = nullptr;
}

int32_t JpegImageDecoder::InstallSource(j_decompress_ptr info) {
  if (!source_) source_ = new (std::nothrow) Source{};
  if (!source_) return -1;
  source_->decoder = this;
  source_->handed = 0;
  source_->manager.init_source = InitSource;
  source_->manager.fill_input_buffer = JpegFillInputBuffer;
  source_->manager.skip_input_data = JpegSkipInputData;
  source_->manager.resync_to_restart = ResyncToRestart;
  source_->manager.term_source = TermSource;
  source_->manager.bytes_in_buffer = 0;
  source_->manager.next_input_byte = nullptr;
  info->src = &source_->manager;
  return 0;
}

// Every resource lives in the decoder, so the error exit's jump back to
// Decode leaves nothing behind in this frame.
void JpegImageDecoder::ReadImage(j_decompress_ptr info) {
  jpeg_read_header(info, TRUE);
  info->out_color_space = JCS_RGB;
  info->dct_method = JDCT_IFAST;
  info->do_fancy_upsampling = FALSE;
  // A denominator of 4 turns a picture 800 pixels wide into one of 200; 3 is treated as 2. Values
  // outside 1 to 4 leave the library's own scale in place.
  int32_t denominator = GetJpegScaleDenominator();
  if (denominator >= 1 && denominator <= 4) {
    // Only halves and quarters: this library would make 3 into 3/8.
    info->scale_num = 1;
    info->scale_denom = denominator == 3 ? 2 : static_cast<unsigned int>(denominator);
  }
  jpeg_calc_output_dimensions(info);
  // Checked after scaling and before any pixel memory is taken. The product is formed in 64 bits
  // so it cannot wrap, and the side limit keeps the 16-bit width_ and height_ below exact.
  if (int64_t{info->output_width} * info->output_height > kMaxImagePixels ||
      info->output_width > 0xFFFF || info->output_height > 0xFFFF) {
    error_ = kImageMemoryError;
    JpegErrorExit(reinterpret_cast<j_common_ptr>(info));
  }
  jpeg_start_decompress(info);
  width_ = static_cast<uint16_t>(info->output_width);
  height_ = static_cast<uint16_t>(info->output_height);
  const size_t stride = size_t{width_} * info->output_components;
  rows_ = new (std::nothrow) JSAMPROW[height_ ? height_ : 1];
  pixels_ = new (std::nothrow) uint8_t[stride * height_ + 1];
  // Three components per pixel are what the RGB descriptor below promises.
  if (!rows_ || !pixels_ || info->output_components != 3) {
    error_ = !rows_ || !pixels_ ? kImageMemoryError : kImageFormatError;
    JpegErrorExit(reinterpret_cast<j_common_ptr>(info));
  }
  // Row pointers let the library write several lines per call; at a width of 100 the stride is
  // 300, so row 2 starts at byte 600.
  for (uint16_t y = 0; y < height_; ++y) rows_[y] = pixels_ + stride * y;
  // A call may deliver fewer lines than asked for, so each one continues at output_scanline.
  while (info->output_scanline < info->output_height) {
    JDIMENSION got = jpeg_read_scanlines(info, rows_ + info->output_scanline,
                                         info->output_height - info->output_scanline);
    if (got == 0) break;
  }
  jpeg_finish_decompress(info);
  descriptor_ = ImageDescriptor{};
  descriptor_.width = width_;
  descriptor_.height = height_;
  descriptor_.bytes_per_row = static_cast<int32_t>(stride);
  descriptor_.format = kImageFormatRgb;
  descriptor_.pixels = pixels_;
}

CachedImage* JpegImageDecoder::Decode(const char16_t* url) {
  if (!HasBuffer()) {
    error_ = kImageMemoryError;
    return nullptr;
  }
  ApplyZoomToLocalJpeg(url);
  info_.err = jpeg_std_error(&errors_.manager);
  errors_.manager.error_exit = JpegErrorExit;
  errors_.manager.output_message = QuietOutput;
  errors_.decoder = this;
  jpeg_create_decompress(&info_);
  created_ = true;
  if (InstallSource(&info_) != 0) {
    jpeg_destroy_decompress(&info_);
    created_ = false;
    error_ = kImageMemoryError;
    SetJpegScaleDenominator(1);
    return nullptr;
  }
  armed_ = true;
  // Answers 0 when the recovery point is set and 1 when JpegErrorExit jumps back, so this block is
  // the failure path of ReadImage.
  if (setjmp(jump_)) {
    armed_ = false;
    // A reason recorded before the jump, such as the memory error, is kept.
    if (error_ == 0) error_ = kImageFormatError;
    jpeg_destroy_decompress(&info_);
    created_ = false;
    FreeBuffers();
    delete source_;
    source_ = nullptr;
    SetJpegScaleDenominator(1);
    return nullptr;
  }
  ReadImage(&info_);
  armed_ = false;
  jpeg_destroy_decompress(&info_);
  created_ = false;
  delete source_;
  source_ = nullptr;
  // The denominator is shared state outside the decoder; each way out after the zoom was applied
  // sets it back to 1 so the next picture is not shrunk by it.
  SetJpegScaleDenominator(1);
  // The descriptor points into pixels_, so the buffers are freed only after the image is made.
  CachedImage* image = MakeBitmapImage(&descriptor_, url);
  FreeBuffers();
  return image;
}
