// Builds zip archives for tests with libzip: nested names, folder entries
// (a name ending in "/"), and entries that carry Unix symbolic-link
// attributes, so unpacking code meets hostile archives as data.
#pragma once

#include <string>
#include <vector>

namespace ostrel_test {

struct ZipEntry {
  std::string name;  // as stored; not checked (tests build hostile names on purpose)
  std::string data;
  bool symlink = false;  // Unix link attributes; data is the link's target
};

// Writes the archive at path (replacing a file there). False on any libzip
// failure, with the reason added to the running test's failures.
bool MakeZip(const std::string& path, const std::vector<ZipEntry>& entries);

// The archive's bytes, for a loopback service to serve; empty on failure.
std::string ZipBytes(const std::vector<ZipEntry>& entries);

}  // namespace ostrel_test
