// The request parameters as the host and the workers use them: registered
// and unregistered devices, the host's device-cache answer through the
// message center, the encrypted values checked against an independent
// triple-DES (OpenSSL) and a Base64 written here, the INI settings, URL
// normalising and the singletons.
#include "web/NetInfoHeler.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/CFileOperation.h"
#include "framework/CConfig.h"
#include "support/HostAnswer.h"
#include "support/PlainBase64.h"
#include "support/TempDir.h"
#include "web/NetUrlHelper.h"
#include "web/RequestDeviceInfoCacheMsg.h"
#include "win32/Settings.h"

// Reaches the private parts a host cannot: fresh objects (the singleton reads
// its settings once) and the token encoder.
struct NetInfoHelerTestPeer {
  // Each call runs the constructor again, so a test that changes a key or the INI file must do so
  // before calling this. It uses plain new because std::make_unique cannot reach a private
  // constructor.
  static std::unique_ptr<NetInfoHeler> Make() {
    return std::unique_ptr<NetInfoHeler>(new NetInfoHeler());
  }
  static std::string UrlTokenEncode(const std::string& bytes) {
    // The old content shows that the encoder replaces its output, also for empty input, where an
    // early return could leave it behind.
    std::string out = "stale";
    NetInfoHeler::UrlTokenEncode(bytes, out);
    return out;
  }
};

namespace {

using ostrel_platform::RemoveSetting;
using ostrel_platform::SetSetting;

// These two keys are expected when Keys.PiKey and Keys.StatKey are not set. Both have 24
// characters, so the padding in the oracle does not change them.
constexpr char kDefaultPiKey[] = "Wq7*Lp2&Xn9#Rt4%Ym6+Kz3!";
constexpr char kDefaultStatKey[] = "Hb5^Tv8(Nc1)Fs0+Ja3=Ue7-";
constexpr char kMac[] = "00-1A-2B-3C-4D-5E";
constexpr wchar_t kMacW[] = L"00-1A-2B-3C-4D-5E";

// ---- independent oracle ----------------------------------------------------

// Both directions under a 24-byte key (shorter keys are padded with zeros),
// the key doubling as the IV.
std::string TripleDesCbcPkcs(const std::string& in, std::string key, bool encrypt) {
  // Works on the by-value copy, so the caller's key keeps its length. A key longer than 24 bytes
  // would be cut.
  key.resize(24, '\0');
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // Padding adds 1 to 8 bytes, so 16 spare bytes are enough for either direction.
  std::string out(in.size() + 16, '\0');
  int n1 = 0, n2 = 0;
  // The chain stops at the first failing step. The final call writes behind the n1 bytes already
  // produced, and the cipher takes only the first 8 bytes of the key as its IV.
  bool ok = ctx && EVP_CipherInit_ex(ctx, EVP_des_ede3_cbc(), nullptr, k, k, encrypt ? 1 : 0) == 1 &&
            EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n1,
                             reinterpret_cast<const unsigned char*>(in.data()),
                             static_cast<int>(in.size())) == 1 &&
            EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n1, &n2) == 1;
  // Freeing a null context does nothing, so the failed allocation needs no branch of its own.
  EVP_CIPHER_CTX_free(ctx);
  EXPECT_TRUE(ok) << (encrypt ? "OpenSSL triple-DES unavailable"
                              : "cipher text does not decrypt under the key");
  // Cuts the spare bytes off. After a failure the result is empty, so no half-finished output
  // reaches a comparison.
  out.resize(ok ? n1 + n2 : 0);
  return out;
}

std::string TripleDesCbcPkcsDecrypt(const std::string& cipher, const std::string& key) {
  return TripleDesCbcPkcs(cipher, key, false);
}

// The URL-safe form: padding dropped and counted, "+" "/" swapped.
std::wstring Token(const std::string& bytes) {
  std::string b = ostrel_test::PlainBase64(bytes);
  // Empty input gives an empty token, not a lone "0" for the padding count.
  if (b.empty()) return L"";
  int pad = 0;
  while (!b.empty() && b.back() == '=') {
    b.pop_back();
    ++pad;
  }
  std::wstring out;
  for (char c : b) out += c == '+' ? L'-' : c == '/' ? L'_' : static_cast<wchar_t>(c);
  return out + static_cast<wchar_t>(L'0' + pad);
}

