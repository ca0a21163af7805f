/*
 * Fetches the vote configuration as text and reads settings out of its parsed nodes. XmlConfigUrl
 * and FetchXmlConfig cover the request, while the other readers take XmlNodeW elements the caller
 * has parsed. Readers that fill a record change only what the XML supplies, so values already
 * there act as defaults.
 */
#include "content/VoteConfig.h"

#include "common/CCodeOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "common/CVersion.h"
#include "content/WideInt.h"
#include "framework/CConfig.h"
#include "web/NetInfoHeler.h"
#include "web/UrlTemplate.h"

namespace VoteConfig {

std::wstring CutAtLastDot(const std::wstring& version) {
  const size_t dot = version.rfind(L'.');
  if (dot == std::wstring::npos || dot == 0) return version;
  return version.substr(0, dot);
}

std::string XmlConfigUrl(const std::wstring& k2ver) {
  const std::wstring language = CConfig::GetInstance()->language;
  return FormatWebUrlUtf8(WebHostKind::Main, HostFamilyForLanguage(language),
                          L"/controller.ashx?act=getvoteconfig", {}, {{L"lan", language}}) +
         "&K2ver=" + CCodeOperation::UnicodeToUTF_8(k2ver);
}

std::wstring FetchXmlConfig(const std::wstring& k2ver, const std::wstring& cuid) {
  const std::string url = NetInfoHeler::GetInstance()->AddURLcuidParam(XmlConfigUrl(k2ver), cuid);
  return CCodeOperation::UTF_8ToUnicode(CNetOperation::Get(url, true));
}

std::wstring ClientFileVersion() {
  return CVersion::GetFileVersion(CConfig::GetInstance()->clientExePath).ToStringW();
}

// True only for an explicit "1": a missing attribute or a value such as "true" means no notice.
// The name must match in case.
bool NoticeEnabled(const XmlNodeW& root) {
  for (size_t i = 0; i < root.AttrCount(); ++i) {
    if (root.AttrNameAt(i) == L"NoticeEnabled" && root.AttrAt(i) == L"1") return true;
  }
  return false;
}

// The opposite default to NoticeEnabled: only an explicit "0" disables, so a missing attribute
// leaves the function on.
bool FunctionDisabled(const XmlNodeW& root) {
  for (size_t i = 0; i < root.AttrCount(); ++i) {
    if (root.AttrNameAt(i) == L"FunctionEnabled" && root.AttrAt(i) == L"0") return true;
  }
  return false;
}

int UsableVersionCount(const XmlNodeW& voteConfig) {
  int n = 0;
  for (size_t i = 0; i < voteConfig.AttrCount(); ++i) {
    if (voteConfig.AttrNameAt(i) != L"version") continue;
    const std::wstring value = voteConfig.AttrAt(i);
    // Compared as text, not as a number: "1.0" and "1" count, "1.00" and "1.1" do not.
    if (value == L"1.0" || value == L"1") ++n;
  }
  return n;
}

// Attribute names match in any letter case, unlike in the other readers. A field whose attribute
// is missing keeps its value.
void ReadPostInfo(const XmlNodeW& postInfo, PostFields& into) {
  for (size_t i = 0; i < postInfo.AttrCount(); ++i) {
    const std::wstring name = postInfo.AttrNameAt(i);
    if (CStrOperation::CompareUnCase(name, L"ResourceType") == 0)
      into.resourceType = postInfo.AttrAt(i);
    else if (CStrOperation::CompareUnCase(name, L"ResourceID") == 0)
      into.resourceId = postInfo.AttrAt(i);
    else if (CStrOperation::CompareUnCase(name, L"Sid") == 0)
      into.surveyId = postInfo.AttrAt(i);
  }
}

void ReadQuestion(const XmlNodeW& voteConfig, ResponseIsShowQuestionHoverMsg& into) {
  // Starts from the current values, so that writing all three back at the end does not blank a
  // field PostInfo leaves out. With several PostInfo elements, the last one naming a field wins.
  PostFields post{into.resourceType, into.resourceId, into.surveyId};
  for (const XmlNodeW& child : voteConfig.Children()) {
    const std::wstring name = child.Name();
    if (name == L"title") {
      if (child.HasAttr(L"value")) into.title = child.Attr(L"value");
    } else if (name == L"pos") {
      // Each attribute is tested first, so a missing one keeps the earlier number instead of
      // converting empty text.
      if (child.HasAttr(L"type")) into.positionType = WideToInt(child.Attr(L"type"));
      if (child.HasAttr(L"x")) into.x = WideToInt(child.Attr(L"x"));
      if (child.HasAttr(L"y")) into.y = WideToInt(child.Attr(L"y"));
    } else if (name == L"modules") {
      for (const XmlNodeW& m : child.Children(L"module")) {
        QuestionHoverModule module;
        if (m.HasAttr(L"main")) module.main = m.Attr(L"main");
        if (m.HasAttr(L"sub")) module.sub = m.Attr(L"sub");
        if (m.HasAttr(L"param")) module.param = m.Attr(L"param");
        // Modules are appended to those already in the record, so reading a second element into it
        // adds to the list.
        into.modules.push_back(std::move(module));
      }
    } else if (name == L"PostInfo") {
      ReadPostInfo(child, post);
    }
  }
  into.resourceType = post.resourceType;
  into.resourceId = post.resourceId;
  into.surveyId = post.surveyId;
}

}  // namespace VoteConfig
