#include "common/VxZlib.h"

#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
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

}  // namespace

bool VxZlib::UnZipFile(const std::wstring& zip, const std::wstring& folder,
                       const std::wstring& password, bool overwrite, const std::wstring& subFolder,
                       bool junkPaths) {
  if (folder.empty()) return false;
  const long long maxEntry = ostrel_platform::GetSettingInt(L"Zip.MaxEntryBytes", 512LL << 20);
  const long long maxTotal = ostrel_platform::GetSettingInt(L"Zip.MaxTotalBytes", 2LL << 30);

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
  if (count < 0) return false;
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
      if (parts[k] != subParts[k]) under = false;
    if (!under) continue;
    std::string rel = junkPaths ? (parts.empty() || isDir ? "" : parts.back())
                                : Join(parts, subParts.size());
    if (rel.empty()) continue;
    plan.push_back(Planned{i, rel, isDir, st.size});
  }

  // Pass 2: each file goes to a temporary file in the folder; nothing takes
  // its final name until every entry has been read whole.
  const std::string root = CFileOperation::ToNativePath(folder);
  std::error_code ec;
  fs::create_directories(root, ec);
  if (!fs::is_directory(root, ec)) return false;
  const std::string rootSlash = root.back() == '/' ? root : root + "/";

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

  // Pass 3: folders, then files into place.
  std::set<std::string> dirs;
  for (const Planned& p : plan) {
    if (p.isDir) {
      dirs.insert(p.relative);
    } else {
      const size_t slash = p.relative.rfind('/');
      if (slash != std::string::npos) dirs.insert(p.relative.substr(0, slash));
    }
  }
  for (const std::string& d : dirs) {
    const fs::path dir(rootSlash + d);
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) return false;
  }
  bool ok = true;
  for (auto& [file, p] : staged)
    if (!file->CommitTo(rootSlash + p->relative)) ok = false;
  return ok;
}

bool CFileOperation::UnZipFile(const std::wstring& zip, const std::wstring& folder,
                               const std::wstring& password, bool overwrite,
                               const std::wstring& subFolder, bool junkPaths) {
  return VxZlib::UnZipFile(zip, folder, password, overwrite, subFolder, junkPaths);
}
