#include "install/GetMusicDecThread.h"

#include <openssl/evp.h>

#include <memory>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "common/NetOperation2.h"
#include "core/WorkerGuard.h"
#include "framework/CConfig.h"
#include "framework/LogHelper.h"
#include "install/AddOnUnpack.h"
#include "install/PathLock.h"
#include "web/GetDataCallBack.h"
#include "web/JsonDoc.h"
#include "web/NetInfoHeler.h"
#include "web/UrlTemplate.h"
#include "win32/Settings.h"

namespace {

constexpr wchar_t kMusicDecPath[] =
    L"/index.ashx?mt=1&softid=1003&fwversion=4.x&version=0.0.0.0&versiontype=ipa&format=json";
constexpr DWORD kDownloadTimeoutMs = 30000;

void Debug(const std::wstring& text) {
  // Debug text is written only at log level 0 or below.
  LogHelper* log = LogHelper::GetInstance();
  if (log->GetLevel() <= 0) log->WriteDebug(text);
}

// Frees what NetOperation2::Get collected, whatever the transfer's result.
struct CallbackOwner {
  void operator()(GetDataCallBack* cb) const {
    // The buffer goes first, because its pointer lives in the object deleted next. A transfer that
    // collected nothing is covered too, as delete[] on null does nothing.
    delete[] cb->m_buffer;
    delete cb;
  }
};

}  // namespace

std::wstring BuildMusicDecUrl(const std::wstring& language) {
  return FormatWebUrl(WebHostKind::AddonUpdate, HostFamilyForLanguage(language), kMusicDecPath, {},
                      {{L"lan", language}});
}

std::string ReadMusicDecFileUrl(const std::string& answer) {
  JsonDoc doc(answer);
  if (!doc) return std::string();
  const cJSON* code = doc.Member("Code");
  // Only a string "Code" is compared. An answer with the number 0, or without "Code", goes on to
  // "Result", which then decides.
  if (code != nullptr && cJSON_IsString(code) && GetJsonString(doc.Root(), "Code") != "0")
    return std::string();
  const cJSON* result = doc.Member("Result");
  if (result == nullptr || !cJSON_IsObject(result)) return std::string();
  const cJSON* fileUrl = cJSON_GetObjectItem(result, "fileUrl");
  if (fileUrl == nullptr || !cJSON_IsString(fileUrl)) return std::string();
  return GetJsonString(result, "fileUrl");
}

// Built once on first use and kept until the program ends, so the returned reference stays valid.
// The two file names must match the libraries Install copies beside the manifest.
const std::string& Vc90ManifestText() {
  static const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
      "<noInheritable></noInheritable>\r\n"
      "<assemblyIdentity type=\"win32\" name=\"Microsoft.VC90.CRT\" version=\"9.0.21022.8\" "
      "processorArchitecture=\"x86\" publicKeyToken=\"1fc8b3b9a1e18e3b\"></assemblyIdentity>\r\n"
      "<file name=\"msvcr90.dll\"></file>\r\n"
      "<file name=\"msvcp90.dll\"></file>\r\n"
      "</assembly>";
  return text;
}

bool WriteVc90Manifest(const std::wstring& path) {
  // Removes the old manifest first, so the write starts without a file at that path.
  if (CFileOperation::IsFileExist(path)) CFileOperation::DeleteFileW(path);
  return CFileOperation::WriteBinFile(path, Vc90ManifestText());
}

std::string Sha256Hex(const char* data, size_t length) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdLength = 0;
  // On failure the empty text cannot equal a configured hex digest, so Work refuses the package.
  if (EVP_Digest(data, length, md, &mdLength, EVP_sha256(), nullptr) != 1) return std::string();
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < mdLength; ++i) {
    // High half of the byte first: 0xA7 becomes "a7". The 32 bytes of SHA-256 give 64 characters.
    hex.push_back(kHex[md[i] >> 4]);
    hex.push_back(kHex[md[i] & 15]);
  }
  return hex;
}

GetMusicDecThread::GetMusicDecThread(const std::string& name, const std::wstring& hostText,
                                     int32_t taskId, const std::wstring& deviceId,
                                     int32_t hostValue)
    : BaseThread(name),
      hostText_(hostText),
      requestTaskId_(taskId),
      deviceId_(deviceId),
      hostValue_(hostValue) {
  flag = true;  // BaseThread::taskId stays 0
}

int GetMusicDecThread::Action() {
  // Work's result is carried out through this variable, because the lambda itself returns 0 to the
  // guard. The last lambda turns a failed run into AnswerFalse, so the window still hears of it.
  End end = End::Silent;
  WorkerGuard::Run(
      "GetMusicDecThread", [&] { end = Work(); return 0; }, [&] { end = End::AnswerFalse; });
  // An answer never follows a stop request, wherever the run saw it.
  if (end != End::Silent && !CheckExit()) SendMusicDecAnswer(end == End::AnswerTrue);
  return 0;
}

