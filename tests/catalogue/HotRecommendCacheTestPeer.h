// Empties the process-wide hot-recommendation cache, so each test starts
// with no device class stored.
#pragma once

#include "catalogue/HotRecommendCache.h"

class HotRecommendCacheTestPeer {
 public:
  static void Clear() {
    HotRecommendCache* cache = HotRecommendCache::GetInstance();
    ostrel_platform::MutexLock lock(cache->mutex_);
    cache->entries_.clear();
  }
};
