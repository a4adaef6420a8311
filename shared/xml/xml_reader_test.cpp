/*
 * Feeds short XML texts to the reader and checks the resulting tree, the refusals with their
 * reasons, and the splitting of values into numbers and letters. Attr answers a missing element or
 * attribute with a marker string, so a failed lookup shows as a difference and not as a null
 * access. The table tests make a new reader for each row, which keeps the rows independent.
 */
#include "shared/xml/xml_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string Attr(const CXmlElement* e, const char16_t* name) {
  const CXmlElemAttr* a = e ? e->FindAttr(name) : nullptr;
  return a ? a->value : u"<none>";
}

TEST(XmlReader, BuildsTheTreeWithAttributesTextAndReferences) {
  CXmlReader r;
  // The byte order mark stands outside any element and is dropped as text there. In the id, &#65;
  // and &#x42; are the decimal and hexadecimal forms of A and B.
  ASSERT_TRUE(r.ReadText("\xEF\xBB\xBF<?xml version=\"1.0\" encoding='UTF-8'?>\n"
                         "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" [ <!ENTITY e \"x\"> ]>\n"
                         "<!-- a comment with <tags> -- inside -->\n"
                         "<svg\n\twidth='10' height=\"20\" id = \"a&amp;b &#65;&#x42;\">\n"
                         "  <g><line x1=\"1\" title='say \"hi\" &lt;3' /></g>\n"
                         "  <style><![CDATA[ a > b { } ]]></style>\n"
                         "  <text>x &gt; y / z</text>\n"
                         "  <g/>\n"
                         "</svg >"))
      << r.LastError();
  EXPECT_EQ(r.version, u"1.0");
  EXPECT_EQ(r.encoding, u"UTF-8");
  const CXmlElement* svg = r.FirstRoot();
  ASSERT_NE(svg, nullptr);
  EXPECT_EQ(svg->name, u"svg");
  EXPECT_TRUE(svg->closed);
  EXPECT_EQ(Attr(svg, u"width"), u"10");
  EXPECT_EQ(Attr(svg, u"height"), u"20");
  EXPECT_EQ(Attr(svg, u"id"), u"a&b AB");
  std::vector<std::u16string> names;
  for (const CXmlElement* c = svg->FirstChild(); c; c = c->NextSibling()) names.push_back(c->name);
  // The empty-element g without attributes adds nothing.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"g", u"style", u"text"}));
  const CXmlElement* line = svg->FirstChild()->FirstChild();
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->closed);
  EXPECT_EQ(Attr(line, u"x1"), u"1");
  EXPECT_EQ(Attr(line, u"title"), u"say \"hi\" <3");
  // The CDATA text keeps its outer blanks.
  EXPECT_EQ(svg->FirstChild()->NextSibling()->text, u" a > b { } ");
  EXPECT_EQ(svg->FirstChild()->NextSibling()->NextSibling()->text, u"x > y / z");
}

TEST(XmlReader, RefusesWhatItCannotFollow) {
  struct Case {
    const char* name;
    std::string text;
  };
  // In the first row the end tag closes g and svg stays open. The name of 62 letters is one over
  // the bound, and the blank after '<' leaves that tag without a name.
  const std::vector<Case> cases = {
      {"unclosed element", "<svg><g></g>"},
      {"end inside a tag", "<svg width=\"1"},
      {"end inside a comment", "<svg><!-- never ends"},
      {"end inside CDATA", "<svg><![CDATA[ x"},
      {"name too long", "<" + std::string(62, 'n') + "/>"},
      {"tag without a name", "< svg></svg>"},
      {"10 MB attribute", "<svg d=\"" + std::string(10u << 20, '1') + "\"></svg>"},
      {"end tag with more than its name", "<svg></svg x>"},
  };
  for (const Case& c : cases) {
    CXmlReader r;
    EXPECT_FALSE(r.ReadText(c.text)) << c.name;
    EXPECT_FALSE(r.LastError().empty()) << c.name;
  }
  CXmlReader r;
  EXPECT_FALSE(r.ReadFile(u"/nonexistent/file.svg"));
}

