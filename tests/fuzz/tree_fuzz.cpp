// The tree builder fed random text in random chunks through a document's
// write input: it must not crash, and the tree must not depend on the chunks.
#include <string>

#include "document/html_document.h"
#include "document/tree_dump.h"
#include "net/engine_services.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Writes the text as a page loader does: what the writer does not take is
// offered again with more text behind it.
std::string Build(const std::u16string& text, uint32_t seed, int32_t largest) {
  HTMLDocument document;
  if (document.OpenWriteStream() != 0) return std::string();
  fuzz::Chunks chunks(seed, largest);
  size_t offset = 0;  // first unit not taken yet
  size_t available = 0;
  int guard = 0;
  while (offset < text.size()) {
    if (++guard > static_cast<int>(4 * text.size()) + 64) fuzz::Fail("writer makes no progress");
    size_t want = largest == 0 ? text.size() : available + static_cast<size_t>(chunks.Next());
    available = want < text.size() ? want : text.size();
    int32_t taken =
        document.WriteText(text.data() + offset, static_cast<int32_t>(available - offset));
    if (taken < 0) break;
    if (static_cast<size_t>(taken) > available - offset) fuzz::Fail("took more than it was given");
    offset += static_cast<size_t>(taken);
    if (taken == 0 && available == text.size()) break;
  }
  document.CloseWriteStream();
  return DumpDocumentTree(&document);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallEngineServices();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  fuzz::Input input(data, size);
  uint32_t seed = input.Byte() * 2654435761u + 7;
  std::u16string text = fuzz::WideText(&input);
  std::string whole = Build(text, seed, 0);
  std::string chunked = Build(text, seed, 1 + static_cast<int32_t>(seed % 31));
  if (whole != chunked) fuzz::Fail("tree depends on chunking");
  return 0;
}
