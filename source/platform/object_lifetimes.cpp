#include "platform/object_lifetimes.h"

#include <new>

#include "platform/block_pool.h"

// --- RefCounted --------------------------------------------------------------

void RefCounted::AddRef() { ++count_; }

void RefCounted::Destroy() { DeleteThis(); }

void RefCounted::Release() {
  if (count_ == 1) {
    DeleteThis();
    return;
  }
  --count_;
}

// --- WeakRef and Referable ------------------------------------------------------

void WeakRef::FreeBlock() {
  this->~WeakRef();
  block_pool::Free(this, sizeof(WeakRef));
}

WeakRef* Referable::MakeWeakRef() {
  void* block = block_pool::Allocate(sizeof(WeakRef));
  if (!block) return nullptr;
  // One count for the object itself, one for the caller.
  weak_ref_ = new (block) WeakRef{2, this};
  return weak_ref_;
}

Referable::~Referable() {
  if (!weak_ref_) return;
  weak_ref_->object = nullptr;
  WeakRef* block = weak_ref_;
  weak_ref_ = nullptr;
  block->Release();
}

// --- ObjectReference and ObjectRefSlot ------------------------------------------

void ObjectReference::AddRef() { ++count_; }

void ObjectReference::Release() {
  if (count_ > 0) --count_;
}

int32_t ObjectReference::GetCount() const { return count_; }

void ObjectRefSlot::Init(ObjectReference* holder) {
  holder_ = nullptr;
  Assign(holder);
}

void ObjectRefSlot::Assign(ObjectReference* holder) {
  // Raise first, so assigning the holder already in the slot never lets its
  // count pass through a lower value.
  if (holder) holder->AddRef();
  if (holder_) holder_->Release();
  holder_ = holder;
}

void ObjectRefSlot::Clear() {
  if (holder_) holder_->Release();
  holder_ = nullptr;
}
