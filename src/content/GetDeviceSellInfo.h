// The sale and warranty look-ups: the suite's device-record service
// ("getphonedevice"), the outside serial-number site and the report of the
// site's answer back to the device-record service ("AddPhoneDevice").
#pragma once

#include <string>

#include "content/SellInfoMsg.h"
#include "framework/BaseThread.h"
#include "web/CGetWebInfoBase.h"

// The result of one look-up.
struct SellInfoRecord {
  int result = -1;         // 0 answered, -2 no usable answer, -3 exception
  std::string hash;        // the record's "Hash", or the MD5 of the site's answer
  std::string answerText;  // the raw answer
  SellDate coverageStartDate{};
  SellDate coverageEndDate{};
};

// "已过期" gives year 999; otherwise "年", "月", "日" become "-" and year,
// month and day are read between them (the day up to a further "-" or a
// blank). Numbers outside 0..65535 are held at those bounds.
SellDate FormatSellDate(const std::wstring& text);

// Reads a device-record answer (XML: "CovEndDate", "Hash") into `record`:
// false for a malformed answer or one without a root.
bool ParsePhoneDeviceAnswer(const std::string& answer, SellInfoRecord& record);

// Reads a serial-number site answer (JSON: a non-empty string "Repairs").
void ParseSnSearchAnswer(const std::string& answer, SellInfoRecord& record);

// The wait before the one retry of an empty answer: "Sell.RetryDelayMs"
// (default 3000) held to 0..60000.
long long SellRetryDelayMs();

// One look-up object per worker run; the base is built first and not used.
class CGetDeviceSellInfo : public VxK2Ostrel::CGetWebInfoBase {
 public:
  // The language is CConfig::language, read now. A stop request of `worker`
  // (when given) ends a retry wait: the look-up then gives no answer and
  // Stopped() is true.
  explicit CGetDeviceSellInfo(const std::wstring& serialNumber, BaseThread* worker = nullptr);

  SellInfoRecord GetPhoneDevice();
  SellInfoRecord SNSearch();
  // 0 after the POST, -1 when an exception was caught.
  int AddPhoneDevice(const std::string& answerText);

  std::wstring serialNumber;
  std::wstring language;

  bool Stopped() const { return stopped_; }

 private:
  // One GET, and one more after the retry delay when the first was empty
  // (none when a stop request ended the wait).
  std::string GetWithRetry(const std::string& url);

  BaseThread* worker_;
  bool stopped_ = false;
};

// Device-record host of the language's family + the path with its three
// values + "&lan=" + language.
std::wstring GetPhoneDeviceUrl(const std::wstring& language, const std::wstring& serialNumber,
                               const std::wstring& checkcode, const std::wstring& now);
// The serial-number site + the path with the serial number.
std::wstring GetSNSearchUrl(const std::wstring& serialNumber);
std::wstring GetAddPhoneDeviceUrl(const std::wstring& language);

// Upper-case hexadecimal, two digits per byte, high nibble first.
std::string UpperHex(const std::string& bytes);
