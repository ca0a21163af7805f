/*
 * Checks loading XML text into a document and reading it through node views, for both narrow and
 * wide text. Load says whether the text was accepted, and Root, Child, Next and FirstNode then
 * lead from view to view. A step that finds nothing gives a null view which answers every query
 * with an empty result, so callers can chain steps and test just the last one. Views point into
 * storage the document owns, so they depend on it staying alive and not being reloaded.
 */
#include "web/XmlDoc.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Loading and having a root are separate expectations, because text without any element can still
// load.
struct LoadCase {
  const char* name;
  // A std::string rather than a C string, since one case holds a NUL byte in the middle.
  std::string text;
  bool loads;
  const char* rootName;  // empty: no root
};

// Builds depth elements, one inside the other: Nested(2) gives "<a><a></a></a>".
std::string Nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<a>";
  for (int i = 0; i < depth; ++i) s += "</a>";
  return s;
}

TEST(XmlDocTest, LoadsWithAndWithoutRootAndRefusesMalformedText) {
  // Empty text, a lone declaration and a lone comment load but have no root. The HTML error page
  // fails because its br is never closed, which keeps such a page from passing as an answer. The
  // NUL case gives its length, 3 + 1 + 4 = 8, because a plain literal would end at the NUL.
  const std::vector<LoadCase> cases = {
      {"root with declaration", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Result/>", true,
       "Result"},
      {"root after comment and doctype", "<!-- c --><!DOCTYPE r [<!ENTITY x \"y\">]><r>t</r>",
       true, "r"},
      {"byte-order mark", "\xEF\xBB\xBF<content><url>u</url></content>", true, "content"},
      {"empty text", "", true, ""},
      {"declaration only", "<?xml version=\"1.0\"?>", true, ""},
      {"comment only", "  <!-- nothing -->  ", true, ""},
      {"unclosed element", "<a><b></b>", false, ""},
      {"cut in a tag", "<a><b x=\"1", false, ""},
      {"unquoted attribute", "<a x=1/>", false, ""},
      {"text at the top", "not xml at all", false, ""},
      {"html page", "<html><body>500 Internal Server Error<br></body></html>", false, ""},
      {"entity out of range", "<a>&#x110000;</a>", false, ""},
      {"closing tag only", "</a>", false, ""},
      {"nul inside", std::string("<a>\0</a>", 8), false, ""},
      {"deepest accepted", Nested(kXmlMaxDepth), true, "a"},
      {"too deep", Nested(kXmlMaxDepth + 1), false, ""},
      {"deep opens hidden in attributes do not count",
       "<r v=\"" + Nested(kXmlMaxDepth + 5) + "\"/>", true, "r"},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    XmlDoc doc;
    EXPECT_EQ(doc.Load(c.text), c.loads);
    EXPECT_EQ(doc.Loaded(), c.loads);
    EXPECT_EQ(doc.Root().Name(), c.rootName);
    // An empty rootName stands for "no root", so the view must convert to false exactly then.
    EXPECT_EQ(static_cast<bool>(doc.Root()), *c.rootName != '\0');
  }
}

// Deep enough that a parse would overflow the stack: each text hides the
// deep part from a careless scan.
TEST(XmlDocTest, DeepNestingIsRefusedBeforeParsing) {
  std::string open;
  for (int i = 0; i < 100000; ++i) open += "<a x='1'>";
  const std::string deep = Nested(100000);
  // In the third case the comment opener lies inside the instruction, so the nesting after "?>" is
  // real markup. In the fifth the "/>" is part of a quoted value and closes nothing.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"opens without closes", open},
      {"balanced", deep},
      {"instruction ending in a comment", "<?><!-- ?>" + deep + "-->"},
      {"quote in an attribute name", "<r a\"b='x'>" + deep + "</r>"},
      {"self-closing look-alike in a value", "<r v='/>'>" + open},
      {"doctype with brackets", "<!DOCTYPE r [<!x [ ] >]>" + deep},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    XmlDoc doc;
    EXPECT_FALSE(doc.Load(text));
    EXPECT_FALSE(doc.Root());
  }
}

