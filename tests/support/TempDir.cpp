/*
 * Makes a uniquely named scratch folder and reaches files in it by plain string appending. The
 * constructor sets a narrow and a wide form of one path, both ending in "/", and the file helpers
 * build on the narrow one.
 */
#include "support/TempDir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "common/CCodeOperation.h"

namespace ostrel_test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) {
    // Reached, for example, when TMPDIR names a folder that does not exist.
    base = "/tmp";
  }
  std::string pattern = (base / "ostrel-test-XXXXXX").string();
  // mkdtemp overwrites the six X's in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) {
    throw std::runtime_error(std::string("TempDir: mkdtemp failed: ") + std::strerror(errno));
  }
  path_ = std::string(buf.data()) + "/";
  // The library's own conversion, not a cast: the folder name is ASCII here,
  // but the base may come from TMPDIR.
  wpath_ = CCodeOperation::UTF_8ToUnicode(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(fs::path(path_), ec);
}

std::wstring TempDir::file(const std::wstring& name) const { return wpath_ + name; }

std::string TempDir::file(const std::string& name) const { return path_ + name; }

bool TempDir::write(const std::string& name, const std::string& bytes) const {
  const fs::path p(file(name));
  std::error_code ec;
  if (p.has_parent_path()) {
    fs::create_directories(p.parent_path(), ec);
    if (ec) {
      return false;
    }
  }
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  if (!out) {
    return false;
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer first, so a full disk still shows in the state returned below.
  out.close();
  return static_cast<bool>(out);
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(fs::path(file(name)), std::ios::binary);
  if (!in) {
    return {};
  }
  std::ostringstream ss;
  // An empty file sets failbit on ss, yet str() still gives "".
  ss << in.rdbuf();
  return ss.str();
}

bool TempDir::exists(const std::string& name) const {
  std::error_code ec;
  // With ec passed, a failed look-up gives false instead of throwing.
  return fs::exists(fs::path(file(name)), ec);
}

}  // namespace ostrel_test
