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

// Kinds of notice.
enum NoticeKind : int32_t {
  kNoticeElementChanged = 1,     // an element to its own display; code: a change code
  kNoticeResource = 3,           // a requested resource to the element that waits for it
  kNoticeAncestorDisplay = 12,   // as kNoticeElementChanged, to the nearest ancestor's display
};

// What changed in an element, the code of its NotifyDisplay notices.
enum ElementChangeCode : int32_t {
  kChangeImageReplaced = 0,  // an IMG's picture was replaced
  kChangeChildAdded = 4,
  kChangeChildRemoved = 5,
  kChangeStyle = 19,
};

// The code of a kNoticeResource notice: the image asked for has arrived.
constexpr int32_t kResourceImageReady = 7;

inline bool IsImageReadyNotice(const ControlNotice* notice) {
  return notice != nullptr && notice->kind == kNoticeResource && notice->code == kResourceImageReady;
}
