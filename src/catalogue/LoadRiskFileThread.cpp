#include "catalogue/LoadRiskFileThread.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CNetOperation.h"
#include "common/FileWrite.h"
#include "core/WorkerGuard.h"
#include "framework/Singleton.h"
#include "web/JsonDoc.h"

namespace {

// The whole file when it holds at most `cap` bytes; nothing when it is
// missing, unreadable or larger (read bounded, whatever its size says).
std::optional<std::string> ReadAtMost(const std::wstring& path, long long cap) {
  std::ifstream in(CFileOperation::ToNativePath(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    if (static_cast<long long>(text.size() + in.gcount()) > cap) return std::nullopt;
    text.append(buffer, static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return std::nullopt;
  return text;
}

// A safety-tip file, as opposed to some other 2xx page: JSON with an
// "Item" array.
bool IsRiskFile(const std::string& text) {
  const JsonDoc doc(text);
  return doc && cJSON_IsArray(doc.Member("Item"));
}

bool Rename(const std::wstring& from, const std::wstring& to) {
  std::error_code error;
  std::filesystem::rename(CFileOperation::ToNativePath(from), CFileOperation::ToNativePath(to),
                          error);
  return !error;
}

// Removes the download's temporary name on every path.
struct TempFile {
  std::wstring path;
  ~TempFile() { CFileOperation::DeleteFileW(path); }
};

}  // namespace

std::vector<std::unique_ptr<RiskFileItem>> ReadRiskFile(const std::string& text) {
  std::vector<std::unique_ptr<RiskFileItem>> items;
  const JsonDoc doc(text);
  if (!doc) return items;
  const cJSON* version = doc.Member("Version");
  // Read once for the whole file; a missing or non-string "Version" leaves the text empty and does
  // not stop the reading.
  const std::wstring versionText = cJSON_IsString(version) && version->valuestring != nullptr
                                       ? CCodeOperation::StringToWstring(version->valuestring)
                                       : std::wstring();
  const cJSON* list = doc.Member("Item");
  if (!cJSON_IsArray(list)) return items;
  for (const cJSON* element = list->child; element != nullptr; element = element->next) {
    auto item = std::make_unique<RiskFileItem>();
    item->version = versionText;
    const cJSON* code = cJSON_GetObjectItem(element, "Code");
    // An entry without a string "Code" or "Url" is still added with that field empty, so the items
    // match the array one for one.
    if (cJSON_IsString(code) && code->valuestring != nullptr)
      item->code = CCodeOperation::StringToWstring(code->valuestring);
    const cJSON* url = cJSON_GetObjectItem(element, "Url");
    if (cJSON_IsString(url) && url->valuestring != nullptr)
      item->url = CCodeOperation::UTF_8ToUnicode(url->valuestring);
    items.push_back(std::move(item));
  }
  return items;
}

LoadRiskFileThread::LoadRiskFileThread(const std::string& name, int taskId,
                                       const std::wstring& deviceId,
                                       const std::wstring& localPath, const std::wstring& fileUrl)
    : BaseThread(name), localPath_(localPath), fileUrl_(fileUrl) {
  this->deviceId = deviceId;
  this->taskId = taskId;
  flag = true;
}

int LoadRiskFileThread::Action() {
  // success: a file was read, the fresh one or an older one left in place by
  // a failed download; an exception also makes it false.
  const bool success =
      WorkerGuard::Run(
          "LoadRiskFileThread",
          [&] {
            // The download goes to a name of its own first, so a page that
            // is no safety-tip file never replaces a good older one.
            // The cap bounds the download on disk as it bounds the read.
            const long long cap = CNetOperation::MaxBodyBytes();
            const TempFile fresh{ostrel_common::TempNameFor(localPath_)};
            std::optional<std::string> text;
            if (CNetOperation::DownloadFile(CCodeOperation::UnicodeToGB2312(fileUrl_), fresh.path,
                                            true, cap))
              text = ReadAtMost(fresh.path, cap);
            std::optional<std::string> older;
            if (!text || !IsRiskFile(*text)) older = ReadAtMost(localPath_, cap);
            if (older) {
              text = std::move(older);  // the fresh one, if any, goes with its name
            } else if (text) {
              Rename(fresh.path, localPath_);  // when that fails, this run still reads it
            }
            // A larger file counts as no file.
            if (!text) return 0;
            items_ = ReadRiskFile(*text);
            return 1;
          },
          [] {}) == 1;

  ResponseRiskFileMsg answer;
  answer.workerTaskId = taskId;
  answer.deviceId = deviceId;
  answer.success = success;
  for (const auto& item : items_) answer.items.push_back(item.get());
  if (answer.PostTo(Singleton::_hWnd.load()) != 0) {
    for (auto& item : items_) item.release();  // the receiver owns them now
  }
  items_.clear();  // frees them when no window took the answer
  return 0;
}
