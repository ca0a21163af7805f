#include "install/QPKWhiteList.h"

#include <climits>
#include <cstdlib>

#include "common/CCodeOperation.h"
#include "common/CStrOperation.h"
#include "web/UrlTemplate.h"
#include "web/XmlDoc.h"
#include "win32/Settings.h"

namespace {

constexpr size_t kKeyBytes = 8;
// Shipped defaults; see WhiteListKey.
constexpr const wchar_t* kDefaultKey = L"Qp7Wl3Ks";
constexpr const wchar_t* kDefaultIdentifiers =
    L"com.ostrel.suite.assistant,com.ostrel.suite.helper,com.ostrel.suite.store,"
    L"com.ostrel.suite.player,com.ostrel.suite.reader,com.ostrel.suite.wallpaper,"
    L"com.ostrel.suite.cleaner";

// strtoll itself stops at the long long bounds, so even an overlong run of digits ends up clamped:
// "3000000000" gives 2147483647, and text without leading digits gives 0.
int AtoiSaturated(const std::string& text) {
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

bool IsDecimalDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::optional<QPKWhiteList> ParseQPKWhiteList(const std::string& text) {
  XmlDoc doc;
  if (!doc.Load(text)) return std::nullopt;
  const XmlNode list = doc.Root().Child();
  if (list.IsNull()) return std::nullopt;
  QPKWhiteList out;
  if (list.AttrCount() >= 2) {
    const std::string version = list.AttrAt(1);
    out.version = AtoiSaturated(version);
    out.versioned = IsDecimalDigits(version);
  }
  for (const XmlNode& child : list.Children()) {
    if (!child.HasAttr("identifier")) continue;
    const std::string value = child.Attr("identifier");
    if (!value.empty()) out.entries.push_back(CCodeOperation::StringToWstring(value));
  }
  return out;
}

int ParseWhiteListVersion(const std::string& text) {
  return AtoiSaturated(
      CStrOperation::trimRight(CStrOperation::trimLeft(text, "<Version>"), "</Version>"));
}

std::wstring BuildQPKWhiteListUrl(const std::wstring& language, bool versionQuery) {
  return FormatWebUrl(
      WebHostKind::WhiteList, HostFamilyForLanguage(language),
      L"/soft/all/controller.ashx?action=getsoftwhitelist&platform=iphone&getversion=%s",
      {versionQuery ? L"true" : L"false"}, {{L"lan", language}});
}

std::string WhiteListKey() {
  std::string key = CCodeOperation::UnicodeToUTF_8(
      ostrel_platform::GetSetting(L"Keys.WhiteListKey", kDefaultKey));
  // Counts UTF-8 bytes, not characters: a setting of "abc" becomes three letters and five zero
  // bytes.
  key.resize(kKeyBytes, '\0');
  return key;
}

std::vector<std::wstring> DefaultWhiteList() {
  return CStrOperation::parseStringsW(
      ostrel_platform::GetSetting(L"WhiteList.DefaultIdentifiers", kDefaultIdentifiers), L",",
      false);
}
