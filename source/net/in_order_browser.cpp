/*
 * Queues load jobs and runs them one after another on the calling thread. RequestNavigation takes
 * ownership of a job, reserves its stream and may start the queue at once; RunLoadQueue takes each
 * job off the front, runs it unless it was aborted, and deletes it. Cancelling deletes jobs still
 * in the queue, while stopping a document's loads marks them aborted and leaves the deleting to
 * the queue.
 */
#include "net/in_order_browser.h"

#include "document/html_document.h"
#include "net/engine_services.h"
#include "net/http_connection.h"
#include "net/load_job.h"
#include "net/page_load_job.h"
#include "net/stream_pool.h"
#include "url/url.h"

InOrderBrowser::InOrderBrowser() {
  InstallEngineServices();
  document_ = new HTMLDocument(this);
}

InOrderBrowser::~InOrderBrowser() {
  // Queued jobs go first, while the document they may refer to still exists.
  CancelJobsForDocument(nullptr, 0);
  HTMLDocument* document = document_;
  document_ = nullptr;
  delete document;
}

int32_t InOrderBrowser::LoadAndWait(const char16_t* address) {
  Url url;
  if (address == nullptr || url.Parse(address, nullptr) != 0) return -1;
  document_->Load(&url, 1);
  RunLoadQueue();
  return 0;
}

void InOrderBrowser::RunLoadQueue() {
  // A running job may request another navigation with run_now; that nested call returns here and
  // the outer loop reaches the new job.
  if (running_) return;
  running_ = true;
  while (!queue_.empty()) {
    LoadJob* job = queue_.front();
    // Taken off before it runs, so a cancel during Run cannot delete the running job.
    queue_.pop_front();
    if (!job->IsAborted()) job->Run();
    delete job;
  }
  // Parked keep-alive connections whose time ran out are closed.
  KeepAlivePool::ExpireIdle();
  running_ = false;
}

int32_t InOrderBrowser::SendHostEvent(HostEvent* record) {
  if (record != nullptr) host_events_.push_back(record->code);
  return 1;
}

int32_t InOrderBrowser::RequestNavigation(LoadJob* job, const Url* url, const Url*,
                                          HTMLDocument*, int32_t run_now) {
  if (job == nullptr) return -1;
  queue_.push_back(job);
  // javascript: addresses use no stream.
  if (url == nullptr || url->GetScheme() != kSchemeJavascript) {
    if (StreamPool::Instance().Request(job) < 0) {
      queue_.pop_back();
      // On failure the job is already gone, so the caller must not touch it after -1.
      delete job;
      return -1;
    }
  }
  if (run_now) RunLoadQueue();
  return 0;
}

int32_t InOrderBrowser::StopDocumentLoads(HTMLDocument* document) {
  for (LoadJob* job : queue_) {
    if (document == nullptr || job->GetDocument() == document) job->Abort();
  }
  return 0;
}

void InOrderBrowser::CancelJobsForDocument(HTMLDocument* document, int32_t) {
  for (auto it = queue_.begin(); it != queue_.end();) {
    LoadJob* job = *it;
    // Jobs that report no document are cancelled too, whichever document is named.
    if (document == nullptr || job->GetDocument() == document || job->GetDocument() == nullptr) {
      job->Abort();
      it = queue_.erase(it);
      delete job;
    } else {
      ++it;
    }
  }
}

void InOrderBrowser::CancelScriptJobsForDocument(HTMLDocument* document) {
  for (auto it = queue_.begin(); it != queue_.end();) {
    LoadJob* job = *it;
    if (job->GetScriptElement() != nullptr && job->GetDocument() == document) {
      job->Abort();
      it = queue_.erase(it);
      delete job;
    } else {
      ++it;
    }
  }
}
