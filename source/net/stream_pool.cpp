/*
 * Hands out a counted number of stream blocks and queues the jobs that find none left. Request
 * starts a job at once or appends it to the wait list. Release passes an unforced block straight
 * to the first waiting job, so the count rises only when nobody waits.
 */
#include "net/stream_pool.h"

#include "net/load_job.h"
#include "net/url_stream.h"
#include "platform/sys.h"

StreamPool& StreamPool::Instance() {
  static StreamPool pool;
  return pool;
}

StreamPool::StreamPool() : available_(kStreams) { waiting_.InitPointerList(); }

StreamPool::~StreamPool() = default;

UrlStream* StreamPool::Allocate(bool forced) {
  if (!forced && available_ < 1) return nullptr;
  auto* stream = static_cast<UrlStream*>(sys_malloc(sizeof(UrlStream)));
  if (stream == nullptr) return nullptr;
  ResetUrlStream(stream);
  if (!forced) --available_;
  return stream;
}

int32_t StreamPool::Request(LoadJob* job) {
  if (job == nullptr) return -1;
  if (available_ > 0) {
    UrlStream* stream = Allocate(false);
    if (stream != nullptr) {
      job->StartStream(stream);
      return 0;
    }
  }
  return waiting_.PushBackPointer(job) == 0 ? 1 : -1;
}

void StreamPool::Release(UrlStream* stream, bool forced) {
  if (stream == nullptr) return;
  if (!forced) {
    RecordListIter iter;
    auto* first = static_cast<LoadJob*>(waiting_.FirstPointer(&iter));
    if (first != nullptr) {
      // The job leaves the list before StartStream runs, so that call cannot find it still queued.
      waiting_.RemoveCurrent(&iter);
      ResetUrlStream(stream);
      first->StartStream(stream);
      return;
    }
    ++available_;
  }
  sys_free(stream);
}

void StreamPool::Withdraw(LoadJob* job) { waiting_.RemoveValue(job); }
