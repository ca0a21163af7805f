// The process-wide cache of hot recommendations, keyed by device class
// (type, platform, jailbroken, fw). Created on first use and kept until the
// process ends; entries are never removed, replaced or expired.
//
// Threads: every operation takes the one lock and returns copies; the lock
// is never held across a fetch. The worker stores a whole list in one step
// (AddKeyWithList) after an answer that parsed and was read whole (its
// reader met no bound), so a failed or cut fetch leaves the key absent and
// the next request for it fetches again.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "catalogue/HotRecommendedMsg.h"
#include "win32/ThreadAnnotations.h"

// printf-style wide formatting (the whole text); empty for a null format or
// when the formatting fails.
std::wstring FormatWide(const wchar_t* format, ...);

class HotRecommendCache {
 public:
  static HotRecommendCache* GetInstance();

  // The key text of a device class.
  static std::wstring Key(int type, int platform, bool jailbroken, const std::wstring& fw);

  // 0 or 1: whether the key is stored.
  int Count(int type, int platform, bool jailbroken, const std::wstring& fw);
  // Stores the key with an empty list; an existing entry stays unchanged.
  void AddKey(int type, int platform, bool jailbroken, const std::wstring& fw);
  // Appends one item to the key's list (storing the key first when absent).
  void Append(int type, int platform, bool jailbroken, const std::wstring& fw,
              const HotRecommendedSoft& item);
  // Stores the whole list when the key is absent; an entry stored meanwhile
  // stays. Returns the list stored under the key afterwards.
  std::vector<HotRecommendedSoft> AddKeyWithList(int type, int platform, bool jailbroken,
                                                 const std::wstring& fw,
                                                 std::vector<HotRecommendedSoft> items);
  // A copy of the key's list; empty when the key is absent.
  std::vector<HotRecommendedSoft> Get(int type, int platform, bool jailbroken,
                                      const std::wstring& fw);

 private:
  friend class HotRecommendCacheTestPeer;  // tests empty the cache between cases

  HotRecommendCache() = default;

  ostrel_platform::Mutex mutex_;
  std::map<std::wstring, std::vector<HotRecommendedSoft>> entries_ GUARDED_BY(mutex_);
};
