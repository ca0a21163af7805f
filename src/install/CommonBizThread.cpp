#include "install/CommonBizThread.h"

#include <algorithm>
#include <optional>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "core/WorkerGuard.h"
#include "framework/CConfig.h"
#include "framework/LogHelper.h"
#include "install/QPKWhiteList.h"
#include "install/QPKWhiteListMsg.h"
#include "web/NetInfoHeler.h"

CommonBizThread::CommonBizThread(const std::string& name, int taskId)
    : BaseThread(name), workerTaskId(taskId) {
  flag = true;
}

void CommonBizThread::AppendDefaults() {
  const std::vector<std::wstring> defaults = DefaultWhiteList();
  whiteList.insert(whiteList.end(), defaults.begin(), defaults.end());
}

int CommonBizThread::LoadFile(const std::wstring& path, const std::string& key, FileLoad& load) {
  load = FileLoad::Missing;
  if (path.empty() || !CFileOperation::IsFileExist(path)) return -1;
  const std::string text = CStrOperation::DecryptDes(CFileOperation::ReadFile(path, true), key);
  if (text.empty()) {
    load = FileLoad::Defaults;
    AppendDefaults();
    return -1;
  }
  const std::optional<QPKWhiteList> list = ParseQPKWhiteList(text);
  if (!list) {
    load = FileLoad::NoList;
    return -1;
  }
  load = FileLoad::List;
  whiteList.insert(whiteList.end(), list->entries.begin(), list->entries.end());
  return list->version;
}

namespace {

std::string Fetch(bool versionQuery, const std::wstring& deviceId) {
  const std::wstring language = CConfig::GetInstance()->language;
  std::string url = CCodeOperation::UnicodeToUTF_8(BuildQPKWhiteListUrl(language, versionQuery));
  url = NetInfoHeler::GetInstance()->AddURLcuidParam(url, deviceId);
  return CNetOperation::Get(url, true);
}

}  // namespace

int CommonBizThread::Action() {
  if (bizType != BizType_Is_inQPKWhiteList) return 0;
  return WorkerGuard::Run(
      "CommonBizThread",
      [&] {
        try {
          const std::string key = WhiteListKey();
          const std::wstring path = CFileOperation::MakeFilePath(
              CConfig::GetInstance()->whiteListDir, L"QPKWhiteList.txt");
          FileLoad load = FileLoad::Missing;
          const int version = LoadFile(path, key, load);
          bool refresh = true;
          if (version >= 0) {
            const std::string answer = Fetch(true, deviceId);
            if (!answer.empty() && version >= ParseWhiteListVersion(answer)) refresh = false;
          }
          if (refresh) {
            const std::string answer = Fetch(false, deviceId);
            const std::optional<QPKWhiteList> fresh = ParseQPKWhiteList(answer);
            // Only a list replaces the file (through a rename, so a worker
            // reading at the same time sees the old list or the new one).
            if (fresh && fresh->versioned) {
              const std::string cipher = CStrOperation::EncryptDes(answer, key);
              if (CFileOperation::WriteBinFile(path, cipher.data(), cipher.size())) {
                FileLoad reloaded = FileLoad::Missing;
                LoadFile(path, key, reloaded);
              } else {
                LOGX::Write(L"QPKWhiteList.txt could not be written; this run answers from the "
                            L"fetched list");
                whiteList.insert(whiteList.end(), fresh->entries.begin(), fresh->entries.end());
              }
            } else if (load == FileLoad::Missing || load == FileLoad::NoList) {
              // Nothing usable kept and nothing new: the built-in list for this run.
              AppendDefaults();
            }
          }
        } catch (...) {
          LOGX::Write(L"BizType_Is_inQPKWhiteList 获取白名单列表出现异常");
        }
        LOGX::Write(L"判断是否是属于白名单列表的");
        ResponseQPKWhiteListMsg answer;
        answer.taskId = workerTaskId;
        answer.inWhiteList =
            std::find(whiteList.begin(), whiteList.end(), identifier) != whiteList.end();
        LOGX::Write(L"发送消息");
        answer.Send();
        LOGX::Write(L"发送消息结束");
        return 0;
      },
      [] {});
}
