// Channel download addresses: asks the host for its cached record of the
// device, picks the variant by it, runs GetChannelDownload and sends one
// answer to the main window, with `found` false when no record came.
#pragma once

#include <cstdint>
#include <string>

#include "framework/BaseThread.h"

class GetChannelDownloadThread : public BaseThread {
 public:
  // The thread base's device id, task id and flag stay unset; the host's
  // texts the worker never reads are not kept.
  GetChannelDownloadThread(const std::string& name, const std::wstring& deviceId,
                           const std::wstring& identifier, int32_t hostValue1, int32_t hostValue2);
  int Action() override;

  // The fixed project number the service is asked with.
  static constexpr int kProject = 7100;

 private:
  std::wstring deviceId_;
  std::wstring identifier_;
  int32_t hostValue1_;
  int32_t hostValue2_;
};
