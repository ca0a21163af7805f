// A fresh folder under the system's temporary folder, removed with all its
// content when the object goes away.
#pragma once

#include <string>

namespace ostrel_test {

class TempDir {
 public:
  // Throws std::runtime_error when no folder could be made.
  TempDir();
  ~TempDir();  // never throws; a failed removal is left behind

  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder with a trailing "/", so a file name can be appended directly.
  const std::wstring& path() const { return wpath_; }
  const std::string& narrowPath() const { return path_; }

  // path() + name; the name is not checked (tests build hostile names on purpose).
  std::wstring file(const std::wstring& name) const;
  std::string file(const std::string& name) const;
  std::string file(const char* name) const { return file(std::string(name)); }

  // Convenience for fixtures: write (creating missing parent folders) or read
  // a file below the folder, by relative name. write returns false on failure;
  // read returns "" for a missing file.
  bool write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
  std::wstring wpath_;
};

}  // namespace ostrel_test
