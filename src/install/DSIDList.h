// The account-id list file ("DSIDs.xml"): a document whose first element
// holds "ver" (the list's version) and "uids" (the ids, separated by ",").
// A pure function over the file's bytes, shared by the loader and the fetch
// worker (which stores an answer only when it reads as a whole list).
#pragma once

#include <optional>
#include <string>
#include <vector>

struct DSIDList {
  std::optional<std::wstring> version;             // the "ver" text, when present
  std::optional<std::vector<std::wstring>> dsids;  // the "uids" split at ",", when present
};

// Nothing when the text is no well-formed document or has no element.
std::optional<DSIDList> ParseDSIDList(const std::string& text);

// True for an answer that may replace the file: it parses and its first
// element has both "ver" and "uids".
bool IsWholeDSIDList(const std::string& text);
