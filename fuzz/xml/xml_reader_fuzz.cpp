// Whole files through the XML reader, then every element and attribute walked and
// split into words as the SVG import does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shared/xml/xml_reader.h"

namespace {

void WalkXml(const CXmlElement* e, int depth) {
  for (; e; e = e->NextSibling()) {
    CStrWordList words;
    for (CQvObject* o : e->attributes) e->GetAttrWords(static_cast<const CXmlElemAttr*>(o)->name, words);
    if (depth < 2000) WalkXml(e->FirstChild(), depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CXmlReader reader;
  reader.ReadText(std::string_view(reinterpret_cast<const char*>(data), size));
  WalkXml(reader.FirstRoot(), 0);
  return 0;
}