// Builds the expected pi value from plain text: encrypt, then encode as a token. The result is
// wide so that it can be joined straight into an expected tail.
std::wstring Pi(const std::string& utf8Plain, const std::string& key = kDefaultPiKey) {
  return Token(TripleDesCbcPkcs(utf8Plain, key, true));
}

// Splits a tail of the form "&key=value&key=value" and keeps order and duplicates. Only the first
// "=" separates, so "&a=1&b=x=y" gives (a, 1) and (b, x=y); a piece without "=" gets an empty
// value.
std::vector<std::pair<std::wstring, std::wstring>> Pairs(const std::wstring& tail) {
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
  size_t pos = 0;
  while (pos < tail.size()) {
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(tail[pos], L'&') << "at " << pos;
    // Searching from pos + 1 steps over the current "&", so every round moves forward.
    size_t next = tail.find(L'&', pos + 1);
    if (next == std::wstring::npos) next = tail.size();
    std::wstring piece = tail.substr(pos + 1, next - pos - 1);
    size_t eq = piece.find(L'=');
    pairs.emplace_back(piece.substr(0, eq), eq == std::wstring::npos ? L"" : piece.substr(eq + 1));
    pos = next;
  }
  return pairs;
}

// The first match wins. The marker for a missing key keeps it apart from a key with an empty
// value, such as "pi=" when pi is left out.
std::wstring Value(const std::wstring& tail, const std::wstring& key) {
  for (auto& [k, v] : Pairs(tail))
    if (k == key) return v;
  return L"<absent>";
}

// ---- the host's answer to the device-cache question ------------------------

using DeviceCacheHost = ostrel_test::HostAnswer<RequestDeviceInfoCacheMsg>;

// What the module asked the host with.
struct DeviceCacheAsk {
  std::wstring deviceId;
  bool freshRecord = false;  // hostIndex -1 and the record's defaults
};

// The host knows the device's jailbreak flag; `seen`, when given, keeps the
// question.
std::function<void(RequestDeviceInfoCacheMsg&)> AnswerJailbroken(bool jailbroken,
                                                                 DeviceCacheAsk* seen = nullptr) {
  // The lambda keeps the bare pointer, so the record behind `seen` must outlive the host object
  // that holds this answer.
  return [jailbroken, seen](RequestDeviceInfoCacheMsg& m) {
    // The question is recorded before the answer is written, because freshRecord also looks at the
    // isJailbreak default that the answer overwrites.
    if (seen != nullptr) {
      seen->deviceId = m.deviceId;
      seen->freshRecord = m.hostIndex == -1 && m.info.flag1 && m.info.flag2 &&
                          m.info.isJailbreak && !m.info.flag4;
    }
    m.info.isJailbreak = jailbroken;
  };
}

// Several values are picked to expose encoding errors: the uuid has a letter outside ASCII, the
// cuid a space and an "&". The two "ignored" fields must not appear in a tail, which takes the
// client version and the PC's MAC address from the settings.
DeviceInfoForOstrel IosRecord() {
  DeviceInfoForOstrel r;
  r.deviceId = L"dev-1";
  r.platform = 1;
  r.fw = L"16.2";
  r.isPad = false;
  r.resolutionFirst = 1170;
  r.resolutionSecond = 2532;
  r.mobileType = L"iPhone14,2";
  r.imei = L"352000";
  r.imsi = L"460001";
  r.uuid = L"00008030-\u00e9A";
  r.cuid = L"c u&id";
  r.mobileMac = L"AA-BB";
  r.isJailbreak = false;
  r.isOffline = false;
  r.clientVersion = L"ignored";
  r.pcMac = L"ignored";
  r.phoneGpu = L"A15";
  return r;
}

// The pi text of IosRecord, in UTF-8 as it goes to the cipher.
const std::string kIosRecordPiPlain =
    "uuid=00008030-\xc3\xa9" "A&imei=352000&imsi=460001&pcmac=00-1A-2B-3C-4D-5E&mobilemac=AA-BB"
    "&channelid=ch+1%2Fx&cuid=c+u%26id";

