// Three small lifetime schemes for objects shared between a tree of owners
// and short-lived users that may outlive them.  Engine thread only: counts
// are plain words and nothing locks.
//
// - RefCounted: a reference count; the Release that finds the count at 1
//   makes the object go away through DeleteThis.
// - Referable with WeakRef: users hold a shared block that reaches the object
//   only while it lives.
// - ObjectReference with ObjectRefSlot: a use-counted holder of a target; the
//   holder's maker deletes it, never its users.
#pragma once

#include <cstdint>

class RefCounted {
 public:
  RefCounted() = default;  // count 1: the creator's reference
  virtual ~RefCounted() = default;
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  virtual void AddRef();
  // Calls DeleteThis.
  virtual void Destroy();
  // How the object goes away (usually `delete this`).
  virtual void DeleteThis() = 0;
  // At count 1 calls DeleteThis without lowering the count first; otherwise
  // lowers the count.
  virtual void Release();

  uint32_t GetRefCount() const { return count_; }

 private:
  uint32_t count_ = 1;
};

class Referable;

// The shared block of a Referable: one count held by the object while it
// lives and one by every holder.
struct WeakRef {
  uint32_t count;
  Referable* object;  // null once the object has died

  // The object, or null once it has died.  Callers always check.
  Referable* Get() const { return object; }
  template <class T>
  T* GetAs() const {
    return dynamic_cast<T*>(object);
  }
  // Drops one count; the last one frees the block.
  void Release() {
    if (count == 1) {
      FreeBlock();
      return;
    }
    --count;
  }

 private:
  void FreeBlock();
};

class Referable {
 public:
  Referable() = default;
  // Clears the block's object pointer and drops the object's own count, so
  // holders see null from now on.
  virtual ~Referable();
  Referable(const Referable&) = delete;
  Referable& operator=(const Referable&) = delete;

  // The object's block with one more count for the caller, made (with count
  // 2) on the first request; null when out of memory (nothing is stored).
  WeakRef* GetWeakRef() {
    if (!weak_ref_) return MakeWeakRef();
    ++weak_ref_->count;
    return weak_ref_;
  }

  // Frees the block while no holder shares it (only the object's own count
  // is left), so that an object once held briefly does not keep a block for
  // its whole life; the next GetWeakRef makes a new one.
  void DropUnsharedWeakRef() {
    if (weak_ref_ && weak_ref_->count == 1) {
      WeakRef* block = weak_ref_;
      weak_ref_ = nullptr;
      block->Release();
    }
  }

 private:
  WeakRef* MakeWeakRef();

  WeakRef* weak_ref_ = nullptr;
};

// Releases a block that may be null.
inline void ReleaseWeakRef(WeakRef* block) {
  if (block) block->Release();
}

class ObjectReference {
 public:
  explicit ObjectReference(void* target) : target_(target) {}
  virtual ~ObjectReference() = default;
  ObjectReference(const ObjectReference&) = delete;
  ObjectReference& operator=(const ObjectReference&) = delete;

  virtual void AddRef();
  // Lowers the count while it is above 0; never deletes anything.
  virtual void Release();
  virtual int32_t GetCount() const;

  void* GetTarget() const { return target_; }

 private:
  int32_t count_ = 0;
  void* target_;
};

// One word holding a counted reference to an ObjectReference, or null.  The
// owner clears the slot before the holder's maker deletes the holder.
class ObjectRefSlot {
 public:
  ObjectRefSlot() = default;
  ObjectRefSlot(const ObjectRefSlot&) = delete;
  ObjectRefSlot& operator=(const ObjectRefSlot&) = delete;

  // Clears the slot without releasing what it held, then assigns.
  void Init(ObjectReference* holder);
  // AddRef the new holder (when not null), then Release the old one (when
  // there was one), then store the new one.
  void Assign(ObjectReference* holder);
  // The holder's target, or null for an empty slot.
  void* Get() const { return holder_ ? holder_->GetTarget() : nullptr; }
  template <class T>
  T* GetAs() const {
    return static_cast<T*>(Get());
  }
  ObjectReference* GetHolder() const { return holder_; }
  // Releases the holder (when there is one) and empties the slot.
  void Clear();

 private:
  ObjectReference* holder_ = nullptr;
};
