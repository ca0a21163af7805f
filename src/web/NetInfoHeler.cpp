/*
 * Builds the query-string tail that describes a device and the client, with an encrypted "pi"
 * token inside, and keeps the table of device records behind it. InitData fills the table; the
 * id-based GetGlobalParam and GetDoStatParam go through GetParam, which copies the record out
 * under deviceLock_ or falls back to defaults. The GetGlobalParam overload that takes a record
 * bypasses the table. Keys and the host list are loaded when the object is constructed, while the
 * platform and phone-OS values are also written through to the INI file.
 */
#include "web/NetInfoHeler.h"

#include <climits>
#include <cwchar>
#include <utility>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "common/CSystemInfo.h"
#include "common/CVersion.h"
#include "desktop/iTunesCheckHelper.h"
#include "framework/CConfig.h"
#include "web/DesHelper.h"
#include "web/HostExecutable.h"
#include "web/RequestDeviceInfoCacheMsg.h"
#include "win32/Kernel.h"
#include "win32/Settings.h"
#include "win32/WideFormat.h"

namespace {

constexpr size_t kTripleDesKeyBytes = 24;
// The tail is formatted into a buffer of this many wide characters; a longer
// tail is cut to fit.
constexpr size_t kTailBufferChars = 1024;
static_assert(kTailBufferChars >= kWsprintfMaxChars, "wsprintfW may fill its whole limit");

constexpr wchar_t kIniSection[] = L"Common";
constexpr wchar_t kIniPlatformKey[] = L"Platform";
constexpr wchar_t kIniPhoneOSKey[] = L"PhoneOS";

constexpr wchar_t kPiKeySetting[] = L"Keys.PiKey";
constexpr wchar_t kStatKeySetting[] = L"Keys.StatKey";
constexpr wchar_t kCuidHostsSetting[] = L"Cuid.Hosts";
constexpr wchar_t kDefaultPiKey[] = L"Wq7*Lp2&Xn9#Rt4%Ym6+Kz3!";
constexpr wchar_t kDefaultStatKey[] = L"Hb5^Tv8(Nc1)Fs0+Ja3=Ue7-";
constexpr wchar_t kDefaultCuidHosts[] = L"cuid.ostrel.invalid";

ostrel_platform::Mutex g_instanceLock;  // serialises creation and clearing of the singleton
std::atomic<NetInfoHeler*> g_instance{nullptr};

// One name for both text kinds, so a call site compiles whichever kind the wrapped helper returns.
std::wstring Widen(const std::string& text) { return CCodeOperation::StringToWstring(text); }
std::wstring Widen(const std::wstring& text) { return text; }

// The cipher reads 24 key bytes whatever the setting holds: a shorter key is
// padded with zero bytes so that it never reads past the text.
std::string LoadTripleDesKey(const wchar_t* setting, const wchar_t* fallback) {
  std::string key = CCodeOperation::UnicodeToUTF_8(ostrel_platform::GetSetting(setting, fallback));
  // resize also cuts: a 30-byte text keeps its first 24 bytes, a 10-byte one gains 14 zeros.
  key.resize(kTripleDesKeyBytes, '\0');
  return key;
}

// Padding adds 1 to 8 bytes, so 16 bytes of text give 24 of cipher and empty text gives 8.
std::string Encrypt(const std::string& plain, const std::string& key) {
  // key is always kTripleDesKeyBytes long; its first block is the IV.
  return Encrypt3DesCbcPkcs(plain, reinterpret_cast<const unsigned char*>(key.data()),
                            key.data());
}

// URL-safe Base64: "-" and "_" for "+" and "/", the "=" padding dropped and
// its count appended as a digit.
std::string UrlToken(const std::string& bytes) {
  std::string out = CStrOperation::ToBase64String(bytes);
  // Without this return, empty input would come out as "0" instead of staying empty.
  if (out.empty()) return out;
  size_t padding = 0;
  while (!out.empty() && out.back() == '=') {
    out.pop_back();
    ++padding;
  }
  for (char& c : out) {
    if (c == '+')
      c = '-';
    else if (c == '/')
      c = '_';
  }
  // The digit is added even when nothing was dropped: "Zg==" becomes "Zg2" and "Zm9v" becomes
  // "Zm9v0".
  out += static_cast<char>('0' + padding);
  return out;
}

// The "pi" value: the plain pairs, encrypted and made URL-safe.
std::wstring PiToken(const std::wstring& plain, const std::string& key) {
  // The cipher works on bytes, hence UTF-8 first; the token is plain ASCII, so widening it loses
  // nothing.
  return Widen(UrlToken(Encrypt(CCodeOperation::UnicodeToUTF_8(plain), key)));
}

// _wtoi: leading blanks, an optional sign and digits; anything else ends the
// number, no digits give 0, out of range saturates.
int32_t WToI(const std::wstring& text) {
  wchar_t* end = nullptr;
  // wcstoll stops at the 64-bit bounds by itself, so a number of any length still lands in one of
  // the clamps below: "99999999999" gives INT32_MAX.
  long long v = std::wcstoll(text.c_str(), &end, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int32_t ReadIniInt(const wchar_t* key, int32_t fallback) {
  std::wstring value =
      CFileOperation::GetIniFileValue(CConfig::GetInstance()->mainIniPath, kIniSection, key);
  // Only an empty value takes the fallback; text without digits is read as 0.
  return value.empty() ? fallback : WToI(value);
}

void WriteIniInt(const wchar_t* key, int32_t value) {
  CFileOperation::SetIniFileValue(CConfig::GetInstance()->mainIniPath, kIniSection, key,
                                  CStrOperation::IntToWString(value));
}

// Values shared by every tail, computed at each call.
struct ClientValues {
  std::wstring clientVersion;
  std::wstring pcMac;
  std::wstring itunesLite;
  std::wstring itunesVersion;
};

// An empty executable path gives the default version.
ClientValues ReadClientValues() {
  ClientValues v;
  v.clientVersion = CVersion::GetFileVersion(HostExecutablePath()).ToStringW();
  v.pcMac = Widen(CSystemInfo::GetMac());
  v.itunesLite = iTunesCheckHelper::CheckInstallSimpleItunes() ? L"1" : L"0";
  v.itunesVersion = Widen(iTunesCheckHelper::GetItunesVersion());
  return v;
}

std::wstring Flag(bool value) { return value ? L"1" : L"0"; }

std::vector<std::string> SplitHosts(const std::wstring& list) {
  std::vector<std::string> hosts;
  for (const std::wstring& piece : CStrOperation::parseStringsW(list, L",", false)) {
    // Trimming first turns a blank piece, such as the middle one of "a, ,b", into an empty one
    // that the test below drops.
    std::wstring host = CStrOperation::trimW(piece);
    // An empty entry would match every URL.
    if (!host.empty()) hosts.push_back(CCodeOperation::UnicodeToUTF_8(host));
  }
  return hosts;
}

}  // namespace

NetInfoHeler* NetInfoHeler::GetInstance() {
  // The usual path takes no lock. Acquire pairs with the release store below, so a thread that
  // sees the pointer also sees the finished object.
  NetInfoHeler* p = g_instance.load(std::memory_order_acquire);
  if (p) return p;
  ostrel_platform::MutexLock guard(g_instanceLock);
  // Another thread may have created the object between the first load and the lock, so the pointer
  // is read again; the lock already gives the ordering. The constructor runs with this lock held
  // and must not call GetInstance.
  p = g_instance.load(std::memory_order_relaxed);
  if (!p) {
    // Never deleted by the module: lives until the process ends.
    p = new NetInfoHeler();
    g_instance.store(p, std::memory_order_release);
  }
  return p;
}

// A later change to the key or host settings does not reach an existing object. The INI numbers
// are cast as they stand, so a platform outside the named values is kept, and GetParam treats it
// as not an iPad.
NetInfoHeler::NetInfoHeler()
    : piKey(LoadTripleDesKey(kPiKeySetting, kDefaultPiKey)),
      statKey(LoadTripleDesKey(kStatKeySetting, kDefaultStatKey)),
      platform(static_cast<ENUM_PLATFORM>(ReadIniInt(kIniPlatformKey, ENUM_PLATFORM_Default))),
      phoneOS(static_cast<ENUM_PHONEOS>(ReadIniInt(kIniPhoneOSKey, ENUM_PHONEOS_Default))),
      cuidHosts(SplitHosts(ostrel_platform::GetSetting(kCuidHostsSetting, kDefaultCuidHosts))) {}

NetInfoHeler::NetInfoHeler(const NetInfoHeler& other)
    : piKey(other.piKey),
      statKey(other.statKey),
      platform(other.platform.load()),
      phoneOS(other.phoneOS.load()),
      cuidHosts(other.cuidHosts) {
  // The table is copied in the body, not in the initialiser list, because the source's lock has to
  // be held while it is read. The new object has a mutex of its own.
  ostrel_platform::MutexLock guard(other.deviceLock_);
  deviceInfos = other.deviceInfos;
}

NetInfoHeler& NetInfoHeler::operator=(const NetInfoHeler& other) {
  if (this == &other) return *this;
  // The table travels through a local so that the two locks are held one after the other, never
  // together; two threads assigning a = b and b = a therefore cannot deadlock.
  std::map<std::wstring, DeviceInfoForOstrel> table;
  {
    ostrel_platform::MutexLock guard(other.deviceLock_);
    table = other.deviceInfos;
  }
  {
    ostrel_platform::MutexLock guard(deviceLock_);
    deviceInfos = std::move(table);
  }
  piKey = other.piKey;
  statKey = other.statKey;
  platform.store(other.platform.load());
  phoneOS.store(other.phoneOS.load());
  cuidHosts = other.cuidHosts;
  return *this;
}

NetInfoHeler::~NetInfoHeler() {
  ostrel_platform::MutexLock guard(g_instanceLock);
  NetInfoHeler* self = this;
  // Clears the global pointer only when this object is the singleton; destroying a copy leaves it
  // alone. On a mismatch the exchange overwrites self, which is why a local is passed.
  g_instance.compare_exchange_strong(self, nullptr);
}

void NetInfoHeler::InitData(const std::wstring& deviceId, const DeviceInfoForOstrel& info) {
  ostrel_platform::MutexLock guard(deviceLock_);
  // A second call for the same id replaces the whole record; nothing is merged from the old one.
  deviceInfos[deviceId] = info;
}

DeviceInfoForOstrel NetInfoHeler::GetGlobalParamStruct(const std::wstring& deviceId) {
  {
    ostrel_platform::MutexLock guard(deviceLock_);
    auto it = deviceInfos.find(deviceId);
    // The copy is made while the lock is held, so the caller's record is unaffected by a later
    // InitData.
    if (it != deviceInfos.end()) return it->second;
  }
  // This default record is not stored, so each call for an unknown id builds it again. It also
  // differs from the unregistered iOS tail in GetParam: 480 and 320 with fw "4.0" here, "320,480"
  // with fw "iphone" there.
  ClientValues client = ReadClientValues();
  DeviceInfoForOstrel info;
  info.deviceId = deviceId;
  info.platform = 1;
  info.fw = L"4.0";
  info.isPad = false;
  info.resolutionFirst = 480;
  info.resolutionSecond = 320;
  info.mobileType = L"iPhone4,1";
  info.imei = L"0000000000";
  info.isJailbreak = true;
  info.isOffline = true;
  info.clientVersion = client.clientVersion;
  info.pcMac = client.pcMac;
  return info;
}

namespace {

// Only cuid is percent-encoded here: channelId must arrive encoded, as GetChannelId returns it,
// and the other fields go in as they stand. pcmac comes from the client values, not from the
// record's own pcMac.
std::wstring PiPlainText(const DeviceInfoForOstrel& info, const ClientValues& client,
                         const std::wstring& channelId) {
  return L"uuid=" + info.uuid + L"&imei=" + info.imei + L"&imsi=" + info.imsi + L"&pcmac=" +
         client.pcMac + L"&mobilemac=" + info.mobileMac + L"&channelid=" + channelId +
         L"&cuid=" + Widen(CNetOperation::URLEncode(CCodeOperation::UnicodeToUTF_8(info.cuid)));
}

// The pairs of a registered record, in the order the tail formats take them.
struct TailValues {
  std::wstring platform, fw, ispad, resolution, mobiletype, phonegpu, jailbreak, offline, device,
      os;
};

TailValues RecordValues(const DeviceInfoForOstrel& info) {
  TailValues t;
  const bool android = info.platform == 0;
  t.platform = android ? L"android" : L"iphone";
  t.fw = info.fw;
  t.ispad = Flag(info.isPad);
  // Widened before doubling so that no host value can overflow.
  long long first = info.resolutionFirst;
  // Only the first number is doubled, and only for platform 0: 540 and 960 give "1080,960", while
  // an iOS record keeps "540,960".
  if (android) first *= 2;
  t.resolution = CStrOperation::Int64ToWString(first) + L"," +
                 CStrOperation::IntToWString(info.resolutionSecond);
  t.mobiletype = info.mobileType;
  t.phonegpu = info.phoneGpu;
  // A platform 0 record reports 1 whatever its isJailbreak flag says.
  t.jailbreak = android ? L"1" : Flag(info.isJailbreak);
  t.offline = Flag(info.isOffline);
  // 512 changes the device name alone: such a record still reports platform "iphone" and os "iOS".
  if (android || info.platform == 512)
    t.device = L"Android";
  else
    t.device = info.isPad ? L"iPad" : L"iPhone";
  t.os = android ? L"Android" : L"iOS";
  return t;
}

// The tail of a known record, cut to the formatter's limit. Only the
// per-device form carries "phonegpu".
std::wstring RecordTail(const DeviceInfoForOstrel& info, const ClientValues& client,
                        const std::wstring& pi, bool withGpu) {
  const TailValues t = RecordValues(info);
  // The pair is built whole, name included, so that leaving it out removes it entirely instead of
  // leaving an empty "&phonegpu=".
  const std::wstring gpu = withGpu ? L"&phonegpu=" + t.phonegpu : std::wstring();
  wchar_t buffer[kTailBufferChars] = {};
  // The arguments must stay in the order of the format's %s marks, which the compiler may not
  // check. A cut removes text from the end, so os and device go first, then the end of pi.
  wsprintfW(buffer,
            L"&platform=%s&fw=%s&ispad=%s&resolution=%s&mobiletype=%s%s&K2ver=%s&jailbreak=%s"
            L"&offline=%s&itunesversion=%s&isituneslite=%s&pi=%s&device=%s&os=%s",
            t.platform.c_str(), t.fw.c_str(), t.ispad.c_str(), t.resolution.c_str(),
            t.mobiletype.c_str(), gpu.c_str(), client.clientVersion.c_str(), t.jailbreak.c_str(),
            t.offline.c_str(), client.itunesVersion.c_str(), client.itunesLite.c_str(),
            pi.c_str(), t.device.c_str(), t.os.c_str());
  return buffer;
}

}  // namespace

// The os argument counts only for an unregistered id, because a record carries its own platform.
// key encrypts the pi value alone, and noPi leaves "&pi=" in the tail with nothing after it.
std::wstring NetInfoHeler::GetParam(const std::wstring& deviceId, const std::string& key,
                                    EnumPhoneOS os, bool noPi, bool /*flag*/) {
  DeviceInfoForOstrel info;
  bool registered = false;
  {
    // The record is copied so that the version, iTunes and cache lookups and the encryption run
    // without holding the lock InitData needs.
    ostrel_platform::MutexLock guard(deviceLock_);
    auto it = deviceInfos.find(deviceId);
    if (it != deviceInfos.end()) {
      info = it->second;
      registered = true;
    }
  }
  const ClientValues client = ReadClientValues();

  if (registered) {
    const std::wstring pi = noPi ? L"" : PiToken(PiPlainText(info, client, GetChannelId()), key);
    return RecordTail(info, client, pi, true);
  }

  // Not registered: the defaults, and nothing is added to the table.
  const std::wstring offline = deviceId.empty() ? L"1" : L"0";
  std::wstring jailbreak = L"1";
  if (!deviceId.empty()) {
    RequestDeviceInfoCacheMsg query;
    query.deviceId = deviceId;
    query.GetData();
    if (!query.info.isJailbreak) jailbreak = L"0";
  }
  // The same pairs in the same order as PiPlainText, with only pcmac and channelid filled in; keep
  // the two in step.
  const std::wstring pi =
      noPi ? L""
           : PiToken(L"uuid=&imei=&imsi=&pcmac=" + client.pcMac + L"&mobilemac=" +
                         L"&channelid=" + GetChannelId() + L"&cuid=",
                     key);
  // Both default tails are joined as strings, so the length limit of RecordTail does not apply to
  // them. The Android one writes jailbreak=1 whatever the query found.
  if (os == 0) {
    return L"&device=Android&os=Android&platform=android&fw=android&ispad=0&resolution=640,480"
           L"&mobiletype=&phonegpu=0&K2ver=" +
           client.clientVersion + L"&jailbreak=1&offline=" + offline + L"&itunesversion=" +
           client.itunesVersion + L"&isituneslite=" + client.itunesLite + L"&pi=" + pi;
  }
  std::wstring tail = L"&device=iPhone&os=iOS&platform=iphone&fw=iphone&resolution=320,480"
                      L"&mobiletype=&K2ver=" +
                      client.clientVersion + L"&jailbreak=" + jailbreak + L"&offline=" +
                      offline + L"&itunesversion=" + client.itunesVersion +
                      L"&isituneslite=" + client.itunesLite + L"&pi=" + pi;
  // With no record to ask, the stored platform setting decides ispad; the Android tail above fixes
  // it at 0.
  tail += platform.load() == ENUM_PLATFORM_iPad ? L"&ispad=1" : L"&ispad=0";
  return tail;
}

std::wstring NetInfoHeler::GetGlobalParam(const std::wstring& deviceId, EnumPhoneOS os,
                                          bool noPi) {
  return GetParam(deviceId, piKey, os, noPi, false);
}

// Works from the record passed in and takes no lock. The version and pcmac are read afresh, so
// info.clientVersion and info.pcMac have no effect on the tail.
std::wstring NetInfoHeler::GetGlobalParam(const std::wstring& /*deviceId*/,
                                          const DeviceInfoForOstrel& info, bool noPi) {
  const ClientValues client = ReadClientValues();
  const std::wstring pi =
      noPi ? L"" : PiToken(PiPlainText(info, client, GetChannelId()), piKey);
  return RecordTail(info, client, pi, false);
}

// Returns the bare token without a "&pi=" name. Its plain text stops at mobilemac, so it differs
// from the pi value of a tail, which also covers channelid and cuid.
std::wstring NetInfoHeler::GetPIData(const std::wstring& deviceId) {
  DeviceInfoForOstrel info;
  {
    ostrel_platform::MutexLock guard(deviceLock_);
    // An empty id counts as unregistered here even if InitData stored a record under it, whereas
    // GetParam would use that record.
    auto it = deviceId.empty() ? deviceInfos.end() : deviceInfos.find(deviceId);
    if (it != deviceInfos.end()) info = it->second;
  }
  // An unregistered record has empty texts, which gives the short default form.
  const std::wstring plain = L"uuid=" + info.uuid + L"&imei=" + info.imei + L"&imsi=" +
                             info.imsi + L"&pcmac=" + Widen(CSystemInfo::GetMac()) +
                             L"&mobilemac=" + info.mobileMac;
  return PiToken(plain, piKey);
}

std::string NetInfoHeler::GetDoStatParam(const std::wstring& deviceId, EnumPhoneOS os,
                                         const std::string& extra) {
  // The pi value inside this text is already encrypted under piKey; the whole tail is then
  // encrypted again under statKey. The result is raw bytes, which UrlTokenEncode can make fit for
  // a URL.
  std::string text = CCodeOperation::UnicodeToUTF_8(GetParam(deviceId, piKey, os, false, true));
  // extra is joined unencoded and without a leading "&", so it must arrive as finished "k=v" text.
  if (!extra.empty()) text += "&" + extra;
  return Encrypt(text, statKey);
}

// The next default iOS tail sees the new value at once, and the INI entry carries it over to the
// next start.
void NetInfoHeler::SetPlatform(ENUM_PLATFORM value) {
  platform.store(value);
  WriteIniInt(kIniPlatformKey, value);
}

ENUM_PLATFORM NetInfoHeler::GetPlatform() { return platform.load(); }

void NetInfoHeler::SetPhoneOS(ENUM_PHONEOS value) {
  phoneOS.store(value);
  WriteIniInt(kIniPhoneOSKey, value);
}

ENUM_PHONEOS NetInfoHeler::GetPhoneOS() { return phoneOS.load(); }

// Merges the pairs of url and params into one sorted query with lower-case names and decoded
// values: "p?B=1&a=x%20y" with "&b=2" gives "p?a=x y&b=2".
std::wstring NetInfoHeler::BuildUrl(const std::wstring& url, const std::wstring& params) {
  const std::wstring joined = url + params;
  const size_t q = joined.find(L'?');
  // Without a "?" in either part there is no query to sort, and the plain concatenation is
  // returned.
  if (q == std::wstring::npos) return joined;

  std::map<std::wstring, std::wstring> pairs;
  for (const std::wstring& piece : CStrOperation::parseStringsW(joined.substr(q + 1), L"&", false)) {
    // The first "=" splits the pair, so "t=a=b" keeps "a=b" as its value; a piece with no "=" is
    // dropped.
    const size_t eq = piece.find(L'=');
    if (eq == std::wstring::npos) continue;
    std::wstring value = CCodeOperation::UTF_8ToUnicode(
        CNetOperation::URLDecode(CCodeOperation::UnicodeToUTF_8(piece.substr(eq + 1))));
    // Later pairs overwrite earlier ones of the same name, so a value in params wins over one
    // already in url.
    pairs[CStrOperation::toLowerW(piece.substr(0, eq))] = std::move(value);
  }
  std::wstring result = joined.substr(0, q + 1);
  for (const auto& [key, value] : pairs) result += key + L"=" + value + L"&";
  // The loop ends every pair with "&", so the last one is removed here. If no pair survived, the
  // result ends at the "?".
  result = CStrOperation::trimRightW(result, L"&");
  return result;
}

std::string NetInfoHeler::AddURLcuidParam(const std::string& url, const std::wstring& /*cuid*/) {
  return url;
}

std::string NetInfoHeler::AddPostDatacuid(const std::string& /*url*/, const std::string& postData,
                                          const std::wstring& /*cuid*/) {
  return postData;
}

bool NetInfoHeler::HasNeedAddcuidParam(const std::string& url) {
  const std::string host = CNetOperation::GetUrlHost(url);
  for (const std::string& cuidHost : cuidHosts) {
    // An entry matches anywhere in the host, so "b.test" also covers "a.b.test". The comparison is
    // case-sensitive, and an empty list matches nothing.
    if (host.find(cuidHost) != std::string::npos) return true;
  }
  return false;
}

void NetInfoHeler::UrlTokenEncode(const std::string& bytes, std::string& out) {
  // The token is complete before out is assigned, so bytes and out may be the same string; earlier
  // content of out is replaced.
  out = UrlToken(bytes);
}

std::wstring NetInfoHeler::GetChannelId() {
  // Encoded once, here, so that the pi texts can insert it as it is; encoding it again would
  // escape its percent signs.
  return Widen(CNetOperation::URLEncode(CConfig::GetInstance()->channelId));
}
