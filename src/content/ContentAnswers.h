// Pieces the content features share: the reader of the tutorial service's
// JSON answers and the fixed-length key settings. Readers take the answer
// as received and never throw.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The members of a tutorial-service answer, looked up without regard to case
// ("Code" and "code" are one member).
struct TutorialReply {
  bool parsed = false;             // the answer is JSON
  bool hasCode = false;            // a member "code" of any type
  std::optional<double> code;      // its value when a number
  std::optional<std::string> url;  // member "url" when a string, as received
};

TutorialReply ReadTutorialReply(const std::string& answer);

// GET (following redirects) of a finished address, then ReadTutorialReply.
TutorialReply FetchTutorialReply(const std::string& url);

// A secret or constant of a fixed byte length, read from a setting (UTF-8),
// cut or zero-padded to `bytes`. Never logged.
std::string ReadKeySetting(const wchar_t* key, const wchar_t* fallback, size_t bytes);
