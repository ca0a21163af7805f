/*
 * Finds a MAC address to report for this PC. A configured value wins; otherwise the interfaces
 * under /sys/class/net are listed, sorted and tried in turn until FormatMac accepts an address.
 */
#include "common/CSystemInfo.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/CCodeOperation.h"
#include "win32/Settings.h"

namespace {

// "aa:bb:cc:dd:ee:ff" -> "AA-BB-CC-DD-EE-FF"; empty for anything else or an
// all-zero address.
std::string FormatMac(const std::string& raw) {
  // Six pairs and five colons make 17 characters, with the colons at indexes 2, 5, 8, 11 and 14,
  // where i % 3 is 2.
  if (raw.size() != 17) return "";
  std::string out;
  bool nonZero = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (i % 3 == 2) {
      if (c != ':') return "";
      out += '-';
      continue;
    }
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return "";
    if (c != '0') nonZero = true;
    out += c;
  }
  return nonZero ? out : "";
}

}  // namespace

std::string CSystemInfo::GetMac() {
  std::wstring forced = ostrel_platform::GetSetting(L"System.MacAddress");
  // Returned as configured, without passing through FormatMac.
  if (!forced.empty()) return CCodeOperation::UnicodeToUTF_8(forced);

  std::error_code ec;
  std::vector<std::filesystem::path> names;
  for (auto it = std::filesystem::directory_iterator("/sys/class/net", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    names.push_back(it->path());
  // Directory order is unspecified; sorting keeps the choice the same between runs.
  std::sort(names.begin(), names.end());
  for (const auto& dir : names) {
    if (dir.filename() == "lo") continue;
    std::ifstream type(dir / "type");
    int arp = 0;
    // An unreadable type does not rule the interface out; its address then decides.
    if (type >> arp && arp == 772) continue;  // loopback
    std::ifstream addr(dir / "address");
    std::string raw;
    if (!std::getline(addr, raw)) continue;
    std::string mac = FormatMac(raw);
    if (!mac.empty()) return mac;
  }
  return "";
}
