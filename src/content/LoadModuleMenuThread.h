// Workers of the module menu and the top menu: one GET each, the body handed
// to the host unparsed in one posted answer. Every request gets exactly one
// answer; success is false only when an exception interrupted the fetch.
#pragma once

#include <string>

#include "framework/BaseThread.h"

class LoadModuleMenuThread : public BaseThread {
 public:
  LoadModuleMenuThread(const std::string& name, int taskId, const std::wstring& deviceId,
                       const std::wstring& firstText, const std::wstring& version,
                       const std::wstring& language);
  int Action() override;

  // "/controller.ashx?act=getnewclientmenu&datatype=json&lan=<language>&version=<version>"
  // on the main host of the language's family; values as they stand.
  static std::wstring MenuUrl(const std::wstring& language, const std::wstring& version);

 private:
  std::wstring firstText_;
  std::wstring version_;
  std::wstring language_;
  std::wstring text_;
};

class LoadModuleTopMenuThread : public BaseThread {
 public:
  LoadModuleTopMenuThread(const std::string& name, int taskId, const std::wstring& deviceId,
                          const std::wstring& version);
  int Action() override;

  // "/controller.ashx?act=getnewtopmenu&lan=<configured language>&version=<version>"
  // on the configured family's main host.
  static std::wstring TopMenuUrl(const std::wstring& version);

 private:
  std::wstring version_;
  std::wstring text_;
};
