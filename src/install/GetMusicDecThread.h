// Worker of the music decoder add-on: asks the add-on update host where the
// package is, downloads it into memory, saves it as cacheDir + "musicdec.zip",
// unpacks the archive's "musicdec" folder into dataDir + "musicdec", copies
// the two runtime libraries next to it and writes their manifest, then
// answers the main window once. A stop request ends it without an answer.
//
// Files: the zip path's PathLock is held from the save through the manifest
// (not over the download), so workers at once leave one consistent folder.
// Setting "AddOn.MusicDecSha256" (hex, empty by default): when set, a package
// whose SHA-256 differs is refused before anything is saved. Setting
// "AddOn.MaxUnpackBytes" (256 MiB): an archive announcing more is refused
// before anything is unpacked.
#pragma once

#include <cstdint>
#include <string>

#include "framework/BaseThread.h"
#include "install/MusicDecMsg.h"

// Add-on update host + the package query + "&lan=" + language.
std::wstring BuildMusicDecUrl(const std::wstring& language);
// The package address of the service's JSON answer; empty when the text is
// no JSON, "Code" is a string other than "0", or "Result" holds no string
// "fileUrl".
std::string ReadMusicDecFileUrl(const std::string& answer);
// Replaces the file at path with the side-by-side manifest of the runtime
// libraries (406 bytes); true when written.
bool WriteVc90Manifest(const std::wstring& path);
// The manifest's bytes.
const std::string& Vc90ManifestText();
// Lower-case hex SHA-256 of the bytes; empty when the digest failed.
std::string Sha256Hex(const char* data, size_t length);

class GetMusicDecThread : public BaseThread {
 public:
  GetMusicDecThread(const std::string& name, const std::wstring& hostText, int32_t taskId,
                    const std::wstring& deviceId, int32_t hostValue);
  int Action() override;

 private:
  // What the run ended with: an answer, or none (stopped).
  enum class End { AnswerFalse, AnswerTrue, Silent };
  End Work();
  // Saves, unpacks, copies and writes the manifest under the zip's lock.
  End Install(const std::string& package, const std::string& packageUrl);
  void SendMusicDecAnswer(bool result);

  [[maybe_unused]] std::wstring hostText_;  // the host's; kept, not read
  int32_t requestTaskId_;
  std::wstring deviceId_;
  int32_t hostValue_;
};
