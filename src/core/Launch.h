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
// A plan that cannot be carried out does not compile (see the rules below).
// A worker that is a HandlerSet is made under a delivery gate, so none of its
// handler bases is offered a message before its constructor has finished.
// The factory returns the worker made with new; Start runs it, and from then
// on the thread manager owns it (also when Run fails), so nothing here keeps
// or deletes it. The factory reads the request only to copy from it: the
// request belongs to the host and the worker must never see it.
//
// Every launcher returns true: for a null request, a skipped, cancelled or
// refused one as well. Launchers run on the caller's thread (the host's) and
// hold no lock of their own. A skip kind's factory runs under the thread
// manager's lock (its look-up and start are one step), so a factory never
// calls the thread manager.
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>

#include "common/CCodeOperation.h"
#include "common/CStrOperation.h"
#include "core/BaseHandler.h"
#include "framework/BaseThread.h"
#include "framework/DeviceDataManager.h"
#include "framework/MessageCenter.h"
#include "framework/Singleton.h"
#include "framework/ThreadManager.h"

namespace Launch {

// The command value that cancels the check named by a request.
constexpr int kCancelCommand = 7;

enum class NameBy {
  TaskId,  // prefix + decimal task id
  Fixed,   // prefix alone
  None,    // empty name
};

enum class TaskIdFrom {
  ThreadManager,  // a new id from ThreadManager::GetGUID
  None,           // no id; the worker gets 0
};

enum class WhenRunning {
  StartAnother,  // two requests start two workers
  Skip,          // a running worker of this class under the name: start none
                 // (look-up and start are one step of the thread manager)
  Replace,       // ask the running worker of that name to stop, start anew
                 // (one step of the thread manager, no wait for the old one)
};

enum class WriteTaskId {
  AfterRun,
  BeforeRun,
};

// The rules below take exactly the member pointers they need, so a plan that
// names a rule without its field (or with a null) does not compile.
template <class P, class M, class V>
concept FieldOf = std::same_as<P, V M::*>;

// How the worker is named: a NameBy, or by request text: the prefix followed
// by the GB2312 form of one or two wide fields (.nameBy = &T::x or
// .nameBy = {&T::x, &T::y}).
template <class M>
class NameRule {
 public:
  constexpr NameRule(NameBy by) : by_(by) {}
  template <FieldOf<M, std::wstring> P>
  constexpr NameRule(P text) : text_(text) {}
  template <FieldOf<M, std::wstring> P, FieldOf<M, std::wstring> Q>
  constexpr NameRule(P text, Q text2) : text_(text), text2_(text2) {}

  constexpr bool ByText() const { return text_ != nullptr; }
  constexpr NameBy By() const { return by_; }
  std::wstring M::*Text() const { return text_; }
  std::wstring M::*Text2() const { return text2_; }

 private:
  NameBy by_ = NameBy::TaskId;
  std::wstring M::*text_ = nullptr;
  std::wstring M::*text2_ = nullptr;
};

// Where the task id comes from: a TaskIdFrom, or the id the request carries
// (.taskIdFrom = &T::x).
template <class M>
class TaskIdRule {
 public:
  constexpr TaskIdRule(TaskIdFrom from) : from_(from) {}
  template <FieldOf<M, int> P>
  constexpr TaskIdRule(P field) : field_(field) {}

  constexpr TaskIdFrom From() const { return from_; }
  int M::*Field() const { return field_; }

 private:
  TaskIdFrom from_ = TaskIdFrom::ThreadManager;
  int M::*field_ = nullptr;
};

// The cancel command: when command holds kCancelCommand, stop the worker
// named prefix + decimal taskId and start nothing (.cancel = {&T::command,
// &T::x}; both fields or none).
template <class M>
class CancelRule {
 public:
  constexpr CancelRule() = default;
  template <FieldOf<M, int> P, FieldOf<M, int> Q>
  constexpr CancelRule(P command, Q taskId) : command_(command), taskId_(taskId) {}

  constexpr bool Set() const { return command_ != nullptr; }
  int M::*Command() const { return command_; }
  int M::*TaskId() const { return taskId_; }

