// ObjectHashSet: a fixed-size hash set of objects that hash and compare
// themselves (the style engine's rules and selectors).  Nodes are allocated
// once; insertion and removal never allocate.
#pragma once

#include <cstdint>

// An object kept in an ObjectHashSet.  The set deletes stored objects when it
// is cleared or destroyed, so they must be made with new.
class HashableObject {
 public:
  virtual ~HashableObject() = default;
  // Non-zero when this object equals `other`.
  virtual int32_t Equals(const HashableObject* other) const = 0;
  virtual uint32_t Hash() const = 0;
};

class ObjectHashSet {
 public:
  explicit ObjectHashSet(uint32_t nodeCount);
  ~ObjectHashSet();
  ObjectHashSet(const ObjectHashSet&) = delete;
  ObjectHashSet& operator=(const ObjectHashSet&) = delete;

  // Deletes the stored objects and allocates nodeCount (at least 1) empty
  // nodes; a set with no nodes (node count 0) when that fails.
  void Reset(uint32_t nodeCount);

  // 0 inserted; -1 an equal object is already stored (the new one is not
  // stored and still belongs to the caller); -2 no free node; -3 null object
  // or no nodes.
  int32_t Insert(HashableObject* object);
  // The stored object equal to the key, or null.
  HashableObject* Find(const HashableObject* key) const;
  // Unlinks the stored object equal to the key and hands it to the caller,
  // or null when absent.
  HashableObject* Remove(const HashableObject* key);
  // Deletes every stored object and frees every node.
  void Clear();

  uint32_t NodeCount() const { return count_; }
  // The object held by a node (null for a free one), so that a set can be
  // walked: removing objects while walking may move others into the node
  // just read, so a walk that removes reads the same node again.
  HashableObject* ObjectAt(uint32_t node) const { return node < count_ ? nodes_[node].object : nullptr; }

 private:
  // A node keeps its object's hash, so that a search compares hashes
  // before it reads any object.
  struct Node {
    HashableObject* object;
    Node* previous;
    Node* next;
    uint32_t hash;
  };

  uint32_t HomeOf(const HashableObject* object) const { return object->Hash() % count_; }
  uint32_t HomeOf(const Node* node) const { return node->hash % count_; }
  Node* TakeFreeNode();
  void FreeNode(Node* node);
  void BuildFreeList();
  // The node holding the object equal to the key, or null.
  Node* FindNode(const HashableObject* key) const;

  uint32_t count_ = 0;
  Node* nodes_ = nullptr;
  Node freeList_;  // sentinel of the circular free list
};
