#include "content/LoadPhoneSupportImageThread.h"

#include <optional>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CNetOperation.h"
#include "common/SafeFileName.h"
#include "content/PhoneSupportMsg.h"
#include "core/WorkerGuard.h"
#include "framework/CConfig.h"
#include "framework/LogHelper.h"
#include "framework/Singleton.h"
#include "web/LogExcerpt.h"

bool DefaultAppIconPath(const std::wstring& url, std::wstring& path) {
  path.clear();
  const std::optional<SafeFileName> name = SafeFileName::Make(CFileOperation::GetFileName(url));
  if (!name) {
    LogHelper::GetInstance()->Write(1, L"AppIcon: no safe file name in %s",
                                    LogExcerpt::EscapeControls(url).c_str());
    return false;
  }
  const std::wstring folder = std::wstring(CConfig::GetInstance()->cacheDir) + L"AppIcon\\";
  if (!CFileOperation::IsDirExist(folder)) CFileOperation::MakeLocalDir(folder);
  path = CFileOperation::Join(folder, *name);
  return true;
}

LoadPhoneSupportImageThread::LoadPhoneSupportImageThread(const std::string& name,
                                                         const std::wstring& url,
                                                         const std::wstring& imagePath,
                                                         const std::wstring& callerText)
    : BaseThread(name), url_(url), imagePath_(imagePath), callerText_(callerText) {}

int LoadPhoneSupportImageThread::Action() {
  ResponseLoadPhoneSupportImageMsg answer;
  answer.url = url_;
  answer.callerText = callerText_;
  WorkerGuard::Run(
      "LoadPhoneSupportImageThread",
      [&] {
        // This return leaves only the lambda, so the answer still goes out, with success false and
        // its path not yet assigned.
        if (imagePath_.empty() && !DefaultAppIconPath(url_, imagePath_)) return 0;
        answer.imagePath = imagePath_;
        const std::string url = CCodeOperation::ws2s(url_);
        std::string type;
        const long long announced = CNetOperation::GetContentLengthAndType(url, type, false);
        const bool ok = CNetOperation::DownloadFile(url, imagePath_, true);
        // No file (-1) fails before the unsigned comparison.
        const long long size = CFileOperation::GetFileSizeW(imagePath_);
        // With 5000 bytes announced, a file of 4999 fails and one of 5000 or more passes. A
        // negative announced length turns into a huge unsigned number, which no real file reaches.
        answer.success = ok && size >= 0 &&
                         static_cast<unsigned long long>(size) >=
                             static_cast<unsigned long long>(announced);
        return 0;
      },
      [&] { answer.success = false; });
  answer.SendTo(Singleton::_hWnd.load());
  return 0;
}

LoadWebImageThread::LoadWebImageThread(const std::string& name, const std::wstring& url,
                                       const std::wstring& imagePath)
    : BaseThread(name), url_(url), imagePath_(imagePath) {}

int LoadWebImageThread::Action() {
  ResponseLoadWebImageMsg answer;
  answer.url = url_;
  WorkerGuard::Run(
      "LoadWebImageThread",
      [&] {
        if (imagePath_.empty() && !DefaultAppIconPath(url_, imagePath_)) return 0;
        answer.imagePath = imagePath_;
        answer.success = CNetOperation::DownloadFile(CCodeOperation::ws2s(url_), imagePath_, true);
        return 0;
      },
      [&] { answer.success = false; });
  answer.SendTo(Singleton::_hWnd.load());
  return 0;
}