// Gives each test a private INI path, known settings and a helper of its own. The CConfig
// singleton is shared by the whole process, so its two changed fields are saved first and put back
// afterwards.
class NetInfoHelerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CConfig* config = CConfig::GetInstance();
    savedIni_ = config->mainIniPath;
    savedChannel_ = config->channelId;
    config->mainIniPath = dir_.file(L"client.ini");
    // The space and the slash make the URL encoding visible: the channel appears as "ch+1%2Fx" in
    // the pi text.
    config->channelId = "ch 1/x";
    SetSetting(L"System.MacAddress", kMacW);
    SetSetting(L"Client.Version", L"3.2.1");
    SetSetting(L"Desktop.ItunesVersion", L"12.10.11.2");
    SetSetting(L"Desktop.ItunesSimple", L"1");
    // Comes last, so that the new helper finds the settings and the INI path already in place.
    helper_ = NetInfoHelerTestPeer::Make();
  }

  void TearDown() override {
    helper_.reset();
    CConfig* config = CConfig::GetInstance();
    config->mainIniPath = savedIni_;
    config->channelId = savedChannel_;
    // Also removes the keys that only single tests set, so a custom key or host list cannot leak
    // into the next test.
    for (const wchar_t* key : {L"System.MacAddress", L"Client.Version", L"Desktop.ItunesVersion",
                               L"Desktop.ItunesSimple", L"Keys.PiKey", L"Keys.StatKey",
                               L"Cuid.Hosts"})
      RemoveSetting(key);
  }

  NetInfoHeler& h() { return *helper_; }

  ostrel_test::TempDir dir_;
  std::unique_ptr<NetInfoHeler> helper_;

 private:
  std::wstring savedIni_;
  std::string savedChannel_;
};

// ---- registered devices ----------------------------------------------------

TEST_F(NetInfoHelerTest, RegisteredTailMatchesIndependentEncodingByteForByte) {
  h().InitData(L"dev-1", IosRecord());
  const std::wstring expected =
      L"&platform=iphone&fw=16.2&ispad=0&resolution=1170,2532&mobiletype=iPhone14,2"
      L"&phonegpu=A15&K2ver=3.2.1.0&jailbreak=0&offline=0&itunesversion=12.10.11.2"
      L"&isituneslite=1&pi=" +
      Pi(kIosRecordPiPlain) + L"&device=iPhone&os=iOS";
  EXPECT_EQ(h().GetGlobalParam(L"dev-1", EnumPhoneOS_iOS, false), expected);
  // A registered record ignores the os selector.
  EXPECT_EQ(h().GetGlobalParam(L"dev-1", EnumPhoneOS_Android, false), expected);
}

