/*
 * Turns a service's JSON answer into plain values and a setting into a byte string of exact
 * length.
 */
#include "content/ContentAnswers.h"

#include "common/CCodeOperation.h"
#include "common/CNetOperation.h"
#include "web/JsonDoc.h"
#include "win32/Settings.h"

TutorialReply ReadTutorialReply(const std::string& answer) {
  TutorialReply reply;
  if (answer.empty()) return reply;
  const JsonDoc json(answer);
  if (!json) return reply;
  reply.parsed = true;
  // An array or a bare number is valid JSON too, so parsed stays true while the members stay
  // unset.
  if (!cJSON_IsObject(json.Root())) return reply;
  if (const cJSON* code = json.Member("code")) {
    reply.hasCode = true;
    if (cJSON_IsNumber(code)) reply.code = code->valuedouble;
  }
  const cJSON* url = json.Member("url");
  if (cJSON_IsString(url) && url->valuestring != nullptr) reply.url = url->valuestring;
  return reply;
}

TutorialReply FetchTutorialReply(const std::string& url) {
  return ReadTutorialReply(CNetOperation::Get(url, true));
}

std::string ReadKeySetting(const wchar_t* key, const wchar_t* fallback, size_t bytes) {
  std::string value = CCodeOperation::UnicodeToUTF_8(ostrel_platform::GetSetting(key, fallback));
  // The length counts UTF-8 bytes: with bytes = 8, a six-letter ASCII value gets two zero bytes.
  value.resize(bytes, '\0');
  return value;
}
