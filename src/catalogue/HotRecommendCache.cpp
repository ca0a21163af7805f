/*
 * Keeps lists of recommendations in a map under one text key and formats that key. Each lookup or
 * store builds the key from the four device class values, then locks the mutex and touches the
 * map, so all of them agree on the key text. Lists are handed out as copies, and callers never
 * hold a reference into the map.
 */
#include "catalogue/HotRecommendCache.h"

#include <cstdarg>
#include <utility>

#include "win32/WideFormat.h"

std::wstring FormatWide(const wchar_t* format, ...) {
  if (format == nullptr) return std::wstring();
  va_list args;
  va_start(args, format);
  // Measuring uses up an argument list, so it runs on a copy and args stays fresh for the
  // formatting below.
  va_list measure;
  va_copy(measure, args);
  const int length = _vscwprintf(format, measure);
  va_end(measure);
  std::wstring out;
  if (length > 0) {
    // _vscwprintf does not count the terminating null, hence the extra element.
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
    if (_vsnwprintf_s(buffer.data(), buffer.size(), _TRUNCATE, format, args) >= 0)
      out.assign(buffer.data(), static_cast<size_t>(length));
  }
  va_end(args);
  return out;
}

HotRecommendCache* HotRecommendCache::GetInstance() {
  // Never freed: workers may use it until the process ends.
  static HotRecommendCache* const cache = new HotRecommendCache();
  return cache;
}

std::wstring HotRecommendCache::Key(int type, int platform, bool jailbroken,
                                    const std::wstring& fw) {
  // Type 1, platform 512, not jailbroken and fw 9.1 give
  // "type:1,platFrom:512,isJailBreak:0,fw:9.1". The fw is plain text here, so "9.1" and "9.1.0"
  // are two entries.
  return FormatWide(L"type:%d,platFrom:%d,isJailBreak:%d,fw:%s", type, platform,
                    jailbroken ? 1 : 0, fw.c_str());
}

int HotRecommendCache::Count(int type, int platform, bool jailbroken, const std::wstring& fw) {
  const std::wstring key = Key(type, platform, jailbroken, fw);
  ostrel_platform::MutexLock lock(mutex_);
  return entries_.count(key) != 0 ? 1 : 0;
}

void HotRecommendCache::AddKey(int type, int platform, bool jailbroken, const std::wstring& fw) {
  const std::wstring key = Key(type, platform, jailbroken, fw);
  ostrel_platform::MutexLock lock(mutex_);
  entries_.try_emplace(key);
}

void HotRecommendCache::Append(int type, int platform, bool jailbroken, const std::wstring& fw,
                               const HotRecommendedSoft& item) {
  const std::wstring key = Key(type, platform, jailbroken, fw);
  ostrel_platform::MutexLock lock(mutex_);
  entries_[key].push_back(item);
}

std::vector<HotRecommendedSoft> HotRecommendCache::AddKeyWithList(
    int type, int platform, bool jailbroken, const std::wstring& fw,
    std::vector<HotRecommendedSoft> items) {
  const std::wstring key = Key(type, platform, jailbroken, fw);
  ostrel_platform::MutexLock lock(mutex_);
  // try_emplace changes nothing when another worker stored the key first, and both then return the
  // same list. The copy is made before the lock is released.
  return entries_.try_emplace(key, std::move(items)).first->second;
}

std::vector<HotRecommendedSoft> HotRecommendCache::Get(int type, int platform, bool jailbroken,
                                                       const std::wstring& fw) {
  const std::wstring key = Key(type, platform, jailbroken, fw);
  ostrel_platform::MutexLock lock(mutex_);
  auto it = entries_.find(key);
  return it != entries_.end() ? it->second : std::vector<HotRecommendedSoft>();
}