TEST_F(NetInfoHelerTest, RecordDecidesPlatformDeviceOsAndResolution) {
  struct Case {
    const char* name;
    int32_t platform;
    bool isPad, isJailbreak, isOffline;
    int32_t first, second;
    const wchar_t *platformText, *resolution, *jailbreak, *offline, *ispad, *device, *os;
  };
  // Platform 0 gives android, while 1 and 512 give iphone. Android tails carry jailbreak=1 even
  // when the record says false, as the first row shows. In the last row 2 * 2147483647 =
  // 4294967294 no longer fits 32 bits, so the doubling has to be done in a wider type.
  const Case cases[] = {
      {"android doubles the first dimension", 0, false, false, false, 720, 1280, L"android",
       L"1440,1280", L"1", L"0", L"0", L"Android", L"Android"},
      {"512 is an iphone reported as Android", 512, false, false, true, 720, 1280, L"iphone",
       L"720,1280", L"0", L"1", L"0", L"Android", L"iOS"},
      {"ipad", 1, true, true, false, 2048, 1536, L"iphone", L"2048,1536", L"1", L"0", L"1",
       L"iPad", L"iOS"},
      {"doubling cannot overflow", 0, false, true, false, 2147483647, 1, L"android",
       L"4294967294,1", L"1", L"0", L"0", L"Android", L"Android"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceInfoForOstrel r = IosRecord();
    r.platform = c.platform;
    r.isPad = c.isPad;
    r.isJailbreak = c.isJailbreak;
    r.isOffline = c.isOffline;
    r.resolutionFirst = c.first;
    r.resolutionSecond = c.second;
    h().InitData(L"dev", r);
    const std::wstring tail = h().GetGlobalParam(L"dev", EnumPhoneOS_iOS, true);
    EXPECT_EQ(Value(tail, L"platform"), c.platformText);
    EXPECT_EQ(Value(tail, L"resolution"), c.resolution);
    EXPECT_EQ(Value(tail, L"jailbreak"), c.jailbreak);
    EXPECT_EQ(Value(tail, L"offline"), c.offline);
    EXPECT_EQ(Value(tail, L"ispad"), c.ispad);
    EXPECT_EQ(Value(tail, L"device"), c.device);
    EXPECT_EQ(Value(tail, L"os"), c.os);
    EXPECT_EQ(Value(tail, L"pi"), L"");
  }
}

// A second registration under the same id must win in both the record lookup and the tail.
TEST_F(NetInfoHelerTest, InitDataReplacesTheRecord) {
  h().InitData(L"dev", IosRecord());
  DeviceInfoForOstrel r = IosRecord();
  r.fw = L"17.0";
  h().InitData(L"dev", r);
  EXPECT_EQ(h().GetGlobalParamStruct(L"dev").fw, L"17.0");
  EXPECT_EQ(Value(h().GetGlobalParam(L"dev", EnumPhoneOS_iOS, true), L"fw"), L"17.0");
}

TEST_F(NetInfoHelerTest, TailFromAGivenRecordSkipsTableAndGpu) {
  DeviceInfoForOstrel stored = IosRecord();
  // If the table were consulted, this value would show up in the tail in place of 16.2.
  stored.fw = L"stored";
  h().InitData(L"dev-1", stored);
  const std::wstring expected =
      L"&platform=iphone&fw=16.2&ispad=0&resolution=1170,2532&mobiletype=iPhone14,2"
      L"&K2ver=3.2.1.0&jailbreak=0&offline=0&itunesversion=12.10.11.2&isituneslite=1&pi=" +
      Pi(kIosRecordPiPlain) + L"&device=iPhone&os=iOS";
  EXPECT_EQ(h().GetGlobalParam(L"dev-1", IosRecord(), false), expected);
}

TEST_F(NetInfoHelerTest, LongTailIsCutToTheFormatBuffer) {
  DeviceInfoForOstrel r = IosRecord();
  r.mobileType = std::wstring(1500, L'm');
  h().InitData(L"dev", r);
  const std::wstring tail = h().GetGlobalParam(L"dev", EnumPhoneOS_iOS, true);
  const std::wstring uncut = L"&platform=iphone&fw=16.2&ispad=0&resolution=1170,2532&mobiletype=" +
                             r.mobileType + L"&phonegpu=A15";
  // 1023 characters are a buffer of 1024 less its terminator. The text before the mobile type
  // takes 65, so 958 of the 1500 letters remain and every later parameter is lost.
  ASSERT_EQ(tail.size(), 1023u);
  EXPECT_EQ(tail, uncut.substr(0, 1023));
}

TEST_F(NetInfoHelerTest, ValuesAreNeverReadAsFormats) {
  DeviceInfoForOstrel r = IosRecord();
  // Read as a format, these would fetch arguments that do not exist, "%n" would even write through
  // one, and "%%" would shrink to a single "%".
  r.mobileType = L"%s%S%n%d%%";
  r.fw = L"%ls";
  h().InitData(L"dev", r);
  const std::wstring tail = h().GetGlobalParam(L"dev", EnumPhoneOS_iOS, true);
  EXPECT_EQ(Value(tail, L"mobiletype"), L"%s%S%n%d%%");
  EXPECT_EQ(Value(tail, L"fw"), L"%ls");
}

// ---- unregistered devices and the host's cache -----------------------------

TEST_F(NetInfoHelerTest, UnregisteredEmptyIdIsOfflineAndAsksNoOne) {
  // The host would answer "not jailbroken", so jailbreak=1 below shows, together with the call
  // count, that it was not asked.
  DeviceCacheHost host(AnswerJailbroken(false));
  // The Android and iOS defaults are separate texts with a different order: Android starts with
  // device and os and has a phonegpu, iOS ends with ispad.
  EXPECT_EQ(h().GetGlobalParam(L"", EnumPhoneOS_Android, true),
            L"&device=Android&os=Android&platform=android&fw=android&ispad=0&resolution=640,480"
            L"&mobiletype=&phonegpu=0&K2ver=3.2.1.0&jailbreak=1&offline=1"
            L"&itunesversion=12.10.11.2&isituneslite=1&pi=");
  EXPECT_EQ(h().GetGlobalParam(L"", EnumPhoneOS_iOS, true),
            L"&device=iPhone&os=iOS&platform=iphone&fw=iphone&resolution=320,480&mobiletype="
            L"&K2ver=3.2.1.0&jailbreak=1&offline=1&itunesversion=12.10.11.2&isituneslite=1"
            L"&pi=&ispad=0");
  EXPECT_EQ(host.calls(), 0);
}

TEST_F(NetInfoHelerTest, UnregisteredIpadSettingAddsIspad) {
  h().SetPlatform(ENUM_PLATFORM_iPad);
  const std::wstring tail = h().GetGlobalParam(L"", EnumPhoneOS_iOS, true);
  // The iOS default puts ispad last, so checking the end of the tail also checks its position.
  EXPECT_TRUE(tail.ends_with(L"&pi=&ispad=1")) << tail;
  // The Android defaults do not look at the setting.
  EXPECT_EQ(Value(h().GetGlobalParam(L"", EnumPhoneOS_Android, true), L"ispad"), L"0");
}

TEST_F(NetInfoHelerTest, UnregisteredIdAsksTheHostForTheJailbreakFlag) {
  struct Case {
    const char* name;
    bool hostAttached, hostSaysJailbroken;
    EnumPhoneOS os;
    const wchar_t* jailbreak;
  };
  // Any non-empty id counts as online, with or without a host. The question starts out with the
  // jailbreak flag set, so without an answer the tail says 1. The Android tail asks the host too
  // but keeps its 1.
  const Case cases[] = {
      {"host says not jailbroken", true, false, EnumPhoneOS_iOS, L"0"},
      {"host says jailbroken", true, true, EnumPhoneOS_iOS, L"1"},
      {"no host answers", false, false, EnumPhoneOS_iOS, L"1"},
      {"android ignores the answer", true, false, EnumPhoneOS_Android, L"1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceCacheAsk seen;
    // Declared after `seen`, so it is destroyed first, and recreated per case so that the row
    // without a host has none attached.
    std::unique_ptr<DeviceCacheHost> host;
    if (c.hostAttached)
      host = std::make_unique<DeviceCacheHost>(AnswerJailbroken(c.hostSaysJailbroken, &seen));
    const std::wstring tail = h().GetGlobalParam(L"serial-9", c.os, true);
    EXPECT_EQ(Value(tail, L"jailbreak"), c.jailbreak);
    EXPECT_EQ(Value(tail, L"offline"), L"0");
    if (host) {
      EXPECT_EQ(host->calls(), 1);
      EXPECT_EQ(seen.deviceId, L"serial-9");
      EXPECT_TRUE(seen.freshRecord);
    }
  }
  EXPECT_EQ(h().GetGlobalParamStruct(L"serial-9").fw, L"4.0") << "nothing was registered";
}

TEST_F(NetInfoHelerTest, UnregisteredPiIsTheShortDefault) {
  // Only the MAC address and the channel have values here; the other names stay in the text with
  // nothing after the "=".
  const std::wstring tail = h().GetGlobalParam(L"", EnumPhoneOS_iOS, false);
  EXPECT_EQ(Value(tail, L"pi"),
            Pi("uuid=&imei=&imsi=&pcmac=00-1A-2B-3C-4D-5E&mobilemac=&channelid=ch+1%2Fx&cuid="));
}

TEST_F(NetInfoHelerTest, DefaultRecordForAnUnregisteredId) {
  // Reading an unknown id returns a filled default carrying that id. It differs from the default
  // tails: the resolution is 480 by 320 here and 320,480 in the iOS tail, and the firmware is 4.0
  // here and "iphone" there.
  const DeviceInfoForOstrel r = h().GetGlobalParamStruct(L"nobody");
  EXPECT_EQ(r.deviceId, L"nobody");
  EXPECT_EQ(r.platform, 1);
  EXPECT_EQ(r.fw, L"4.0");
  EXPECT_FALSE(r.isPad);
  EXPECT_EQ(r.resolutionFirst, 480);
  EXPECT_EQ(r.resolutionSecond, 320);
  EXPECT_EQ(r.mobileType, L"iPhone4,1");
  EXPECT_EQ(r.imei, L"0000000000");
  EXPECT_TRUE(r.imsi.empty() && r.uuid.empty() && r.cuid.empty() && r.mobileMac.empty() &&
              r.phoneGpu.empty());
  EXPECT_TRUE(r.isJailbreak);
  EXPECT_TRUE(r.isOffline);
  EXPECT_EQ(r.clientVersion, L"3.2.1.0");
  EXPECT_EQ(r.pcMac, kMacW);
}

// ---- pi and statistics values ----------------------------------------------

TEST_F(NetInfoHelerTest, PiDataShortFormLeavesTheTableAlone) {
  DeviceCacheHost host(AnswerJailbroken(false));
  // GetPIData leaves out the channelid and cuid that end the pi text of a tail.
  const std::wstring shortForm = Pi(std::string("uuid=&imei=&imsi=&pcmac=") + kMac + "&mobilemac=");
  EXPECT_EQ(h().GetPIData(L""), shortForm);
  EXPECT_EQ(h().GetPIData(L"ghost"), shortForm);
  // Still unregistered: the tail asks the host again.
  EXPECT_EQ(Value(h().GetGlobalParam(L"ghost", EnumPhoneOS_iOS, true), L"jailbreak"), L"0");
  // The single call belongs to the tail above, so neither GetPIData call asked the host.
  EXPECT_EQ(host.calls(), 1);

  h().InitData(L"dev-1", IosRecord());
  EXPECT_EQ(h().GetPIData(L"dev-1"),
            Pi("uuid=00008030-\xc3\xa9" "A&imei=352000&imsi=460001&pcmac=00-1A-2B-3C-4D-5E"
               "&mobilemac=AA-BB"));
}

TEST_F(NetInfoHelerTest, KeysComeFromSettingsAndShortKeysArePadded) {
  // Must be set before the next line creates the helper. The oracle fills the five characters up
  // to 24 bytes with zeros, so a match means the helper pads in the same way.
  SetSetting(L"Keys.PiKey", L"short");
  auto custom = NetInfoHelerTestPeer::Make();
  const std::string plain = std::string("uuid=&imei=&imsi=&pcmac=") + kMac + "&mobilemac=";
  EXPECT_EQ(custom->GetPIData(L""), Pi(plain, std::string("short", 5)));
  // The fixture's helper was built before the setting changed and still encrypts under the default
  // key.
  EXPECT_NE(custom->GetPIData(L""), h().GetPIData(L""));
}

TEST_F(NetInfoHelerTest, StatParamDecryptsToTheTailAndExtra) {
  h().InitData(L"dev-1", IosRecord());
  const std::string tail =
      "&platform=iphone&fw=16.2&ispad=0&resolution=1170,2532&mobiletype=iPhone14,2"
      "&phonegpu=A15&K2ver=3.2.1.0&jailbreak=0&offline=0&itunesversion=12.10.11.2"
      "&isituneslite=1&pi=";
  std::string pi;
  // A token holds only ASCII characters, so narrowing each one loses nothing.
  for (wchar_t c : Pi(kIosRecordPiPlain)) pi += static_cast<char>(c);
  const std::string full = tail + pi + "&device=iPhone&os=iOS";

  // The result is raw cipher text, not a token. Two keys are involved: the statistics key opens
  // the outer text, while the pi inside stays encrypted under its own key. The extra text is
  // joined with an "&", which the empty extra below must not leave behind.
  EXPECT_EQ(TripleDesCbcPkcsDecrypt(h().GetDoStatParam(L"dev-1", EnumPhoneOS_iOS, "act=5&x=y"),
                                    kDefaultStatKey),
            full + "&act=5&x=y");
  EXPECT_EQ(TripleDesCbcPkcsDecrypt(h().GetDoStatParam(L"dev-1", EnumPhoneOS_iOS, ""),
                                    kDefaultStatKey),
            full);
}

TEST(NetInfoHelerTokenTest, UrlTokenEncodeCountsThePadding) {
  // The last digit is the number of dropped "=" signs: one byte leaves 2, two bytes 1 and three
  // bytes 0. The four bytes of "abcd" encode to "YWJjZA==" and so become "YWJjZA2".
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"\xfb", "-w2"},          // "+w=="
      {"\xff\xff", "__81"},     // "//8="
      {"\xfb\xef\xff", "--__0"},  // "++//"
      {"abcd", "YWJjZA2"},
  };
  for (const auto& [bytes, token] : cases)
    EXPECT_EQ(NetInfoHelerTestPeer::UrlTokenEncode(bytes), token) << token;
}

