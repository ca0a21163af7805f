#include "content/LoadDevicePhoneImageThread.h"

#include <memory>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "common/NetOperation2.h"
#include "content/ContentAnswers.h"
#include "content/DevicePhoneImageMsg.h"
#include "content/GetDevicePhoneImage.h"
#include "core/WorkerGuard.h"
#include "device/DeviceManager.h"
#include "framework/CConfig.h"
#include "framework/LogHelper.h"
#include "framework/Singleton.h"
#include "web/GetDataCallBack.h"
#include "web/JsonDoc.h"

namespace {

constexpr DWORD kDownloadTimeoutMs = 30000;
constexpr DWORD kRetryWaitMs = 500;
constexpr int kOsTypeIos = 1;

void DebugLog(const std::wstring& text) { LogHelper::GetInstance()->WriteDebug(text); }

std::wstring Widen(const std::string& url) { return CCodeOperation::s2ws(url); }

std::wstring PhoneImageXmlDir() {
  return std::wstring(CConfig::GetInstance()->phoneImageDir) + L"PhoneImageXML";
}

}  // namespace

void WritePhoneImageLog(const std::wstring& text) {
  LogHelper::GetInstance()->WriteDebug(L"LoadDevicePhoneImageThread: " + text);
}

bool DownloadPhoneImageFile(const std::string& url, const std::wstring& path, BaseThread* worker) {
  const std::wstring tmp = path + L".tmp";
  if (CFileOperation::IsFileExist(tmp)) CFileOperation::DeleteFileW(tmp);

  const HeaderMap headers = CNetOperation::GetResponseInfos(url, true);
  const auto length = headers.find("Content-Length");
  const int announced = length == headers.end() ? 0 : AtoiSaturating(length->second.c_str());

  // The buffer is ours once the transfer ends, whatever its result.
  auto callback = std::make_unique<GetDataCallBack>(worker);
  const int rc = NetOperation2::Get(url, kDownloadTimeoutMs, callback.get());
  std::unique_ptr<char[]> body(callback->m_buffer);
  callback->m_buffer = nullptr;
  if (rc != 0) {
    WritePhoneImageLog(L"Down Image File Fail" + Widen(url));
    return false;
  }
  if (!body) {
    WritePhoneImageLog(L"Down Image File Fail " + Widen(url));
    return false;
  }
  if (callback->m_length != announced) {
    WritePhoneImageLog(
        L"Down Image size with the original documents of different sizes So Down Image File Fail" +
        Widen(url));
    return false;
  }
  // A failed write is a failure, so the caller's second attempt runs.
  if (!CFileOperation::WriteBinFile(path, body.get(), static_cast<size_t>(callback->m_length))) {
    WritePhoneImageLog(L"Save Image File Fail " + Widen(url));
    return false;
  }
  WritePhoneImageLog(L"Save Image File End " + Widen(url));
  return true;
}

std::wstring PhoneImageXmlCachePath(const std::wstring& name) {
  return PhoneImageXmlDir() + L"\\" + name + L".xml";
}

std::wstring PhoneImageCacheName(const std::wstring& imagePath) {
  // The trim works on a set of characters, not on a suffix: "phone_long.png" becomes "phone_long"
  // and then loses "g" and "n", giving "phone_lo", while "phone_blue.png" gives "phone_blue".
  // Reader and writer of the cache must both use this name.
  return CStrOperation::trimRightW(CFileOperation::GetFileNameNoExt(imagePath), L".png");
}

bool PhoneImageXmlCacheHolds(const std::string& answerText, const std::wstring& name) {
  const std::wstring path = PhoneImageXmlCachePath(name);
  if (!CFileOperation::IsFileExist(path)) return false;
  return CStrOperation::CompareUnCase(answerText, CFileOperation::ReadFile(path, true)) == 0;
}

bool UpdatePhoneImageXmlCache(const std::string& answerText, const std::wstring& name) {
  if (!CFileOperation::IsDirExist(PhoneImageXmlDir())) CFileOperation::MakeLocalDir(PhoneImageXmlDir());
  const std::wstring path = PhoneImageXmlCachePath(name);
  if (PhoneImageXmlCacheHolds(answerText, name)) return false;
  // The write replaces the old file in one rename.
  return CFileOperation::WriteBinFile(path, answerText);
}

