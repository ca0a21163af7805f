#include "catalogue/RecommendSoftReader.h"

#include "common/CCodeOperation.h"
#include "common/CStrOperation.h"
#include "common/cJSON.h"

namespace {

struct JsonDoc {
  explicit JsonDoc(const std::string& text) : root(cJSON_ParseWithLength(text.data(), text.size())) {}
  ~JsonDoc() { cJSON_Delete(root); }
  JsonDoc(const JsonDoc&) = delete;
  JsonDoc& operator=(const JsonDoc&) = delete;
  cJSON* root;
};

const char* JsonString(const cJSON* object, const char* key) {
  const cJSON* item = cJSON_GetObjectItem(object, key);
  return cJSON_IsString(item) && item->valuestring != nullptr ? item->valuestring : nullptr;
}

ResponseInsertRecommendSoftMsg ReadElement(const cJSON* e) {
  ResponseInsertRecommendSoftMsg m;
  auto ansi = [&](const char* key, std::wstring& out) {
    if (const char* s = JsonString(e, key)) out = CCodeOperation::StringToWstring(s);
  };
  auto utf8 = [&](const char* key, std::wstring& out) {
    if (const char* s = JsonString(e, key)) out = CCodeOperation::UTF_8ToUnicode(s);
  };
  ansi("id", m.id);
  ansi("detailurl", m.detailurl);
  ansi("downloadurl", m.downloadurl);
  ansi("iconurl", m.iconurl);
  ansi("rating", m.rating);
  ansi("ratingnum", m.ratingnum);
  ansi("cateurl", m.cateurl);
  utf8("title", m.title);
  utf8("identifier", m.identifier);
  utf8("downnum", m.downnum);
  utf8("catename", m.catename);
  m.safetyTipsCodes = SafetyTipsCodes(m.downloadurl);
  return m;
}

void ReadSofts(const cJSON* softs, RecommendSoftList& out) {
  if (!cJSON_IsArray(softs)) return;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, softs) out.softs.push_back(ReadElement(element));
}

}  // namespace

std::vector<std::wstring> SafetyTipsCodes(const std::wstring& downloadUrl) {
  const std::wstring marker = L"safetyTipsCodes=";
  const size_t at = downloadUrl.find(marker);
  if (at == std::wstring::npos) return {};
  const size_t from = at + marker.size();
  const size_t end = downloadUrl.find(L'&', from);
  const std::wstring codes =
      downloadUrl.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from);
  return CStrOperation::parseStringsW(codes, L",", false);
}

RecommendSoftList ReadBuiltUrlAnswer(const std::string& answer) {
  RecommendSoftList out;
  JsonDoc doc(answer);
  const cJSON* result = cJSON_GetObjectItem(doc.root, "Result");
  if (result == nullptr) return out;
  ReadSofts(cJSON_GetObjectItem(result, "Soft"), out);
  return out;
}

RecommendSoftList ReadRequestUrlAnswer(const std::string& answer) {
  RecommendSoftList out;
  JsonDoc doc(answer);
  if (doc.root == nullptr) return out;
  if (const char* code = JsonString(doc.root, "Code")) {
    if (std::string(code) != "0") return out;
  }
  out.header = true;
  ReadSofts(cJSON_GetObjectItem(doc.root, "Soft"), out);
  return out;
}
