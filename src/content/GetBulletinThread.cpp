/*
 * Downloads the announcement list, decides from its shape whether the host gets an answer, and
 * saves the raw text with the decoded pictures on disk. Action fetches and parses first, then
 * StoreVersion does the disk work under a process-wide lock. The notice setting is fetched after
 * that lock is released, and the answer is posted last, when the disk step has ended. An
 * incomplete list ends the run silently, whereas unreadable text still gets an answer with the
 * version the host already holds.
 */
#include "content/GetBulletinThread.h"

#include <optional>
#include <utility>
#include <vector>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "common/CVxBase64.h"
#include "content/BulletinUI.h"
#include "core/WorkerGuard.h"
#include "framework/CConfig.h"
#include "framework/Singleton.h"
#include "web/JsonDoc.h"
#include "web/NetInfoHeler.h"
#include "web/UrlTemplate.h"
#include "win32/Kernel.h"
#include "win32/ThreadAnnotations.h"

namespace {

// A function-local static is built once, thread-safely, on first use, so workers that start
// together share one mutex.
ostrel_platform::Mutex& FoldersLock() {
  static ostrel_platform::Mutex lock;
  return lock;
}

std::wstring VersionFolder(const std::wstring& folder, int version) {
  return folder + L"V" + CStrOperation::IntToWString(version) + L"\\";
}

}  // namespace

// Only text that is empty after the trims gives nullopt. When the decoder reports no bytes the
// result is an empty string, which StoreVersion still writes as a file.
std::optional<std::string> DecodeBulletinPicture(const std::string& base64) {
  std::string text = CStrOperation::trimRight(CStrOperation::trimLeft(base64, " "), " ");
  text = CStrOperation::trimRight(text, "\r\n");
  if (text.empty()) return std::nullopt;
  std::vector<char> buffer(static_cast<size_t>(CVxBase64::Base64decode_len(text)) + 1, 0);
  const int written = CVxBase64::Base64decode(buffer.data(), text);
  // Built from the returned count, not the buffer size, so unused zero bytes at the end never
  // reach the file.
  return std::string(buffer.data(), written > 0 ? static_cast<size_t>(written) : 0);
}

GetBulletinThread::GetBulletinThread(const RequestBulletinInfoMsg& request)
    : BaseThread(std::string()), request_(request) {}

// The held version plays no part in the query, which sends version 0; it is used only once the
// answer has been read.
std::string GetBulletinThread::ListUrl(unsigned long tick) {
  const std::wstring language = CConfig::GetInstance()->language;
  return FormatWebUrlUtf8(WebHostKind::Main, HostFamilyForLanguage(language),
                          L"/controller.ashx?act=getannouncement&version=%s&time=%s",
                          {L"0", std::to_wstring(tick)}, {{L"lan", language}});
}

int GetBulletinThread::Action() {
  return WorkerGuard::Run(
      "GetBulletinThread",
      [&] {
        const std::string url =
            ListUrl(GetTickCount()) +
            CCodeOperation::ws2s(
                NetInfoHeler::GetInstance()->GetGlobalParam(L"", request_.phoneOS, false));
        const std::string raw =
            CNetOperation::Get(NetInfoHeler::GetInstance()->AddURLcuidParam(url, L""), true);

        ResponseBulletinInfoMsg answer;
        answer.deviceId = request_.deviceId;
        const BulletinList list = ParseBulletinList(raw);
        if (list.shape == BulletinList::Shape::Unreadable) {
          // The host keeps track of the folder it has.
          answer.version = request_.heldVersion;
          answer.PostTo(Singleton::_hWnd.load());
          return 0;
        }
        if (list.shape == BulletinList::Shape::Incomplete) return 0;
        answer.version = list.version;
        // An empty folder would put version folders under the working folder.
        if (list.hasElements && !request_.folder.empty()) {
          // Starts true so that an exception in StoreVersion still leads to an answer, with
          // hasItems false. Only a plain false return, meaning an entry without ID, suppresses it.
          bool answered = true;
          try {
            answer.hasItems = true;
            answered = StoreVersion(raw, list);
          } catch (...) {
            answer.hasItems = false;
          }
          if (!answered) return 0;
        } else if (list.missingId) {
          // With no folder given StoreVersion does not run, so the missing ID has to end the run
          // here.
          return 0;
        }
        // Taken over the raw answer, the same bytes StoreVersion writes as the list file.
        answer.digest = CCodeOperation::s2ws(CStrOperation::GetMD5(raw));
        // Fetches over the web, so it must stay outside the lock that StoreVersion takes.
        answer.noticesEnabled = BulletinUI::IsShowQuestion();
        answer.PostTo(Singleton::_hWnd.load());
        return 0;
      },
      [] {});
}

