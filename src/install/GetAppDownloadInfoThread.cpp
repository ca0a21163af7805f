#include "install/GetAppDownloadInfoThread.h"

#include "common/CCodeOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "framework/CConfig.h"
#include "framework/LogHelper.h"
#include "road/ServiceRoad.h"
#include "web/NetInfoHeler.h"
#include "web/UrlTemplate.h"
#include "web/XmlDoc.h"

namespace {

// The placeholders are filled by position, so their order and types must match the value list in
// BuildAppDownloadInfoUrl.
constexpr wchar_t kDownloadInfoTemplate[] =
    L"/Soft/All/Controller.ashx?action=getsoftsxmlbyidentifier&supportipa=%d&platform=%s"
    L"&fwversion=%s&identifier=%s&jb=%d&ispad=%s";

// The text of an element's child node; false without one.
bool ChildNodeText(const XmlNode& element, std::string& text) {
  // Without a child node `text` is left untouched, so the caller's start value stands.
  const XmlNode child = element.FirstNode();
  if (child.IsNull()) return false;
  text = child.Text();
  return true;
}

}  // namespace

AppDownloadInfo ReadAppDownloadInfo(const std::string& body) {
  AppDownloadInfo info;
  // Tested before the XML load, because a well-formed HTML page would load as XML too.
  if (body.find("<html>") != std::string::npos) return info;
  XmlDoc doc;
  if (!doc.Load(body)) return info;
  const XmlNode result = doc.Root("Result");
  const XmlNode status = result.Child("StatusCode");
  if (status.IsNull() || CStrOperation::CompareUnCase(status.Text(), std::string("1")) != 0)
    return info;
  info.success = true;
  // Only this element's presence is recorded; an absent Identifier or MD5 just leaves an empty
  // text.
  info.hasDownloadUrl = ChildNodeText(result.Child("DownloadUrl"), info.downloadUrl);
  ChildNodeText(result.Child("Identifier"), info.identifier);
  ChildNodeText(result.Child("MD5"), info.md5);
  return info;
}

bool IsPackageAddress(const std::string& url) {
  // The extension runs from the last dot to the end: "a.b.ipa" gives ".ipa" and passes,
  // "b.ipa?x=1" gives ".ipa?x=1" and does not.
  const size_t dot = url.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : url.substr(dot);
  return extension == ".ipa" || extension == ".apk" || extension == ".qpk";
}

std::string FirstHref(const std::string& page, const std::string& fallback) {
  static const std::string kHref = "href=\"";
  const size_t start = page.find(kHref);
  if (start == std::string::npos) return fallback;
  // For the page text a href="x.ipa" the match is at 2, begin is 2 + 6 = 8, the closing quote is
  // at 13, and 13 - 8 = 5 characters are taken.
  const size_t begin = start + kHref.size();
  const size_t end = page.find('"', begin);
  if (end == std::string::npos) return fallback;
  return page.substr(begin, end - begin);
}

std::wstring BuildAppDownloadInfoUrl(const RequestGetAppDownloadInfoMsg& r,
                                     const std::wstring& language) {
  std::wstring url = FormatWebUrl(WebHostKind::Main, HostFamilyForLanguage(language),
                                  kDownloadInfoTemplate,
                                  {r.supportIpa, r.platform, r.fwVersion, r.identifier,
                                   r.jailbreak, r.isPadText},
                                  {{L"lan", language}});
  if (!r.itunesId.empty()) url += L"&itunesId=" + r.itunesId;
  return url;
}

GetAppDownloadInfoThread::GetAppDownloadInfoThread(const std::string& name, int taskId,
                                                   const RequestGetAppDownloadInfoMsg& request)
    : BaseThread(name), request_(request) {
  // The parameter hides the base member of the same name, so this-> is needed to reach the member.
  this->taskId = taskId;
  flag = true;
}

int GetAppDownloadInfoThread::Action() {
  using namespace ServiceRoad;
  return Answer<ResponseGetAppDownloadInfoMsg>(
      "GetAppDownloadInfoThread", Delivery::PostToMainWindow, OnFailure::EmptyAnswer,
      [&](ResponseGetAppDownloadInfoMsg& answer) {
        answer.deviceId = request_.deviceId;
        answer.requestTaskId = taskId;
      },
      [&](ResponseGetAppDownloadInfoMsg& answer) {
        LogHelper* log = LogHelper::GetInstance();
        const std::wstring address =
            BuildAppDownloadInfoUrl(request_, CConfig::GetInstance()->language);
        log->Write(0, L"GetAppDownloadInfoThread::Action(), URL_GET_APP_DOWNLOAD_INFO:%s",
                   address.c_str());
        const std::string body = CNetOperation::Get(
            NetInfoHeler::GetInstance()->AddURLcuidParam(CCodeOperation::WstringToString(address),
                                                         request_.deviceId),
            true);

        const AppDownloadInfo info = ReadAppDownloadInfo(body);
        answer.success = info.success;
        if (!info.success) return true;
        if (info.hasDownloadUrl) {
          std::string url = info.downloadUrl;
          if (!IsPackageAddress(url)) url = ExtractHrefUrl(url);
          answer.downloadUrl = CCodeOperation::StringToWstring(url);
          log->Write(0, L"GetAppDownloadInfoThread::Action(), downloadUrl:%s",
                     answer.downloadUrl.c_str());
        }
        answer.identifier = CCodeOperation::StringToWstring(info.identifier);
        answer.md5 = CCodeOperation::StringToWstring(info.md5);
        return true;
      });
}

std::string GetAppDownloadInfoThread::ExtractHrefUrl(const std::string& address) {
  const std::string page = CNetOperation::Get(
      NetInfoHeler::GetInstance()->AddURLcuidParam(address, request_.deviceId), false);
  // The fallback is the address as it was passed in, without the parameter added for the request.
  return FirstHref(page, address);
}