TEST(XmlReader, EmptyAndProloguesOnlySucceed) {
  for (const char* text : {"", "<?xml version=\"1.0\"?><!-- only a comment -->"}) {
    CXmlReader r;
    // No element was opened, so none is left unclosed, and a text without a root counts as read.
    EXPECT_TRUE(r.ReadText(text)) << text;
    EXPECT_EQ(r.FirstRoot(), nullptr);
  }
}

TEST(XmlReader, GetAttrCopiesOnlyWhatFits) {
  CXmlReader r;
  ASSERT_TRUE(r.ReadText("<a v=\"12345\"></a>"));
  char16_t buf[6] = u"xxxxx";
  // Five characters and the NUL need six places; with size 5 the buffer must keep its old content.
  EXPECT_FALSE(r.FirstRoot()->GetAttr(u"v", buf, 5));
  EXPECT_EQ(std::u16string(buf), u"xxxxx");
  EXPECT_TRUE(r.FirstRoot()->GetAttr(u"v", buf, 6));
  EXPECT_EQ(std::u16string(buf), u"12345");
  EXPECT_FALSE(r.FirstRoot()->GetAttr(u"w", buf, 6));
  // A missing attribute empties the buffer, unlike a value that does not fit.
  EXPECT_EQ(buf[0], 0);
}

// A long value is kept whole; only a tag whose attributes run beyond the bound fails,
// with its reason.
TEST(XmlReader, LongValuesAreKeptWholeUpToTheTagsBound) {
  CXmlReader r;
  ASSERT_TRUE(r.ReadText("<a v=\"" + std::string(40000, '7') + "\" w=\"1\"></a>"));
  EXPECT_EQ(Attr(r.FirstRoot(), u"v"), std::u16string(40000, u'7'));
  EXPECT_EQ(Attr(r.FirstRoot(), u"w"), u"1");
  // The name, the equals sign and the quotes count as well, so a value of exactly kMaxAttrText
  // characters cannot fit the bound.
  EXPECT_FALSE(r.ReadText("<a v=\"" + std::string(CXmlReader::kMaxAttrText, '7') + "\"></a>"));
  EXPECT_EQ(r.LastError(), "The attributes of a tag are too long.");
}

TEST(XmlWords, SplitsNumbersAndLetters) {
  struct Case {
    const char* value;
    std::vector<std::pair<int, std::u16string>> words;
  };
  // Each word is given as its kind and text. In 1e2.5 the point ends the exponent, which leaves
  // 100 and .5. Numbers with an exponent are rewritten with eight decimals, the others keep their
  // spelling.
  const Case cases[] = {
      {"M10,20", {{2, u"M"}, {1, u"10"}, {1, u"20"}}},
      {"10-5", {{1, u"10"}, {1, u"-5"}}},
      {".5 1.5.5", {{1, u".5"}, {1, u"1.5"}, {1, u".5"}}},
      {"L20.5.5-.5.5", {{2, u"L"}, {1, u"20.5"}, {1, u".5"}, {1, u"-.5"}, {1, u".5"}}},
      {"1e2.5", {{1, u"100.00000000"}, {1, u".5"}}},
      {"1.5e-3 2e3", {{1, u"0.00150000"}, {1, u"2000.00000000"}}},
      {"zM0 0", {{2, u"zM"}, {1, u"0"}, {1, u"0"}}},
      {"+3, 4", {{1, u"3"}, {1, u"4"}}},
  };
  for (const Case& c : cases) {
    CXmlReader r;
    ASSERT_TRUE(r.ReadText(std::string("<p d=\"") + c.value + "\"></p>"));
    CStrWordList list;
    EXPECT_EQ(r.FirstRoot()->GetAttrWords(u"d", list), static_cast<int>(c.words.size())) << c.value;
    std::vector<std::pair<int, std::u16string>> got;
    for (CStrWord* w = list.First(); w; w = CStrWordList::Next(w)) got.emplace_back(static_cast<int>(w->key), w->word);
    EXPECT_EQ(got, c.words) << c.value;
  }
}

}  // namespace