// ---- settings --------------------------------------------------------------

TEST_F(NetInfoHelerTest, PlatformAndPhoneOSRoundTripThroughTheIni) {
  // With no values in the INI file yet, the platform reads as 1 and the phone OS as 2.
  EXPECT_EQ(h().GetPlatform(), 1);
  EXPECT_EQ(h().GetPhoneOS(), 2);
  h().SetPlatform(ENUM_PLATFORM_iPad);
  // The number is written and read back as it is, without a check against a range.
  h().SetPhoneOS(static_cast<ENUM_PHONEOS>(7));
  EXPECT_EQ(h().GetPlatform(), 2);
  const std::wstring ini = CConfig::GetInstance()->mainIniPath;
  EXPECT_EQ(CFileOperation::GetIniFileValue(ini, L"Common", L"Platform"), L"2");
  EXPECT_EQ(CFileOperation::GetIniFileValue(ini, L"Common", L"PhoneOS"), L"7");
  // A second object shares no members with the first, so these values must have come through the
  // file.
  auto fresh = NetInfoHelerTestPeer::Make();
  EXPECT_EQ(fresh->GetPlatform(), 2);
  EXPECT_EQ(fresh->GetPhoneOS(), 7);
}

TEST_F(NetInfoHelerTest, IniValuesReadLikeWtoi) {
  // Leading blanks are skipped, reading stops at the first character that is not a digit, and
  // large numbers clamp. Text without digits gives 0, but an empty value counts as not set and
  // gives the default of 1.
  const std::pair<const wchar_t*, int32_t> cases[] = {
      {L"3", 3}, {L"  -4x", -4}, {L"abc", 0}, {L"99999999999", 2147483647}, {L"", 1}};
  const std::wstring ini = CConfig::GetInstance()->mainIniPath;
  for (const auto& [text, value] : cases) {
    ASSERT_TRUE(CFileOperation::SetIniFileValue(ini, L"Common", L"Platform", text));
    EXPECT_EQ(NetInfoHelerTestPeer::Make()->GetPlatform(), value) << "\"" << text << "\"";
  }
}

