#include "install/OstrelDataHelper.h"

#include <exception>
#include <unordered_map>

#include "common/CCodeOperation.h"
#include "framework/LogHelper.h"
#include "framework/Singleton.h"
#include "framework/ThreadManager.h"
#include "web/W3CHttp.h"

namespace {

void LogFailure(const char* call, const char* what) {
  LogHelper::GetInstance()->Write(1, L"%S failed: %S", call, what);
}

// Runs body; an exception is logged and ends the call.
template <class Body>
void Guarded(const char* call, Body&& body) {
  // Nothing is rolled back: what body wrote before it threw stays, and the calling method returns
  // normally. Callers therefore cannot tell a failure from an empty answer.
  try {
    body();
  } catch (const std::exception& e) {
    LogFailure(call, e.what());
  } catch (...) {
    LogFailure(call, "unknown exception");
  }
}

// The first answer item, or nothing.
std::vector<PackageAnswerItem> FetchPackageLists(const PackageQueryParams& params,
                                                 const std::wstring& cuid) {
  // The request is given a pointer to http, so http is declared first and destroyed last.
  VxNetResponse::W3CHttp http(true);
  GetSoftIdfInstallAndUnInstall request(&http, params);
  request.Execute(cuid);
  if (!request.result.empty())
    LogHelper::GetInstance()->Write(0, L"package list service returned data");
  // A member is not moved implicitly on return; without std::move the whole list would be copied.
  return std::move(request.result);
}

}  // namespace

OstrelDataHelper::OstrelDataHelper(const std::string&, int) {}
OstrelDataHelper::~OstrelDataHelper() = default;
OstrelDataHelper& OstrelDataHelper::operator=(const OstrelDataHelper&) { return *this; }

void OstrelDataHelper::GetInstallAndUninstall(InstallAndUninstallPackageNames& names) {
  Guarded("GetInstallAndUninstall", [&] {
    PackageQueryParams params;
    params.version = 0;
    params.platform = CCodeOperation::UnicodeToUTF_8(names.platform);
    params.fw = CCodeOperation::UnicodeToUTF_8(names.fw);
    params.isipad = names.isPad ? 1 : 0;
    params.isjailbreak = names.jailbroken ? 1 : 0;
    const std::vector<PackageAnswerItem> items = FetchPackageLists(params, names.cuid);
    // No answer leaves both lists as the caller passed them.
    if (items.empty()) return;
    auto append = [](const std::vector<PackageWireEntry>& from, std::vector<PackageNameEntry>& to) {
      for (const PackageWireEntry& e : from) {
        // Entries are appended and the target is not cleared, so a second call with the same
        // structure adds the names again.
        to.push_back({CCodeOperation::UTF_8ToUnicode(e.packageName),
                      CCodeOperation::UTF_8ToUnicode(e.label), e.flag1, e.flag2});
      }
    };
    // Only the first answer item is read; listA goes to the names to install and listB to those to
    // uninstall.
    append(items.front().listA, names.installNames);
    append(items.front().listB, names.uninstallNames);
  });
}

void OstrelDataHelper::GetTandrlInstallAndUninstall(TandrelPackageNames& names) {
  Guarded("GetTandrlInstallAndUninstall", [&] {
    TandrelPackageQuery query;
    query.taskId = Singleton::GetThreadManager()->GetGUID();
    query.cuid = names.cuid;
    // Platform and the jailbreak flag are fixed in this query, unlike in GetInstallAndUninstall,
    // which takes them from the caller. An iPad is therefore also sent as "iPhone" and is told
    // apart by isipad alone.
    query.platform = L"iPhone";
    query.fw = names.fw;
    query.isPad = names.isPad;

    PackageQueryParams params;
    params.version = 0;
    params.platform = CCodeOperation::UnicodeToUTF_8(query.platform);
    params.fw = CCodeOperation::UnicodeToUTF_8(query.fw);
    params.isipad = query.isPad ? 1 : 0;
    params.isjailbreak = 0;
    const std::vector<PackageAnswerItem> items = FetchPackageLists(params, query.cuid);
    if (items.empty()) return;
    // Only the package name is kept here; the entry's label and flags are dropped.
    for (const PackageWireEntry& e : items.front().listA)
      names.newNames.push_back(CCodeOperation::s2ws(e.packageName));
    for (const PackageWireEntry& e : items.front().listB)
      names.oldNames.push_back(CCodeOperation::s2ws(e.packageName));
  });
}

std::vector<ZelApplicationItemInfo> OstrelDataHelper::GetSystemAppBuilt(
    std::vector<ZelApplicationItemInfo>& apps, const std::wstring& identifiers,
    const std::wstring& fw, const std::wstring& platform) {
  std::vector<ZelApplicationItemInfo> result;
  Guarded("GetSystemAppBuilt", [&] {
    // The copy keeps the caller's list unmarked, although it is passed by non-const reference; the
    // marks appear only in the returned list.
    result = apps;
    result = MatchBuiltInSoftList(std::move(result), identifiers, fw, platform);
  });
  return result;
}

std::vector<BuiltInSoftRecord> RequestBuiltInSoftList(const std::wstring& identifiers,
                                                      const std::wstring& fw,
                                                      const std::wstring& platform) {
  std::vector<BuiltInSoftRecord> records;
  Guarded("RequestBuiltInSoftList", [&] {
    LogHelper::GetInstance()->Write(0, L"built 请求WEB数据：");
    BuiltInQueryParams params;
    params.platform = CCodeOperation::UnicodeToUTF_8(platform);
    params.fw = CCodeOperation::UnicodeToUTF_8(fw);
    params.identifiers = CCodeOperation::UnicodeToUTF_8(identifiers);
    records = ServiceRoad::Fetch<GetBuiltInSoftList>(params);
    LogHelper::GetInstance()->Write(0, L"built WEB端返回：");
  });
  return records;
}

std::vector<ZelApplicationItemInfo> MatchBuiltInSoftList(std::vector<ZelApplicationItemInfo> apps,
                                                         const std::wstring& identifiers,
                                                         const std::wstring& fw,
                                                         const std::wstring& platform) {
  const std::vector<BuiltInSoftRecord> records = RequestBuiltInSoftList(identifiers, fw, platform);
  // A failed query and an answer without records look the same here; both return the applications
  // unchanged.
  if (records.empty()) return apps;
  // Identifier -> the applications holding it, so a long answer against a
  // long list stays linear on the caller's thread.
  std::unordered_map<std::wstring, std::vector<size_t>> byIdentifier;
  // Several applications may share an identifier, so each one maps to a list of indexes: "a", "b",
  // "a" gives "a" the indexes 0 and 2. The indexes stay valid because apps is not resized or
  // reordered afterwards.
  for (size_t i = 0; i < apps.size(); ++i) byIdentifier[apps[i].identifier].push_back(i);
  for (const BuiltInSoftRecord& record : records) {
    // The match is exact, case included, and a record for an identifier not in the list is
    // skipped.
    const auto it = byIdentifier.find(CCodeOperation::UTF_8ToUnicode(record.identifier));
    if (it == byIdentifier.end()) continue;
    const std::wstring label = CCodeOperation::UTF_8ToUnicode(record.label);
    for (size_t i : it->second) {
      // Applications without a record keep the values they came with. When two records name the
      // same identifier, the label of the later one stays.
      apps[i].isBuiltIn = true;
      apps[i].builtInLabel = label;
    }
  }
  return apps;
}
