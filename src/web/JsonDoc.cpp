/*
 * Reads single members out of a cJSON tree and turns them into C++ values. Each reader finds its
 * member through one lookup helper and branches on the cJSON type; numbers are then clamped or
 * made finite on the way out. JsonDoc owns the tree, so pointers from Root and Member die with the
 * next Parse, a move assignment into the object or its destruction, while the text readers return
 * copies.
 */
#include "web/JsonDoc.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "common/CCodeOperation.h"
#include "web/DecimalText.h"

namespace {

const cJSON* Find(const cJSON* object, const std::string& key) {
  if (!object || key.empty()) return nullptr;
  return cJSON_GetObjectItem(object, key.c_str());
}

double Finite(double v) {
  if (std::isnan(v)) return 0.0;
  if (std::isinf(v)) return v > 0 ? DBL_MAX : -DBL_MAX;
  return v;
}

}  // namespace

int AtoiSaturating(const char* text) { return DecimalToIntSaturating(std::string_view(text)); }

int SaturateToInt(double value) {
  if (std::isnan(value)) return 0;
  // Both int bounds are exact as doubles, so only values that fit reach the cast: 3e9 gives
  // INT_MAX, -2.9 gives -2.
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

int64_t SaturateToInt64(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 is exact as a double; INT64_MAX is not.
  if (value >= 9223372036854775808.0) return INT64_MAX;
  if (value <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(value);
}

int GetJsonInt(const cJSON* object, const std::string& key) {
  const cJSON* m = Find(object, key);
  if (!m) return -1;
  if (cJSON_IsString(m) && m->valuestring) return AtoiSaturating(m->valuestring);
  if (cJSON_IsNumber(m)) return SaturateToInt(m->valuedouble);
  // Literals, arrays and objects end here too, so a caller cannot tell them from a real -1.
  return -1;
}

double GetJsonDouble(const cJSON* object, const std::string& key) {
  const cJSON* m = Find(object, key);
  if (!m) return 0.0;
  if (cJSON_IsString(m) && m->valuestring) return Finite(std::strtod(m->valuestring, nullptr));
  if (cJSON_IsNumber(m)) return Finite(m->valuedouble);
  return 0.0;
}

bool GetJsonBool(const cJSON* object, const std::string& key) {
  const cJSON* m = Find(object, key);
  if (!m) return false;
  if (cJSON_IsTrue(m)) return true;
  // 1.9 truncates to 1 and counts as true; 2, 0.5 and the string "1" do not.
  return cJSON_IsNumber(m) && SaturateToInt(m->valuedouble) == 1;
}

std::wstring GetJsonWString(const cJSON* object, const std::string& key) {
  const cJSON* m = Find(object, key);
  if (!m || !cJSON_IsString(m) || !m->valuestring) return std::wstring();
  return CCodeOperation::UTF_8ToUnicode(m->valuestring);
}

std::string GetJsonString(const cJSON* object, const std::string& key) {
  const cJSON* m = Find(object, key);
  if (!m || !cJSON_IsString(m) || !m->valuestring) return std::string();
  return m->valuestring;
}

JsonDoc::JsonDoc(const std::string& text) { Parse(text); }

JsonDoc::~JsonDoc() { cJSON_Delete(root_); }

// The source is left null, so each tree keeps exactly one deleter.
JsonDoc::JsonDoc(JsonDoc&& other) noexcept : root_(std::exchange(other.root_, nullptr)) {}

JsonDoc& JsonDoc::operator=(JsonDoc&& other) noexcept {
  if (this != &other) {
    cJSON_Delete(root_);
    root_ = std::exchange(other.root_, nullptr);
  }
  return *this;
}

bool JsonDoc::Parse(const std::string& text) {
  // The old tree goes first, even when the new text then fails to parse.
  cJSON_Delete(root_);
  root_ = cJSON_Parse(text.c_str());
  return root_ != nullptr;
}

cJSON* JsonDoc::Member(const std::string& key) const {
  if (!root_ || key.empty()) return nullptr;
  return cJSON_GetObjectItem(root_, key.c_str());
}
