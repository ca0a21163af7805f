/*
 * Wraps rapidxml so that callers see only null-safe views in their own character type. Load copies
 * the text as UTF-8, walks it with NestsDeeperThan to refuse deep nesting, and only then lets the
 * recursive parser build its tree over that copy. Root hands out the first view, and Child and
 * Next move on through NextElement, which passes over nodes that are not elements. A view is a
 * bare pointer into the tree, so a new Load, even a failed one, or the end of the document leaves
 * earlier views dangling.
 */
#include "web/XmlDoc.h"

#include <rapidxml/rapidxml.hpp>

#include <cstring>
#include <exception>
#include <string_view>
#include <vector>

#include "common/CCodeOperation.h"

namespace ostrel_xml {

namespace {

using RxNode = rapidxml::xml_node<char>;
using RxAttr = rapidxml::xml_attribute<char>;

// Text crosses between the caller's strings and the UTF-8 of the document.
std::string ToUtf8(const std::string& s) { return s; }
std::string ToUtf8(const std::wstring& s) { return CCodeOperation::UnicodeToUTF_8(s); }

template <class Ch>
std::basic_string<Ch> FromUtf8(const char* s, size_t n);
template <>
std::string FromUtf8<char>(const char* s, size_t n) {
  return std::string(s, n);
}
template <>
std::wstring FromUtf8<wchar_t>(const char* s, size_t n) {
  return CCodeOperation::UTF_8ToUnicode(std::string(s, n));
}

bool SameName(const RxNode* n, std::string_view name) {
  return std::string_view(n->name(), n->name_size()) == name;
}

// The search starts at n itself, so callers pass the first candidate: first_node() for a child,
// next_sibling() for a sibling. A null name accepts any element.
const RxNode* NextElement(const RxNode* n, const std::string* name) {
  for (; n; n = n->next_sibling()) {
    if (n->type() == rapidxml::node_element && (!name || SameName(n, *name))) return n;
  }
  return nullptr;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// The parser's name classes.
bool IsNodeNameChar(char c) {
  // The zero terminator belongs to no name class, so the scanning loops below stop at the end of
  // the text without a length check.
  return c && !IsSpace(c) && c != '/' && c != '>' && c != '?';
}
bool IsAttrNameChar(char c) {
  return IsNodeNameChar(c) && c != '<' && c != '=' && c != '!';
}

// Walks the grammar the parser walks, without building anything, and tells
// whether it would descend deeper than `cap` elements. Where the parser
// would fail, the walk stops: the parse fails there too.
bool NestsDeeperThan(const char* p, int cap) {
  // A counter stands in for the parser's recursion, so the walk uses the same small stack for any
  // input.
  int depth = 0;
  auto skipPast = [&p](const char* end) {
    const char* hit = std::strstr(p, end);
    if (!hit) return false;
    p = hit + std::strlen(end);
    return true;
  };
  while (*p) {
    if (*p != '<') {
      ++p;
      continue;
    }
    ++p;
    if (*p == '/') {
      ++p;
      while (IsNodeNameChar(*p)) ++p;
      while (IsSpace(*p)) ++p;
      // The closing name is not compared with the opening one; only the count matters here.
      if (*p != '>' || depth == 0) return false;
      ++p;
      --depth;
    } else if (*p == '?') {
      ++p;  // the parser looks for "?>" after the '?', so "<?>" does not end here
      if (!skipPast("?>")) return false;
    } else if (*p == '!') {
      // p[2] is read only after p[1] proved to be '-', so the test never looks past the
      // terminator. The same holds for p[8] after the DOCTYPE match.
      if (p[1] == '-' && p[2] == '-') {
        p += 3;
        if (!skipPast("-->")) return false;
      } else if (std::strncmp(p + 1, "[CDATA[", 7) == 0) {
        p += 8;
        if (!skipPast("]]>")) return false;
      } else if (std::strncmp(p + 1, "DOCTYPE", 7) == 0 && IsSpace(p[8])) {
        p += 9;
        while (*p != '>') {
          if (!*p) return false;
          if (*p == '[') {
            ++p;
            // Counts nested brackets of the internal subset, so a '>' inside it does not end the
            // DOCTYPE. The loop's ++p also steps over the closing ']'.
            for (int level = 1; level > 0; ++p) {
              if (!*p) return false;
              if (*p == '[') ++level;
              if (*p == ']') --level;
            }
          } else {
            ++p;
          }
        }
        ++p;
      } else {
        if (!skipPast(">")) return false;
      }
    } else {
      const char* name = p;
      while (IsNodeNameChar(*p)) ++p;
      if (p == name) return false;
      while (IsSpace(*p)) ++p;
      // Attributes are walked, not skipped, because a quoted value may hold '>' or "/>": in <a
      // t="x>y"> the tag ends only at the last '>'.
      while (IsAttrNameChar(*p)) {
        while (IsAttrNameChar(*p)) ++p;
        while (IsSpace(*p)) ++p;
        if (*p != '=') return false;
        ++p;
        while (IsSpace(*p)) ++p;
        const char quote = *p;
        if (quote != '"' && quote != '\'') return false;
        ++p;
        while (*p && *p != quote) ++p;
        if (!*p) return false;
        ++p;
        while (IsSpace(*p)) ++p;
      }
      if (*p == '>') {
        ++p;
        // Only an element left open adds a level. With a cap of 2, "<a><b><c>" returns true at c,
        // while "<a><b><c/>" never goes past 2.
        if (++depth > cap) return true;
      } else if (p[0] == '/' && p[1] == '>') {
        p += 2;
      } else {
        return false;
      }
    }
  }
  return false;
}

}  // namespace

// ---- XmlNodeOf ----

template <class Ch>
bool XmlNodeOf<Ch>::IsElement() const {
  return node_ && node_->type() == rapidxml::node_element;
}

template <class Ch>
typename XmlNodeOf<Ch>::String XmlNodeOf<Ch>::Name() const {
  if (!node_) return String();
  return FromUtf8<Ch>(node_->name(), node_->name_size());
}

template <class Ch>
typename XmlNodeOf<Ch>::String XmlNodeOf<Ch>::Text() const {
  if (!node_) return String();
  // <a>x</a> gives "x" from the element's own value. <a><![CDATA[x]]></a> has no such value and
  // gives "x" from its first child node. That child may also be an element: <a><b>t</b></a> gives
  // "t".
  if (node_->value_size() > 0) return FromUtf8<Ch>(node_->value(), node_->value_size());
  const RxNode* first = node_->first_node();
  if (!first) return String();
  return FromUtf8<Ch>(first->value(), first->value_size());
}

template <class Ch>
XmlNodeOf<Ch> XmlNodeOf<Ch>::Child(const String& name) const {
  if (!node_) return XmlNodeOf();
  const std::string n = ToUtf8(name);
  // NextElement works on const nodes while a view stores a plain pointer. The cast only undoes
  // that, since the tree's nodes are not const objects.
  return XmlNodeOf(const_cast<RxNode*>(NextElement(node_->first_node(), &n)));
}

template <class Ch>
XmlNodeOf<Ch> XmlNodeOf<Ch>::Child() const {
  if (!node_) return XmlNodeOf();
  return XmlNodeOf(const_cast<RxNode*>(NextElement(node_->first_node(), nullptr)));
}

template <class Ch>
XmlNodeOf<Ch> XmlNodeOf<Ch>::FirstNode() const {
  return node_ ? XmlNodeOf(node_->first_node()) : XmlNodeOf();
}

template <class Ch>
XmlNodeOf<Ch> XmlNodeOf<Ch>::Next(const String& name) const {
  if (!node_) return XmlNodeOf();
  const std::string n = ToUtf8(name);
  return XmlNodeOf(const_cast<RxNode*>(NextElement(node_->next_sibling(), &n)));
}

template <class Ch>
XmlNodeOf<Ch> XmlNodeOf<Ch>::Next() const {
  if (!node_) return XmlNodeOf();
  return XmlNodeOf(const_cast<RxNode*>(NextElement(node_->next_sibling(), nullptr)));
}

template <class Ch>
std::vector<XmlNodeOf<Ch>> XmlNodeOf<Ch>::Children() const {
  std::vector<XmlNodeOf> out;
  for (XmlNodeOf c = Child(); c; c = c.Next()) out.push_back(c);
  return out;
}

template <class Ch>
std::vector<XmlNodeOf<Ch>> XmlNodeOf<Ch>::Children(const String& name) const {
  std::vector<XmlNodeOf> out;
  for (XmlNodeOf c = Child(name); c; c = c.Next(name)) out.push_back(c);
  return out;
}

template <class Ch>
typename XmlNodeOf<Ch>::String XmlNodeOf<Ch>::ChildText(const String& name) const {
  // A missing child is a null view, whose Text() is empty, so no test is needed here.
  return Child(name).Text();
}

// Tells a missing attribute from an empty one, which Attr reports alike.
template <class Ch>
bool XmlNodeOf<Ch>::HasAttr(const String& name) const {
  if (!node_) return false;
  const std::string n = ToUtf8(name);
  for (const RxAttr* a = node_->first_attribute(); a; a = a->next_attribute()) {
    if (std::string_view(a->name(), a->name_size()) == n) return true;
  }
  return false;
}

template <class Ch>
typename XmlNodeOf<Ch>::String XmlNodeOf<Ch>::Attr(const String& name) const {
  if (!node_) return String();
  const std::string n = ToUtf8(name);
  for (const RxAttr* a = node_->first_attribute(); a; a = a->next_attribute()) {
    if (std::string_view(a->name(), a->name_size()) == n)
      return FromUtf8<Ch>(a->value(), a->value_size());
  }
  return String();
}

template <class Ch>
typename XmlNodeOf<Ch>::String XmlNodeOf<Ch>::AttrAt(size_t index) const {
  if (!node_) return String();
  const RxAttr* a = node_->first_attribute();
  // Walks the linked list, so the cost grows with the index; a runs to null when the index is too
  // large.
  for (size_t i = 0; a && i < index; ++i) a = a->next_attribute();
  return a ? FromUtf8<Ch>(a->value(), a->value_size()) : String();
}

template <class Ch>
typename XmlNodeOf<Ch>::String XmlNodeOf<Ch>::AttrNameAt(size_t index) const {
  if (!node_) return String();
  const RxAttr* a = node_->first_attribute();
  for (size_t i = 0; a && i < index; ++i) a = a->next_attribute();
  return a ? FromUtf8<Ch>(a->name(), a->name_size()) : String();
}

template <class Ch>
size_t XmlNodeOf<Ch>::AttrCount() const {
  size_t n = 0;
  if (node_) {
    for (const RxAttr* a = node_->first_attribute(); a; a = a->next_attribute()) ++n;
  }
  return n;
}

// ---- XmlDocOf ----

template <class Ch>
struct XmlDocOf<Ch>::Impl {
  std::vector<char> text;  // the parser's nodes point into it
  rapidxml::xml_document<char> doc;
  bool loaded = false;
};

template <class Ch>
XmlDocOf<Ch>::XmlDocOf() : impl_(std::make_unique<Impl>()) {}

template <class Ch>
XmlDocOf<Ch>::XmlDocOf(const String& text) : XmlDocOf() {
  Load(text);
}

// Defaulted here and not in the header because unique_ptr needs the complete Impl to delete it.
template <class Ch>
XmlDocOf<Ch>::~XmlDocOf() = default;
// A move passes on the Impl pointer, so tree and text keep their addresses and existing views
// follow the new owner. The source is left without an Impl, which Load and Loaded allow for.
template <class Ch>
XmlDocOf<Ch>::XmlDocOf(XmlDocOf&&) noexcept = default;
template <class Ch>
XmlDocOf<Ch>& XmlDocOf<Ch>::operator=(XmlDocOf&&) noexcept = default;

template <class Ch>
bool XmlDocOf<Ch>::Load(const String& text) {
  if (!impl_) impl_ = std::make_unique<Impl>();
  Impl& d = *impl_;
  // The old tree goes first, because its nodes point into the text replaced below.
  d.doc.clear();
  d.loaded = false;
  const std::string bytes = ToUtf8(text);
  d.text.assign(bytes.begin(), bytes.end());
  // The parser finds the end by this zero, so a zero inside the text ends the document early. It
  // also makes data() valid for an empty text. Nothing may resize the vector after the parse.
  d.text.push_back('\0');
  // Has to run before the parse: a stack overflow in the parser could not be caught like a parse
  // error.
  if (NestsDeeperThan(d.text.data(), kXmlMaxDepth)) {
    d.text.clear();
    return false;
  }
  try {
    d.doc.template parse<rapidxml::parse_default>(d.text.data());
  } catch (const std::exception&) {
    // The parser may have built part of a tree before it threw; dropping it keeps Root null after
    // a failure.
    d.doc.clear();
    d.text.clear();
    return false;
  }
  d.loaded = true;
  return true;
}

template <class Ch>
bool XmlDocOf<Ch>::Loaded() const {
  return impl_ && impl_->loaded;
}

template <class Ch>
XmlNodeOf<Ch> XmlDocOf<Ch>::Root() const {
  if (!Loaded()) return Node();
  return Node(const_cast<RxNode*>(NextElement(impl_->doc.first_node(), nullptr)));
}

template <class Ch>
XmlNodeOf<Ch> XmlDocOf<Ch>::Root(const String& name) const {
  if (!Loaded()) return Node();
  const std::string n = ToUtf8(name);
  return Node(const_cast<RxNode*>(NextElement(impl_->doc.first_node(), &n)));
}

// The member definitions live in this file, so these two character types are the only ones other
// files can link against.
template class XmlNodeOf<char>;
template class XmlNodeOf<wchar_t>;
template class XmlDocOf<char>;
template class XmlDocOf<wchar_t>;

}  // namespace ostrel_xml
