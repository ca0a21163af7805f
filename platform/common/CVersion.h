// Dotted numeric versions ("7.0", "12.1.3.400"), compared number by number;
// missing numbers count as 0, so "7.0" equals "7.0.0". Each part is read as
// its leading decimal digits (none = 0, capped at INT_MAX); text after a
// part's digits is ignored.
#pragma once

#include <string>
#include <vector>

class CVersion {
 public:
  CVersion() = default;
  explicit CVersion(const std::string& dotted);
  explicit CVersion(const std::wstring& dotted);

  // Our executables carry no version resource. The version of a file is the
  // first line of the side file path + ".version" when that exists, else the
  // setting "Client.Version" (default "1.0.0.0"); always four parts.
  static CVersion GetFileVersion(const std::wstring& path);

  std::wstring ToStringW() const;
  std::string ToString() const;
  // Sign of (this - other): -1, 0 or 1.
  int CompareTo(const CVersion& other) const;
  int CompareTo(const std::string& other) const { return CompareTo(CVersion(other)); }

  const std::vector<int>& Parts() const { return parts_; }
  bool IsEmpty() const { return parts_.empty(); }

 private:
  // Part i (0 = major), 0 when absent.
  int Part(size_t i) const { return i < parts_.size() ? parts_[i] : 0; }

  std::vector<int> parts_;
};