GetMusicDecThread::End GetMusicDecThread::Work() {
  const std::wstring language = CConfig::GetInstance()->language;
  const std::string url = NetInfoHeler::GetInstance()->AddURLcuidParam(
      CCodeOperation::UnicodeToUTF_8(BuildMusicDecUrl(language)), deviceId_);
  const std::string answer = CNetOperation::Get(url, true);
  if (answer.empty()) return End::AnswerFalse;
  if (CheckExit()) return End::Silent;

  const std::string packageUrl = ReadMusicDecFileUrl(answer);
  if (CheckExit()) return End::Silent;
  if (packageUrl.empty() ||
      CFileOperation::GetFileExt(CCodeOperation::s2ws(packageUrl)) != L"zip")
    return End::AnswerFalse;

  Debug(L"GetMusicDecThread: begin Downmusicdec");
  std::unique_ptr<GetDataCallBack, CallbackOwner> cb(new GetDataCallBack(this));
  const int got = NetOperation2::Get(packageUrl, kDownloadTimeoutMs, cb.get());
  const std::wstring wideUrl = CCodeOperation::s2ws(packageUrl);
  if (got != 0) {
    Debug(L"GetMusicDecThread: Download File Fail1");
    return CheckExit() ? End::Silent : End::AnswerFalse;
  }
  if (cb->m_buffer == nullptr || cb->m_length <= 0) {
    Debug(L"GetMusicDecThread: Download File Fail2" + wideUrl);
    return CheckExit() ? End::Silent : End::AnswerFalse;
  }
  const std::string package(cb->m_buffer, static_cast<size_t>(cb->m_length));
  cb.reset();

  const std::wstring wanted =
      ostrel_platform::GetSetting(L"AddOn.MusicDecSha256", L"");
  if (!wanted.empty() &&
      CStrOperation::CompareUnCase(CCodeOperation::UTF_8ToUnicode(
                                       Sha256Hex(package.data(), package.size())),
                                   CStrOperation::trimW(wanted)) != 0) {
    Debug(L"GetMusicDecThread: package digest differs " + wideUrl);
    return End::AnswerFalse;
  }
  return Install(package, packageUrl);
}

GetMusicDecThread::End GetMusicDecThread::Install(const std::string& package,
                                                  const std::string& packageUrl) {
  CConfig* config = CConfig::GetInstance();
  const std::wstring zipPath = config->cacheDir + L"musicdec.zip";
  const std::wstring dataDir = config->dataDir;
  const std::wstring wideUrl = CCodeOperation::s2ws(packageUrl);

  PathLock lock(zipPath, this);
  if (!lock.held()) return End::Silent;  // stopped while another worker held the zip
  bool saved = false;
  try {
    saved = CFileOperation::WriteBinFile(zipPath, package);
    if (!saved) Debug(L"GetMusicDecThread: Download File Fail3" + wideUrl);
  } catch (...) {
    Debug(L"GetMusicDecThread: Save File Fail" + wideUrl);
    saved = false;
  }
  if (!saved || !CFileOperation::IsFileExist(zipPath)) return End::AnswerFalse;

  Debug(L"GetMusicDecThread: begin UnZipFile");
  // Only the archive's own folder (its name in any case), into dataDir's
  // "musicdec": nothing else of the data folder can be replaced by a
  // downloaded archive, and an archive without that folder installs nothing.
  UnZipOptions options = AddOnUnzipOptions();
  options.subFolderAnyCase = true;
  options.requireEntries = true;
  if (!CFileOperation::UnZipFile(zipPath, dataDir + L"musicdec", L"", true, L"musicdec", false,
                                 options))
    return End::AnswerFalse;

  Debug(L"GetMusicDecThread: begin Copy File");
  const std::wstring workDir = CFileOperation::GetCurrWorkingDir();
  CFileOperation::CopyFileW(workDir + L"msvcr90.dll", dataDir + L"\\musicdec\\msvcr90.dll", false);
  CFileOperation::CopyFileW(workDir + L"msvcp90.dll", dataDir + L"\\musicdec\\msvcp90.dll", false);
  WriteVc90Manifest(dataDir + L"musicdec\\Microsoft.VC90.CRT.manifest");
  Debug(L"GetMusicDecThread: Create manifest success");
  return End::AnswerTrue;
}

// Returns the request's own device id, task id and host value with the result. Called at most once
// per run, from Action.
void GetMusicDecThread::SendMusicDecAnswer(bool result) {
  ResponseMusicDecMsg answer;
  answer.deviceId = deviceId_;
  answer.requestTaskId = requestTaskId_;
  answer.result = result;
  answer.hostValue = hostValue_;
  answer.SendToMainWindow();
}
