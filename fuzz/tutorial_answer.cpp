// The tutorial-service reader over arbitrary text: members only from a JSON
// object, code kept within int.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "content/ContentAnswers.h"
#include "content/GuideInfoThreads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  const TutorialReply reply = ReadTutorialReply(answer);
  if (!reply.parsed) ostrel_fuzz::Require(!reply.hasCode && !reply.url);
  TutorialAnswer out;
  ParseTutorialAnswer(answer, out);
  if (!reply.hasCode) ostrel_fuzz::Require(out.code == -1);
  return 0;
}
