// The change notice that elements, displays, boxes and widgets send each
// other through `Notify` (source, notice).
#pragma once

#include <cstdint>

// {kind, code}.  Senders of layout notices (kind 8) may pass a longer record
// that starts with these two words.
struct ControlNotice {
  int32_t kind;
  int32_t code;
};

// An image is ready: sent with the CachedImage as the source.
constexpr ControlNotice kImageReadyNotice = {3, 7};