// ---- URLs and cuid hooks ---------------------------------------------------

TEST_F(NetInfoHelerTest, BuildUrlSortsLowersAndDecodes) {
  struct Case {
    const wchar_t *url, *params, *expected;
  };
  // In the first row "B" is lowered to "b", the later b=3 replaces b=2, and "c" is dropped for
  // lack of an "=". Without a "?" the parameters are appended as they are, with no separator. In
  // the fourth row only the first "?" and the first "=" of each piece split, so the value of k is
  // "a=b" and that of z is "1?y=2".
  const Case cases[] = {
      {L"http://h.invalid/p?B=2&a=1", L"&b=3&c", L"http://h.invalid/p?a=1&b=3"},
      {L"http://h.invalid/p", L"x=1", L"http://h.invalid/px=1"},
      // Values stay decoded, and every trailing "&" goes, also one a value ended in.
      {L"http://h.invalid/s?", L"Q=%E4%B8%AD+x%26", L"http://h.invalid/s?q=\u4e2d x"},
      {L"http://h.invalid/p?k=a=b&z=1?y=2", L"", L"http://h.invalid/p?k=a=b&z=1?y=2"},
      {L"http://h.invalid/p&?", L"", L"http://h.invalid/p&?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.url) + c.params));
    EXPECT_EQ(h().BuildUrl(c.url, c.params), c.expected);
  }
}

TEST_F(NetInfoHelerTest, CuidHooksReturnTheirInputAndHostsComeFromSettings) {
  // The cuid argument must leave no trace in the result, neither through this helper nor through
  // NetUrlHelper.
  EXPECT_EQ(h().AddURLcuidParam("http://a.invalid/x?y=1", L"cu"), "http://a.invalid/x?y=1");
  EXPECT_EQ(h().AddPostDatacuid("http://a.invalid/x", "a=1&b=2", L"cu"), "a=1&b=2");
  EXPECT_EQ(NetUrlHelper::GetInstance()->AddURLcuidParam("http://a.invalid/", L"cu"),
            "http://a.invalid/");
  EXPECT_EQ(NetUrlHelper::GetInstance()->AddPostDatacuid("http://a.invalid/", "body", L"cu"),
            "body");

  // The blank entry must be skipped, or it could match every URL. A subdomain and a port do not
  // prevent a match, but a listed name in the path does not count.
  SetSetting(L"Cuid.Hosts", L"api.cuid.invalid, ,stat.invalid");
  auto custom = NetInfoHelerTestPeer::Make();
  EXPECT_TRUE(custom->HasNeedAddcuidParam("http://x.api.cuid.invalid/p"));
  EXPECT_TRUE(custom->HasNeedAddcuidParam("http://stat.invalid:8080/p"));
  EXPECT_FALSE(custom->HasNeedAddcuidParam("http://other.invalid/api.cuid.invalid"));
  EXPECT_FALSE(custom->HasNeedAddcuidParam(""));
}

// ---- threads ---------------------------------------------------------------

TEST_F(NetInfoHelerTest, HostRegistersWhileWorkersBuildTails) {
  // One thread registers devices while four read, which exercises the locking around the device
  // table. The 200 extra ids make the table grow during the reads, not just change one record.
  std::atomic<bool> stop{false};
  std::thread hostThread([&] {
    DeviceInfoForOstrel r = IosRecord();
    for (int i = 0; i < 200; ++i) {
      r.fw = (i % 2) ? L"A" : L"B";
      h().InitData(L"dev", r);
      h().InitData(L"dev-" + std::to_wstring(i), r);
    }
    stop = true;
  });
  std::vector<std::thread> workers;
  std::atomic<int> bad{0};
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&] {
      // Checks at least once, even if the host thread finishes before this worker starts.
      do {
        const std::wstring fw = Value(h().GetGlobalParam(L"dev", EnumPhoneOS_iOS, false), L"fw");
        // "iphone" is the default for an unregistered device and is valid until the first InitData
        // has run. Any other text would be a torn or mixed read.
        if (fw != L"A" && fw != L"B" && fw != L"iphone") ++bad;
      } while (!stop);
    });
  }
  // The host thread sets `stop` as its last step, so the workers are sure to end once it has been
  // joined.
  hostThread.join();
  for (auto& t : workers) t.join();
  EXPECT_EQ(bad.load(), 0);
}