// The shape moves from Unreadable to Incomplete to Whole as the checks pass, so each early return
// leaves the right one in place.
BulletinList ParseBulletinList(const std::string& raw) {
  BulletinList list;
  JsonDoc doc;
  if (raw.empty() || !doc.Parse(raw)) return list;
  list.shape = BulletinList::Shape::Incomplete;
  if (doc.Member("Version") == nullptr) return list;
  list.version = GetJsonInt(doc.Root(), "Version");
  const cJSON* data = doc.Member("data");
  if (data == nullptr) return list;
  list.shape = BulletinList::Shape::Whole;
  // Counts an element without ID too, so this can be true while entries stays empty.
  list.hasElements = data->child != nullptr;
  // The order must match the names array in StoreVersion, as both are indexed by the same k.
  static const char* const kKinds[] = {"Icon", "Background", "ButtonImage"};
  for (const cJSON* element = data->child; element != nullptr; element = element->next) {
    if (!cJSON_IsObject(element) || cJSON_GetObjectItem(element, "ID") == nullptr) {
      // Entries before this one are kept: with IDs 5, 6, none, 8 the list holds 5 and 6, and
      // StoreVersion writes them before it returns false.
      list.missingId = true;
      break;
    }
    BulletinEntry entry;
    entry.id = GetJsonInt(element, "ID");
    for (int k = 0; k < 3; ++k) {
      const cJSON* picture = cJSON_GetObjectItem(element, kKinds[k]);
      if (cJSON_IsString(picture) && picture->valuestring != nullptr)
        entry.pictures[k] = DecodeBulletinPicture(picture->valuestring);
    }
    list.entries.push_back(std::move(entry));
  }
  return list;
}

bool GetBulletinThread::StoreVersion(const std::string& raw, const BulletinList& list) {
  ostrel_platform::MutexLock hold(FoldersLock());
  const std::wstring folder = VersionFolder(request_.folder, list.version);
  CFileOperation::MakeLocalDir(folder);
  CFileOperation::WriteBinFile(folder + request_.listFileName, raw);
  const std::wstring* const names[] = {&request_.iconFileName, &request_.backgroundFileName,
                                       &request_.buttonFileName};
  for (const BulletinEntry& entry : list.entries) {
    const std::wstring pictureFolder = folder + CStrOperation::IntToWString(entry.id) + L"\\";
    for (int k = 0; k < 3; ++k) {
      if (!entry.pictures[k]) continue;
      CFileOperation::MakeLocalDir(pictureFolder);
      CFileOperation::WriteBinFile(pictureFolder + *names[k], *entry.pictures[k]);
    }
  }
  // Leaves before the deletion below, so a list with a missing ID never costs the host the folder
  // it holds.
  if (list.missingId) return false;
  // An equal version names the folder just written, so it must stay. With 7 held and 8 received,
  // V7 is deleted and V8 remains.
  if (request_.heldVersion != list.version) {
    const std::wstring held = VersionFolder(request_.folder, request_.heldVersion);
    if (CFileOperation::IsDirExist(held)) CFileOperation::DeleteDirectory(held);
  }
  return true;
}
