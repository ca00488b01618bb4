#include "net/load_job.h"

#include "net/stream_pool.h"

LoadJob::~LoadJob() { StreamPool::Instance().Withdraw(this); }
