// Worker of the hot recommendations: answers from HotRecommendCache, and
// fetches only when the device class has no entry there. The answer is
// grouped: 1123, one 1124 with the whole list, 1122 with the same message.
#pragma once

#include <string>

#include "framework/BaseThread.h"

class GetHotRecommendedThread : public BaseThread {
 public:
  // The request's values; platform 0 and an empty fw take the defaults
  // (512, "5.1.1").
  struct Values {
    std::wstring deviceId;
    int platform = 0;
    int echo = 0;
    std::wstring fw;
    bool isipad = false;
    std::wstring resolution;
    int type = 0;
    bool jailbroken = false;
    bool isgame = false;
  };

  GetHotRecommendedThread(const std::string& name, int taskId, const Values& values);
  int Action() override;

  // Test seam: called at these points of the grouped answer (after the 1123,
  // after the 1124, before the 1122's copy); a hook that throws stands for a
  // failure there. No hook is set in the module.
  enum class Point { GroupBegun, ItemsSent };
  using PointHook = void (*)(Point);
  static void SetPointHookForTest(PointHook hook);

 private:
  // The base's taskId is not set; the answer carries this one.
  const int hotTaskId_;
  int platform_ = 512;
  bool isipad_;
  std::wstring fw_ = L"5.1.1";
  std::wstring resolution_;
  int type_;
  bool jailbroken_;
  bool isgame_;
  int echo_;
};
