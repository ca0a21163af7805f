// Readers the content features share for their XML and JSON answers, and the
// fixed-length key settings. Every reader takes the answer as received and
// never throws: a malformed answer is a failed read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One child element of an XML answer's root: its name and the text of its
// first child node (empty for an element without one, such as <ImageUrl/>).
struct XmlField {
  std::string name;
  std::string value;
};

// The root's child elements in document order. False (and `out` empty) for
// a malformed answer, one without a root element, or one nested deeper than
// any answer of these services (256 levels).
bool ReadXmlRootFields(const std::string& answer, std::vector<XmlField>& out);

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

// atoi's reading (blanks, sign, leading digits; 0 when none) with the value
// saturated at the int bounds instead of overflowing.
int AtoiSaturated(const std::string& text);

// A number as int: saturated at the bounds, NaN gives 0.
int JsonNumberToInt(double value);

// The pattern with each "%s", in order, replaced by the next value as text
// (a value is never read as a format; missing values give empty text).
// Nothing is cut.
std::wstring FillPathPattern(const std::wstring& pattern, const std::vector<std::wstring>& values);

// A secret or constant of a fixed byte length, read from a setting (UTF-8),
// cut or zero-padded to `bytes`. Never logged.
std::string ReadKeySetting(const wchar_t* key, const wchar_t* fallback, size_t bytes);
