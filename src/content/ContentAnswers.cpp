#include "content/ContentAnswers.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <rapidxml/rapidxml.hpp>

#include "common/CCodeOperation.h"
#include "common/CNetOperation.h"
#include "win32/Settings.h"

namespace {

// The parser recurses once per nesting level, so a hostile answer of a few
// megabytes of "<a>" would overflow a worker's stack. Real answers nest two
// levels deep.
constexpr int kMaxXmlDepth = 256;

// The deepest element nesting of the text, skipping comments, CDATA,
// declarations and quoted attribute values; it never counts less than the
// parser would nest. Stops counting once past `limit`.
int XmlNestingDepth(const std::string& text, int limit) {
  int depth = 0;
  int deepest = 0;
  size_t i = 0;
  auto skipPast = [&](const char* end) {
    const size_t at = text.find(end, i);
    i = at == std::string::npos ? text.size() : at + std::char_traits<char>::length(end);
  };
  while (i < text.size() && deepest <= limit) {
    if (text[i] != '<') {
      ++i;
      continue;
    }
    if (text.compare(i, 4, "<!--") == 0) {
      skipPast("-->");
    } else if (text.compare(i, 9, "<![CDATA[") == 0) {
      skipPast("]]>");
    } else if (text.compare(i, 2, "<!") == 0 || text.compare(i, 2, "<?") == 0) {
      skipPast(">");
    } else if (text.compare(i, 2, "</") == 0) {
      if (depth > 0) --depth;
      skipPast(">");
    } else {
      // An opening tag: to its ">", quotes honoured; "/>" opens nothing.
      char quote = 0;
      size_t j = i + 1;
      for (; j < text.size(); ++j) {
        const char c = text[j];
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      if (j >= text.size() || text[j - 1] != '/') deepest = std::max(deepest, ++depth);
      i = j + 1;
    }
  }
  return deepest;
}

}  // namespace

bool ReadXmlRootFields(const std::string& answer, std::vector<XmlField>& out) {
  out.clear();
  if (XmlNestingDepth(answer, kMaxXmlDepth) > kMaxXmlDepth) return false;
  // rapidxml parses in place and needs a terminated, writable copy.
  std::vector<char> text(answer.begin(), answer.end());
  text.push_back('\0');
  rapidxml::xml_document<> doc;
  try {
    doc.parse<rapidxml::parse_validate_closing_tags>(text.data());
  } catch (const rapidxml::parse_error&) {
    return false;
  }
  const rapidxml::xml_node<>* root = doc.first_node();
  while (root != nullptr && root->type() != rapidxml::node_element) root = root->next_sibling();
  if (root == nullptr) return false;
  for (const rapidxml::xml_node<>* child = root->first_node(); child != nullptr;
       child = child->next_sibling()) {
    if (child->type() != rapidxml::node_element) continue;
    XmlField field;
    field.name.assign(child->name(), child->name_size());
    if (const rapidxml::xml_node<>* first = child->first_node())
      field.value.assign(first->value(), first->value_size());
    out.push_back(std::move(field));
  }
  return true;
}

TutorialReply ReadTutorialReply(const std::string& answer) {
  TutorialReply reply;
  if (answer.empty()) return reply;
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> json(
      cJSON_ParseWithLength(answer.data(), answer.size()), &cJSON_Delete);
  if (!json) return reply;
  reply.parsed = true;
  if (!cJSON_IsObject(json.get())) return reply;
  // cJSON_GetObjectItem compares member names without case.
  if (const cJSON* code = cJSON_GetObjectItem(json.get(), "code")) {
    reply.hasCode = true;
    if (cJSON_IsNumber(code)) reply.code = code->valuedouble;
  }
  const cJSON* url = cJSON_GetObjectItem(json.get(), "url");
  if (cJSON_IsString(url) && url->valuestring != nullptr) reply.url = url->valuestring;
  return reply;
}

TutorialReply FetchTutorialReply(const std::string& url) {
  return ReadTutorialReply(CNetOperation::Get(url, true));
}

int AtoiSaturated(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) break;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

int JsonNumberToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

std::wstring FillPathPattern(const std::wstring& pattern, const std::vector<std::wstring>& values) {
  std::wstring out;
  size_t next = 0;
  size_t from = 0;
  for (size_t at = pattern.find(L"%s"); at != std::wstring::npos; at = pattern.find(L"%s", from)) {
    out.append(pattern, from, at - from);
    if (next < values.size()) out += values[next];
    ++next;
    from = at + 2;
  }
  out.append(pattern, from, std::wstring::npos);
  return out;
}

std::string ReadKeySetting(const wchar_t* key, const wchar_t* fallback, size_t bytes) {
  std::string value = CCodeOperation::UnicodeToUTF_8(ostrel_platform::GetSetting(key, fallback));
  value.resize(bytes, '\0');
  return value;
}
