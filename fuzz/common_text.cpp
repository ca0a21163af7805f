// Text decoders of the common-utility library fed with arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/CCodeOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "common/CVersion.h"
#include "common/CVxBase64.h"

// Passes one input through the UTF-8, GB2312, URL, version, DES and Base64 code. Most results are
// dropped, so those calls can fail only by crashing; Base64 also has its output length checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built with an explicit size, so NUL bytes inside the input reach the decoders too.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::wstring wide = CCodeOperation::UTF_8ToUnicode(bytes);
  (void)CCodeOperation::UnicodeToUTF_8(wide);
  (void)CCodeOperation::UnicodeToGB2312(CCodeOperation::GB2312ToUnicode(bytes));
  (void)CNetOperation::URLDecode(bytes);
  (void)CNetOperation::UnicodeURLDecode(wide);
  std::string host, path;
  (void)CNetOperation::ParseUrl(bytes, host, path);
  (void)CNetOperation::GetUrlHost(bytes);
  (void)CVersion(bytes).ToString();
  (void)CStrOperation::DecryptDes(bytes, "fuzz-key");
  // The decoder must write exactly the length it announced.
  const std::string text = bytes.substr(0, bytes.find('\0'));
  // The announced length sizes the buffer before decoding, so a larger write would overrun it.
  std::string out(static_cast<size_t>(CVxBase64::Base64decode_len(text)), '\0');
  if (CVxBase64::Base64decode(out.data(), text) != static_cast<int>(out.size())) __builtin_trap();
  return 0;
}
