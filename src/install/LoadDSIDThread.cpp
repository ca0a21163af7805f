#include "install/LoadDSIDThread.h"

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CNetOperation.h"
#include "core/WorkerGuard.h"
#include "framework/CConfig.h"
#include "framework/MessageCenter.h"
#include "framework/Singleton.h"
#include "install/DSIDList.h"
#include "install/IosDSIDMsg.h"
#include "web/NetInfoHeler.h"
#include "web/UrlTemplate.h"

LoadDSIDThread::LoadDSIDThread(const std::string& name, const std::wstring& version, int taskId)
    : BaseThread(name), version(version) {
  this->taskId = taskId;
  flag = true;
}

std::wstring BuildDSIDListUrl(const std::wstring& language, const std::wstring& version) {
  // The version is a value, never a format: only the template is read as one.
  return FormatWebUrl(WebHostKind::Store, HostFamilyForLanguage(language),
                      L"/xmlcontroller.ashx?action=getuids&platform=iPhone&fw=iPhone&Ver=%s",
                      {version}, {{L"lan", language}});
}

int LoadDSIDThread::Action() {
  return WorkerGuard::Run(
      "LoadDSIDThread",
      [&] {
        const std::wstring language = CConfig::GetInstance()->language;
        std::string url = CCodeOperation::WstringToString(BuildDSIDListUrl(language, version));
        url = NetInfoHeler::GetInstance()->AddURLcuidParam(url, L"");
        const std::string answer = CNetOperation::Get(url, true);
        // Only a whole list replaces the file: an error page or a document
        // without ids would empty the list at the next start.
        if (answer.empty() || !IsWholeDSIDList(answer)) return 1;
        const std::wstring path = CConfig::GetInstance()->dataDir + L"DSIDs.xml";
        CFileOperation::WriteBinFile(path, answer.data(), answer.size());
        ResponseReGetUIDSMsg notice;
        notice.fetchTaskId = taskId;
        Singleton::GetMessageCenter()->Send(&notice);
        return 1;
      },
      [] {});
}
