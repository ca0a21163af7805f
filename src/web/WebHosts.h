// Web service hosts and the one address builder every feature uses.
//
// Each host kind has a family A and a family B host name, both settings
// ("Host.Main.A", "Host.Main.B", ...; defaults under the reserved ".invalid"
// domain, "main-a.invalid"). The family A navigation host has no setting of
// its own, and the serial-number site one ("Host.SerialNumberSite"). A host
// setting may name a port ("127.0.0.1:8080"). The language
// picks the family for every request anew: "zh" exactly selects family B.
//
// Features never write a scheme, a host or the "/" between host and path:
// they pass a host kind, a family and a path to BuildWebUrl.
//
// All functions are thread-safe; settings are read at each call.
#pragma once

#include <string>
#include <vector>

enum class WebHostKind {
  Main,
  Store,
  Navigation,    // family A: the family A main host followed by "/nav"
  Suggestion,
  Search,
  SecondSearch,
  Picture,
  Update,
  DeviceRecord,
  AddonUpdate,
  WhiteList,
  SerialNumberSite,  // an outside site: one setting, no families
};

enum class WebHostFamily { A, B };

// Family B exactly when the language is "zh": no case folding, no prefixes.
WebHostFamily HostFamilyForLanguage(const std::wstring& language);
// The family of CConfig's language, read now.
WebHostFamily ConfiguredHostFamily();

// The settings key of a host kind and family; empty for the family A
// navigation host (derived from the main host) and the same key for both
// families of the serial-number site.
std::wstring WebHostSettingKey(WebHostKind kind, WebHostFamily family);
// The default of that key ("main-a.invalid", ...).
std::wstring WebHostDefault(WebHostKind kind, WebHostFamily family);
// The host text of a kind in a family as addresses use it: the setting, or
// for the family A navigation host the main host followed by "/nav". A
// trailing "/" of the setting is dropped.
std::wstring WebHostName(WebHostKind kind, WebHostFamily family);

// Main-host endpoints that the services keep on family B only.
extern const wchar_t kHotRecommendedPath[];             // "/protocol/gethotrecommended"
extern const wchar_t kRecommendSoftsAndActivityPath[];  // "/protocol/GetRecommendSoftsAndActivity"
// True for those endpoints (the path before any "?" compared exactly).
bool IsFamilyBOnlyEndpoint(WebHostKind kind, const std::wstring& path);

// "http://" + host + path. The path may start with "/" or not; exactly one
// "/" stands between host and path. The family B only endpoints take family
// B whatever `family` says; the serial-number site ignores it.
std::wstring BuildWebUrl(WebHostKind kind, WebHostFamily family, const std::wstring& path);
// The same on the configured family.
std::wstring BuildWebUrl(WebHostKind kind, const std::wstring& path);
// The same as UTF-8, for the narrow URLs of the HTTP layers.
std::string BuildWebUrlUtf8(WebHostKind kind, WebHostFamily family, const std::wstring& path);
std::string BuildWebUrlUtf8(WebHostKind kind, const std::wstring& path);

// "&" key "=" value for each pair, in order, nothing encoded; pairs up to the
// shorter list. Callers pass values that are safe in a query themselves.
std::wstring JoinUrlParams(const std::vector<std::wstring>& keys,
                           const std::vector<std::wstring>& values);
