// The must-install decision and its parameter reader over arbitrary answers:
// a shown page always has a tab and a title, a tab only with show, and the
// page is the lower-cased answer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "catalogue/LoadNeedInstallAppThread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using ostrel_fuzz::Require;
  if (size == 0) return 0;
  // The first byte picks the user's setting and whether the answer's own
  // activity name is known.
  const bool isUserSetting = data[0] & 1;
  const std::string answer(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::wstring page = NeedInstallPage(answer);
  std::vector<std::wstring> actNames;
  if (data[0] & 2) actNames.push_back(ReadNeedInstallParam(page, L"actname"));
  const NeedInstallDecision d = DecideNeedInstall(page, isUserSetting, actNames);
  Require(d.page == page);
  Require(!d.title.empty());
  Require(d.show == (d.tab != 0));
  Require(d.tab >= 0 && d.tab <= 3);
  if (isUserSetting) Require(!d.show);
  (void)ReadNeedInstallParam(page, std::wstring(page.substr(0, page.size() % 7)));
  return 0;
}
