// StreamPool: at most four streams are open at a time; jobs that ask while
// all four are out wait in order and are handed the next released block.
#pragma once

#include <cstdint>

#include "platform/record_list.h"

struct UrlStream;
class LoadJob;

class StreamPool {
 public:
  static constexpr int32_t kStreams = 4;

  // The process-wide pool.
  static StreamPool& Instance();

  StreamPool();
  ~StreamPool();
  StreamPool(const StreamPool&) = delete;
  StreamPool& operator=(const StreamPool&) = delete;

  // A new zeroed stream block, or null.  Unforced allocations fail while no
  // stream is available and otherwise take one; forced ones are not counted.
  UrlStream* Allocate(bool forced);
  // 0 when the job was granted a stream at once (its StartStream has been
  // called with it), 1 when it was queued, -1 when queueing failed.
  int32_t Request(LoadJob* job);
  // An unforced block goes to the first waiting job, or back to the pool.
  // A forced block is freed.  Null is ignored.
  void Release(UrlStream* stream, bool forced);
  // Takes the job off the wait list, if it is there.
  void Withdraw(LoadJob* job);

  int32_t Available() const { return available_; }
  int32_t Waiting() const { return waiting_.Count(); }

 private:
  int32_t available_;
  RecordList waiting_;  // one-word records: LoadJob*
};
