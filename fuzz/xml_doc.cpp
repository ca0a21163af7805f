// XML documents over arbitrary bytes, narrow and (through wide text) wide:
// a load either fails with every view null or gives a tree whose every
// element, attribute and text can be read; nesting never runs the parser's
// recursion past the depth cap.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "common/CCodeOperation.h"
#include "web/XmlDoc.h"

namespace {

using ostrel_fuzz::Require;

template <class Node>
size_t Walk(const Node& node, int depth) {
  Require(depth <= kXmlMaxDepth);
  size_t seen = node.Name().size() + node.Text().size();
  for (size_t i = 0; i <= node.AttrCount(); ++i) seen += node.AttrAt(i).size();
  seen += node.FirstNode().Text().size();
  for (const Node& child : node.Children()) {
    Require(child.IsElement());
    seen += child.Attr(child.Name()).size() + Walk(child, depth + 1);
  }
  return seen;
}

template <class Doc>
void Check(const typename Doc::String& text) {
  Doc doc;
  const bool ok = doc.Load(text);
  Require(ok == doc.Loaded());
  if (!ok) {
    Require(!doc.Root());
    return;
  }
  for (auto root = doc.Root(); root; root = root.Next()) Walk(root, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Check<XmlDoc>(bytes);
  Check<XmlDocW>(CCodeOperation::UTF_8ToUnicode(bytes));
  return 0;
}
