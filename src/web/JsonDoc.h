// JSON answers: a scoped owner of a parsed cJSON document and the readers
// of one member.
//
// Readers look the key up with cJSON_GetObjectItem (case ignored); a null
// object, an empty key or a missing member gives the reader's default.
// Numbers never meet an undefined cast: out-of-range values saturate at the
// bounds of the result type, NaN gives 0, values in range are unchanged.
// All functions are thread-safe on distinct documents.
#pragma once

#include <cstdint>
#include <string>

#include "common/cJSON.h"

// Saturating conversions of a double: truncated toward zero in range, the
// type's bound beyond it, 0 for NaN.
int SaturateToInt(double value);

// atoi's reading of a text (also of XML values) with the result clamped to
// int instead of undefined on overflow.
int AtoiSaturating(const char* text);
int64_t SaturateToInt64(double value);

// A string member: its text read like atoi (saturating); a number member:
// its value truncated toward zero (saturating); anything else -1.
int GetJsonInt(const cJSON* object, const std::string& key);
// A string member: its text read like atof; a number member: its value;
// anything else 0.0. NaN gives 0.0, infinities the largest finite value of
// that sign.
double GetJsonDouble(const cJSON* object, const std::string& key);
// True exactly when the member's integer value is 1: the literal true, or a
// number that truncates to 1.
bool GetJsonBool(const cJSON* object, const std::string& key);
// A string member's UTF-8 text as wide text; anything else empty.
std::wstring GetJsonWString(const cJSON* object, const std::string& key);
// A string member's bytes as they stand; anything else empty.
std::string GetJsonString(const cJSON* object, const std::string& key);

// Owns one parsed document and deletes it when it goes away. Move-only.
class JsonDoc {
 public:
  JsonDoc() = default;
  // Parses the text as cJSON_Parse does (it ends at the first NUL).
  explicit JsonDoc(const std::string& text);
  ~JsonDoc();
  JsonDoc(JsonDoc&& other) noexcept;
  JsonDoc& operator=(JsonDoc&& other) noexcept;
  JsonDoc(const JsonDoc&) = delete;
  JsonDoc& operator=(const JsonDoc&) = delete;

  // Replaces the document; false (and no document) when the text is not JSON.
  bool Parse(const std::string& text);

  // The root, null when nothing parsed. Owned by this object.
  cJSON* Root() const { return root_; }
  explicit operator bool() const { return root_ != nullptr; }
  // The root's member (null when missing or no document).
  cJSON* Member(const std::string& key) const;

 private:
  cJSON* root_ = nullptr;
};
