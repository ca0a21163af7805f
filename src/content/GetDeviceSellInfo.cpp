#include "content/GetDeviceSellInfo.h"

#include <ctime>

#include "common/CCodeOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "content/ContentAnswers.h"
#include "framework/CConfig.h"
#include "web/DesHelper.h"
#include "web/JsonDoc.h"
#include "web/NetInfoHeler.h"
#include "web/UrlTemplate.h"
#include "web/WebHosts.h"
#include "web/XmlDoc.h"
#include "win32/Kernel.h"
#include "win32/Settings.h"

namespace {

// Secrets of the device-record service: never logged.
constexpr wchar_t kCheckcodeSetting[] = L"Keys.SellCheckcode";
constexpr wchar_t kDefaultCheckcode[] = L"Sn6Rw2Ke";
constexpr size_t kCheckcodeBytes = 8;
constexpr wchar_t kReportKeySetting[] = L"Keys.SellReportKey";
constexpr wchar_t kDefaultReportKey[] = L"Dr5!Qm8@Lt3#Wy7$Bn1%Hv4^";
constexpr size_t kReportKeyBytes = 24;  // the first 8 are also the IV
constexpr wchar_t kRetryDelaySetting[] = L"Sell.RetryDelayMs";
constexpr long long kDefaultRetryDelayMs = 3000;
constexpr long long kMaxRetryDelayMs = 60000;

constexpr wchar_t kExpired[] = L"已过期";
// Marks a coverage that the service calls expired; month and day stay 0, so this is no calendar
// date.
constexpr uint16_t kExpiredYear = 999;

// Clamps to the 16-bit field: 70000 becomes 65535 instead of wrapping to 4464, and a negative
// number becomes 0.
uint16_t DatePart(const std::string& text) {
  const int v = AtoiSaturating(text.c_str());
  if (v < 0) return 0;
  return v > 0xffff ? 0xffff : static_cast<uint16_t>(v);
}

// Only an end date is received, so the start is derived as one year earlier: 2025-03-10 gives
// 2024-03-10.
void SetDates(SellInfoRecord& record, const std::wstring& endText) {
  record.coverageEndDate = FormatSellDate(endText);
  record.coverageStartDate = record.coverageEndDate;
  // The check keeps an unsigned year of 0 from wrapping to 65535. The expired mark 999 gives a
  // start year of 998.
  if (record.coverageStartDate.wYear != 0) --record.coverageStartDate.wYear;
}

}  // namespace

// Reads 2025-03-10, 2025-03-10 12:00 and 2025年3月10日 alike, because the three Chinese marks become
// dashes first; the last one turns into 2025-3-10-. Parts that are missing stay 0.
SellDate FormatSellDate(const std::wstring& text) {
  SellDate d{};
  if (text == kExpired) {
    d.wYear = kExpiredYear;
    return d;
  }
  std::wstring dashed = CStrOperation::ReplaceW(text, L"年", L"-");
  dashed = CStrOperation::ReplaceW(dashed, L"月", L"-");
  dashed = CStrOperation::ReplaceW(dashed, L"日", L"-");
  const std::string s = CCodeOperation::ws2s(dashed);

  const size_t first = s.find('-');
  // Without a dash first is npos, so substr takes the whole text as the year.
  d.wYear = DatePart(s.substr(0, first));
  if (first == std::string::npos) return d;
  const size_t second = s.find('-', first + 1);
  d.wMonth = DatePart(s.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                      : second - first - 1));
  if (second == std::string::npos) return d;
  const std::string rest = s.substr(second + 1);
  // The day ends at a third dash, as left by 日, else at the space before a time, else at the end
  // of the text.
  size_t end = rest.find('-');
  if (end == std::string::npos) end = rest.find(' ');
  d.wDay = DatePart(rest.substr(0, end));
  return d;
}

// True says only that a root element was found; without CovEndDate or Hash the matching fields
// keep their values.
bool ParsePhoneDeviceAnswer(const std::string& answer, SellInfoRecord& record) {
  const XmlDoc doc(answer);
  const XmlNode root = doc.Root();
  if (!root) return false;
  for (const XmlNode& field : root.Children()) {
    const std::string name = field.Name();
    if (name == "CovEndDate") {
      SetDates(record, CCodeOperation::UTF_8ToUnicode(field.Text()));
    } else if (name == "Hash") {
      record.hash = field.Text();
    }
  }
  return true;
}

void ParseSnSearchAnswer(const std::string& answer, SellInfoRecord& record) {
  const JsonDoc json(answer);
  const std::string repairs = GetJsonString(json.Root(), "Repairs");
  // An empty value leaves the dates alone, so a record can have result 0 and no coverage dates.
  if (!repairs.empty()) SetDates(record, CCodeOperation::UTF_8ToUnicode(repairs));
}

std::wstring GetPhoneDeviceUrl(const std::wstring& language, const std::wstring& serialNumber,
                               const std::wstring& checkcode, const std::wstring& now) {
  return FormatWebUrl(WebHostKind::DeviceRecord, HostFamilyForLanguage(language),
                      L"/controller.ashx?Action=getphonedevice&sn=%s&datatype=xml&checkcode=%s"
                      L"&now=%s",
                      {serialNumber, checkcode, now}, {{L"lan", language}});
}

