// FloatContext: the floats of one block formatting context while it is laid
// out.  It keeps the boxes floated left and right so far, the content edges
// of the block being laid out, the offset between that block's coordinates
// and the context's own (root) coordinates, and a short queue of floats met in
// the middle of a line that wait until the line ends.  It also carries the
// line builder's no-wrap depth so that the depth survives nested flows.
//
// Columns and rows are inclusive: a left float's edge is the last column its
// margin box takes, a right float's edge the first.  A local coordinate is the
// root coordinate plus the offset.
#pragma once

#include <cstdint>

class LayoutUnit;

struct FloatEdgeRecord {
  int32_t top;
  int32_t bottom;
  int32_t edge;
  FloatEdgeRecord* next;
};

struct PendingFloat {
  LayoutUnit* unit;
  int32_t x_offset;
  int32_t y_offset;
};

// Floats waiting for the end of the current line.  Thirty slots, of which at
// most twenty-nine hold entries: the ring is empty when the read and write
// indexes are equal.
class PendingFloatRing {
 public:
  static constexpr int kSlots = 30;
  void Clear() { read_ = write_ = 0; }
  // 0 when the ring is full (the entry is not queued).
  int Put(const PendingFloat& entry);
  // 0 when the ring is empty.
  int Get(PendingFloat* entry);
  int Count() const { return (write_ - read_ + kSlots) % kSlots; }

 private:
  PendingFloat slots_[kSlots] = {};
  int16_t read_ = 0;
  int16_t write_ = 0;
};

class FloatContext {
 public:
  FloatContext() { Init(0, 0); }
  ~FloatContext() { FreeFloats(); }
  FloatContext(const FloatContext&) = delete;
  FloatContext& operator=(const FloatContext&) = delete;

  // Starts an empty context whose root content runs from column left to
  // column right.  Frees the records of an earlier layout.
  void Init(int32_t left, int32_t right);
  void FreeFloats();

  // The line builder's no-wrap depth.
  int32_t NoWrapDepth = 0;

  int32_t LeftBase() const { return left_base_ + x_offset_; }
  int32_t RightBase() const { return right_base_ + x_offset_; }
  int32_t LeftFloatsBottom() const { return left_bottom_ + y_offset_; }
  int32_t RightFloatsBottom() const { return right_bottom_ + y_offset_; }
  int32_t XOffset() const { return x_offset_; }
  int32_t YOffset() const { return y_offset_; }

  int32_t ClearLeft(int32_t y) const;
  int32_t ClearRight(int32_t y) const;
  int32_t ClearBoth(int32_t y) const;
  int32_t ClearFor(LayoutUnit* unit, int32_t y) const;

  void EnterBlock(int32_t dx, int32_t dy);
  void LeaveBlock(int32_t dx, int32_t dy);
  void Inset(int32_t left, int32_t right);
  void Outset(int32_t left, int32_t right);

  // Inclusive columns of the line box at local row y.
  int32_t LeftEdgeAt(int32_t y) const;
  int32_t RightEdgeAt(int32_t y) const;
  // The first local row at or below y where the space between the floats is
  // at least width (or where no float intrudes).
  int32_t NextYWithWidth(int32_t y, int32_t width) const;

  // Queues a float met in the middle of a line; 1 when it was queued, 0 when
  // 29 are already waiting (the float is then never placed).
  int DeferFloat(LayoutUnit* unit);
  int PendingCount() const { return ring_.Count(); }
  // Places every queued float, oldest first, at local row y.
  void PlacePending(int32_t y);

  // Places one float at or below local row y; bx and by are the offsets of
  // the flow in which the float was met.
  void PlaceLeftFloat(LayoutUnit* unit, int32_t y, int32_t bx, int32_t by);
  void PlaceRightFloat(LayoutUnit* unit, int32_t y, int32_t bx, int32_t by);
  void PlaceLeftFloatHere(LayoutUnit* unit, int32_t y) { PlaceLeftFloat(unit, y, x_offset_, y_offset_); }
  void PlaceRightFloatHere(LayoutUnit* unit, int32_t y) {
    PlaceRightFloat(unit, y, x_offset_, y_offset_);
  }

 private:
  struct FloatBox;
  FloatBox MeasureFloat(LayoutUnit* unit, int32_t y) const;
  const FloatEdgeRecord* LeftFloatAt(int32_t root_y) const;
  const FloatEdgeRecord* RightFloatAt(int32_t root_y) const;
  void AddRecord(FloatEdgeRecord** list, int32_t top, int32_t bottom, int32_t edge);

  PendingFloatRing ring_;
  FloatEdgeRecord* left_ = nullptr;
  FloatEdgeRecord* right_ = nullptr;
  int32_t left_base_ = 0;
  int32_t right_base_ = 0;
  int32_t left_bottom_ = 0;
  int32_t right_bottom_ = 0;
  int32_t x_offset_ = 0;
  int32_t y_offset_ = 0;
};
