/*
 * Turns the JSON text of a recommendation list into one message per application. Both public
 * readers differ only in where they find the "Soft" array and in when they accept the answer;
 * ReadSofts and ReadElement do the shared work. An element is never dropped for lacking a member,
 * it just gets empty texts.
 */
#include "catalogue/RecommendSoftReader.h"

#include "common/CCodeOperation.h"
#include "common/CStrOperation.h"
#include "common/cJSON.h"
#include "web/JsonDoc.h"

namespace {

// Only members that are JSON strings are read; the readers answer any other
// as empty.
ResponseInsertRecommendSoftMsg ReadElement(const cJSON* e) {
  ResponseInsertRecommendSoftMsg m;
  auto ansi = [&](const char* key) { return CCodeOperation::StringToWstring(GetJsonString(e, key)); };
  m.id = ansi("id");
  m.detailurl = ansi("detailurl");
  m.downloadurl = ansi("downloadurl");
  m.iconurl = ansi("iconurl");
  m.rating = ansi("rating");
  m.ratingnum = ansi("ratingnum");
  m.cateurl = ansi("cateurl");
  m.title = GetJsonWString(e, "title");
  m.identifier = GetJsonWString(e, "identifier");
  m.downnum = GetJsonWString(e, "downnum");
  m.catename = GetJsonWString(e, "catename");
  // Derived from the download address, so it must come after downloadurl is filled.
  m.safetyTipsCodes = SafetyTipsCodes(m.downloadurl);
  return m;
}

void ReadSofts(const cJSON* softs, RecommendSoftList& out) {
  if (!cJSON_IsArray(softs)) return;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, softs) out.softs.push_back(ReadElement(element));
}

}  // namespace

// For "a?safetyTipsCodes=3,7&b=1" the text between the marker and "&" is "3,7", split into "3" and
// "7". Without a following "&" the codes run to the end; without the marker the result is empty.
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
  const cJSON* result = doc.Member("Result");
  if (result == nullptr) return out;
  ReadSofts(cJSON_GetObjectItem(result, "Soft"), out);
  return out;
}

RecommendSoftList ReadRequestUrlAnswer(const std::string& answer) {
  RecommendSoftList out;
  JsonDoc doc(answer);
  if (!doc) return out;
  const cJSON* code = doc.Member("Code");
  // Only a string can reject the answer: a missing or numeric "Code" passes.
  if (cJSON_IsString(code) && GetJsonString(doc.Root(), "Code") != "0") return out;
  out.header = true;
  ReadSofts(doc.Member("Soft"), out);
  return out;
}
