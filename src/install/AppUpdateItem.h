// The records of the update checks, shared by the update-service client, the
// local-package and device checks, the recommendations of an installed
// application and the package lists.
//
// Ownership: AppUpdateItem records live in std::shared_ptr. Every list of
// them (the workers' lists, the client's results, the device check's groups
// and its answer) shares the records, so a record lives as long as the last
// list that holds it and no pointer outlives its record. Answers that carry
// records by value (the local-package answers) hold copies.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One application in an update query and in its answer.
struct AppUpdateItem {
  int32_t _deviceStatus = 0;  // device check: 0 Android, 2 free, 3 paid
  int32_t _kind = 1;          // 1 act "404", 2 act "504", 3 act "2605"
  int32_t _isIos = 0;
  int32_t _hostNumber = 0;  // the host's, carried unchanged
  int32_t _id = 0;          // "f_id"; the iTunes id for the id-keyed modes
  int32_t _itunesid = 0;
  int32_t _size = 0;
  int32_t _downloadCount = 0;
  int32_t _free = 0;
  bool _matchById = false;
  bool _hasUpdate = false;
  int64_t _addTime = 0;  // seconds since the epoch
  std::wstring _name;
  std::wstring _identifier;
  std::wstring _spareText1;
  std::wstring _oldVersion;
  std::wstring _newVersion;
  std::wstring _installedVersion;
  std::wstring _versionCode;
  std::wstring _iosVersion1;
  std::wstring _iosVersion2;
  std::wstring _downloadUrl;
  std::wstring _spareText2;
  int32_t _spareNumber1 = 0;
  int32_t _status = 0;  // local-package check
  std::wstring _hostText1;
  std::wstring _incrementUrl;
  std::wstring _incrementFileList;
  std::wstring _incrementSize;  // text, not converted
  int32_t _spareNumber2 = 0;
  std::wstring _spareText3;
  std::wstring _hostText2;
  int32_t _bigVersion = 2;  // "isbigver": 0 -> 0, 3 -> 2, other numbers -> 1
};

using AppUpdateItemPtr = std::shared_ptr<AppUpdateItem>;
using AppUpdateList = std::vector<AppUpdateItemPtr>;

// The host's record of one installed or local application. The module reads
// and writes only the named fields; the numbered slots are the host's and
// are copied whole.
struct ZelApplicationItemInfo {
  std::wstring identifier;  // bundle identifier or package name
  std::wstring version;
  std::wstring iosVersion1;
  std::wstring iosVersion2;
  std::wstring slot5Text;
  std::wstring hostText1;
  uint8_t slot7Byte = 0;
  bool isBuiltIn = false;
  int32_t appKind = 0;  // 4: left out of the update query
  int32_t hostNumber = 0;
  int64_t slot11Value = 0;
  std::array<int32_t, 4> slot12Numbers{};
  int32_t versionCode = 0;
  uint8_t slot14Byte = 0;
  std::wstring slot15Text;
  std::wstring builtInLabel;
  std::wstring slot17Text;
  std::array<int32_t, 3> slot18Numbers{};
  std::wstring hostText2;
  std::wstring slot20Text;
  std::array<uint8_t, 3> slot21Bytes{};
  int32_t itunesId = 0;
  std::vector<std::wstring> slot23Texts;
  std::array<std::wstring, 3> slot24Texts;
  std::vector<std::wstring> slot25Texts;
  int32_t slot26Number = 0;
};

// The host's record of one local package; only `app` is read.
struct LocalAppItemInfo {
  int32_t slot1Number = 0;
  std::array<std::wstring, 5> slot2Texts;
  int64_t slot7Value = 0;
  uint8_t slot8Flag = 0;
  ZelApplicationItemInfo app;
};

// Second base of the local-package messages.
struct LocalAppMsgBase {
  int32_t command = 0;  // 7 cancels the check named by taskId
  int32_t taskId = 0;   // the check the command applies to; echoed in answers
  int32_t value3 = 0;
  int32_t value4 = 0;
  int32_t value5 = 0;
};
