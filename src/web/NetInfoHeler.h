// Request parameters shared by every web request: the per-device parameter
// table the host fills, the common query tail, the encrypted "pi" value and
// statistics parameter, and the platform and phone-OS settings of the client
// INI. Everything runs synchronously on the caller's thread.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "web/DeviceInfoForOstrel.h"
#include "win32/ThreadAnnotations.h"

class NetInfoHeler {
 public:
  // Created on the first call from any thread; lives until the process ends.
  static NetInfoHeler* GetInstance();

  // Member-wise copies (the device table is read under the source's lock).
  // The keys and hosts are read without a lock, so the target of an
  // assignment must not be in use by other threads.
  NetInfoHeler(const NetInfoHeler& other);
  NetInfoHeler& operator=(const NetInfoHeler& other);
  // Clears the singleton pointer when this object is the singleton.
  virtual ~NetInfoHeler();

  // Stores the record under the id, replacing an earlier one. Host thread.
  void InitData(const std::wstring& deviceId, const DeviceInfoForOstrel& info);
  // The stored record, or the defaults for an unregistered device; never
  // changes the table.
  DeviceInfoForOstrel GetGlobalParamStruct(const std::wstring& deviceId);

  // The common query tail for the device ("pi" left empty when noPi). May ask
  // the host for its cached device information through the message center.
  std::wstring GetGlobalParam(const std::wstring& deviceId, EnumPhoneOS os, bool noPi);
  // The tail built from the given record alone; the id is not used.
  std::wstring GetGlobalParam(const std::wstring& deviceId, const DeviceInfoForOstrel& info,
                              bool noPi);
  // The encrypted "pi" value of the short form.
  std::wstring GetPIData(const std::wstring& deviceId);
  // The encrypted statistics parameter as raw bytes; the caller encodes it.
  std::string GetDoStatParam(const std::wstring& deviceId, EnumPhoneOS os,
                             const std::string& extra);

  // Store the value and write it to section "Common" of the client INI.
  void SetPlatform(ENUM_PLATFORM value);
  ENUM_PLATFORM GetPlatform();
  void SetPhoneOS(ENUM_PHONEOS value);
  ENUM_PHONEOS GetPhoneOS();

  // url + params with the query's keys lower-cased, values decoded and the
  // pairs in key order (a later duplicate key wins).
  std::wstring BuildUrl(const std::wstring& url, const std::wstring& params);

  // The cuid hooks: the URL and the body come back unchanged.
  std::string AddURLcuidParam(const std::string& url, const std::wstring& cuid);
  std::string AddPostDatacuid(const std::string& url, const std::string& postData,
                              const std::wstring& cuid);
  // True when the URL's host contains one of the cuid hosts.
  bool HasNeedAddcuidParam(const std::string& url);

 private:
  friend struct NetInfoHelerTestPeer;

  NetInfoHeler();

  std::wstring GetParam(const std::wstring& deviceId, const std::string& key, EnumPhoneOS os,
                        bool noPi, bool flag);
  static void UrlTokenEncode(const std::string& bytes, std::string& out);
  static std::wstring GetChannelId();

  // Registered devices. Written by the host, read by workers; only copied in
  // or out while deviceLock_ is held, and never held across other work.
  std::map<std::wstring, DeviceInfoForOstrel> deviceInfos GUARDED_BY(deviceLock_);
  // Triple-DES keys, always 24 bytes; the first 8 are also the IV. Secrets:
  // never logged.
  std::string piKey;
  std::string statKey;
  std::atomic<ENUM_PLATFORM> platform;
  std::atomic<ENUM_PHONEOS> phoneOS;
  std::vector<std::string> cuidHosts;
  mutable ostrel_platform::Mutex deviceLock_;
};
