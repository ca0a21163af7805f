// Forwards the cuid hooks to NetInfoHeler; kept for hosts that reach them
// through this object.
#pragma once

#include <atomic>
#include <string>

class NetUrlHelper {
 public:
  // Created on the first call from any thread; lives until the process ends.
  static NetUrlHelper* GetInstance();

  std::string AddURLcuidParam(const std::string& url, const std::wstring& cuid);
  std::string AddPostDatacuid(const std::string& url, const std::string& postData,
                              const std::wstring& cuid);

  // The exported instance pointer; atomic because first uses may race, so a
  // host reads it with load().
  static std::atomic<NetUrlHelper*> pInstance;

 private:
  NetUrlHelper() = default;
};