// Holds eight threads at a flag so that their first calls fall as close together as possible, then
// compares the pointers they got.
template <class T, class Make>
void ExpectOneObjectFromConcurrentFirstUses(Make make) {
  std::atomic<bool> go{false};
  std::vector<T*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    // The index is captured by value because the loop changes it while the threads run. Each
    // thread writes only its own slot, so the vector needs no lock, and the joins make the slots
    // readable.
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      seen[i] = make();
    });
  }
  go = true;
  for (auto& t : threads) t.join();
  // Without this check, eight null pointers would pass as one shared object.
  ASSERT_NE(seen[0], nullptr);
  for (T* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(NetInfoHelerSingletonTest, ConcurrentFirstUsesCreateOneObject) {
  // Start from no object, as at process start.
  delete NetInfoHeler::GetInstance();
  ExpectOneObjectFromConcurrentFirstUses<NetInfoHeler>([] { return NetInfoHeler::GetInstance(); });
  EXPECT_EQ(NetInfoHeler::GetInstance(), NetInfoHeler::GetInstance());

  // The shared pointer is emptied before the object is deleted, so GetInstance cannot hand out the
  // old address. Deleting null would do no harm.
  delete NetUrlHelper::pInstance.exchange(nullptr);
  ExpectOneObjectFromConcurrentFirstUses<NetUrlHelper>([] { return NetUrlHelper::GetInstance(); });
  EXPECT_EQ(NetUrlHelper::pInstance.load(), NetUrlHelper::GetInstance());
}

TEST(NetInfoHelerSingletonTest, DestroyingACopyKeepsTheSingleton) {
  NetInfoHeler* instance = NetInfoHeler::GetInstance();
  instance->InitData(L"copied", IosRecord());
  {
    // The copy brings the device table along, as the lookup shows. Its destructor runs at the
    // closing brace and must not clear the pointer to the real singleton.
    NetInfoHeler copy(*instance);
    EXPECT_EQ(copy.GetGlobalParamStruct(L"copied").fw, L"16.2");
  }
  EXPECT_EQ(NetInfoHeler::GetInstance(), instance);
}

}  // namespace
