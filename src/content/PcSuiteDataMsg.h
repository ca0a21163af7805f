// Messages and records of the toolbox and plug-in list.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/BaseMessage.h"

// One tool or plug-in of the list.
struct ToolItem {
  std::wstring value;  // an entry without one is dropped
  std::wstring name;
  std::wstring icon;      // address of the icon picture
  std::wstring iconPath;  // the local icon file; empty when the name was refused
  std::wstring url;
  std::wstring fileSize;
  std::wstring desc;
  std::wstring fileVersion;
  std::wstring disclaimer;
  std::wstring disclaimerUrl;
  std::wstring fillType;
  std::wstring source;
  std::string statisticId;  // the answer's bytes as they stand
  bool display = true;      // false only for the text "0"
  int platform = 0;         // -1 "all", 1 "iphone", 0 any other
  bool newPlugin = false;
};

// Send road; nothing is written back. Both addresses come from the host.
class RequestPcSuiteDataMsg : public BaseMessage<RequestPcSuiteDataMsg> {
 public:
  std::wstring dataUrl;
  std::wstring versionUrl;
  std::wstring cuid;
};

class ResponsePcSuiteDataMsg : public BaseMessage<ResponsePcSuiteDataMsg> {
 public:
  int toolTaskId = 0;
  int listVersion = -1;  // -1 when the list gives none
  // Keyed by platform value; -1, 1 and 0 are always present.
  std::map<int, std::vector<ToolItem>> tools;
  bool success = true;
};
