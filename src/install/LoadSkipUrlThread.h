// Redirect resolution: appends the common query tail to the host's link,
// asks the server once for its redirect target and, when it answers with a
// page instead, takes the target out of the page. One answer per request,
// also when nothing was found (empty texts). The target is handed over
// unchecked: it is outside input for the host.
#pragma once

#include <string>

#include "framework/BaseThread.h"
#include "install/SkipUrlMsg.h"

class LoadSkipUrlThread : public BaseThread {
 public:
  LoadSkipUrlThread(const std::string& name, int taskId, const RequestSkipUrlMsg& request);
  int Action() override;

 private:
  RequestSkipUrlMsg request_;  // the worker's own copy
};

// The common query tail appended to a link; a link without "?" gets the
// tail's leading "&" as its "?", so the tail stays a query.
std::wstring AppendQueryTail(const std::wstring& link, const std::wstring& tail);

// The link as it is asked for: every "&" piece as it stands, except that an
// "f_name=" value after an "&" is decoded (ANSI code page) and encoded again
// as UTF-8. Empty pieces and every "=" survive.
std::wstring RebuildSkipUrl(const std::wstring& link);

// The redirect target of the link (one request, not followed), else the
// address the page names; empty when neither gives one. Also written to
// `location`.
std::wstring GetSkipUrlLocation(const std::wstring& link, const std::wstring& deviceId,
                                std::wstring& location);

// The address a page names: the anchor before "\">here", else the script's
// parent.location.href, entities decoded; empty when neither is there.
std::string ScrapeSkipTarget(const std::string& page);

// The text between the start marker and the first end marker after it;
// empty when either is missing. An empty start marker matches at 0, an empty
// end marker at the end of the page.
std::string ExtractBetween(const std::string& page, const std::string& start,
                           const std::string& end);
// "&amp;", "&lt;", "&gt;", "&quot;", "&nbsp;", in that order.
std::string DecodeHtmlEntities(const std::string& text);
// Each occurrence, left to right; a replacement is never searched again. An
// empty pattern leaves the text as it is.
std::string ReplaceAll(std::string text, const std::string& pattern,
                       const std::string& replacement);
