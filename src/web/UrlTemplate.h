// The one address formatter: a fixed path template filled with its values,
// the host of a kind and family in front (BuildWebUrl), then the joined
// query keys and a tail appended as text.
//
// Only the template is ever read as a format. Hosts, keys, values and the
// tail are text put in place, so a "%" in a setting or a value is sent as it
// stands; wherever no "%" occurs the address equals the printf form of
// template + keys byte for byte. Nothing is cut.
//
//   url = FormatWebUrl(WebHostKind::Main, HostFamilyForLanguage(lang),
//                      L"/App/Detail.aspx?position=%d&f_id=%d&p=%s&positionindex=%d",
//                      {1110012, item.f_id, L"soft", index},
//                      {{L"lan", lang}}, tail);
//
// Thread-safe; hosts are read from the settings at each call.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "web/WebHosts.h"

// One value of a template. Text is wide; narrow text is widened by the
// caller with the conversion its feature names, so no value's code page is
// guessed here.
class UrlValue {
 public:
  UrlValue(int v) : kind_(Kind::Integer), integer_(v) {}
  UrlValue(long v) : kind_(Kind::Integer), integer_(v) {}
  UrlValue(long long v) : kind_(Kind::Integer), integer_(v) {}
  UrlValue(double v) : kind_(Kind::Real), real_(v) {}
  UrlValue(std::wstring v) : kind_(Kind::Text), text_(std::move(v)) {}
  UrlValue(const wchar_t* v) : kind_(Kind::Text), text_(v ? v : L"") {}
  UrlValue(bool) = delete;  // say 0/1 or "true"/"false" as the feature sends it
  UrlValue(const char*) = delete;
  UrlValue(const std::string&) = delete;

  // The value as the conversion puts it: "%d" a decimal integer (a real
  // truncated, saturating), "%f" six decimals in the "C" locale, "%s"/"%S"
  // text (a number in its "%d"/"%f" form).
  std::wstring Render(wchar_t conversion) const;

 private:
  enum class Kind { Integer, Real, Text };
  Kind kind_;
  long long integer_ = 0;
  double real_ = 0.0;
  std::wstring text_;
};

// Query keys in order: {{L"lan", language}, {L"proj", projectId}}.
using UrlKeys = std::vector<std::pair<std::wstring, std::wstring>>;

// The template with "%s", "%S", "%d" and "%f" replaced by the values in
// order and "%%" by "%". A conversion without a value gives nothing; any
// other "%" sequence is copied as it stands; surplus values are dropped.
std::wstring FillUrlTemplate(const std::wstring& pathTemplate,
                             const std::vector<UrlValue>& values);

// BuildWebUrl(kind, family, filled template) + JoinUrlParams(keys) + tail.
std::wstring FormatWebUrl(WebHostKind kind, WebHostFamily family,
                          const std::wstring& pathTemplate,
                          const std::vector<UrlValue>& values, const UrlKeys& keys = {},
                          const std::wstring& tail = std::wstring());
// The same as UTF-8, for the narrow URLs of the HTTP layers.
std::string FormatWebUrlUtf8(WebHostKind kind, WebHostFamily family,
                             const std::wstring& pathTemplate,
                             const std::vector<UrlValue>& values, const UrlKeys& keys = {},
                             const std::wstring& tail = std::wstring());
