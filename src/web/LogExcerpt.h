// What a log line may show of text that came from outside. The log writes
// each line whole under its lock and keeps files of a bounded size, so an
// answer or page goes in as an excerpt with its length; the "pi" value of
// the common query tail (device identifiers, enciphered under a key anyone
// can read) never goes in; and a name the module refused goes in with its
// control characters escaped, so it cannot forge or split lines.
#pragma once

#include <cstddef>
#include <string>

namespace LogExcerpt {

// Default of the setting "Log.ExcerptBytes": the most bytes of one answer or
// page a log line shows.
constexpr long long kDefaultBytes = 4096;

// The setting; a negative value reads as 0.
size_t MaxBytes();

// The first MaxBytes() bytes of body, not cutting a UTF-8 sequence.
std::string Head(const std::string& body);

// "(N bytes) " for a body shown whole, "(N bytes, first M shown) " for a cut
// one, so the line tells its length even when the log cuts it.
std::wstring LengthNote(size_t length, size_t shown);

// LengthNote + widen(Head(body)): the excerpt of an answer or page, widened
// as the caller's line widens the whole (`widen` takes a narrow string).
template <class Widen>
std::wstring Of(const std::string& body, Widen&& widen) {
  const std::string head = Head(body);
  return LengthNote(body.size(), head.size()) + widen(head);
}
// The same, widened with the ANSI code page.
std::wstring Of(const std::string& body);

// The text with the value of every "pi" query key (after "?", "&" or at the
// start) replaced by "<hidden>".
std::wstring MaskPi(const std::wstring& text);
std::string MaskPi(const std::string& text);

// The text with control characters (C0, DEL, C1, the line and paragraph
// separators) and backslashes written as escapes: \n, \r, \t, \\ and \uXXXX.
std::wstring EscapeControls(const std::wstring& text);

}  // namespace LogExcerpt