TEST(XmlDocTest, ReadsChildrenAttributesTextAndCdata) {
  XmlDoc doc(
      "<Result a=\"1\" b='two' c=\"&lt;&amp;&quot;\">"
      "<StatusCode>1</StatusCode>"
      "<Url><![CDATA[http://h/p?x=1&y=<2>]]></Url>"
      "<Item identifier=\"com.a\"/><Other/><Item identifier=\"com.b\">x</Item>"
      "<Empty></Empty>"
      "</Result>");
  ASSERT_TRUE(doc.Loaded());
  const XmlNode root = doc.Root("Result");
  ASSERT_TRUE(root);
  EXPECT_TRUE(root.IsElement());
  EXPECT_EQ(root.ChildText("StatusCode"), "1");
  // CDATA content comes back without its wrapper, and its '&' and '<' are taken literally.
  EXPECT_EQ(root.ChildText("Url"), "http://h/p?x=1&y=<2>");
  EXPECT_EQ(root.ChildText("statuscode"), "");  // names compare exactly
  EXPECT_EQ(root.ChildText("Empty"), "");

  EXPECT_EQ(root.AttrCount(), 3u);
  EXPECT_EQ(root.Attr("b"), "two");
  EXPECT_EQ(root.Attr("c"), "<&\"");
  // Indexes start at 0 and follow document order. With three attributes, index 3 is past the end
  // and gives an empty string.
  EXPECT_EQ(root.AttrAt(1), "two");
  EXPECT_EQ(root.AttrAt(3), "");
  EXPECT_EQ(root.AttrNameAt(1), "b");
  EXPECT_EQ(root.AttrNameAt(3), "");
  EXPECT_TRUE(root.HasAttr("a"));
  EXPECT_FALSE(root.HasAttr("A"));
  // A missing attribute reads the same as an empty one, so HasAttr is needed to tell them apart.
  EXPECT_EQ(root.Attr("missing"), "");

  std::vector<std::string> ids;
  for (const XmlNode& item : root.Children("Item")) ids.push_back(item.Attr("identifier"));
  EXPECT_EQ(ids, (std::vector<std::string>{"com.a", "com.b"}));
  // StatusCode, Url, two Items, Other and Empty make six. Without a name, Children takes every
  // child element.
  EXPECT_EQ(root.Children().size(), 6u);
  EXPECT_EQ(root.Child().Name(), "StatusCode");
  // Next without a name goes to the following element whatever it is called, while Next("Item")
  // skips Other to reach the second Item.
  EXPECT_EQ(root.Child("Item").Next().Name(), "Other");
  EXPECT_EQ(root.Child("Item").Next("Item").Text(), "x");
  EXPECT_FALSE(root.Child("Item").Next("Item").Next("Item"));
  EXPECT_FALSE(doc.Root("Other"));  // only top-level elements
}

TEST(XmlDocTest, FirstNodeSeesTextAndCdataBeforeElements) {
  XmlDoc doc("<r>lead<b/></r>");
  const XmlNode first = doc.Root().FirstNode();
  ASSERT_TRUE(first);
  EXPECT_FALSE(first.IsElement());
  EXPECT_EQ(first.Text(), "lead");
  // Child passes over the leading text that FirstNode returns.
  EXPECT_EQ(doc.Root().Child().Name(), "b");
}

