// The package lists, offered to the host as static calls that run on the
// caller's thread (each fetches synchronously): the install and uninstall
// package names, the companion application's new and old package names, and
// the built-in marks of a device's applications. Nothing survives a call;
// no exception leaves one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "install/AppUpdateItem.h"
#include "install/GetSoftIdfInstallAndUnInstall.h"

struct PackageNameEntry {
  std::wstring packageName;
  std::wstring label;
  bool flag1 = false;
  bool flag2 = false;
};

// In-out record of GetInstallAndUninstall; the out lists are appended to.
struct InstallAndUninstallPackageNames {
  std::wstring platform;                         // in: sent as "platform"
  std::wstring cuid;                             // in: the request's cuid
  int32_t reserved = 0;                          // not used
  bool isPad = false;                            // in: "isipad"
  std::wstring fw;                               // in: "fw"
  bool jailbroken = false;                       // in: "isjailbreak"
  std::vector<PackageNameEntry> installNames;    // out: the answer's first list
  std::vector<PackageNameEntry> uninstallNames;  // out: its second list
};

// In-out record of GetTandrlInstallAndUninstall; the out lists are appended to.
struct TandrelPackageNames {
  std::wstring cuid;                   // in
  int32_t reserved = 0;                // not used
  bool isPad = false;                  // in
  std::wstring fw;                     // in
  std::vector<std::wstring> newNames;  // out: package names of the first list
  std::vector<std::wstring> oldNames;  // out: of the second list
};

// What one companion-application query was asked with; kept on the caller's
// stack for the call only.
struct TandrelPackageQuery {
  int taskId = 0;  // from the thread manager; not used further
  std::wstring cuid;
  std::wstring platform;
  std::wstring fw;
  bool isPad = false;
};

class OstrelDataHelper {
 public:
  // Fills installNames and uninstallNames from the service.
  static void GetInstallAndUninstall(InstallAndUninstallPackageNames& names);
  // Fills newNames and oldNames: the lists for an iPhone, not jailbroken.
  static void GetTandrlInstallAndUninstall(TandrelPackageNames& names);
  // A copy of apps with the built-in ones marked; apps is not changed.
  static std::vector<ZelApplicationItemInfo> GetSystemAppBuilt(
      std::vector<ZelApplicationItemInfo>& apps, const std::wstring& identifiers,
      const std::wstring& fw, const std::wstring& platform);

 private:
  // The class is never made; these do nothing.
  OstrelDataHelper(const std::string& name, int value);
  ~OstrelDataHelper();
  OstrelDataHelper& operator=(const OstrelDataHelper& other);
};

// The built-in records for the identifiers; none after any failure.
std::vector<BuiltInSoftRecord> RequestBuiltInSoftList(const std::wstring& identifiers,
                                                      const std::wstring& fw,
                                                      const std::wstring& platform);

// apps with every application a built-in record names marked (isBuiltIn,
// builtInLabel); records are applied in answer order, so the last record
// naming an identifier gives its label.
std::vector<ZelApplicationItemInfo> MatchBuiltInSoftList(std::vector<ZelApplicationItemInfo> apps,
                                                         const std::wstring& identifiers,
                                                         const std::wstring& fw,
                                                         const std::wstring& platform);
