// The BMP decoder fed the same bytes whole and in
// reads of random sizes: the same status, error and pixels, and nothing read
// past the input.  The first byte seeds the read sizes, the second picks the
// MIME id; the rest is the file.
#include "tests/fuzz/image_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::CheckPieces(kBmpDecoder, data, size);
  return 0;
}
