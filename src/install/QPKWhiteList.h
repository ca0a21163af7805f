// The white list's texts and settings, as pure functions: the list document
// (the service's full-list answer, stored enciphered as "QPKWhiteList.txt"),
// the version answer, the address, the file key and the built-in default list.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct QPKWhiteList {
  int version = -1;                   // -1 when the list element has no second attribute
  std::vector<std::wstring> entries;  // in document order, empty values skipped
  // The second attribute is a non-empty text of decimal digits: only such a
  // text is a list worth storing (a page's id="main" would read as 0).
  bool versioned = false;
};

// The first top-level element's first child is the list: its second
// attribute the version, each child element's "identifier" one entry (a
// child without one is skipped). Nothing when the text does not parse or
// has no such list element.
std::optional<QPKWhiteList> ParseQPKWhiteList(const std::string& text);

// "<Version>7</Version>" -> 7: the text trimmed of those tags, read as a
// decimal (0 when it holds none; saturated to int).
int ParseWhiteListVersion(const std::string& text);

// The white-list host of the language's family + the list's path with
// getversion filled in ("true": the version query, "false": the full list),
// then "&lan=" and the language.
std::wstring BuildQPKWhiteListUrl(const std::wstring& language, bool versionQuery);

// The file cipher's 8-byte key: setting "Keys.WhiteListKey" as UTF-8, padded
// with zero bytes or cut to 8. A secret: never logged. Its default must stay
// as shipped, since files written under it would otherwise be refreshed.
std::string WhiteListKey();

// Setting "WhiteList.DefaultIdentifiers", split at ",": the list used when the
// stored file deciphers to nothing.
std::vector<std::wstring> DefaultWhiteList();
