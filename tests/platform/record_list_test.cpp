/*
 * Exercises a linked list that stores copies of fixed-size records, checking order, removal,
 * release callbacks and failure results. A list needs its record size from Init, or a setup by
 * InitPointerList, before it takes records. Walks go through an iterator that the caller owns:
 * First positions it, Next advances it and RemoveCurrent deletes at it, and each hands back a
 * record or null. The fixture gives its tests an initialised list, and a global vector logs the
 * order in which the release callback ran.
 */
#include "platform/record_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/sys.h"

namespace {

struct Job {
  // Has to stay the first field: FirstPointer reads the start of a record as a pointer, and the
  // first test expects to get this one back.
  void* owner;
  int32_t value;
};

std::vector<int32_t> Values(RecordList& list) {
  std::vector<int32_t> values;
  RecordListIter iter;
  for (auto* job = static_cast<Job*>(list.First(&iter)); job;
       job = static_cast<Job*>(list.Next(&iter))) {
    values.push_back(job->value);
  }
  return values;
}

int32_t ValueIs(void* record, void* argument) {
  return static_cast<Job*>(record)->value == *static_cast<int32_t*>(argument);
}

// Global because the release callback receives only the record, with no argument to carry a
// destination. SetUp empties it so that values from one test do not reach the next.
std::vector<int32_t> released;
void Release(void* record) { released.push_back(static_cast<Job*>(record)->value); }

class RecordListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(list.Init(sizeof(Job)), 0);
    released.clear();
  }
  // Appends to whatever the list already holds. A failed ASSERT in here returns from Fill only, so
  // the calling test still runs on.
  void Fill(std::initializer_list<int32_t> values) {
    for (int32_t v : values) {
      Job job{nullptr, v};
      ASSERT_EQ(list.PushBack(&job), 0);
    }
  }
  RecordList list;
};

TEST_F(RecordListTest, PushesCopyRecordsInOrder) {
  Job job{&job, 2};
  ASSERT_EQ(list.PushBack(&job), 0);
  job.value = 3;
  ASSERT_EQ(list.PushBack(&job), 0);
  job.value = 1;
  ASSERT_EQ(list.PushFront(&job), 0);
  job.value = 99;  // the list holds copies
  EXPECT_EQ(Values(list), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(list.Count(), 3);
  RecordListIter iter;
  EXPECT_EQ(list.FirstPointer(&iter), &job);
  // Past the end the walk keeps answering null.
  list.First(&iter);
  // Starting at record 1, the three steps reach 2, 3 and then null.
  for (int i = 0; i < 3; ++i) list.Next(&iter);
  EXPECT_EQ(list.Next(&iter), nullptr);
  EXPECT_EQ(list.Next(&iter), nullptr);
}

TEST_F(RecordListTest, RemoveCurrentKeepsHeadAndTailRight) {
  Fill({1, 2, 3});
  RecordListIter iter;
  list.First(&iter);
  list.Next(&iter);
  list.Next(&iter);  // at 3, the tail
  // Null means here that nothing follows the removed tail, not that the removal failed.
  EXPECT_EQ(list.RemoveCurrent(&iter), nullptr);
  EXPECT_EQ(list.RemoveCurrent(&iter), nullptr);  // no current node any more
  Fill({4});  // links after 2, the new tail
  EXPECT_EQ(Values(list), (std::vector<int32_t>{1, 2, 4}));

  // Removing at the head while walking.
  auto* next = static_cast<Job*>(list.RemoveCurrent((list.First(&iter), &iter)));
  // The comma expression first puts the iterator back on 1; removing that record returns its
  // successor 2, the new head.
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->value, 2);
  EXPECT_EQ(Values(list), (std::vector<int32_t>{2, 4}));

  // Removing every record empties the list; it is usable again afterwards.
  for (void* r = list.First(&iter); r;) r = list.RemoveCurrent(&iter);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.First(&iter), nullptr);
  Fill({7});
  Job front{nullptr, 6};
  list.PushFront(&front);
  EXPECT_EQ(Values(list), (std::vector<int32_t>{6, 7}));
}

TEST_F(RecordListTest, RemoveByIndexValueAndPredicate) {
  Fill({10, 11, 12, 13});
  EXPECT_EQ(list.RemoveAt(4), -1);
  EXPECT_EQ(list.RemoveAt(-1), -1);
  // Release reads the value out of the record, so the callback must run while the record is still
  // allocated.
  EXPECT_EQ(list.RemoveAtWith(3, Release), 0);  // the tail
  EXPECT_EQ(list.RemoveAt(0), 0);
  EXPECT_EQ(released, (std::vector<int32_t>{13}));
  EXPECT_EQ(Values(list), (std::vector<int32_t>{11, 12}));
  Fill({14});
  EXPECT_EQ(Values(list), (std::vector<int32_t>{11, 12, 14}));

  int32_t key = 12;
  EXPECT_EQ(static_cast<Job*>(list.Find(ValueIs, &key))->value, 12);
  EXPECT_EQ(list.RemoveFirstMatchWith(ValueIs, &key, Release), 0);
  EXPECT_EQ(list.RemoveFirstMatch(ValueIs, &key), -1);
  EXPECT_EQ(list.Find(ValueIs, &key), nullptr);
  EXPECT_EQ(released, (std::vector<int32_t>{13, 12}));

  list.ClearWith(Release);
  // Clearing releases from head to tail, which adds 11 and then 14.
  EXPECT_EQ(released, (std::vector<int32_t>{13, 12, 11, 14}));
  EXPECT_EQ(list.Count(), 0);
}

TEST(RecordList, PointerListsAndRemoveValue) {
  RecordList list;
  list.InitPointerList();
  int a, b;
  for (void* p : {static_cast<void*>(&a), static_cast<void*>(&b), static_cast<void*>(&a)}) {
    ASSERT_EQ(list.PushBackPointer(p), 0);
  }
  // The list holds a, b, a, so one call has to unlink both the head and the tail.
  list.RemoveValue(&a);  // every record holding it
  RecordListIter iter;
  EXPECT_EQ(list.FirstPointer(&iter), &b);
  EXPECT_EQ(list.NextPointer(&iter), nullptr);
  list.RemoveValue(&b);
  EXPECT_EQ(list.Count(), 0);
  ASSERT_EQ(list.PushBackPointer(&a), 0);  // the tail was reset too
  EXPECT_EQ(list.FirstPointer(&iter), &a);
}

TEST(RecordList, BadSizesNullListsAndNoMemory) {
  RecordList list;
  int32_t value = 1;
  EXPECT_EQ(list.Init(0), -1);
  EXPECT_EQ(list.PushBack(&value), -1);
  EXPECT_EQ(RecordList::Count(nullptr), -1);
  RecordList::Clear(nullptr);

  ASSERT_EQ(list.Init(sizeof value), 0);
  ASSERT_EQ(list.PushBack(&value), 0);
  // From here the next allocation fails, until -1 turns that off again. A failed push must leave
  // the one stored record in place and the list usable.
  sys_debug_fail_allocations(0);
  EXPECT_EQ(list.PushBack(&value), -1);
  EXPECT_EQ(list.PushFront(&value), -1);
  sys_debug_fail_allocations(-1);
  EXPECT_EQ(RecordList::Count(&list), 1);
  ASSERT_EQ(list.PushBack(&value), 0);
  EXPECT_EQ(list.Count(), 2);
}

}  // namespace
