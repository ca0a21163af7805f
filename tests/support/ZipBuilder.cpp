/*
 * Turns in-memory entries into a zip archive on disk, or into the archive's bytes by writing it to
 * a temporary folder and reading it back. Failures are added to the running test. Once zip_open
 * succeeds, the handle is released by either a successful zip_close or zip_discard.
 */
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include "support/TempDir.h"

namespace ostrel_test {

bool MakeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (za == nullptr) {
    ADD_FAILURE() << "zip_open " << path << ": error " << err;
    return false;
  }
  for (const ZipEntry& e : entries) {
    const bool isDir = !e.name.empty() && e.name.back() == '/';
    zip_int64_t idx = -1;
    if (isDir) {
      idx = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // The archive reads the buffer at zip_close; entries outlive it.
      zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
      if (src != nullptr) {
        idx = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
          // libzip takes over the source only when zip_file_add succeeds, so a refused one still
          // belongs to this function.
          zip_source_free(src);
        }
      }
    }
    if (idx < 0) {
      ADD_FAILURE() << e.name << ": " << zip_strerror(za);
      zip_discard(za);
      return false;
    }
    if (e.symlink) {
      // The Unix mode belongs in the upper 16 bits of the attributes: S_IFLNK | 0777 is 0xA1FF,
      // stored as 0xA1FF0000.
      zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
  }
  if (zip_close(za) != 0) {
    ADD_FAILURE() << "zip_close " << path << ": " << zip_strerror(za);
    // A failed zip_close leaves the archive open.
    zip_discard(za);
    return false;
  }
  return true;
}

std::string ZipBytes(const std::vector<ZipEntry>& entries) {
  TempDir dir;
  const std::string path = dir.file("archive.zip");
  if (!MakeZip(path, entries)) {
    return {};
  }
  return dir.read("archive.zip");
}

}  // namespace ostrel_test
