// The XML vote configuration, read by the announcements (their notice flag)
// and by the questionnaires: its address, its fetch and the readers of its
// root attributes, "VoteConfig", "module" and "PostInfo" elements. One
// document per job, parsed as wide text; nothing is kept between calls.
//
// The callers keep their own differences: which "VoteConfig" children they
// walk (every one, or only the first child node), where their message goes,
// and whether the client version is cut before it is sent.
#pragma once

#include <string>

#include "content/QuestionMsg.h"
#include "web/XmlDoc.h"

namespace VoteConfig {

// The version up to (not including) its last "."; the whole text when it
// has none, or only one at the start.
std::wstring CutAtLastDot(const std::wstring& version);

// Main host (configured family) + "/controller.ashx?act=getvoteconfig" +
// "&lan=" + language + "&K2ver=" + k2ver, as UTF-8.
std::string XmlConfigUrl(const std::wstring& k2ver);

// The configuration text (UTF-8 decoded) through the cuid hook; empty when
// nothing came.
std::wstring FetchXmlConfig(const std::wstring& k2ver, const std::wstring& cuid);

// The client's own version, CVersion::GetFileVersion of CConfig::clientExePath.
std::wstring ClientFileVersion();

// Some attribute of the element named "NoticeEnabled" holds exactly "1".
bool NoticeEnabled(const XmlNodeW& root);

// The element carries "FunctionEnabled" with the value "0".
bool FunctionDisabled(const XmlNodeW& root);

// How many "version" attributes of the element hold "1.0" or "1".
int UsableVersionCount(const XmlNodeW& voteConfig);

// The three "PostInfo" attributes, names matched without regard to case;
// a later one wins.
struct PostFields {
  std::wstring resourceType;
  std::wstring resourceId;
  std::wstring surveyId;
};
void ReadPostInfo(const XmlNodeW& postInfo, PostFields& into);

// A "VoteConfig" element's "title", "pos", "modules" and "PostInfo"
// children into the message, in document order (the last value wins).
void ReadQuestion(const XmlNodeW& voteConfig, ResponseIsShowQuestionHoverMsg& into);

}  // namespace VoteConfig
