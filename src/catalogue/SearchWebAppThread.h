// The worker of the web application search: asks the search (or suggestion)
// source, sends one grouped answer with one message per application and, when
// the source counts 0, adds the recommended applications to the same group.
// A stop request ends it between steps without the answers still to come
// (a group begun may then stay without its end; the host accepts that).
#pragma once

#include <string>

#include "framework/BaseThread.h"

class SearchWebAppThread : public BaseThread {
 public:
  // Defaults: applications, platform -1, firmware "5.1.1", 5 results, main host.
  SearchWebAppThread(const std::string& name, int taskId, const std::wstring& deviceId);
  int Action() override;

  // Copied from the request by the launcher before Run.
  std::wstring keyword;
  bool isSoft = true;
  int callerTag = 0;
  int platform = -1;
  bool isPad = false;
  std::wstring fw = L"5.1.1";
  std::wstring imei;
  int pageSize = 5;
  int searchTaskId;  // the task id; BaseThread::taskId stays unset
  bool useSuggestion = false;
  bool mainHostVariant = true;
  std::wstring kindText;  // empty until the answer is built

 private:
  const wchar_t* KindName() const { return isSoft ? L"Soft" : L"Game"; }
};