std::wstring GetSNSearchUrl(const std::wstring& serialNumber) {
  // One address for every language: the site has no families.
  return FormatWebUrl(WebHostKind::SerialNumberSite, WebHostFamily::A,
                      L"/Ajax/SNSearch/?sn=%s&net4=0.9635331779718399", {serialNumber});
}

std::wstring GetAddPhoneDeviceUrl(const std::wstring& language) {
  return FormatWebUrl(WebHostKind::DeviceRecord, HostFamilyForLanguage(language),
                      L"/controller.ashx?Action=AddPhoneDevice", {}, {{L"lan", language}});
}

std::string UpperHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  // unsigned char matters: a negative char would index before kDigits. Byte 0xAF gives A, then F.
  for (unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0f]);
  }
  return out;
}

long long SellRetryDelayMs() {
  return ostrel_platform::GetSettingInRange(kRetryDelaySetting, kDefaultRetryDelayMs, 0,
                                           kMaxRetryDelayMs);
}

CGetDeviceSellInfo::CGetDeviceSellInfo(const std::wstring& serialNumber, BaseThread* worker)
    : serialNumber(serialNumber), language(CConfig::GetInstance()->language), worker_(worker) {}

std::string CGetDeviceSellInfo::GetWithRetry(const std::string& url) {
  std::string answer = CNetOperation::Get(url, true);
  if (answer.empty()) {
    const DWORD ms = static_cast<DWORD>(SellRetryDelayMs());
    if (worker_ != nullptr) {
      if (worker_->WaitExit(ms)) {
        stopped_ = true;
        return std::string();
      }
    } else {
      Sleep(ms);
    }
    answer = CNetOperation::Get(url, true);
  }
  return answer;
}

SellInfoRecord CGetDeviceSellInfo::GetPhoneDevice() {
  SellInfoRecord record;
  try {
    const std::string serialUtf8 = CCodeOperation::UnicodeToUTF_8(serialNumber);
    // The digest joins the serial number, the data type xml and the key. The xml here is the same
    // value the address sends as datatype.
    const std::wstring checkcode = CCodeOperation::s2ws(CStrOperation::GetMD5(
        serialUtf8 + "xml" + ReadKeySetting(kCheckcodeSetting, kDefaultCheckcode, kCheckcodeBytes)));
    const std::wstring now = CStrOperation::Int64ToWString(static_cast<long long>(std::time(nullptr)));
    const std::wstring url = GetPhoneDeviceUrl(language, CCodeOperation::StringToWstring(serialUtf8),
                                               checkcode, now);
    record.answerText = GetWithRetry(NetInfoHeler::GetInstance()->AddURLcuidParam(
        CCodeOperation::UnicodeToUTF_8(url), serialNumber));
    if (record.answerText.empty()) {
      record.result = -2;
      return record;
    }
    record.result = 0;
    if (!ParsePhoneDeviceAnswer(record.answerText, record)) {
      // What the XML reader would have thrown.
      record = SellInfoRecord();
      record.result = -3;
    }
  } catch (...) {
    // Starting from a fresh record keeps half-filled dates or answer text from going out with the
    // error code.
    record = SellInfoRecord();
    record.result = -3;
  }
  return record;
}

SellInfoRecord CGetDeviceSellInfo::SNSearch() {
  SellInfoRecord record;
  try {
    const std::wstring url =
        GetSNSearchUrl(CCodeOperation::StringToWstring(CCodeOperation::UnicodeToUTF_8(serialNumber)));
    record.answerText = GetWithRetry(NetInfoHeler::GetInstance()->AddURLcuidParam(
        CCodeOperation::UnicodeToUTF_8(url), serialNumber));
    if (!record.answerText.empty()) {
      record.result = 0;
      // Computed here over the answer text, whereas GetPhoneDevice takes the hash from the answer
      // itself.
      record.hash = CStrOperation::GetMD5(record.answerText);
      ParseSnSearchAnswer(record.answerText, record);
    }
    // Not an object answer (an empty one included): no usable record.
    if (!CStrOperation::startsWith(record.answerText, std::string("{"))) {
      // Text that is not an object, such as an HTML page, has already set a hash and result 0
      // above, so the whole record is reset. Even a space before the brace leads here.
      record = SellInfoRecord();
      record.result = -2;
    }
  } catch (...) {
    record = SellInfoRecord();
    record.result = -3;
  }
  return record;
}

// Returns 0 once Post has come back, without looking at its answer; -1 means that something threw.
int CGetDeviceSellInfo::AddPhoneDevice(const std::string& answerText) {
  try {
    const std::string url = CCodeOperation::UnicodeToUTF_8(GetAddPhoneDeviceUrl(CConfig::GetInstance()->language));
    const std::string key = ReadKeySetting(kReportKeySetting, kDefaultReportKey, kReportKeyBytes);
    // Only raw pointers are passed, with no length, so the key must really hold its 24 bytes,
    // which ReadKeySetting provides.
    const std::string cipher = Encrypt3DesCbcPkcs(
        answerText, reinterpret_cast<const unsigned char*>(key.data()), key.data());
    // Hex turns the binary cipher into plain text of twice the length.
    CNetOperation::Post(
        url, NetInfoHeler::GetInstance()->AddPostDatacuid(url, UpperHex(cipher), serialNumber));
    return 0;
  } catch (...) {
    return -1;
  }
}