 private:
  int M::*command_ = nullptr;
  int M::*taskId_ = nullptr;
};

// T is the request type, const for the Send road.
template <class T>
struct LaunchPlan {
  using Msg = std::remove_const_t<T>;
  std::string prefix;  // the whole name with NameBy::Fixed
  NameRule<Msg> nameBy = NameBy::TaskId;
  TaskIdRule<Msg> taskIdFrom = TaskIdFrom::ThreadManager;
  // GetData road: where the task id is written back (null: nowhere). On a
  // skip, the running worker's task id is written instead. The Send road's
  // request is const: its plan takes no target (only nullptr converts).
  std::conditional_t<std::is_const_v<T>, std::nullptr_t, int Msg::*> taskIdTo = nullptr;
  WriteTaskId writeTaskId = WriteTaskId::AfterRun;
  WhenRunning whenRunning = WhenRunning::StartAnother;
  // Start only when the host's record of this device holds state 1.
  std::wstring Msg::*deviceRecord = nullptr;
  CancelRule<Msg> cancel = {};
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
bool Start(T* request, const LaunchPlan<T>& plan, Make&& make) {
  using Msg = std::remove_const_t<T>;
  using Made = std::invoke_result_t<Make&, const std::string&, int, const Msg&>;
  static_assert(std::is_pointer_v<Made>, "the factory returns the worker made with new");
  using Worker = std::remove_pointer_t<Made>;
  static_assert(std::is_base_of_v<BaseThread, Worker>, "a worker is a BaseThread");

  if (request == nullptr) return true;
  const Msg& req = *request;

  auto writeBack = [&](int value) {
    if constexpr (!std::is_const_v<T>) {
      if (plan.taskIdTo != nullptr) request->*plan.taskIdTo = value;
    }
  };

  if (plan.cancel.Set() && req.*plan.cancel.Command() == kCancelCommand) {
    Cancel(plan.prefix, req.*plan.cancel.TaskId());
    return true;
  }
  if (plan.deviceRecord != nullptr && !DeviceRecordReady(req.*plan.deviceRecord)) return true;

  int taskId = 0;
  if (plan.taskIdFrom.Field() != nullptr)
    taskId = req.*plan.taskIdFrom.Field();
  else if (plan.taskIdFrom.From() == TaskIdFrom::ThreadManager)
    taskId = NewTaskId();

  std::string name;
  if (plan.nameBy.ByText()) {
    name = NameByText(plan.prefix, req.*plan.nameBy.Text(),
                      plan.nameBy.Text2() != nullptr ? req.*plan.nameBy.Text2() : std::wstring());
  } else {
    switch (plan.nameBy.By()) {
      case NameBy::TaskId:
        name = NameById(plan.prefix, taskId);
        break;
      case NameBy::Fixed:
        name = plan.prefix;
        break;
      case NameBy::None:
        break;
    }
  }

  // Makes the worker; one with handler bases of its own is offered no
  // message before its constructor has finished.
  auto makeWorker = [&]() -> Worker* {
    if constexpr (std::is_base_of_v<HandlerSetTag, Worker>) {
      MessageCenter::DeliveryGate gate(*Singleton::GetMessageCenter());
      return make(name, taskId, req);
    } else {
      return make(name, taskId, req);
    }
  };

  ThreadManager* threads = Singleton::GetThreadManager();
  if (plan.whenRunning == WhenRunning::Skip) {
    // Look-up and start in one step under the manager's lock (the worker is
    // made under it too), so requests racing on one name start one worker.
    bool made = false;
    const std::optional<int> running = threads->StartUnlessRunning<Worker>(name, [&]() -> Worker* {
      Worker* worker = makeWorker();
      made = worker != nullptr;
      if (made && plan.writeTaskId == WriteTaskId::BeforeRun) writeBack(taskId);
      return worker;
    });
    if (running) {
      writeBack(*running);
    } else if (made && plan.writeTaskId == WriteTaskId::AfterRun) {
      writeBack(taskId);
    }
    return true;
  }

  Worker* worker = makeWorker();
  if (worker == nullptr) return true;
  if (plan.writeTaskId == WriteTaskId::BeforeRun) writeBack(taskId);
  // The manager owns the worker from here, whatever the result.
  if (plan.whenRunning == WhenRunning::Replace) {
    // Stops the running worker of the name and starts this one in one step.
    threads->StartReplacing(worker);
  } else {
    worker->Run();
  }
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
