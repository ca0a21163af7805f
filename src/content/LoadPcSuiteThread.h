// The toolbox worker: compares the recorded list version with the web's,
// answers from the cache when it is not older, otherwise fetches the list,
// and posts one answer with every entry's icon settled on disk.
//
// Shared files: "ToolsBoxSetting"/"Version" of CConfig::toolsIniPath and the
// cache CConfig::toolsCachePath are read and written together under one
// process-wide lock (never held across a web request), so two workers never
// pair one's version with the other's list: the web version is asked
// first, then the recorded version is read, compared and the cache read in
// one hold. Icon files need no lock: each
// download lands by rename.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/cJSON.h"
#include "content/PcSuiteDataMsg.h"
#include "framework/BaseThread.h"

// The client version the entries are filtered against: the first three
// numbers of CConfig::clientExePath's file version, joined by ".".
std::wstring ToolClientVersion();

// The version query's answer (GB2312 JSON): "version" as decimal text, or
// empty when the text is no JSON, "Code" is 1 or "version" is no number.
std::wstring ParseToolsVersion(const std::string& text);

// One entry of "Item", filtered against the client version: empty (its
// value empty) when the client is outside minver..maxver (both given,
// compared as versions) or equal to a forbidver piece.
ToolItem ParseToolEntry(const cJSON* entry, const std::wstring& clientVersion);

// The list text (narrow, local code page) into version and map; version -1
// and no entries when it is no JSON, "Code" is 1 or "Item" is no array.
void ParseToolList(const std::string& text, const std::wstring& clientVersion, int& version,
                   std::map<int, std::vector<ToolItem>>& tools);

class LoadPcSuiteThread : public BaseThread {
 public:
  LoadPcSuiteThread(const std::string& name, int taskId, const std::wstring& dataUrl,
                    const std::wstring& versionUrl, const std::wstring& cuid);
  int Action() override;

 private:
  std::wstring WebVersion();
  std::wstring dataUrl_;
  std::wstring versionUrl_;
  std::wstring cuid_;
  std::wstring listText_;
};
