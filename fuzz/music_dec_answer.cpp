// The music decoder service answer over arbitrary bytes: the reader never
// throws or reads outside its input, and an address comes only out of a
// JSON object.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "install/GetMusicDecThread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string url = ReadMusicDecFileUrl(bytes);
  if (!url.empty()) ostrel_fuzz::Require(bytes.find('{') != std::string::npos);
  ostrel_fuzz::Require(url.size() <= size);
  return 0;
}
