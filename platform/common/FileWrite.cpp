#include "common/FileWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"

namespace ostrel_common {

std::string TempNameFor(const std::string& target) {
  static std::atomic<unsigned long> counter{0};
  std::string dir;
  size_t slash = target.rfind('/');
  if (slash != std::string::npos) dir = target.substr(0, slash + 1);
  // The target's own folder is used because rename cannot cross file systems; "a/b" in process 12
  // gives "a/.ostrel-12-1.tmp" on the first call.
  return dir + ".ostrel-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".tmp";
}

std::wstring TempNameFor(const std::wstring& target) {
  return CCodeOperation::UTF_8ToUnicode(TempNameFor(CFileOperation::ToNativePath(target)));
}

bool MakeParent(const std::string& target) {
  const std::filesystem::path parent = std::filesystem::path(target).parent_path();
  if (parent.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  // Whether the folder exists now decides the result, not the error from creating it.
  return std::filesystem::is_directory(parent, ec);
}

AtomicFile::AtomicFile(const std::string& target) : target_(target), temp_(TempNameFor(target)) {
  // O_EXCL: never write through something already at the temporary name.
  int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0) {
    file_ = fdopen(fd, "wb");
    if (!file_) {
      ::close(fd);
      ::unlink(temp_.c_str());
    }
  }
}

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Write(const char* data, size_t length) {
  if (!ok() || closed_) return false;
  if (length && std::fwrite(data, 1, length, file_) != length) failed_ = true;
  return !failed_;
}

bool AtomicFile::Close() {
  if (closed_) return !failed_;
  if (!file_) return false;
  bool good = std::fflush(file_) == 0 && ::fsync(fileno(file_)) == 0;
  // fclose stands first so that it runs even after a failed flush.
  good = (std::fclose(file_) == 0) && good;
  file_ = nullptr;
  closed_ = true;
  if (!good) failed_ = true;
  return good;
}

bool AtomicFile::CommitTo(const std::string& target) {
  bool good = ok() && Close();
  if (good && std::rename(temp_.c_str(), target.c_str()) == 0) {
    // With the name cleared, the destructor's Abandon has nothing to unlink.
    temp_.clear();
    return true;
  }
  Abandon();
  return false;
}

void AtomicFile::Abandon() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
  failed_ = true;
}

}  // namespace ostrel_common
