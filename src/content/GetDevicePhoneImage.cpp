/*
 * Asks the picture service for the address of a product photo and the position and size of the
 * screen in it. The constructor prepares the model and vendor texts, Request picks the iOS or
 * Android route, and both routes end in ParseAnswer, which fills the object's public fields. iOS
 * sends a GET with an MD5 checkcode, Android a POST whose body is scrambled with random bytes. The
 * picture itself is not downloaded here: callers read imageUrl from the object afterwards.
 */
#include "content/GetDevicePhoneImage.h"

#include "common/CCodeOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "content/ContentAnswers.h"
#include "device/MyStrOperation.h"
#include "framework/CConfig.h"
#include "framework/LogHelper.h"
#include "web/JsonDoc.h"
#include "web/NetInfoHeler.h"
#include "web/WebHosts.h"
#include "web/XmlDoc.h"

namespace {

// Both lengths count from the v of vid: vid_1234&pid_5678 is 17 characters, vid_1234 is 8.
constexpr size_t kVidLong = 17;
constexpr size_t kVidShort = 8;

// Secrets of the picture service: never logged.
constexpr wchar_t kCheckcodeSetting[] = L"Keys.PictureCheckcode";
constexpr wchar_t kDefaultCheckcode[] = L"Pm4Qz8Lx";
constexpr size_t kCheckcodeBytes = 8;
constexpr wchar_t kDesKeySetting[] = L"Keys.PictureDesKey";
constexpr wchar_t kDefaultDesKey[] = L"Vg3#Kp7!";
// A DES key is 8 bytes long, which ReadKeySetting ensures whatever the length of the setting.
constexpr size_t kDesKeyBytes = 8;

std::wstring PictureUrl(const wchar_t* path, const std::wstring& language) {
  return BuildWebUrl(WebHostKind::Picture, HostFamilyForLanguage(language), path) +
         JoinUrlParams({L"lan"}, {language});
}

// Both ff0000 and #ff0000 come out as #ff0000, so the two spellings give the same model text.
std::wstring Colour(const std::wstring& colour, const std::wstring& whenUnknown) {
  if (colour.empty() || colour == L"unknown") return whenUnknown;
  if (!CStrOperation::startsWith(colour, std::wstring(L"#"))) return L"#" + colour;
  return colour;
}

std::wstring Encoded(const std::wstring& text) {
  return CCodeOperation::s2ws(CNetOperation::URLEncode(CCodeOperation::ws2s(text)));
}

void DebugLog(const std::wstring& text) { LogHelper::GetInstance()->WriteDebug(text); }

// The eight scrambling bytes, each in 1..254.
std::string RandomBytes() {
  std::string r(8, '\0');
  // The range leaves out 0, which would let a query byte pass through the XOR unchanged.
  for (char& c : r) c = static_cast<char>(MyStrOperation::Random(1, 254));
  return r;
}

}  // namespace

std::wstring GetMobileSnapUrl(const std::wstring& language) {
  return PictureUrl(L"/controller.ashx?action=getmobielsnap", language);
}

std::wstring GetIosMobileSnapInfoUrl(const std::wstring& language) {
  return PictureUrl(L"/Controller.ashx?action=getiosmobilesnapinfo", language);
}

// Lower-casing comes before the search, so VID is found too: USB\VID_1234&PID_5678\AB becomes
// usb_vid_1234&pid_5678_ab and yields vid_1234&pid_5678.
std::wstring MakePhoneImageVid(const std::wstring& deviceKey) {
  const std::wstring key =
      CStrOperation::toLowerW(CStrOperation::ReplaceW(deviceKey, L"\\", L"_"));
  const size_t at = key.find(L"vid");
  if (at == std::wstring::npos) return std::wstring();
  // The comparison is strict: a rest of exactly 17 characters gets the 8-character cut. A rest
  // shorter than 8 is taken whole.
  return key.substr(at, key.size() - at > kVidLong ? kVidLong : kVidShort);
}

std::wstring MakePhoneImageMobileType(bool isIos, const std::wstring& deviceColor,
                                      const std::wstring& enclosureColor,
                                      const std::wstring& productType,
                                      const std::wstring& modelName) {
  if (!isIos) {
    // The common layer's wide form escapes the UTF-8 bytes.
    return CCodeOperation::GB2312ToUnicode(CNetOperation::URLEncode(modelName));
  }
  // With no known colours this is the product type followed by #black. The text is still unencoded
  // and RequestIos escapes it, whereas the Android name above is already encoded and goes into its
  // query as it is.
  return productType + Colour(deviceColor, L"#black") + Colour(enclosureColor, L"");
}

// XOR undoes itself, so a receiver with the DES key can recover random from the front of the body
// and then the query. random must not be empty, since its size is the divisor: query byte 9 meets
// random[1].
std::string BuildAndroidPhoneImageBody(const std::string& query, const std::string& random,
                                       const std::string& key) {
  std::string body = CStrOperation::EncryptDes(random, key);
  body.reserve(body.size() + query.size());
  for (size_t i = 0; i < query.size(); ++i)
    body.push_back(static_cast<char>(query[i] ^ random[i % random.size()]));
  return body;
}

