#include "common/VxZlib.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CStrOperation.h"
#include "common/FileWrite.h"
#include "win32/Settings.h"

namespace fs = std::filesystem;

namespace {

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }  // read-only: nothing to save
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

struct Planned {
  zip_uint64_t index;
  std::string relative;  // checked, "/"-separated, no empty/"."/".." parts
  bool isDir;
  zip_uint64_t size;
};

// Splits an entry name into its parts; false when the name is absolute or
// climbs with "..". "\" counts as a separator as well, since archives made
// on the original platform may use it.
bool SplitEntryName(const std::string& name, std::vector<std::string>& parts) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // drive letter
  std::string cur;
  auto flush = [&]() -> bool {
    if (cur == "..") return false;
    if (!cur.empty() && cur != ".") parts.push_back(cur);
    cur.clear();
    return true;
  };
  for (char c : name) {
    if (c == '/' || c == '\\') {
      if (!flush()) return false;
    } else {
      cur += c;
    }
  }
  return flush();
}

std::string Join(const std::vector<std::string>& parts, size_t from) {
  std::string out;
  for (size_t i = from; i < parts.size(); ++i) {
    if (!out.empty()) out += '/';
    out += parts[i];
  }
  return out;
}

// What one unpacking changed in the file system, undone unless committed:
// files placed (with the file each replaced, kept aside under a temporary
// name) and folders created.
class Transaction {
 public:
  Transaction() = default;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() {
    if (!committed_) Undo();
  }

  // Creates the folder and its missing parents, each recorded.
  bool MakeDirs(const std::string& dir) {
    std::vector<fs::path> missing;
    std::error_code ec;
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    for (fs::path p = fs::path(d).lexically_normal(); !p.empty(); p = p.parent_path()) {
      if (fs::exists(fs::symlink_status(p, ec))) break;
      missing.push_back(p);
      if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      if (!fs::create_directory(*it, ec) || ec) return fs::is_directory(dir, ec);
      createdDirs_.push_back(*it);
    }
    return fs::is_directory(dir, ec);
  }

  // Renames the staged file over target; an existing file is kept aside
  // first. The aside name is a second link, so the target never goes
  // missing for a reader (another worker checking the same file while this
  // one unpacks); the rename below replaces it in one step.
  bool Place(ostrel_common::AtomicFile& file, const std::string& target) {
    std::error_code ec;
    std::string aside;
    if (fs::exists(fs::symlink_status(target, ec))) {
      aside = ostrel_common::TempNameFor(target);
      if (::link(target.c_str(), aside.c_str()) != 0 &&
          std::rename(target.c_str(), aside.c_str()) != 0)
        return false;
    }
    const auto& hook = ostrel_common::UnzipPlaceHookForTests();
    const bool placed = (!hook || hook(target)) && file.CommitTo(target);
    if (!placed) {
      file.Abandon();
      if (!aside.empty()) std::rename(aside.c_str(), target.c_str());
      return false;
    }
    placed_.push_back({target, aside});
    return true;
  }

  // Keeps everything; the replaced files are deleted.
  void Commit() {
    committed_ = true;
    std::error_code ec;
    for (const auto& p : placed_)
      if (!p.aside.empty()) fs::remove(p.aside, ec);
  }

 private:
  void Undo() {
    std::error_code ec;
    for (auto it = placed_.rbegin(); it != placed_.rend(); ++it) {
      if (it->aside.empty())
        fs::remove(it->target, ec);
      else
        std::rename(it->aside.c_str(), it->target.c_str());
    }
    // Deepest first; a folder that is not empty (someone else wrote there)
    // stays.
    for (auto it = createdDirs_.rbegin(); it != createdDirs_.rend(); ++it) fs::remove(*it, ec);
  }

  struct PlacedFile {
    std::string target;
    std::string aside;  // empty when nothing was replaced
  };
  std::vector<PlacedFile> placed_;
  std::vector<fs::path> createdDirs_;
  bool committed_ = false;
};

}  // namespace

