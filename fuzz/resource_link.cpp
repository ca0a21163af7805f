// Resource links over arbitrary text (read as UTF-8). The parse never
// throws; a link it accepts holds an action word and a "?", and its item
// keeps the link whole; the numbers stay inside their enums.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "FuzzSupport.h"
#include "common/CCodeOperation.h"
#include "install/NetResourceHelper.h"

using ostrel_fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring link =
      CCodeOperation::UTF_8ToUnicode(std::string(reinterpret_cast<const char*>(data), size));

  NetResourceAction action = NetResourceAction_Update;
  const bool isAction = NetResourceHelper::IsNetResourceAction(link, &action);
  Require(isAction == (action != NetResourceAction_None));

  NetResourceItem item;
  NetResourceAction parsed = NetResourceAction_None;
  const bool ok = NetResourceHelper::ParseNetResourceURL(link, item, parsed);
  Require(parsed == action);
  if (ok) {
    Require(isAction && link.find(L'?') != std::wstring::npos);
    Require(item.resourceUrl == link);
    Require(item.module >= NetResourceModule_None && item.module <= NetResourceModule_Theme);
    Require(item.dataPackageType >= 0 && item.dataPackageType <= 2);
    Require(item.thirdPreInstallType >= 0 && item.thirdPreInstallType <= 2);
    Require(item.ringKind >= 0 && item.ringKind <= 2);
  } else if (!isAction) {
    Require(item.resourceUrl.empty());
  }

  std::map<std::wstring, std::wstring> params;
  Require(NetResourceHelper::ParseUrl(link, params) == (link.find(L'?') != std::wstring::npos));
  return 0;
}
