#include "platform/object_hash_set.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "platform/sys.h"

namespace {

// An object with a key and a chosen hash, so chains can be arranged; `live`
// counts the objects in existence, to see what the set deletes.
class Item : public HashableObject {
 public:
  Item(int key, uint32_t hash) : key(key), hash(hash) { ++live; }
  ~Item() override { --live; }
  int32_t Equals(const HashableObject* other) const override {
    return static_cast<const Item*>(other)->key == key;
  }
  uint32_t Hash() const override { return hash; }

  int key;
  uint32_t hash;
  static int live;
};
int Item::live = 0;

int KeyFound(const ObjectHashSet& set, int key, uint32_t hash) {
  Item probe(key, hash);
  auto* found = static_cast<Item*>(set.Find(&probe));
  return found ? found->key : -1;
}

TEST(ObjectHashSet, InsertFindAndDuplicates) {
  {
    ObjectHashSet set(7);
    EXPECT_EQ(set.NodeCount(), 7u);
    auto* first = new Item(1, 8);
    EXPECT_EQ(set.Insert(first), 0);
    Item duplicate(1, 8);
    EXPECT_EQ(set.Insert(&duplicate), -1);
    EXPECT_EQ(set.Find(&duplicate), first);  // the stored one stays
    EXPECT_EQ(set.Insert(nullptr), -3);
    EXPECT_EQ(KeyFound(set, 2, 8), -1);
  }
  EXPECT_EQ(Item::live, 0);  // the destructor deleted the stored object
}

// A home node taken by another chain's member: the member moves, the new
// object takes its home, and all of them stay findable.
TEST(ObjectHashSet, HomeHeldByAnotherChain) {
  ObjectHashSet set(4);
  ASSERT_EQ(set.Insert(new Item(1, 1)), 0);  // node 1
  ASSERT_EQ(set.Insert(new Item(2, 5)), 0);  // chain of 1, in the highest free node (3)
  ASSERT_EQ(set.Insert(new Item(3, 3)), 0);  // node 3 is its home: item 2 moves
  ASSERT_EQ(set.Insert(new Item(4, 9)), 0);  // chain of 1 again
  EXPECT_EQ(KeyFound(set, 1, 1), 1);
  EXPECT_EQ(KeyFound(set, 2, 5), 2);
  EXPECT_EQ(KeyFound(set, 3, 3), 3);
  EXPECT_EQ(KeyFound(set, 4, 9), 4);
  // Full now: a new object is refused, the others remain.
  Item extra(5, 0);
  EXPECT_EQ(set.Insert(&extra), -2);
  EXPECT_EQ(KeyFound(set, 2, 5), 2);
  set.Clear();
  EXPECT_EQ(Item::live, 1);  // only `extra`
  EXPECT_EQ(KeyFound(set, 1, 1), -1);
  EXPECT_EQ(set.Insert(new Item(6, 2)), 0);  // the nodes are free again
}

// Removing the head of a chain hands the head's object to the caller and
// keeps the next member (now held at home) alive and findable.
TEST(ObjectHashSet, RemoveHandsObjectsBackWithoutDeleting) {
  ObjectHashSet set(5);
  auto* head = new Item(1, 2);
  auto* second = new Item(2, 7);
  auto* third = new Item(3, 12);
  ASSERT_EQ(set.Insert(head), 0);
  ASSERT_EQ(set.Insert(second), 0);
  ASSERT_EQ(set.Insert(third), 0);

  Item key(1, 2);
  EXPECT_EQ(set.Remove(&key), head);
  EXPECT_EQ(Item::live, 4);  // nothing deleted
  delete head;
  EXPECT_EQ(KeyFound(set, 2, 7), 2);
  EXPECT_EQ(KeyFound(set, 3, 12), 3);
  EXPECT_EQ(set.Remove(&key), nullptr);

  Item third_key(3, 12);
  EXPECT_EQ(set.Remove(&third_key), third);  // a member away from home
  delete third;
  Item second_key(2, 7);
  EXPECT_EQ(set.Remove(&second_key), second);  // a lone head
  delete second;
  EXPECT_EQ(Item::live, 3);
  // Every node is free again.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(set.Insert(new Item(10 + i, 2)), 0);
}

// Random inserts and removals with many collisions agree with a map.
TEST(ObjectHashSet, AgreesWithAMapUnderChurn) {
  ObjectHashSet set(23);
  std::map<int, Item*> model;
  std::mt19937 random(5);
  for (int step = 0; step < 4000; ++step) {
    int key = static_cast<int>(random() % 40);
    uint32_t hash = static_cast<uint32_t>(key * 7 % 11);  // few homes, long chains
    Item probe(key, hash);
    if (random() % 2) {
      auto* item = new Item(key, hash);
      int32_t r = set.Insert(item);
      if (model.count(key)) {
        EXPECT_EQ(r, -1);
        delete item;
      } else if (model.size() == 23) {
        EXPECT_EQ(r, -2);
        delete item;
      } else {
        EXPECT_EQ(r, 0);
        model[key] = item;
      }
    } else {
      HashableObject* removed = set.Remove(&probe);
      auto it = model.find(key);
      EXPECT_EQ(removed, it == model.end() ? nullptr : it->second);
      if (it != model.end()) model.erase(it);
      delete removed;
    }
    for (const auto& entry : model) {
      Item k(entry.first, entry.second->hash);
      ASSERT_EQ(set.Find(&k), entry.second) << "step " << step;
    }
  }
}

TEST(ObjectHashSet, NoMemoryLeavesASetWithoutNodes) {
  sys_debug_fail_allocations(0);
  ObjectHashSet set(1987);
  sys_debug_fail_allocations(-1);
  EXPECT_EQ(set.NodeCount(), 0u);
  Item item(1, 1);
  EXPECT_EQ(set.Insert(&item), -3);
  EXPECT_EQ(set.Find(&item), nullptr);
  EXPECT_EQ(set.Remove(&item), nullptr);
  set.Reset(3);
  EXPECT_EQ(set.NodeCount(), 3u);
  EXPECT_EQ(set.Insert(new Item(2, 2)), 0);
}

}  // namespace
