// XML documents of web answers and files, read through null-safe views.
//
// A document owns a zero-terminated copy of the text that the parser works
// in place on; every view points into it and lives no longer than the
// document. A text that does not parse (or nests deeper than kXmlMaxDepth)
// is a failed load: Load returns false and every view of the document is
// null. A null view answers every question with "nothing": an empty name,
// text or attribute, a null child. Nothing throws.
//
// Both forms parse UTF-8. The wide form takes wide text, parses its UTF-8
// form and answers in wide text: the parser's own wide mode reads only the
// low byte of each character, so a CJK character could end a text or an
// attribute value.
//
// Names compare exactly (case counts). A document and its views are for one
// thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace rapidxml {
template <class Ch>
class xml_node;
}  // namespace rapidxml

// Deeper documents are refused: the parser descends recursively.
constexpr int kXmlMaxDepth = 256;

namespace ostrel_xml {

// Strings in and out: narrow (UTF-8) or wide.
template <class Ch>
class XmlNodeOf {
 public:
  using String = std::basic_string<Ch>;

  XmlNodeOf() = default;

  bool IsNull() const { return node_ == nullptr; }
  explicit operator bool() const { return node_ != nullptr; }
  // An element (not text, CDATA or another kind of node).
  bool IsElement() const;

  String Name() const;
  // The element's own text; when that is empty, the text of its first child
  // node (so a CDATA section reads as text). Entities are decoded.
  String Text() const;

  // First child element with that name; Child() the first of any name.
  XmlNodeOf Child(const String& name) const;
  XmlNodeOf Child() const;
  // First child node of any kind (element, text, CDATA).
  XmlNodeOf FirstNode() const;
  // Next sibling element with that name; Next() the next of any name.
  XmlNodeOf Next(const String& name) const;
  XmlNodeOf Next() const;
  // Child elements in document order, all or those with the name.
  std::vector<XmlNodeOf> Children() const;
  std::vector<XmlNodeOf> Children(const String& name) const;
  // Text of the first child element with that name (its Text()).
  String ChildText(const String& name) const;

  bool HasAttr(const String& name) const;
  // Value of the attribute, empty when missing.
  String Attr(const String& name) const;
  // Value of the attribute at 0-based position, empty when there is none.
  String AttrAt(size_t index) const;
  // Name of the attribute at 0-based position, empty when there is none.
  String AttrNameAt(size_t index) const;
  size_t AttrCount() const;

 private:
  template <class>
  friend class XmlDocOf;
  explicit XmlNodeOf(rapidxml::xml_node<char>* node) : node_(node) {}

  rapidxml::xml_node<char>* node_ = nullptr;
};

template <class Ch>
class XmlDocOf {
 public:
  using String = std::basic_string<Ch>;
  using Node = XmlNodeOf<Ch>;

  XmlDocOf();
  // Loads the text; see Load.
  explicit XmlDocOf(const String& text);
  ~XmlDocOf();
  XmlDocOf(XmlDocOf&&) noexcept;
  XmlDocOf& operator=(XmlDocOf&&) noexcept;
  XmlDocOf(const XmlDocOf&) = delete;
  XmlDocOf& operator=(const XmlDocOf&) = delete;

  // Parses a copy of the text (a leading UTF-8 byte-order mark is skipped),
  // dropping what was loaded before. False when it does not parse; the
  // document is then empty. An empty text parses to a document without a
  // root.
  bool Load(const String& text);
  bool Loaded() const;

  // First top-level element (any name), or the first with that name.
  Node Root() const;
  Node Root(const String& name) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

extern template class XmlNodeOf<char>;
extern template class XmlNodeOf<wchar_t>;
extern template class XmlDocOf<char>;
extern template class XmlDocOf<wchar_t>;

}  // namespace ostrel_xml

// Narrow documents take UTF-8 bytes; wide documents wide text.
using XmlDoc = ostrel_xml::XmlDocOf<char>;
using XmlNode = ostrel_xml::XmlNodeOf<char>;
using XmlDocW = ostrel_xml::XmlDocOf<wchar_t>;
using XmlNodeW = ostrel_xml::XmlNodeOf<wchar_t>;