LoadDevicePhoneImageThread::LoadDevicePhoneImageThread(const std::string& name, int taskId,
                                                       const std::wstring& deviceId,
                                                       const std::wstring& callerText,
                                                       const std::wstring& imagePath)
    : BaseThread(name), callerText(callerText), imagePath(imagePath) {
  // The parameters hide the members of the same name, so the base's fields are set through this.
  this->deviceId = deviceId;
  this->taskId = taskId;
  flag = true;
}

bool LoadDevicePhoneImageThread::DownPhoneImage() {
  VxK2Corvane::DeviceData* device = VxK2Corvane::DeviceManager::GetInstance()->FindDevice(deviceId);
  if (device == nullptr) return false;

  RequestDeviceInstantKeyMsg keyQuery;
  keyQuery.deviceId = deviceId;
  keyQuery.GetData();
  const std::wstring deviceKey = CCodeOperation::StringToWstring(keyQuery.deviceKey);

  const std::wstring imei = device->GetDeviceIMEI();
  VxK2Corvane::DeviceInfo* info = device->GetDevInfo();
  const std::wstring modelName = info != nullptr ? info->GetDevModelName() : std::wstring();
  const std::wstring productType = device->GetProductType();
  const std::wstring enclosureColor = device->GetDeviceEncloSureColor();
  const std::wstring deviceColor = device->GetDeviceColor();
  const bool isIos = device->GetdeviceType() == kOsTypeIos;
  CGetDevicePhoneImage query(isIos, deviceKey, deviceColor, enclosureColor, productType, modelName,
                             imei, L"", L"");

  // No address: the answer reports whatever picture is already there.
  if (!query.Request() || query.imageUrl.empty()) return true;
  screenStartX = query.screenStartX;
  screenStartY = query.screenStartY;
  screenWidth = query.screenWidth;
  screenHeight = query.screenHeight;
  DebugLog(L"DownPhoneImage begin " + query.imageUrl + L" Url:" + imagePath);

  // The cache is written only once this answer's picture has been fetched,
  // so a failed download is tried again by the next request.
  const std::wstring cacheName = PhoneImageCacheName(imagePath);
  bool downloaded = false;
  bool result = true;
  if (!(PhoneImageXmlCacheHolds(query.answerText, cacheName) &&
        CFileOperation::IsFileExist(imagePath))) {
    result = DownloadPhoneImageFile(CCodeOperation::ws2s(query.imageUrl), imagePath, this);
    downloaded = result;
  }

  if (!result || CFileOperation::GetFileSizeW(imagePath) < kPhoneImageMinBytes) {
    if (WaitExit(kRetryWaitMs)) {
      DebugLog(L"DownPhoneImage TimeOut");
      return false;
    }
    DebugLog(L"DownPhoneImage Again");
    result = CNetOperation::DownloadFile(CCodeOperation::UnicodeToGB2312(query.imageUrl),
                                         imagePath, true);
    if (result) UpdatePhoneImageXmlCache(query.answerText, cacheName);
    return result;
  }
  if (downloaded) UpdatePhoneImageXmlCache(query.answerText, cacheName);
  DebugLog(L"DownPhoneImage Success");
  return true;
}

int LoadDevicePhoneImageThread::Action() {
  const bool stepped = WorkerGuard::Run(
                           "LoadDevicePhoneImageThread", [&] { return DownPhoneImage() ? 1 : 0; },
                           [] {}) != 0;
  ResponseDevicePhoneImageMsg answer;
  answer.imageTaskId = taskId;
  answer.deviceId = deviceId;
  answer.callerText = callerText;
  answer.imagePath = imagePath;
  // The step also succeeds when no address was given, so the file size decides whether an earlier
  // picture can be reported as loaded.
  answer.success = stepped && CFileOperation::GetFileSizeW(imagePath) > kPhoneImageMinBytes;
  answer.screenStartX = screenStartX;
  answer.screenStartY = screenStartY;
  answer.screenWidth = screenWidth;
  answer.screenHeight = screenHeight;
  answer.PostTo(Singleton::_hWnd.load());
  return 0;
}
