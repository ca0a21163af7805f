#include "install/IosDSIDHelper.h"

#include <mutex>
#include <optional>

#include "common/CFileOperation.h"
#include "common/CStrOperation.h"
#include "framework/CConfig.h"
#include "framework/LogHelper.h"
#include "framework/Singleton.h"
#include "framework/ThreadManager.h"
#include "install/DSIDList.h"
#include "install/LoadDSIDThread.h"

namespace {

// Holds a critical section for one scope.
class CsHold {
 public:
  explicit CsHold(CRITICAL_SECTION& cs) : cs_(cs) { EnterCriticalSection(&cs_); }
  ~CsHold() { LeaveCriticalSection(&cs_); }
  CsHold(const CsHold&) = delete;
  CsHold& operator=(const CsHold&) = delete;

 private:
  CRITICAL_SECTION& cs_;
};

}  // namespace

std::atomic<IosDSIDHelper*> IosDSIDHelper::pInstance{nullptr};

IosDSIDHelper* IosDSIDHelper::GetInstance() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The handlers attach under the gate and are offered messages only once
    // the constructor has finished and the file is loaded: a query from
    // another host thread never sees the list of a helper not loaded yet.
    IosDSIDHelper* made = Build([] {
      IosDSIDHelper* helper = new IosDSIDHelper();
      helper->LoadLocalDSIDs();
      return helper;
    });
    pInstance.store(made);
  });
  return pInstance.load();
}

IosDSIDHelper::IosDSIDHelper() : version(L"0") {
  // Both handler bases are attached by now.
  m_bAvailable = true;
}

IosDSIDHelper::~IosDSIDHelper() { DetachAll(); }

IosDSIDHelper::IosDSIDHelper(const IosDSIDHelper& other)
    : IAvailable(other), HandlerSet(other), BaseCSLock(), lastTaskId(other.lastTaskId.load()) {
  IosDSIDHelper& source = const_cast<IosDSIDHelper&>(other);
  CsHold hold(source.m_cs);
  version = other.version;
  dsids = other.dsids;
}

IosDSIDHelper& IosDSIDHelper::operator=(const IosDSIDHelper& other) {
  if (this == &other) return *this;
  std::wstring v;
  std::vector<std::wstring> ids;
  {
    IosDSIDHelper& source = const_cast<IosDSIDHelper&>(other);
    CsHold hold(source.m_cs);
    v = other.version;
    ids = other.dsids;
  }
  // One lock at a time: the source's is released before this one is taken.
  CsHold hold(m_cs);
  version = std::move(v);
  dsids = std::move(ids);
  lastTaskId.store(other.lastTaskId.load());
  m_bAvailable = other.m_bAvailable;
  return *this;
}

void IosDSIDHelper::LoadDSIDs() {
  LoadLocalDSIDs();
  GetDSIDsFromServer();
}

bool IosDSIDHelper::IsK2DSID(int64_t id) {
  const std::wstring text = CStrOperation::Int64ToWString(id);
  CsHold hold(m_cs);
  for (const std::wstring& entry : dsids)
    if (entry == text) return true;
  return false;
}

bool IosDSIDHelper::Handle(const ResponseReGetUIDSMsg* msg) {
  if (msg != nullptr && msg->fetchTaskId == lastTaskId.load()) LoadLocalDSIDs();
  return true;
}

bool IosDSIDHelper::Handle(RequestIsK2IpaMsg* msg) {
  if (msg != nullptr) msg->isK2Ipa = IsK2DSID(msg->dsid);
  return true;
}

void IosDSIDHelper::LoadLocalDSIDs() {
  CsHold hold(m_cs);
  const std::wstring path = CConfig::GetInstance()->dataDir + L"DSIDs.xml";
  LogHelper* log = LogHelper::GetInstance();
  if (!CFileOperation::IsFileExist(path) && log->GetLevel() <= 0)
    log->WriteDebug(L"DSIDs.xml文件不存在");
  ParseFileData(path);
}

void IosDSIDHelper::ParseFileData(const std::wstring& path) {
  try {
    const std::optional<DSIDList> list = ParseDSIDList(CFileOperation::ReadFile(path, false));
    if (!list) return;
    if (list->version) version = *list->version;
    if (list->dsids) dsids = *list->dsids;
  } catch (...) {
    // A file that cannot be read or parsed leaves the list as it was.
  }
}

void IosDSIDHelper::GetDSIDsFromServer() {
  const int taskId = Singleton::GetThreadManager()->GetGUID();
  const std::string name = "LoadDSIDThread-" + CStrOperation::Int2string(taskId);
  lastTaskId.store(taskId);
  std::wstring versionCopy;
  {
    CsHold hold(m_cs);
    versionCopy = version;
  }
  (new LoadDSIDThread(name, versionCopy, taskId))->Run();  // the manager owns it from here
}

bool IosDSIDHelper::Available() { return m_bAvailable; }
