// RecordList: a singly linked list that stores copies of fixed-size records
// (job queues, handler lists, pending loads, cookie lists, dirty rectangles),
// walked with a RecordListIter that can remove records while walking.
#pragma once

#include <cstdint>

struct RecordListNode;
class RecordList;

// {list, previous node, current node}; lives on the caller's stack.
struct RecordListIter {
  RecordList* list = nullptr;
  RecordListNode* previous = nullptr;
  RecordListNode* current = nullptr;
};

// Callbacks: a predicate answers non-zero for a match; a release function is
// called on a record before its node is freed.
using RecordPredicate = int32_t (*)(void* record, void* argument);
using RecordRelease = void (*)(void* record);

class RecordList {
 public:
  RecordList() = default;
  ~RecordList() { Clear(); }
  RecordList(const RecordList&) = delete;
  RecordList& operator=(const RecordList&) = delete;

  // An empty list of records of `size` bytes; -1 when size < 1.
  int32_t Init(int32_t size);
  // An empty list whose records are single pointers.
  void InitPointerList();

  // Copy the record into a new node at the head or tail; -1 without memory
  // (or before Init).
  int32_t PushFront(const void* record);
  int32_t PushBack(const void* record);
  int32_t PushBackPointer(const void* word);

  // Walking.  Records are pointers into their nodes, valid until removed.
  void* First(RecordListIter* iter);
  void* Next(RecordListIter* iter);
  // Unlinks and frees the current node, moves to the following one and
  // returns its record (null at the end or when there is no current node).
  void* RemoveCurrent(RecordListIter* iter);
  // The same walk answering the first pointer-sized word of each record
  // (null at the end).
  void* FirstPointer(RecordListIter* iter);
  void* NextPointer(RecordListIter* iter);

  int32_t Count() const;
  static int32_t Count(const RecordList* list);  // -1 for a null list

  // Remove by 0-based index; -1 when out of range.
  int32_t RemoveAt(int32_t index);
  int32_t RemoveAtWith(int32_t index, RecordRelease release);
  // Removes every record whose first word equals `word`.
  void RemoveValue(const void* word);
  // Remove the first record matching the predicate; 0, or -1 when none.
  int32_t RemoveFirstMatch(RecordPredicate predicate, void* argument);
  int32_t RemoveFirstMatchWith(RecordPredicate predicate, void* argument, RecordRelease release);
  // The first record matching the predicate, or null.
  void* Find(RecordPredicate predicate, void* argument) const;

  // Frees every node; a null list is ignored.
  void Clear();
  static void Clear(RecordList* list);
  // Calls the function on each record, then frees the nodes.
  void ClearWith(RecordRelease function);

  int32_t ElementSize() const { return elementSize_; }

 private:
  RecordListNode* NewNode(const void* record);
  // Unlinks `node`, whose predecessor is `previous` (null at the head).
  void Unlink(RecordListNode* previous, RecordListNode* node, RecordRelease release);
  void* FirstWordOf(RecordListNode* node) const;

  int32_t elementSize_ = 0;
  RecordListNode* head_ = nullptr;
  RecordListNode* tail_ = nullptr;
};
