// Workers of the tutorial addresses: connect-model, USB and USB-debugging
// tutorials. Each asks the tutorial service once and sends exactly one
// answer, with an empty address when none was found.
#pragma once

#include <string>

#include "framework/BaseThread.h"

// The connect-model and USB workers: one query address built in the
// constructor from the request's values (unencoded), one answer type each.
class TutorialQueryThread : public BaseThread {
 public:
  int Action() override;

 protected:
  TutorialQueryThread(const std::string& name, int taskId, const char* worker,
                      const std::wstring& language, const std::wstring& model,
                      const std::wstring& brand, const std::wstring& fwVersion, int number,
                      const std::wstring& callerText, const std::wstring& cuid);

  // Sends the answer of the worker's kind.
  virtual void SendAnswer(const std::wstring& url) = 0;

  const char* worker_;
  std::wstring model_;
  std::wstring brand_;
  std::wstring fwVersion_;
  int number_;
  std::wstring callerText_;
  std::wstring cuid_;
  std::wstring queryUrl_;
};

class GetConnectModelTutorialThread : public TutorialQueryThread {
 public:
  // The language is CConfig::language, read now.
  GetConnectModelTutorialThread(const std::string& name, int taskId, const std::wstring& model,
                                const std::wstring& brand, const std::wstring& fwVersion,
                                int number, const std::wstring& callerText,
                                const std::wstring& cuid);

 private:
  void SendAnswer(const std::wstring& url) override;
};

class GetUSBTutorialThread : public TutorialQueryThread {
 public:
  // The request's own language chooses the family and fills "lan".
  GetUSBTutorialThread(const std::string& name, int taskId, const std::wstring& model,
                       const std::wstring& brand, const std::wstring& fwVersion, int number,
                       const std::wstring& callerText, const std::wstring& cuid,
                       const std::wstring& language);

 private:
  void SendAnswer(const std::wstring& url) override;
};

class GetDebugThread : public BaseThread {
 public:
  GetDebugThread(const std::string& name, bool debugFlag, const std::wstring& cuid);
  int Action() override;

 private:
  bool debugFlag_;
  std::wstring cuid_;
};
