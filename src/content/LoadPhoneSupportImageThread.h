// The two picture workers of the support screens. Both store into the
// host's path or, when it is empty, into the AppIcon folder under the URL's
// file name; a file name that is not one safe path component downloads
// nothing and is answered with success false and an empty path. Each sends
// exactly one answer.
#pragma once

#include <string>

#include "framework/BaseThread.h"

// cacheDir + "AppIcon\" + the file name of the URL (the folder is created).
// False when the URL's file name cannot be a file of that folder.
bool DefaultAppIconPath(const std::wstring& url, std::wstring& path);

// A support picture: loaded when the download succeeds and the file is at
// least as long as the server announces.
class LoadPhoneSupportImageThread : public BaseThread {
 public:
  LoadPhoneSupportImageThread(const std::string& name, const std::wstring& url,
                              const std::wstring& imagePath, const std::wstring& callerText);
  int Action() override;

 private:
  std::wstring url_;
  std::wstring imagePath_;
  std::wstring callerText_;
};

// A web image: loaded when the download succeeds.
class LoadWebImageThread : public BaseThread {
 public:
  LoadWebImageThread(const std::string& name, const std::wstring& url,
                     const std::wstring& imagePath);
  int Action() override;

 private:
  std::wstring url_;
  std::wstring imagePath_;
};
