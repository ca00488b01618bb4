/*
 * Each record is copied into one heap block together with its link, and head and tail pointers let
 * a push at either end finish without a walk. Init must set a record size before a push can
 * succeed. Nodes link forward only, so the walks carry the predecessor along for Unlink, which
 * every removal short of a full clear goes through.
 */
#include "platform/record_list.h"

#include <cstddef>
#include <cstring>

#include "platform/sys.h"

struct RecordListNode {
  RecordListNode* next;
  // The record follows, aligned for any type.
  alignas(std::max_align_t) unsigned char record[1];
};

namespace {

// A node for 12-byte records takes kRecordOffset + 12 bytes; the array's declared length of 1
// plays no part.
constexpr size_t kRecordOffset = offsetof(RecordListNode, record);

inline void* RecordOf(RecordListNode* node) { return node ? node->record : nullptr; }

}  // namespace

int32_t RecordList::Init(int32_t size) {
  // Nodes don't store their size, so old records must go before elementSize_ changes. A refused
  // size still empties the list and keeps the previous size.
  Clear();
  if (size < 1) return -1;
  elementSize_ = size;
  return 0;
}

void RecordList::InitPointerList() { Init(static_cast<int32_t>(sizeof(void*))); }

RecordListNode* RecordList::NewNode(const void* record) {
  if (elementSize_ < 1 || !record) return nullptr;
  auto* node = static_cast<RecordListNode*>(sys_malloc(kRecordOffset + elementSize_));
  if (!node) return nullptr;
  node->next = nullptr;
  // A bytewise copy: whatever the record points to stays shared with the caller's original.
  std::memcpy(node->record, record, static_cast<size_t>(elementSize_));
  return node;
}

int32_t RecordList::PushFront(const void* record) {
  RecordListNode* node = NewNode(record);
  if (!node) return -1;
  node->next = head_;
  head_ = node;
  if (!tail_) tail_ = node;
  return 0;
}

int32_t RecordList::PushBack(const void* record) {
  RecordListNode* node = NewNode(record);
  if (!node) return -1;
  if (tail_) {
    tail_->next = node;
  } else {
    head_ = node;
  }
  tail_ = node;
  return 0;
}

// The parameter's own address is passed, so the pointer value becomes the record. Records must be
// no larger than a pointer here.
int32_t RecordList::PushBackPointer(const void* word) { return PushBack(&word); }

void* RecordList::First(RecordListIter* iter) {
  iter->list = this;
  iter->previous = nullptr;
  iter->current = head_;
  return RecordOf(iter->current);
}

void* RecordList::Next(RecordListIter* iter) {
  if (!iter->current) return nullptr;
  iter->previous = iter->current;
  iter->current = iter->current->next;
  return RecordOf(iter->current);
}

void RecordList::Unlink(RecordListNode* previous, RecordListNode* node, RecordRelease release) {
  if (previous) {
    previous->next = node->next;
  } else {
    head_ = node->next;
  }
  // Removing the only node has a null previous, so head and tail both become null.
  if (tail_ == node) tail_ = previous;
  if (release) release(node->record);
  sys_free(node);
}

void* RecordList::RemoveCurrent(RecordListIter* iter) {
  RecordListNode* node = iter->current;
  if (!node) return nullptr;
  // Step on before Unlink frees the node. The predecessor stays: with A, B, C and current B, the
  // iterator ends at previous A, current C, so a following Next would skip C.
  iter->current = node->next;
  Unlink(iter->previous, node, nullptr);
  return RecordOf(iter->current);
}

void* RecordList::FirstWordOf(RecordListNode* node) const {
  if (!node) return nullptr;
  void* word = nullptr;
  // A record shorter than a pointer fills only its own bytes of the word; the rest stay zero.
  size_t n = static_cast<size_t>(elementSize_) < sizeof word ? elementSize_ : sizeof word;
  std::memcpy(&word, node->record, n);
  return word;
}

// A stored null pointer also gives null; iter->current tells it from the end.
void* RecordList::FirstPointer(RecordListIter* iter) {
  First(iter);
  return FirstWordOf(iter->current);
}

void* RecordList::NextPointer(RecordListIter* iter) {
  Next(iter);
  return FirstWordOf(iter->current);
}

int32_t RecordList::Count() const {
  int32_t count = 0;
  for (RecordListNode* node = head_; node; node = node->next) ++count;
  return count;
}

int32_t RecordList::Count(const RecordList* list) { return list ? list->Count() : -1; }

int32_t RecordList::RemoveAt(int32_t index) { return RemoveAtWith(index, nullptr); }

int32_t RecordList::RemoveAtWith(int32_t index, RecordRelease release) {
  if (index < 0) return -1;
  RecordListNode* previous = nullptr;
  RecordListNode* node = head_;
  for (int32_t i = 0; node && i < index; ++i) {
    previous = node;
    node = node->next;
  }
  if (!node) return -1;
  Unlink(previous, node, release);
  return 0;
}

void RecordList::RemoveValue(const void* word) {
  RecordListNode* previous = nullptr;
  RecordListNode* node = head_;
  while (node) {
    RecordListNode* next = node->next;
    if (FirstWordOf(node) == word) {
      Unlink(previous, node, nullptr);
    } else {
      // Only a kept node becomes the predecessor, so runs of equal values unlink correctly.
      previous = node;
    }
    node = next;
  }
}

int32_t RecordList::RemoveFirstMatch(RecordPredicate predicate, void* argument) {
  return RemoveFirstMatchWith(predicate, argument, nullptr);
}

int32_t RecordList::RemoveFirstMatchWith(RecordPredicate predicate, void* argument,
                                         RecordRelease release) {
  RecordListNode* previous = nullptr;
  for (RecordListNode* node = head_; node; previous = node, node = node->next) {
    if (predicate(node->record, argument)) {
      Unlink(previous, node, release);
      // Returning at once keeps the loop step from reading the freed node.
      return 0;
    }
  }
  return -1;
}

void* RecordList::Find(RecordPredicate predicate, void* argument) const {
  for (RecordListNode* node = head_; node; node = node->next) {
    if (predicate(node->record, argument)) return node->record;
  }
  return nullptr;
}

void RecordList::Clear() { ClearWith(nullptr); }

void RecordList::Clear(RecordList* list) {
  if (list) list->Clear();
}

void RecordList::ClearWith(RecordRelease function) {
  RecordListNode* node = head_;
  // Detached first, so a callback that looks at the list finds it empty.
  head_ = tail_ = nullptr;
  while (node) {
    RecordListNode* next = node->next;
    if (function) function(node->record);
    sys_free(node);
    node = next;
  }
}