std::function<bool(const std::string&)>& ostrel_common::UnzipPlaceHookForTests() {
  static std::function<bool(const std::string&)> hook;
  return hook;
}

bool VxZlib::UnZipFile(const std::wstring& zip, const std::wstring& folder,
                       const std::wstring& password, bool overwrite, const std::wstring& subFolder,
                       bool junkPaths, const UnZipOptions& options) {
  if (folder.empty()) return false;
  // One archive at a time: libzip converts entry times with mktime, whose
  // time-zone state glibc guards with a lock ThreadSanitizer cannot see, and
  // two workers unpacking into one folder would interleave their replacing.
  // Archives are few and small; the wait costs nothing that matters.
  static std::mutex oneAtATime;
  std::lock_guard<std::mutex> serial(oneAtATime);
  const long long maxEntry = ostrel_platform::GetSettingInt(L"Zip.MaxEntryBytes", 512LL << 20);
  long long maxTotal = ostrel_platform::GetSettingInt(L"Zip.MaxTotalBytes", 2LL << 30);
  if (options.maxTotalBytes > 0 && options.maxTotalBytes < maxTotal)
    maxTotal = options.maxTotalBytes;
  const long long maxEntries = ostrel_platform::GetSettingInt(L"Zip.MaxEntries", 65535);

  int err = 0;
  std::unique_ptr<zip_t, ZipCloser> za(
      zip_open(CFileOperation::ToNativePath(zip).c_str(), ZIP_RDONLY, &err));
  if (!za) return false;
  const std::string pass = CCodeOperation::UnicodeToUTF_8(password);

  std::vector<std::string> subParts;
  if (!subFolder.empty() && !SplitEntryName(CCodeOperation::UnicodeToUTF_8(subFolder), subParts))
    return false;

  // Pass 1: every entry is checked before anything is written.
  zip_int64_t count = zip_get_num_entries(za.get(), 0);
  if (count < 0 || count > maxEntries) return false;
  std::vector<Planned> plan;
  long long total = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE))
      return false;
    std::string name = st.name;
    std::vector<std::string> parts;
    if (!SplitEntryName(name, parts)) return false;
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    if (zip_file_get_external_attributes(za.get(), i, 0, &opsys, &attr) != 0) return false;
    if (opsys == ZIP_OPSYS_UNIX && S_ISLNK(static_cast<mode_t>(attr >> 16))) return false;
    if (st.size > static_cast<zip_uint64_t>(maxEntry)) return false;
    total += static_cast<long long>(st.size);
    if (total > maxTotal) return false;
    bool isDir = !name.empty() && (name.back() == '/' || name.back() == '\\');
    if (!isDir && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
        st.encryption_method != ZIP_EM_NONE && pass.empty())
      return false;

    // Selection (only after the checks, so a hidden bad entry still refuses).
    if (subParts.size() > parts.size()) continue;
    bool under = true;
    for (size_t k = 0; k < subParts.size(); ++k)
      if (options.subFolderAnyCase ? CStrOperation::CompareUnCase(parts[k], subParts[k]) != 0
                                   : parts[k] != subParts[k])
        under = false;
    if (!under) continue;
    std::string rel = junkPaths ? (parts.empty() || isDir ? "" : parts.back())
                                : Join(parts, subParts.size());
    if (rel.empty()) continue;
    plan.push_back(Planned{i, rel, isDir, st.size});
  }
  if (options.requireEntries && plan.empty()) return false;
  // A name that is a file and also a folder (explicit, or the parent of
  // another entry) of the archive can never land whole.
  std::set<std::string> files, folders;
  for (const Planned& p : plan) {
    if (p.isDir) {
      folders.insert(p.relative);
    } else {
      files.insert(p.relative);
    }
    for (size_t slash = p.relative.find('/'); slash != std::string::npos;
         slash = p.relative.find('/', slash + 1))
      folders.insert(p.relative.substr(0, slash));
  }
  for (const std::string& f : files)
    if (folders.count(f)) return false;

  // Pass 1, on the target folder: no entry lands through a symbolic link
  // already there, and no entry meets a file where it needs a folder or a
  // folder where it writes a file. Still nothing written.
  const std::string root = CFileOperation::ToNativePath(folder);
  const std::string rootSlash = root.back() == '/' ? root : root + "/";
  std::error_code ec;
  for (const Planned& p : plan) {
    std::string at = rootSlash;
    size_t from = 0;
    for (;;) {
      const size_t slash = p.relative.find('/', from);
      const bool last = slash == std::string::npos;
      at = rootSlash + p.relative.substr(0, last ? std::string::npos : slash);
      const fs::file_status st = fs::symlink_status(at, ec);
      if (ec && st.type() != fs::file_type::not_found) return false;
      if (st.type() == fs::file_type::symlink) return false;
      const bool wantDir = !last || p.isDir;
      if (st.type() != fs::file_type::not_found &&
          (wantDir ? st.type() != fs::file_type::directory
                   : st.type() != fs::file_type::regular))
        return false;
      if (last) break;
      from = slash + 1;
    }
  }

  // From here on a failure undoes everything this call did.
  Transaction tx;
  if (!tx.MakeDirs(root)) return false;

  // Pass 2: each file goes to a temporary file in the folder; nothing takes
  // its final name until every entry has been read whole.
  // Each read file with the entry it goes to.
  std::vector<std::pair<std::unique_ptr<ostrel_common::AtomicFile>, const Planned*>> staged;
  char buf[65536];
  for (const Planned& p : plan) {
    if (p.isDir) continue;
    std::string target = rootSlash + p.relative;
    if (!overwrite && fs::exists(fs::symlink_status(target, ec))) continue;
    std::unique_ptr<zip_file_t, ZipFileCloser> zf(
        pass.empty() ? zip_fopen_index(za.get(), p.index, 0)
                     : zip_fopen_index_encrypted(za.get(), p.index, 0, pass.c_str()));
    if (!zf) return false;
    // Staged in the root; renamed into its sub-folder at the end.
    auto out = std::make_unique<ostrel_common::AtomicFile>(rootSlash + "staged");
    if (!out->ok()) return false;
    zip_uint64_t got = 0;
    for (;;) {
      zip_int64_t n = zip_fread(zf.get(), buf, sizeof buf);
      if (n < 0) return false;  // corrupt data or bad checksum
      if (n == 0) break;
      got += static_cast<zip_uint64_t>(n);
      if (got > p.size) return false;  // more than the directory said
      if (!out->Write(buf, static_cast<size_t>(n))) return false;
    }
    if (got != p.size || !out->Close()) return false;
    staged.emplace_back(std::move(out), &p);
  }

  // Pass 3: folders, then files into place; a file an entry replaces is
  // moved aside first and put back if a later step fails.
  std::set<std::string> dirs;
  for (const Planned& p : plan) {
    if (p.isDir) {
      dirs.insert(p.relative);
    } else {
      const size_t slash = p.relative.rfind('/');
      if (slash != std::string::npos) dirs.insert(p.relative.substr(0, slash));
    }
  }
  for (const std::string& d : dirs)
    if (!tx.MakeDirs(rootSlash + d)) return false;
  for (auto& [file, p] : staged)
    if (!tx.Place(*file, rootSlash + p->relative)) return false;
  tx.Commit();
  return true;
}

bool CFileOperation::UnZipFile(const std::wstring& zip, const std::wstring& folder,
                               const std::wstring& password, bool overwrite,
                               const std::wstring& subFolder, bool junkPaths,
                               const UnZipOptions& options) {
  return VxZlib::UnZipFile(zip, folder, password, overwrite, subFolder, junkPaths, options);
}
