// The launch pattern every dispatcher handler follows: take a task id, name
// the worker, create it, start it and (GetData road) write the task id back
// into the request. A kind states its row as a LaunchPlan and hands over a
// factory that builds its worker from the name, the task id and the request:
//
//   bool OstrelManager::Handle(RequestGetRankSoftsInfoMsg* request) {
//     return Launch::Start(
//         request, {.prefix = "GetRankSoftsThread-", .taskIdTo = &RequestGetRankSoftsInfoMsg::taskId},
//         [](const std::string& name, int taskId, const RequestGetRankSoftsInfoMsg& r) {
//           return new GetRankSoftsThread(name, taskId, r.deviceId, r.jailbroken);
//         });
//   }
//
// Fields of a plan are given in declaration order (designated initializers).
// The factory returns the worker made with new; Start runs it, and from then
// on the thread manager owns it (also when Run fails), so nothing here keeps
// or deletes it. The factory reads the request only to copy from it: the
// request belongs to the host and the worker must never see it.
//
// Every launcher returns true: for a null request, a skipped, cancelled or
// refused one as well. Launchers run on the caller's thread (the host's) and
// hold no lock of their own.
#pragma once

#include <cassert>
#include <string>
#include <type_traits>

#include "common/CCodeOperation.h"
#include "common/CStrOperation.h"
#include "framework/BaseThread.h"
#include "framework/DeviceDataManager.h"
#include "framework/Singleton.h"
#include "framework/ThreadManager.h"

namespace Launch {

// The command value that cancels the check named by a request.
constexpr int kCancelCommand = 7;

enum class NameBy {
  TaskId,       // prefix + decimal task id
  RequestText,  // prefix + GB2312 form of nameText (+ nameText2)
  Fixed,        // prefix alone
  None,         // empty name
};

enum class TaskIdFrom {
  ThreadManager,  // a new id from ThreadManager::GetGUID
  Request,        // the id the request carries (requestTaskId)
  None,           // no id; the worker gets 0
};

enum class WhenRunning {
  StartAnother,  // two requests start two workers
  Skip,          // a running worker of this class under the name: start none
  Replace,       // ask the running worker of that name to stop, start anew
};

enum class WriteTaskId {
  AfterRun,
  BeforeRun,
};

template <class T>
struct LaunchPlan {
  std::string prefix;  // the whole name with NameBy::Fixed
  NameBy nameBy = NameBy::TaskId;
  std::wstring T::*nameText = nullptr;
  std::wstring T::*nameText2 = nullptr;
  TaskIdFrom taskIdFrom = TaskIdFrom::ThreadManager;
  int T::*requestTaskId = nullptr;
  // GetData road: where the task id is written back (null: nowhere). On a
  // skip, the running worker's task id is written instead.
  int T::*taskIdTo = nullptr;
  WriteTaskId writeTaskId = WriteTaskId::AfterRun;
  WhenRunning whenRunning = WhenRunning::StartAnother;
  // Start only when the host's record of this device holds state 1.
  std::wstring T::*deviceRecord = nullptr;
  // When this field holds kCancelCommand, stop the worker named prefix +
  // decimal cancelTaskId and start nothing.
  int T::*cancelCommand = nullptr;
  int T::*cancelTaskId = nullptr;
};

inline int NewTaskId() { return Singleton::GetThreadManager()->GetGUID(); }

inline std::string NameById(const std::string& prefix, int taskId) {
  return prefix + CStrOperation::Int2string(taskId);
}

inline std::string NameByText(const std::string& prefix, const std::wstring& text,
                              const std::wstring& text2) {
  return prefix + CCodeOperation::UnicodeToGB2312(text) + CCodeOperation::UnicodeToGB2312(text2);
}

// Asks the worker named prefix + decimal taskId to stop.
inline void Cancel(const std::string& prefix, int taskId) {
  Singleton::GetThreadManager()->ExitThread(NameById(prefix, taskId));
}

inline bool DeviceRecordReady(const std::wstring& deviceId) {
  return Singleton::GetDeviceDataManager()->FindDeviceItem(deviceId).state == 1;
}

// T is the request type, const for the Send road (which writes nothing back).
template <class T, class Make>
bool Start(T* request, const LaunchPlan<std::remove_const_t<T>>& plan, Make&& make) {
  using Msg = std::remove_const_t<T>;
  using Made = std::invoke_result_t<Make&, const std::string&, int, const Msg&>;
  static_assert(std::is_pointer_v<Made>, "the factory returns the worker made with new");
  using Worker = std::remove_pointer_t<Made>;
  static_assert(std::is_base_of_v<BaseThread, Worker>, "a worker is a BaseThread");

  // The Send road's request is const: nothing can be written back there.
  assert(!(std::is_const_v<T> && plan.taskIdTo != nullptr));
  if (request == nullptr) return true;
  const Msg& req = *request;

  auto writeBack = [&](int value) {
    if constexpr (!std::is_const_v<T>) {
      if (plan.taskIdTo != nullptr) request->*plan.taskIdTo = value;
    }
  };

  if (plan.cancelCommand != nullptr && plan.cancelTaskId != nullptr &&
      req.*plan.cancelCommand == kCancelCommand) {
    Cancel(plan.prefix, req.*plan.cancelTaskId);
    return true;
  }
  if (plan.deviceRecord != nullptr && !DeviceRecordReady(req.*plan.deviceRecord)) return true;

  int taskId = 0;
  switch (plan.taskIdFrom) {
    case TaskIdFrom::ThreadManager:
      taskId = NewTaskId();
      break;
    case TaskIdFrom::Request:
      if (plan.requestTaskId != nullptr) taskId = req.*plan.requestTaskId;
      break;
    case TaskIdFrom::None:
      break;
  }

  std::string name;
  switch (plan.nameBy) {
    case NameBy::TaskId:
      name = NameById(plan.prefix, taskId);
      break;
    case NameBy::RequestText:
      name = NameByText(plan.prefix, plan.nameText != nullptr ? req.*plan.nameText : std::wstring(),
                        plan.nameText2 != nullptr ? req.*plan.nameText2 : std::wstring());
      break;
    case NameBy::Fixed:
      name = plan.prefix;
      break;
    case NameBy::None:
      break;
  }

  ThreadManager* threads = Singleton::GetThreadManager();
  switch (plan.whenRunning) {
    case WhenRunning::Skip:
      // The manager keeps a finished worker for a grace period, so the
      // pointer stays valid for this read.
      if (auto* running = dynamic_cast<Worker*>(threads->GetThread(name))) {
        writeBack(running->BaseThread::taskId);
        return true;
      }
      break;
    case WhenRunning::Replace:
      threads->ExitThread(name);
      break;
    case WhenRunning::StartAnother:
      break;
  }

  Worker* worker = make(name, taskId, req);
  if (worker == nullptr) return true;
  if (plan.writeTaskId == WriteTaskId::BeforeRun) writeBack(taskId);
  worker->Run();  // the manager owns the worker from here, whatever the result
  if (plan.writeTaskId == WriteTaskId::AfterRun) writeBack(taskId);
  return true;
}

// Kinds answered at once on the caller's thread: no worker, no task id.
template <class T, class Answer>
bool AnswerInPlace(T* request, Answer&& answer) {
  if (request != nullptr) answer(*request);
  return true;
}

}  // namespace Launch
