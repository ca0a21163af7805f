#include "install/LoadSkipUrlThread.h"

#include <vector>

#include "common/CCodeOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "framework/LogHelper.h"
#include "road/ServiceRoad.h"
#include "web/LogExcerpt.h"
#include "web/NetInfoHeler.h"

namespace {

// A link as logged: the query tail's "pi" value hidden.
void DebugLink(const wchar_t* label, const std::wstring& link) {
  LogHelper* log = LogHelper::GetInstance();
  if (log->GetLevel() <= 0) log->WriteDebug(label + LogExcerpt::MaskPi(link));
}

void DebugLink(const wchar_t* label, const std::string& link) {
  DebugLink(label, CCodeOperation::StringToWstring(link));
}

// What the server sent (a Location, a page, a text scraped from one): its
// excerpt with its length, any "pi" value it echoes hidden.
void DebugAnswer(const wchar_t* label, const std::string& text) {
  LogHelper* log = LogHelper::GetInstance();
  if (log->GetLevel() <= 0) log->WriteDebug(label + LogExcerpt::MaskPi(LogExcerpt::Of(text)));
}

// "f_name=" + value, the value decoded as the ANSI code page's bytes and
// encoded again.
std::wstring ReencodeName(const std::wstring& value) {
  const std::wstring decoded =
      CCodeOperation::StringToWstring(CNetOperation::URLDecode(CCodeOperation::WstringToString(value)));
  return L"f_name=" + CCodeOperation::StringToWstring(CNetOperation::URLEncode(decoded));
}

}  // namespace

LoadSkipUrlThread::LoadSkipUrlThread(const std::string& name, int taskId,
                                     const RequestSkipUrlMsg& request)
    : BaseThread(name), request_(request) {
  this->taskId = taskId;
  flag = true;
}

int LoadSkipUrlThread::Action() {
  using namespace ServiceRoad;
  return Answer<ResponseSkipUrlMsg>(
      "LoadSkipUrlThread", Delivery::SendToMainWindow, OnFailure::EmptyAnswer,
      [&](ResponseSkipUrlMsg& answer) {
        answer.deviceId = request_.deviceId;
        answer.requestTaskId = taskId;
        answer.contextText = request_.contextText;
        answer.contextValue = request_.contextValue;
        answer.contextText2 = request_.contextText2;
      },
      [&](ResponseSkipUrlMsg& answer) {
        answer.skipUrl = AppendQueryTail(
            request_.skipUrl,
            NetInfoHeler::GetInstance()->GetGlobalParam(request_.deviceId, request_.phoneOS, false));
        answer.resolvedUrl = GetSkipUrlLocation(answer.skipUrl, request_.deviceId, answer.location);
        return true;
      });
}

std::wstring AppendQueryTail(const std::wstring& link, const std::wstring& tail) {
  // "page" with "&x=1" gives "page?x=1", while "page?a=2" gives "page?a=2&x=1". A tail without a
  // leading "&" is appended as it is; the empty() test must come before tail[0].
  if (link.find(L'?') != std::wstring::npos || tail.empty() || tail[0] != L'&') return link + tail;
  return link + L"?" + tail.substr(1);
}

std::wstring RebuildSkipUrl(const std::wstring& link) {
  const std::vector<std::wstring> pieces = CStrOperation::parseStringsW(link, L"&", true);
  std::wstring out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out += L"&";
    // "p?a=1&f_name=x&b" splits into "p?a=1", "f_name=x" and "b", and only the second is
    // re-encoded. A value that itself holds "=" makes more than two parts and is left alone.
    const std::vector<std::wstring> parts = CStrOperation::parseStringsW(pieces[i], L"=", true);
    // The first piece holds the scheme, host and path with the first key.
    if (parts.size() == 2 && parts[0] == L"f_name") {
      out += ReencodeName(parts[1]);
    } else {
      out += pieces[i];
    }
  }
  return out;
}

std::wstring GetSkipUrlLocation(const std::wstring& link, const std::wstring& deviceId,
                                std::wstring& location) {
  DebugLink(L"GetLocation : ", link);
  const std::string rebuilt = CCodeOperation::WstringToString(RebuildSkipUrl(link));
  std::string target = CNetOperation::GetLocation(rebuilt, false);
  DebugAnswer(L"GetLocation return : ", target);

  if (target.empty()) {
    DebugLink(L"Get : ", rebuilt);
    const std::string page =
        CNetOperation::Get(NetInfoHeler::GetInstance()->AddURLcuidParam(rebuilt, deviceId), false);
    DebugAnswer(L"Get return: ", page);
    target = ScrapeSkipTarget(page);
  }

  location = CCodeOperation::StringToWstring(target);
  return location;
}

std::string ScrapeSkipTarget(const std::string& page) {
  std::string target = DecodeHtmlEntities(ExtractBetween(page, "<a href=\"", "\">here"));
  DebugAnswer(L"Get return a href = : ", target);
  if (target.empty()) {
    target = DecodeHtmlEntities(ExtractBetween(page, "parent.location.href='", "';"));
    DebugAnswer(L"Get return a href = : ", target);
  }
  return target;
}

std::string ExtractBetween(const std::string& page, const std::string& start,
                           const std::string& end) {
  const size_t from = start.empty() ? 0 : page.find(start);
  if (from == std::string::npos) return std::string();
  const size_t begin = from + start.size();
  // The search starts behind the start marker, so the two markers cannot overlap. In "a[b]c" with
  // "[" and "]", from is 1, begin 2 and to 3, which returns "b".
  const size_t to = end.empty() ? page.size() : page.find(end, begin);
  if (to == std::string::npos) return std::string();
  return page.substr(begin, to - begin);
}

std::string DecodeHtmlEntities(const std::string& text) {
  // Since "&amp;" goes first, the text it uncovers is seen by the later steps: "&amp;quot;"
  // becomes "&quot;" and then a quotation mark. Reordering the steps changes the result.
  std::string out = ReplaceAll(text, "&amp;", "&");
  out = ReplaceAll(std::move(out), "&lt;", "<");
  out = ReplaceAll(std::move(out), "&gt;", ">");
  out = ReplaceAll(std::move(out), "&quot;", "\"");
  return ReplaceAll(std::move(out), "&nbsp;", " ");
}

std::string ReplaceAll(std::string text, const std::string& pattern,
                       const std::string& replacement) {
  // An empty pattern would be found at every position without moving from forward, and the loop
  // below would not end.
  if (pattern.empty()) return text;
  size_t at = text.find(pattern);
  if (at == std::string::npos) return text;
  // Built anew rather than replaced in place, so a page full of entities
  // costs linear time.
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  for (; at != std::string::npos; at = text.find(pattern, from)) {
    // For "a&amp;b" the match is at 1: "a" and "&" are appended, from becomes 6, and the final
    // append adds "b".
    out.append(text, from, at - from).append(replacement);
    from = at + pattern.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}
