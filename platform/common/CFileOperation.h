// File and folder helpers and INI profile files. Paths are wide text in the
// host's form: "\" and "/" both separate (each "\" is read as "/"), and they
// are converted to bytes as UTF-8. Writes go through a temporary file in the
// same folder and a rename, so a reader never sees a torn file.
// Thread-safe; INI reads and writes are serialised by one process-wide lock.
#pragma once

#include <cstddef>
#include <string>

#include "common/SafeFileName.h"
#include "common/UnZipOptions.h"

class CFileOperation {
 public:
  static bool IsFileExist(const std::wstring& path);  // a regular file
  static bool IsDirExist(const std::wstring& path);
  // Creates the folder and its missing parents; true when it exists after.
  static bool MakeLocalDir(const std::wstring& path);
  // dir + name with one separator between (the dir's own style, "/" when it
  // has none).
  static std::wstring MakeFilePath(const std::wstring& dir, const std::wstring& name);
  // The join for names from outside (web answers, links, archives): the name
  // is one checked component, so the result stays directly inside dir.
  static std::wstring Join(const std::wstring& dir, const SafeFileName& name) {
    return MakeFilePath(dir, name.value());
  }
  static bool DeleteFileW(const std::wstring& path);  // true when no file is left
  // Both remove the folder with everything in it; true when nothing is left.
  static bool DeleteDir(const std::wstring& path);
  static bool DeleteDirectory(const std::wstring& path);
  // failIfExists true refuses to replace an existing target.
  static bool CopyFileW(const std::wstring& from, const std::wstring& to, bool failIfExists = false);

  // The whole file; binary false drops each "\r" before "\n". Empty when
  // missing or unreadable.
  static std::string ReadFile(const std::wstring& path, bool binary = true);
  // Creates missing parent folders; temporary file + rename.
  static bool WriteBinFile(const std::wstring& path, const char* data, size_t length);
  static bool WriteBinFile(const std::wstring& path, const std::string& data) {
    return WriteBinFile(path, data.data(), data.size());
  }

  static long long GetFileSizeW(const std::wstring& path);  // -1 when no file
  static std::string GetFileMD5(const std::wstring& path);  // lower hex; empty when unreadable

  // Name parts, split at the last "\" or "/".
  static std::wstring GetFileName(const std::wstring& path);       // "a.zip"
  static std::wstring GetFileNameNoExt(const std::wstring& path);  // "a"
  static std::wstring GetFileExt(const std::wstring& path);        // "zip", no dot
  static std::wstring GetFileDir(const std::wstring& path);        // up to and with the last separator
  static std::wstring GetCurrWorkingDir();                         // ends with "/"

  // Profile files as on the original platform: "[section]" lines and
  // "key=value" lines, sections and keys matched without regard to case,
  // spaces around names and values ignored, ";" lines are comments. A file
  // is read as UTF-8 when it is valid UTF-8 as a whole, else in the "ANSI"
  // code page ("Code.AnsiCodePage"). The value is empty when the file,
  // section or key is absent.
  static std::wstring GetIniFileValue(const std::wstring& file, const std::wstring& section,
                                      const std::wstring& key);
  // Replaces the first matching key's value in place (or adds the key at the
  // end of the section, or the section at the end of the file); every other
  // line stays as it was. The line is written in the encoding the file was
  // read in (a new or empty file is UTF-8), so a file never mixes encodings.
  static bool SetIniFileValue(const std::wstring& file, const std::wstring& section,
                              const std::wstring& key, const std::wstring& value);

  // Unpacks the archive under `folder` (created when missing), whole or not
  // at all. Every entry is checked before anything is written: an absolute
  // name, a ".." component, a symbolic link, an encrypted entry without
  // password, an entry larger than "Zip.MaxEntryBytes" (default 512 MiB), a
  // total over "Zip.MaxTotalBytes" (default 2 GiB), more entries than
  // "Zip.MaxEntries" (default 65535), a name that is both a file and a folder
  // of the archive, or an entry that would land through (or over) a symbolic
  // link in the folder or meet a file where it needs a folder (or the other
  // way round) refuses the whole archive and nothing is written. A failure
  // after that (a corrupt entry, a failed rename) undoes the call: every file
  // an entry replaced is put back, and the files and folders it created are
  // removed. password: for encrypted entries (empty = none).
  // overwrite false keeps files that exist. subFolder: only entries under
  // this folder of the archive, unpacked relative to it (empty = all).
  // junkPaths: entries are written by file name alone into `folder`.
  // options: see UnZipOptions.h.
  static bool UnZipFile(const std::wstring& zip, const std::wstring& folder,
                        const std::wstring& password = L"", bool overwrite = true,
                        const std::wstring& subFolder = L"", bool junkPaths = false,
                        const UnZipOptions& options = {});

  // The byte form of a host path ("\" mapped to "/", UTF-8).
  static std::string ToNativePath(const std::wstring& path);
};
