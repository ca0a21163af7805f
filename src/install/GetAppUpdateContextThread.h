// The update notes of one application: asks the main host's
// "getsoftuprgadeinfo" service (JSON answer) and posts one answer, with
// empty notes and 0 when the body is no JSON.
#pragma once

#include <cstdint>
#include <string>

#include "framework/BaseThread.h"
#include "install/AppDownloadInfoMsg.h"

// "info" (a JSON string, line feeds written as "&lt;br/&gt;") and
// "percentage" (a JSON string read like atoi; a JSON number is ignored).
// Members that are missing or of another type leave the outputs alone.
void ReadAppUpdateContext(const std::string& body, std::wstring& info, int32_t& percentage);

// The address with its fixed keys, "&lan=" and the common query tail.
std::wstring BuildAppUpdateContextUrl(const RequestGetAppUpdateContextMsg& request,
                                      const std::wstring& language, const std::wstring& tail);

class GetAppUpdateContextThread : public BaseThread {
 public:
  GetAppUpdateContextThread(const std::string& name, int taskId,
                            const RequestGetAppUpdateContextMsg& request);
  int Action() override;

 private:
  RequestGetAppUpdateContextMsg request_;  // the worker's own copy
};
