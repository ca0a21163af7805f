// The framework's INI text (host settings file, keyed store file).
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/CCodeOperation.h"
#include "framework/IniText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using ostrel_framework::IniText;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::wstring text = CCodeOperation::UTF_8ToUnicode(bytes);
  for (const auto& section : IniText::Parse(text)) {
    for (const auto& [key, value] : section.entries) {
      std::wstring plain = IniText::Unescape(value);
      (void)IniText::SameName(key, section.name);
      // Escaping must round-trip whatever the value holds.
      if (IniText::Unescape(IniText::Escape(plain)) != plain) __builtin_trap();
    }
  }
  // Any text at all survives Escape then Unescape.
  if (IniText::Unescape(IniText::Escape(text)) != text) __builtin_trap();
  return 0;
}
