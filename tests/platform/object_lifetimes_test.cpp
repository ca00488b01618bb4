#include "platform/object_lifetimes.h"

#include <gtest/gtest.h>

#include "platform/sys.h"

namespace {

class Counted : public RefCounted {
 public:
  explicit Counted(int* deleted) : deleted_(deleted) {}
  void DeleteThis() override {
    ++*deleted_;
    delete this;
  }

 private:
  int* deleted_;
};

TEST(RefCounted, LastReleaseDeletesOnce) {
  int deleted = 0;
  Counted* fresh = new Counted(&deleted);
  EXPECT_EQ(fresh->GetRefCount(), 1u);
  fresh->Release();  // count 1: goes at once
  EXPECT_EQ(deleted, 1);

  Counted* shared = new Counted(&deleted);
  shared->AddRef();
  shared->AddRef();
  EXPECT_EQ(shared->GetRefCount(), 3u);
  shared->Release();
  shared->Release();
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(shared->GetRefCount(), 1u);
  shared->Release();
  EXPECT_EQ(deleted, 2);

  Counted* destroyed = new Counted(&deleted);
  destroyed->AddRef();
  destroyed->Destroy();  // regardless of the count
  EXPECT_EQ(deleted, 3);
}

class Target : public Referable {
 public:
  int value = 7;
};

TEST(WeakRef, HoldersSeeNullOnceTheObjectDies) {
  Target* target = new Target;
  WeakRef* first = target->GetWeakRef();
  WeakRef* second = target->GetWeakRef();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);  // one block per object
  EXPECT_EQ(first->count, 3u);
  EXPECT_EQ(first->Get(), target);
  ASSERT_NE(first->GetAs<Target>(), nullptr);
  EXPECT_EQ(first->GetAs<Target>()->value, 7);

  delete target;
  EXPECT_EQ(first->count, 2u);  // the object's own count is gone
  EXPECT_EQ(first->Get(), nullptr);
  EXPECT_EQ(second->GetAs<Target>(), nullptr);
  first->Release();
  EXPECT_EQ(second->count, 1u);
  second->Release();  // frees the block (a leak or double free shows under the sanitizer build)
}

TEST(WeakRef, BlockOutlivesHoldersOrObjectWhicheverIsLast) {
  Target* target = new Target;
  WeakRef* ref = target->GetWeakRef();
  ref->Release();  // the holder lets go first; the object still holds the block
  WeakRef* again = target->GetWeakRef();
  EXPECT_EQ(again, ref);
  EXPECT_EQ(again->count, 2u);
  ReleaseWeakRef(again);
  ReleaseWeakRef(nullptr);
  delete target;

  // An object nobody asked for a block frees none.
  delete new Target;
}

TEST(WeakRef, AnUnsharedBlockIsDroppedAndASharedOneKept) {
  Target* target = new Target;
  WeakRef* held = target->GetWeakRef();
  target->DropUnsharedWeakRef();  // a holder shares it: nothing happens
  EXPECT_EQ(held->count, 2u);
  EXPECT_EQ(held->Get(), target);
  held->Release();
  target->DropUnsharedWeakRef();  // now only the object's own count is left
  target->DropUnsharedWeakRef();  // and without a block it does nothing
  WeakRef* fresh = target->GetWeakRef();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->count, 2u);
  EXPECT_EQ(fresh->Get(), target);
  delete target;
  EXPECT_EQ(fresh->Get(), nullptr);
  fresh->Release();  // a leak or double free shows under the sanitizer build
}

TEST(WeakRef, OutOfMemoryGivesNullAndStoresNothing) {
  Target target;
  sys_debug_fail_allocations(0);
  WeakRef* none = target.GetWeakRef();
  sys_debug_fail_allocations(-1);
  EXPECT_EQ(none, nullptr);
  WeakRef* ref = target.GetWeakRef();
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->count, 2u);  // a fresh block: the failed call left nothing behind
  ref->Release();
}

TEST(ObjectRefSlot, CountsSlotsAndNeverDeletes) {
  int font = 42;
  ObjectReference holder(&font);
  EXPECT_EQ(holder.GetCount(), 0);

  ObjectRefSlot a;
  ObjectRefSlot b;
  EXPECT_EQ(a.Get(), nullptr);
  a.Init(&holder);
  b.Assign(&holder);
  EXPECT_EQ(holder.GetCount(), 2);
  EXPECT_EQ(a.GetAs<int>(), &font);
  EXPECT_EQ(a.GetHolder(), &holder);

  a.Assign(&holder);  // the same holder: raised, then lowered, still held
  EXPECT_EQ(holder.GetCount(), 2);
  EXPECT_EQ(a.GetHolder(), &holder);

  int other_font = 43;
  ObjectReference other(&other_font);
  a.Assign(&other);
  EXPECT_EQ(holder.GetCount(), 1);
  EXPECT_EQ(other.GetCount(), 1);
  EXPECT_EQ(*a.GetAs<int>(), 43);

  a.Assign(nullptr);
  EXPECT_EQ(other.GetCount(), 0);
  EXPECT_EQ(a.Get(), nullptr);
  b.Clear();
  b.Clear();
  EXPECT_EQ(holder.GetCount(), 0);

  holder.Release();  // below 0 is ignored
  EXPECT_EQ(holder.GetCount(), 0);
}

}  // namespace
