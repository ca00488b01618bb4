/*
 * Keeps visited pages in a fixed array used as a stack, and owns the strings of the entries below
 * count_. Push adds at the end; Pop hands a string over, while PeekFromEnd and FindLastForDocument
 * only lend it.
 */
#include "browser/history_list.h"

#include "platform/sys.h"
#include "platform/wide_string.h"

HistoryList::HistoryList(int32_t capacity) {
  if (capacity <= 0) return;
  // The memory is raw: slots from count_ upwards hold nothing valid until Push fills them.
  entries_ = static_cast<HistoryEntry*>(sys_malloc(sizeof(HistoryEntry) * static_cast<size_t>(capacity)));
  if (entries_ != nullptr) capacity_ = capacity;
}

HistoryList::~HistoryList() { Free(); }

void HistoryList::Push(char16_t* url, int32_t scroll_x, int32_t scroll_y, HTMLDocument* document) {
  if (entries_ == nullptr || url == nullptr) {
    FreeWideString(url);
    return;
  }
  if (count_ > 0) {
    HistoryEntry& newest = entries_[count_ - 1];
    if (newest.document == document && sys_wcscmp(newest.url, url) == 0) {
      newest.scroll_x = scroll_x;
      newest.scroll_y = scroll_y;
      FreeWideString(url);
      return;
    }
  }
  // With capacity 3 holding A, B, C, pushing D frees A, moves two entries down and writes D at
  // index 2.
  if (count_ == capacity_) {
    FreeWideString(entries_[0].url);
    sys_memmove(entries_, entries_ + 1, sizeof(HistoryEntry) * static_cast<size_t>(count_ - 1));
    --count_;
  }
  HistoryEntry& entry = entries_[count_++];
  entry.url = url;
  entry.document = document;
  entry.scroll_x = scroll_x;
  entry.scroll_y = scroll_y;
}

int32_t HistoryList::Pop(HistoryEntry* out) {
  if (count_ == 0) return 0;
  *out = entries_[--count_];
  entries_[count_].url = nullptr;
  return 1;
}

int32_t HistoryList::PeekFromEnd(HistoryEntry* out, int32_t k) const {
  // With three entries, k = 0 reads index 2, k = 2 reads index 0, and k = 3 is refused.
  if (k < 0 || k >= count_) return 0;
  *out = entries_[count_ - 1 - k];
  return 1;
}

int32_t HistoryList::FindLastForDocument(HistoryEntry* out, const HTMLDocument* document) const {
  for (int32_t i = count_ - 1; i >= 0; --i) {
    if (entries_[i].document == document) {
      *out = entries_[i];
      return 1;
    }
  }
  return 0;
}

void HistoryList::ForgetDocument(const HTMLDocument* document) {
  int32_t kept = 0;
  for (int32_t i = 0; i < count_; ++i) {
    if (entries_[i].document == document) {
      FreeWideString(entries_[i].url);
    } else {
      // kept never passes i, so no unvisited entry is overwritten.
      entries_[kept++] = entries_[i];
    }
  }
  count_ = kept;
}

void HistoryList::Clear() {
  for (int32_t i = 0; i < count_; ++i) FreeWideString(entries_[i].url);
  count_ = 0;
}

void HistoryList::Free() {
  // The strings are reachable only through the array, so they go first.
  Clear();
  sys_free(entries_);
  entries_ = nullptr;
  capacity_ = 0;
}
