#include "platform/object_hash_set.h"

#include "platform/sys.h"

ObjectHashSet::ObjectHashSet(uint32_t nodeCount) {
  freeList_.object = nullptr;
  freeList_.previous = freeList_.next = &freeList_;
  Reset(nodeCount);
}

ObjectHashSet::~ObjectHashSet() {
  Clear();
  sys_free(nodes_);
}

void ObjectHashSet::BuildFreeList() {
  freeList_.previous = freeList_.next = &freeList_;
  // Nodes go to the front in index order, so the highest index is taken first.
  for (uint32_t i = 0; i < count_; ++i) FreeNode(&nodes_[i]);
}

void ObjectHashSet::Reset(uint32_t nodeCount) {
  Clear();
  sys_free(nodes_);
  nodes_ = nullptr;
  count_ = 0;
  freeList_.previous = freeList_.next = &freeList_;
  if (nodeCount < 1) return;
  nodes_ = static_cast<Node*>(sys_calloc(nodeCount, sizeof(Node)));
  if (!nodes_) return;
  count_ = nodeCount;
  BuildFreeList();
}

ObjectHashSet::Node* ObjectHashSet::TakeFreeNode() {
  Node* node = freeList_.next;
  if (node == &freeList_) return nullptr;
  node->previous->next = node->next;
  node->next->previous = node->previous;
  return node;
}

// A freed node that still holds an object deletes it; callers that hand the
// object on clear the node first.
void ObjectHashSet::FreeNode(Node* node) {
  if (node->object) {
    delete node->object;
    node->object = nullptr;
  }
  node->previous = &freeList_;
  node->next = freeList_.next;
  freeList_.next->previous = node;
  freeList_.next = node;
}

int32_t ObjectHashSet::Insert(HashableObject* object) {
  if (!object || !nodes_) return -3;
  uint32_t hash = object->Hash();
  uint32_t home = hash % count_;
  Node* s = &nodes_[home];
  if (!s->object) {
    // s is free: take it off the free list as a chain of one.
    s->previous->next = s->next;
    s->next->previous = s->previous;
    s->object = object;
    s->hash = hash;
    s->previous = s->next = s;
    return 0;
  }
  if (HomeOf(s) != home) {
    // s holds a member of another chain: move that member to a free node.
    Node* moved = TakeFreeNode();
    if (!moved) return -2;
    moved->object = s->object;
    moved->hash = s->hash;
    moved->previous = s->previous;
    moved->next = s->next;
    s->previous->next = moved;
    s->next->previous = moved;
    s->object = object;
    s->hash = hash;
    s->previous = s->next = s;
    return 0;
  }
  Node* node = s;
  do {
    if (node->hash == hash && object->Equals(node->object)) return -1;
    node = node->next;
  } while (node != s);
  Node* added = TakeFreeNode();
  if (!added) return -2;
  added->object = object;
  added->hash = hash;
  added->next = s;
  added->previous = s->previous;
  s->previous->next = added;
  s->previous = added;
  return 0;
}

ObjectHashSet::Node* ObjectHashSet::FindNode(const HashableObject* key) const {
  if (!key || !nodes_) return nullptr;
  uint32_t hash = key->Hash();
  uint32_t home = hash % count_;
  Node* s = &nodes_[home];
  if (!s->object || HomeOf(s) != home) return nullptr;
  Node* node = s;
  do {
    if (node->hash == hash && key->Equals(node->object)) return node;
    node = node->next;
  } while (node != s);
  return nullptr;
}

HashableObject* ObjectHashSet::Find(const HashableObject* key) const {
  Node* node = FindNode(key);
  return node ? node->object : nullptr;
}

HashableObject* ObjectHashSet::Remove(const HashableObject* key) {
  Node* node = FindNode(key);
  if (!node) return nullptr;
  HashableObject* found = node->object;
  Node* s = &nodes_[HomeOf(key)];
  Node* freed = node;
  if (node == s && s->next != s) {
    // The head stays at home: it takes over the next member's object, and
    // that member's node is cleared before it is freed (freeing a node that
    // holds an object deletes it).
    freed = s->next;
    s->object = freed->object;
    s->hash = freed->hash;
  }
  freed->previous->next = freed->next;
  freed->next->previous = freed->previous;
  freed->object = nullptr;
  FreeNode(freed);
  return found;
}

void ObjectHashSet::Clear() {
  if (!nodes_) return;
  for (uint32_t i = 0; i < count_; ++i) {
    delete nodes_[i].object;
    nodes_[i].object = nullptr;
  }
  BuildFreeList();
}
