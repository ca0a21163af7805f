// The white-list worker: one per request. It loads the enciphered list file,
// asks the white-list host for its version, refreshes the file when the
// service has a newer list (or there is no file), and answers once with
// ResponseQPKWhiteListMsg through the message center.
//
// Workers running at once share the file without a lock: the file is only
// ever replaced whole (write and rename), so each reads an old or a new list.
#pragma once

#include <string>
#include <vector>

#include "framework/BaseThread.h"

// The only kind of check there is.
constexpr int BizType_Is_inQPKWhiteList = 0;

class CommonBizThread : public BaseThread {
 public:
  // The task id is kept in workerTaskId; BaseThread::taskId stays 0.
  CommonBizThread(const std::string& name, int taskId);
  int Action() override;

  int bizType = BizType_Is_inQPKWhiteList;
  std::wstring identifier;              // copied from the request; the request's device id
                                        // goes to BaseThread::deviceId
  std::vector<std::wstring> whiteList;  // entries loaded during the run
  int workerTaskId = 0;

 private:
  // What the stored file gave.
  enum class FileLoad {
    Missing,   // no file
    Defaults,  // it deciphers to nothing: the built-in list was taken
    List,      // a list (its entries taken)
    NoList,    // not XML, or no list element: nothing taken
  };
  // Appends the file's entries (or the default list when it deciphers to
  // nothing) and returns the list's version; -1 when it has none or there is
  // no list.
  int LoadFile(const std::wstring& path, const std::string& key, FileLoad& load);
  void AppendDefaults();
};
