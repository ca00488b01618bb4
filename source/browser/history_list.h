// The bounded lists of visited pages behind back and forward.  Each entry
// remembers the page's printable address, the document that showed it and
// the scroll position it was left at; the newest entry is the last.
#pragma once

#include <cstdint>

class HTMLDocument;

struct HistoryEntry {
  char16_t* url = nullptr;           // owned by the entry (or by whoever took it out)
  HTMLDocument* document = nullptr;  // not owned
  int32_t scroll_x = 0;
  int32_t scroll_y = 0;
};

class HistoryList {
 public:
  static constexpr int32_t kBrowserCapacity = 20;

  // Room for `capacity` entries; without memory the capacity is 0 and
  // nothing is ever stored.
  explicit HistoryList(int32_t capacity);
  ~HistoryList();
  HistoryList(const HistoryList&) = delete;
  HistoryList& operator=(const HistoryList&) = delete;

  // Takes ownership of `url`.  The same document and address as the newest
  // entry only update its scroll position (the given text is freed); a full
  // list drops its oldest entry first.  Without an array or a URL nothing is
  // stored (the URL is freed).
  void Push(char16_t* url, int32_t scroll_x, int32_t scroll_y, HTMLDocument* document);
  // Moves the newest entry out, URL and all: 1, or 0 when empty.
  int32_t Pop(HistoryEntry* out);
  // Copies the entry k places before the newest (0 = newest) without
  // removing it; the URL stays the list's.  0 when there is none.
  int32_t PeekFromEnd(HistoryEntry* out, int32_t k) const;
  // Copies the newest entry of the document (URL still the list's); 0 when
  // there is none.
  int32_t FindLastForDocument(HistoryEntry* out, const HTMLDocument* document) const;
  // Frees every entry of the document, keeping the order of the others.
  void ForgetDocument(const HTMLDocument* document);
  // Frees every URL; the count becomes 0.
  void Clear();
  // Clears and frees the array (the capacity becomes 0).
  void Free();

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }

 private:
  HistoryEntry* entries_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};
