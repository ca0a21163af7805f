// The vote-configuration readers over arbitrary text: the root attributes,
// every "VoteConfig" child read as the hover worker reads it, the first
// child node as the question configuration reads it, and "PostInfo".
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "common/CCodeOperation.h"
#include "content/VoteConfig.h"

using ostrel_fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring text =
      CCodeOperation::UTF_8ToUnicode(std::string(reinterpret_cast<const char*>(data), size));
  XmlDocW doc;
  if (!doc.Load(text)) return 0;
  const XmlNodeW root = doc.Root();
  (void)VoteConfig::NoticeEnabled(root);
  (void)VoteConfig::FunctionDisabled(root);
  for (const XmlNodeW& child : root.Children(L"VoteConfig")) {
    const int n = VoteConfig::UsableVersionCount(child);
    Require(n >= 0 && static_cast<size_t>(n) <= child.AttrCount());
    ResponseIsShowQuestionHoverMsg msg;
    VoteConfig::ReadQuestion(child, msg);
    for (const QuestionHoverModule& m : msg.modules) Require(m.first.empty() && m.fifth.empty());
  }
  VoteConfig::PostFields post;
  for (const XmlNodeW& info : root.FirstNode().Children(L"PostInfo"))
    VoteConfig::ReadPostInfo(info, post);
  (void)VoteConfig::CutAtLastDot(text);
  return 0;
}
