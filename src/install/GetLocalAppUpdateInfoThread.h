// Workers of the local-package update check. Each owns a copy of its
// request and the records it builds; a device that is not connected gets no
// answer.
//
// A stop request (a cancel, kind 7) is looked at after each update query:
// when set, the worker ends without any message. Every query comes before
// the first group, so an answer that has begun is completed.
#pragma once

#include <string>

#include "framework/BaseThread.h"
#include "install/LocalAppUpdateMsg.h"

// Queries mode0Apps (and, on iOS, the other three lists) and sends groups
// 0, 1 and 2 to the main window, then the end message.
class GetLocalAppUpdateInfoThread : public BaseThread {
 public:
  GetLocalAppUpdateInfoThread(const std::string& name, int taskId,
                              const Requeset_AppUpdateInfoMsg& request);
  int Action() override;

 private:
  void SendGroup(int group, AppUpdateList& list);

  const Requeset_AppUpdateInfoMsg request_;
};

// Queries one list with the request's mode and posts each record that has a
// newer version in a message of its own.
class GetLocalDevTypeAppUpdateInfoThread : public BaseThread {
 public:
  GetLocalDevTypeAppUpdateInfoThread(const std::string& name, int taskId,
                                     const Requeset_DevTypeAppUpdateInfoMsg& request);
  int Action() override;

 private:
  const Requeset_DevTypeAppUpdateInfoMsg request_;
};

// The status a reported record of a group gets.
int LocalUpdateStatus(int group, const AppUpdateItem& item);
