#include "install/GetBatchDownloadContextThread.h"

#include <exception>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "common/FileWrite.h"
#include "core/WorkerGuard.h"
#include "framework/CConfig.h"
#include "install/BatchDownloadMsg.h"
#include "install/DownloadCenterMsg.h"
#include "road/ServiceRoad.h"
#include "web/XmlDoc.h"

namespace {


// Task types of the download centre.
constexpr int32_t kTaskSoft = 4;
constexpr int32_t kTaskRing = 3;
constexpr int32_t kTaskOther = 1;

// Ring and music share one task type; a module without a case of its own, NetResourceModule_None
// included, falls to kTaskOther.
int32_t TaskTypeOf(NetResourceModule module) {
  switch (module) {
    case NetResourceModule_Soft:
      return kTaskSoft;
    case NetResourceModule_Ring:
    case NetResourceModule_Music:
      return kTaskRing;
    default:
      return kTaskOther;
  }
}

}  // namespace

std::optional<std::vector<std::string>> ParseBatchDownloadList(const std::string& bytes) {
  XmlDoc doc;
  if (!doc.Load(bytes)) return std::nullopt;
  std::vector<std::string> links;
  for (const XmlNode& entry : doc.Root("content").Children()) {
    const XmlNode url = entry.Child("url");
    if (url.IsNull()) continue;
    std::string text = url.Text();
    // Both conditions are needed: a "url" with empty text but some child node stays in the list as
    // an empty string and is judged later as a link.
    if (text.empty() && url.FirstNode().IsNull()) continue;
    links.push_back(std::move(text));
  }
  return links;
}

std::wstring BatchListWorkPath(const std::wstring& folder) {
  return ostrel_common::TempNameFor(folder + L"/batchdownload.xml");
}

GetBatchDownloadContextThread::GetBatchDownloadContextThread(
    const std::string& name, int taskId, const std::wstring& deviceId, const std::wstring& listUrl,
    const std::wstring& platformName, const std::wstring& contextText, bool passFlag)
    : BaseThread(name),
      listUrl_(listUrl),
      platformName_(platformName),
      contextText_(contextText),
      passFlag_(passFlag) {
  // The parameters hide the base members of the same name, so this-> is required; without it they
  // would be assigned to themselves.
  this->deviceId = deviceId;
  this->taskId = taskId;
  flag = true;
}

int GetBatchDownloadContextThread::Action() {
  using namespace ServiceRoad;
  return Answer<ResponseBatchDownloadMsg>(
      "GetBatchDownloadContextThread", Delivery::PostToMainWindow, OnFailure::EmptyAnswer,
      [&](ResponseBatchDownloadMsg& answer) {
        answer.requestTaskId = taskId;
        answer.contextText = contextText_;
      },
      [&](ResponseBatchDownloadMsg& answer) {
        answer.allAdded = AddBatchDownloadTasks();
        answer.centerTaskId = centerTaskId_;
        return true;
      });
}

bool GetBatchDownloadContextThread::AddBatchDownloadTasks() {
  // Exceptions end here, so Action still fills in centerTaskId and returns true. Links handed over
  // before the throw stay handed over, although the result is false.
  try {
    const std::optional<std::vector<std::string>> links = FetchBatchDownloadList(listUrl_);
    if (!links) return false;
    bool result = true;
    for (const std::string& link : *links) {
      if (!AddBatchDownloadTask(NetResourceModule_None, CCodeOperation::StringToWstring(link)))
        result = false;
    }
    return result;
  } catch (const std::exception& e) {
    WorkerGuard::LogFailure("GetBatchDownloadContextThread", e.what());
    return false;
  } catch (...) {
    WorkerGuard::LogFailure("GetBatchDownloadContextThread", "unknown exception");
    return false;
  }
}

std::optional<std::vector<std::string>> GetBatchDownloadContextThread::FetchBatchDownloadList(
    const std::wstring& address) {
  const std::string url = CCodeOperation::WstringToString(address);
  const std::wstring folder = CConfig::GetInstance()->cacheDir + L"App";
  if (!CFileOperation::IsDirExist(folder)) CFileOperation::MakeLocalDir(folder);
  const std::wstring listPath = folder + L"\\batchdownload.xml";
  const std::wstring ownPath = BatchListWorkPath(folder);
  CFileOperation::DeleteFileW(ownPath);

  std::optional<std::vector<std::string>> links;
  // The cap ends the transfer itself: an over-long list never reaches the disk.
  if (CNetOperation::DownloadFile(url, ownPath, true, CNetOperation::MaxBodyBytes()) &&
      CFileOperation::IsFileExist(ownPath)) {
    links = ParseBatchDownloadList(CFileOperation::ReadFile(ownPath, false));
    CFileOperation::CopyFileW(ownPath, listPath, false);  // whole or not at all
  }
  CFileOperation::DeleteFileW(ownPath);
  return links;
}

bool GetBatchDownloadContextThread::AddBatchDownloadTask(NetResourceModule module,
                                                         const std::wstring& link) {
  NetResourceItem item;
  item.module = module;
  NetResourceAction action = NetResourceAction_None;
  if (!NetResourceHelper::ParseNetResourceURL(link, item, action)) return false;
  if (item.resourceUrl.empty() && item.downloadUrl.empty()) return false;

  RequestAddDownloadTaskMsg task;
  if (CStrOperation::CompareUnCase(platformName_, L"Android") == 0) {
    task.platformKind = 0;
    task.platformCode = 512;
  } else if (CStrOperation::CompareUnCase(platformName_, L"iOS") == 0) {
    RequestIsPadMsg pad;
    pad.deviceId = deviceId;
    pad.GetData();
    task.platformKind = 1;
    // GetData must run before isPad is read: a pad gets 257 + 1 = 258, another iOS device 257.
    task.platformCode = 257 + (pad.isPad ? 1 : 0);
  } else {
    task.platformKind = -1;
    task.platformCode = 257;
  }
  task.deviceId = deviceId;
  task.resource = item;
  task.passFlag = passFlag_;
  // Taken from item.module after the link was parsed, not from the module argument.
  task.taskType = TaskTypeOf(item.module);
  task.GetData();

  // Only the value 1 counts as a refusal. A later refusal overwrites the id of an earlier one.
  if (task.centerResult == 1) {
    centerTaskId_ = task.centerTaskId;
    return false;
  }
  return true;
}
