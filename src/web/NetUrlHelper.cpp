/*
 * Creates one process-wide forwarding object on first use and passes both cuid calls on to the
 * NetInfoHeler singleton. The pointer is atomic, so GetInstance takes the lock only while it still
 * reads null.
 */
#include "web/NetUrlHelper.h"

#include <mutex>

#include "web/NetInfoHeler.h"

std::atomic<NetUrlHelper*> NetUrlHelper::pInstance{nullptr};

namespace {
std::mutex g_createLock;  // serialises the first creation
}

NetUrlHelper* NetUrlHelper::GetInstance() {
  NetUrlHelper* p = pInstance.load(std::memory_order_acquire);
  if (p) return p;
  std::lock_guard<std::mutex> guard(g_createLock);
  // Read again because another thread may have created the object while this one waited; the mutex
  // already gives the ordering, so relaxed is enough.
  p = pInstance.load(std::memory_order_relaxed);
  if (!p) {
    // Never deleted: lives until the process ends.
    p = new NetUrlHelper();
    pInstance.store(p, std::memory_order_release);
  }
  return p;
}

std::string NetUrlHelper::AddURLcuidParam(const std::string& url, const std::wstring& cuid) {
  return NetInfoHeler::GetInstance()->AddURLcuidParam(url, cuid);
}

std::string NetUrlHelper::AddPostDatacuid(const std::string& url, const std::string& postData,
                                          const std::wstring& cuid) {
  return NetInfoHeler::GetInstance()->AddPostDatacuid(url, postData, cuid);
}
