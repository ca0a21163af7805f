/*
 * Turns a host kind, a family and a path into a full http address. BuildWebUrl settles the family
 * first, then asks WebHostName for the host, which reads the setting named by WebHostSettingKey
 * and falls back on WebHostDefault. Those two take their name parts from the same kHosts row, so
 * key and default stay in step. The overloads without a family take it from CConfig at each call,
 * and nothing is cached here.
 */
#include "web/WebHosts.h"

#include <algorithm>

#include "common/CCodeOperation.h"
#include "common/CStrOperation.h"
#include "framework/CConfig.h"
#include "win32/Settings.h"

namespace {

struct HostEntry {
  WebHostKind kind;
  const wchar_t* keyPart;      // "Main" in "Host.Main.A"
  const wchar_t* defaultPart;  // "main" in "main-a.invalid"
};

// Entry searches by kind, so the rows need not follow the enum's order, but Main must stay first
// because it is the fallback.
constexpr HostEntry kHosts[] = {
    {WebHostKind::Main, L"Main", L"main"},
    {WebHostKind::Store, L"Store", L"store"},
    {WebHostKind::Navigation, L"Navigation", L"navigation"},
    {WebHostKind::Suggestion, L"Suggestion", L"suggestion"},
    {WebHostKind::Search, L"Search", L"search"},
    {WebHostKind::SecondSearch, L"SecondSearch", L"search2"},
    {WebHostKind::Picture, L"Picture", L"picture"},
    {WebHostKind::Update, L"Update", L"update"},
    {WebHostKind::DeviceRecord, L"DeviceRecord", L"devicerecord"},
    {WebHostKind::AddonUpdate, L"AddonUpdate", L"addonupdate"},
    {WebHostKind::WhiteList, L"WhiteList", L"whitelist"},
    {WebHostKind::SerialNumberSite, L"SerialNumberSite", L"serialnumber"},
};

const HostEntry& Entry(WebHostKind kind) {
  for (const HostEntry& e : kHosts) {
    if (e.kind == kind) return e;
  }
  // A kind without a row gets Main's names instead of a null that callers would have to test.
  return kHosts[0];
}

}  // namespace

const wchar_t kHotRecommendedPath[] = L"/protocol/gethotrecommended";
const wchar_t kRecommendSoftsAndActivityPath[] = L"/protocol/GetRecommendSoftsAndActivity";

WebHostFamily HostFamilyForLanguage(const std::wstring& language) {
  return language == L"zh" ? WebHostFamily::B : WebHostFamily::A;
}

WebHostFamily ConfiguredHostFamily() {
  return HostFamilyForLanguage(CConfig::GetInstance()->language);
}

std::wstring WebHostSettingKey(WebHostKind kind, WebHostFamily family) {
  const HostEntry& e = Entry(kind);
  // Tested before the family suffix is added, so both families share one key.
  if (kind == WebHostKind::SerialNumberSite) return std::wstring(L"Host.") + e.keyPart;
  if (kind == WebHostKind::Navigation && family == WebHostFamily::A) return std::wstring();
  return std::wstring(L"Host.") + e.keyPart + (family == WebHostFamily::A ? L".A" : L".B");
}

std::wstring WebHostDefault(WebHostKind kind, WebHostFamily family) {
  const HostEntry& e = Entry(kind);
  if (kind == WebHostKind::SerialNumberSite) return std::wstring(e.defaultPart) + L".invalid";
  if (kind == WebHostKind::Navigation && family == WebHostFamily::A) {
    return WebHostDefault(WebHostKind::Main, WebHostFamily::A) + L"/nav";
  }
  return std::wstring(e.defaultPart) + (family == WebHostFamily::A ? L"-a" : L"-b") + L".invalid";
}

std::wstring WebHostName(WebHostKind kind, WebHostFamily family) {
  if (kind == WebHostKind::Navigation && family == WebHostFamily::A) {
    // Goes through the main host's name, so a changed Host.Main.A moves navigation too:
    // "example:8080/" becomes "example:8080/nav". Returning here also keeps the empty key of this
    // host away from GetSetting.
    return WebHostName(WebHostKind::Main, WebHostFamily::A) + L"/nav";
  }
  return CStrOperation::trimRightW(
      ostrel_platform::GetSetting(WebHostSettingKey(kind, family), WebHostDefault(kind, family)),
      L"/");
}

bool IsFamilyBOnlyEndpoint(WebHostKind kind, const std::wstring& path) {
  if (kind != WebHostKind::Main) return false;
  // Without a "?" find gives npos and substr keeps the whole path;
  // "/protocol/gethotrecommended?a=1" is compared without its query.
  const std::wstring bare = path.substr(0, path.find(L'?'));
  return bare == kHotRecommendedPath || bare == kRecommendSoftsAndActivityPath;
}

std::wstring BuildWebUrl(WebHostKind kind, WebHostFamily family, const std::wstring& path) {
  // Must come before WebHostName, which picks the host by family.
  if (IsFamilyBOnlyEndpoint(kind, path)) family = WebHostFamily::B;
  std::wstring url = L"http://" + WebHostName(kind, family);
  if (path.empty() || path.front() != L'/') url += L'/';
  url += path;
  return url;
}

std::wstring BuildWebUrl(WebHostKind kind, const std::wstring& path) {
  return BuildWebUrl(kind, ConfiguredHostFamily(), path);
}

std::string BuildWebUrlUtf8(WebHostKind kind, WebHostFamily family, const std::wstring& path) {
  return CCodeOperation::UnicodeToUTF_8(BuildWebUrl(kind, family, path));
}

std::string BuildWebUrlUtf8(WebHostKind kind, const std::wstring& path) {
  return CCodeOperation::UnicodeToUTF_8(BuildWebUrl(kind, path));
}

std::wstring JoinUrlParams(const std::vector<std::wstring>& keys,
                           const std::vector<std::wstring>& values) {
  std::wstring out;
  const size_t n = std::min(keys.size(), values.size());
  for (size_t i = 0; i < n; ++i) {
    out += L'&';
    out += keys[i];
    out += L'=';
    out += values[i];
  }
  return out;
}
