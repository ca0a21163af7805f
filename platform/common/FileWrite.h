// Writing a file through a temporary file in the same folder and a rename.
// Internal to this library, but for TempNameFor, which the module's own
// temporary and work files take too.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace ostrel_common {

// Owns an open temporary file next to `target`; the temporary is removed
// unless Commit renamed it into place.
class AtomicFile {
 public:
  explicit AtomicFile(const std::string& target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool ok() const { return (file_ != nullptr || closed_) && !failed_; }
  bool Write(const char* data, size_t length);
  // Flushes, closes and renames over the target. false leaves the target
  // as it was.
  bool Commit() { return CommitTo(target_); }
  // As Commit, to another name in the same file system.
  bool CommitTo(const std::string& target);
  // Flushes to disk and closes, keeping the temporary for a later Commit
  // (so many staged files need not hold a descriptor each).
  bool Close();
  // Closes and removes the temporary without touching the target.
  void Abandon();

 private:
  std::string target_;
  std::string temp_;
  FILE* file_ = nullptr;
  bool failed_ = false;
  bool closed_ = false;
};

// A unique name for a temporary file in the folder of `target` (process id
// and counter: apart from another process's sharing the folder).
std::string TempNameFor(const std::string& target);
// The same for a module path (either separator), as a module path.
std::wstring TempNameFor(const std::wstring& target);

// Creates the folder of `target` and its missing parents; true when it
// exists after (also when `target` names no folder).
bool MakeParent(const std::string& target);

// Unzip's test seam: when set, called before each file of an archive takes
// its final name; false fails that step as a failed rename would, so a test
// can reach the undo path. Set only while no unpacking runs.
std::function<bool(const std::string& target)>& UnzipPlaceHookForTests();

}  // namespace ostrel_common
