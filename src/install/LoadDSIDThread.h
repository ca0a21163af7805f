// The fetch worker of the account-id list: asks the store host for the list
// newer than `version`, stores a whole list as "DSIDs.xml" and announces it
// with ResponseReGetUIDSMsg through the message center. Anything else (an
// empty answer, an error page, a document without ids) leaves the file alone
// and announces nothing.
#pragma once

#include <string>

#include "framework/BaseThread.h"

class LoadDSIDThread : public BaseThread {
 public:
  LoadDSIDThread(const std::string& name, const std::wstring& version, int taskId);
  int Action() override;

  std::wstring version;  // the list's version when the fetch started
};

// The fetch address for the language: the store host of its family, the
// version filled in, then "&lan=" and the language.
std::wstring BuildDSIDListUrl(const std::wstring& language, const std::wstring& version);
