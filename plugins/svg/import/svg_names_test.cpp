// Which elements of a document are SVG, by their namespace, and where their references stand.
#include "plugins/svg/import/svg_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/xml/xml_reader.h"

namespace {

// The SVG names of the root's children in document order ("-" for none), and the
// value of each child's href ("-" for none). Empty elements carry an attribute, since
// the reader leaves out those that have none.
void ExpectNames(const std::string& document, const std::vector<std::u16string>& names,
                 const std::vector<std::u16string>& hrefs) {
  SCOPED_TRACE(document);
  CXmlReader reader;
  ASSERT_TRUE(reader.ReadText(document)) << reader.LastError();
  SvgNames svg;
  svg.Read(reader.FirstRoot());
  std::vector<std::u16string> gotNames, gotHrefs;
  for (const CXmlElement* e = reader.FirstRoot()->FirstChild(); e; e = e->NextSibling()) {
    gotNames.push_back(svg.Name(*e).empty() ? u"-" : svg.Name(*e));
    const CXmlElemAttr* href = svg.Href(*e);
    gotHrefs.push_back(href ? href->value : u"-");
  }
  EXPECT_EQ(gotNames, names);
  EXPECT_EQ(gotHrefs, hrefs);
}

TEST(SvgNames, ElementsAreSvgByTheirNamespace) {
  // Prefixed, of no namespace, of another, and under a default namespace that changes.
  ExpectNames(
      "<s:svg xmlns:s=\"http://www.w3.org/2000/svg\" xmlns:o=\"urn:other\">"
      "<s:line id=\"1\"/><line id=\"2\"/><o:line id=\"3\"/><s:g xmlns:s=\"urn:other\"/><g xmlns=\"urn:other\"/>"
      "<q:g id=\"6\"/></s:svg>",
      {u"line", u"line", u"-", u"-", u"-", u"-"}, {u"-", u"-", u"-", u"-", u"-", u"-"});
  // A namespace declared through an entity of the document type, which the reader
  // leaves unexpanded, counts as undeclared: the unprefixed elements stay SVG.
  ExpectNames("<svg xmlns=\"&ns_svg;\" xmlns:i=\"&ns_ai;\"><path id=\"1\"/><i:pgf id=\"2\"/></svg>", {u"path", u"-"},
              {u"-", u"-"});
}

TEST(SvgNames, AReferenceIsTheHrefOrTheOneInTheXlinkNamespace) {
  ExpectNames(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:l=\"http://www.w3.org/1999/xlink\" "
      "xmlns:xlink=\"urn:other\">"
      "<use l:href=\"#a\"/><use xlink:href=\"#b\"/><use href=\"#c\" l:href=\"#d\"/><use id=\"4\"/></svg>",
      {u"use", u"use", u"use", u"use"}, {u"#a", u"-", u"#c", u"-"});
  // xlink:href without a declaration of its prefix is read as before.
  ExpectNames("<svg><use xlink:href=\"#a\"/></svg>", {u"use"}, {u"#a"});
}

}  // namespace
