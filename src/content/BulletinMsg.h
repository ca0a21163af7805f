// Messages of the announcements.
#pragma once

#include <string>

#include "core/BaseMessage.h"
#include "web/DeviceInfoForOstrel.h"

// Send road; the launcher copies it whole into the worker.
class RequestBulletinInfoMsg : public BaseMessage<RequestBulletinInfoMsg> {
 public:
  std::wstring deviceId;
  EnumPhoneOS phoneOS = EnumPhoneOS_Android;
  int heldVersion = 0;  // the version whose files the host has
  std::wstring folder;  // version folders are made under it; ends with a separator
  std::wstring listFileName;
  std::wstring iconFileName;
  std::wstring backgroundFileName;
  std::wstring buttonFileName;
};

class ResponseBulletinInfoMsg : public BaseMessage<ResponseBulletinInfoMsg> {
 public:
  bool hasItems = false;
  std::wstring deviceId;
  int version = 0;  // the list's; the held version when the list was empty or unreadable
  bool noticesEnabled = false;
  std::wstring digest;  // MD5 of the raw answer; empty when it was empty or unreadable
};