// A 15-digit IMEI shows as eleven asterisks and its last four digits. Four characters or fewer are
// masked whole, since showing the last four would show everything.
std::wstring MaskImei(const std::wstring& imei) {
  constexpr size_t kShown = 4;
  if (imei.size() <= kShown) return std::wstring(imei.size(), L'*');
  return std::wstring(imei.size() - kShown, L'*') + imei.substr(imei.size() - kShown);
}

// In the initializers isIos means the parameter, which hides the member, so mobileType can be
// built before the member isIos is set.
CGetDevicePhoneImage::CGetDevicePhoneImage(bool isIos, const std::wstring& deviceKey,
                                           const std::wstring& deviceColor,
                                           const std::wstring& enclosureColor,
                                           const std::wstring& productType,
                                           const std::wstring& modelName,
                                           const std::wstring& imei, const std::wstring&,
                                           const std::wstring&)
    : mobileType(MakePhoneImageMobileType(isIos, deviceColor, enclosureColor, productType,
                                          modelName)),
      vid(MakePhoneImageVid(deviceKey)),
      imei(imei),
      isIos(isIos) {}

bool CGetDevicePhoneImage::Request() {
  // The iOS text built by the constructor holds at least a colour, so this stops Android devices
  // without a model name.
  if (mobileType.empty()) return false;
  DebugLog(L"PhoneImage Name :" + mobileType);
  return isIos ? RequestIos() : RequestAndroid();
}

bool CGetDevicePhoneImage::RequestIos() {
  // The digest covers the model text before URL encoding, then the platform, the client number and
  // the key, with no separators. All but the key also travel in the URL.
  const std::string checkcode = CStrOperation::GetMD5(
      CCodeOperation::ws2s(mobileType) + "iphone" + "5" +
      ReadKeySetting(kCheckcodeSetting, kDefaultCheckcode, kCheckcodeBytes));
  const std::wstring url = GetIosMobileSnapInfoUrl(CConfig::GetInstance()->language) +
                           L"&mobiletype=" + Encoded(mobileType) +
                           L"&platform=iphone&client=5&hash=&checkcode=" +
                           CCodeOperation::s2ws(checkcode) + L"&vid=" + Encoded(vid);
  LogHelper::GetInstance()->Write(0, L"Request IOS DevicePhoneImage %s", url.c_str());
  answerText = CNetOperation::Get(
      NetInfoHeler::GetInstance()->AddURLcuidParam(CCodeOperation::UnicodeToUTF_8(url), cuid),
      true);
  return ParseAnswer(answerText);
}

bool CGetDevicePhoneImage::RequestAndroid() {
  // Shared by the sent and the logged text, so the two differ only in the IMEI.
  const std::wstring head =
      L"vid=" + Encoded(vid) + L"&clientversion=5&hash=&mobiletype=" + mobileType + L"&imei=";
  const std::string query = CCodeOperation::UnicodeToUTF_8(head + imei);
  // The body scrambles the IMEI; the log masks it.
  const std::wstring logged = head + MaskImei(imei);
  LogHelper::GetInstance()->Write(0, L"Request Android DevicePhoneImage %s", logged.c_str());
  // Fresh random bytes for each request make the body differ even when the query repeats.
  const std::string body = BuildAndroidPhoneImageBody(
      query, RandomBytes(), ReadKeySetting(kDesKeySetting, kDefaultDesKey, kDesKeyBytes));
  const std::string url =
      CCodeOperation::UnicodeToUTF_8(GetMobileSnapUrl(CConfig::GetInstance()->language));
  answerText =
      CNetOperation::Post(url, NetInfoHeler::GetInstance()->AddPostDatacuid(url, body, cuid));
  return ParseAnswer(answerText);
}

bool CGetDevicePhoneImage::ParseAnswer(const std::string& answer) {
  const XmlDoc doc(answer);
  const XmlNode root = doc.Root();
  // Only direct children of the root are read below. An absent element leaves its field as it was,
  // and a repeated one overwrites the earlier value.
  if (!root) return false;
  // An element without text (<ImageUrl/>) reads as empty.
  for (const XmlNode& field : root.Children()) {
    const std::string name = field.Name();
    const std::string value = field.Text();
    if (name == "ImageUrl") {
      imageUrl = CCodeOperation::UTF_8ToUnicode(value);
      DebugLog(L"DownPhoneImage Url ：" + imageUrl);
    } else if (name == "ScreenWidth") {
      screenWidth = AtoiSaturating(value.c_str());
    } else if (name == "ScreenHeight") {
      screenHeight = AtoiSaturating(value.c_str());
    } else if (name == "ScreenStartX") {
      screenStartX = AtoiSaturating(value.c_str());
    } else if (name == "ScreenStartY") {
      screenStartY = AtoiSaturating(value.c_str());
    }
  }
  return true;
}