TEST(XmlDocTest, NullViewsAnswerNothing) {
  XmlDoc failed("<a><b>");
  // The load failed, so the very first view is null and each further step must accept a null view.
  const XmlNode none = failed.Root().Child("x").Child().Next("y").FirstNode();
  EXPECT_TRUE(none.IsNull());
  EXPECT_FALSE(none.IsElement());
  EXPECT_EQ(none.Name(), "");
  EXPECT_EQ(none.Text(), "");
  EXPECT_EQ(none.Attr("a"), "");
  EXPECT_EQ(none.AttrAt(0), "");
  EXPECT_EQ(none.AttrNameAt(0), "");
  EXPECT_EQ(none.AttrCount(), 0u);
  EXPECT_FALSE(none.HasAttr("a"));
  EXPECT_TRUE(none.Children().empty());
  EXPECT_TRUE(none.Children("a").empty());
  EXPECT_EQ(XmlNode().ChildText("a"), "");
  XmlDoc never;
  EXPECT_FALSE(never.Loaded());
  EXPECT_FALSE(never.Root());
}

TEST(XmlDocTest, ReloadReplacesAndMoveKeepsViewsValid) {
  XmlDoc doc;
  // A refused load must leave the document usable for the next one.
  EXPECT_FALSE(doc.Load("<a"));
  EXPECT_TRUE(doc.Load("<first><v>1</v></first>"));
  // Taken before the move on purpose: the move has to hand over the storage without relocating the
  // text this view points to.
  const XmlNode v = doc.Root().Child("v");
  XmlDoc moved = std::move(doc);
  EXPECT_EQ(v.Text(), "1");  // views point into the text the document owns
  EXPECT_EQ(moved.Root().Name(), "first");
  // The moved-from document counts as empty, yet it can load again without touching the one that
  // took its content.
  EXPECT_FALSE(doc.Loaded());
  EXPECT_TRUE(doc.Load("<second/>"));
  EXPECT_EQ(doc.Root().Name(), "second");
  // A failed load also drops what was there before, so the old root "first" is gone.
  EXPECT_FALSE(moved.Load("broken<"));
  EXPECT_FALSE(moved.Root());
}

// Each character's low byte is a character the parser treats specially
// ('<', '"', a blank, '&'), which its own wide mode would misread.
TEST(XmlDocTest, WideDocumentKeepsEveryCharacter) {
  // The leading U+FEFF is a byte-order mark and must not count as text. U+4E22 has the low byte
  // 0x22, a double quote, U+4F3C has 0x3C, '<', U+4E20 has 0x20, a blank, and U+4E26 has 0x26,
  // '&'.
  const std::wstring text =
      L"\xFEFF<\x6839 \x540D=\"\x4E22\x4F3C\" k='&#x4E2D;'>"
      L"<VoteConfig title=\"\x8C03\x67E5\x4E20\">\x5C3C\x4E26\x6587</VoteConfig>"
      L"<c><![CDATA[\x4E2D\x6587]]></c>"
      L"</\x6839>";
  XmlDocW doc;
  ASSERT_TRUE(doc.Load(text));
  const XmlNodeW root = doc.Root();
  EXPECT_EQ(root.Name(), L"\x6839");
  EXPECT_EQ(root.Attr(L"\x540D"), L"\x4E22\x4F3C");
  EXPECT_EQ(root.Attr(L"k"), L"\x4E2D");
  const XmlNodeW vote = root.Child(L"VoteConfig");
  EXPECT_EQ(vote.Attr(L"title"), L"\x8C03\x67E5\x4E20");
  EXPECT_EQ(vote.Text(), L"\x5C3C\x4E26\x6587");
  EXPECT_EQ(root.ChildText(L"c"), L"\x4E2D\x6587");
  EXPECT_EQ(root.Children().size(), 2u);

  EXPECT_FALSE(doc.Load(L"<\x6839>"));
  EXPECT_FALSE(doc.Root());
}

TEST(XmlDocTest, NarrowDocumentHandsUtf8BytesThrough) {
  XmlDoc doc("<a n=\"\xE4\xB8\xAD\">&#x6587;</a>");
  // Bytes outside ASCII pass through unchanged, while a character reference is encoded as UTF-8:
  // U+6587 becomes E6 96 87.
  EXPECT_EQ(doc.Root().Attr("n"), "\xE4\xB8\xAD");
  EXPECT_EQ(doc.Root().Text(), "\xE6\x96\x87");
}

}  // namespace
