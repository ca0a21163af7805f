// The installed applications of one device (simulated: the list given at
// registration, never changed afterwards).
#pragma once

#include <string>
#include <vector>

namespace VxK2Corvane {

class DeviceData;
struct SimulatedAppProperties;

// One application as the library reports it.
class AppData {
 public:
  std::wstring identifier;  // empty when the application is unknown
  int state = 0;            // 0 = installed normally
  std::wstring appText;     // library's second text (display name here)
  long long itunesId = 0;   // numeric store item id, 0 when none
  std::wstring purchaser;

  // The account that bought it; fills nothing further here.
  std::wstring GetAppPurchaser(DeviceData* device);
};

class AppManagerEx {
 public:
  std::vector<std::wstring> GetAppIds() const;  // in installation order
  // Fills `out` for the identifier (identifier left empty when unknown);
  // true when found.
  bool GetData(const std::wstring& identifier, AppData& out) const;
  std::wstring GetAppSignInfos(const std::wstring& identifier) const;

 private:
  friend class DeviceData;
  const SimulatedAppProperties* Find(const std::wstring& identifier) const;

  const DeviceData* owner_ = nullptr;
  // The owner's records (it outlives this); null for no applications.
  const std::vector<SimulatedAppProperties>* apps_ = nullptr;
};

}  // namespace VxK2Corvane
