/*
 * Turns a page type into the full path of a shipped guide page. The paths are built from the host
 * executable's folder on first use and kept as narrow strings; every look-up runs the one-time
 * fill first, so callers need no set-up call.
 */
#include "content/LocalGuidePages.h"

#include <array>
#include <mutex>

#include "common/CCodeOperation.h"
#include "web/HostExecutable.h"

namespace {

// The position is the page type, so reordering entries changes what callers get: type 1 is the
// IOSPhoto page.
constexpr std::array<const wchar_t*, 6> kPages = {
    L"IOSAddressICloud\\70up.html",        L"IOSPhoto\\70up.html",
    L"IOSAppleIDAuthorize\\index.shtml",   L"AndroidNoOpenSouce\\index.shtml",
    L"AndroidNoOpenSouce\\index2.shtml",   L"IOSNotAllowInstallGuid\\index.html"};

std::once_flag filled;
// Written once under `filled`, read only after it.
std::array<std::string, kPages.size()> paths;

std::wstring ExeFolder() {
  const std::wstring exe = HostExecutablePath();
  // Cut after the last separator of either style.
  const size_t cut = exe.find_last_of(L"/\\");
  // "C:\App\host.exe" gives "C:\App\"; a path without a separator gives an empty folder, making
  // the page paths relative.
  return cut == std::wstring::npos ? std::wstring() : exe.substr(0, cut + 1);
}

}  // namespace

void InitLocalGuidePagePaths() {
  std::call_once(filled, [] {
    const std::wstring folder = ExeFolder() + L"Resource\\WebHtmlCache\\";
    for (size_t i = 0; i < kPages.size(); ++i) paths[i] = CCodeOperation::ws2s(folder + kPages[i]);
  });
}

bool LocalGuidePagePath(int pageType, std::string& path) {
  if (pageType < 0 || static_cast<size_t>(pageType) >= kPages.size()) return false;
  InitLocalGuidePagePaths();
  path = paths[static_cast<size_t>(pageType)];
  return true;
}
