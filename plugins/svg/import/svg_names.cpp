#include "plugins/svg/import/svg_names.h"

#include <string_view>

#include "shared/xml/xml_reader.h"

namespace {

constexpr std::u16string_view kSvgNamespace = u"http://www.w3.org/2000/svg";
constexpr std::u16string_view kXlinkNamespace = u"http://www.w3.org/1999/xlink";

}  // namespace

// The namespace declarations in force at an element: its own over its ancestors'.
struct SvgNames::Scope {
  const Scope* outer = nullptr;
  const CXmlElement* element = nullptr;

  // The namespace a prefix stands for (the default one for an empty prefix); false
  // when the prefix is not declared, or declared by an entity of the document type
  // (xmlns="&ns_svg;", as Illustrator writes it), which the reader does not expand.
  bool Lookup(std::u16string_view prefix, std::u16string& uri) const {
    const std::u16string attr = prefix.empty() ? u"xmlns" : u"xmlns:" + std::u16string(prefix);
    for (const Scope* s = this; s; s = s->outer) {
      if (const CXmlElemAttr* a = s->element->FindAttr(attr)) {
        uri = a->value;
        return uri.find(u'&') == std::u16string::npos;
      }
    }
    return false;
  }
};

// The element's href in the XLink namespace, whatever its prefix.
const CXmlElemAttr* SvgNames::XlinkHref(const CXmlElement& e, const Scope& scope) {
  for (CQvObject* o = e.attributes.Head(); o; o = o->Next()) {
    const auto* a = static_cast<const CXmlElemAttr*>(o);
    const std::u16string_view name = a->name;
    const size_t colon = name.find(u':');
    if (colon == std::u16string_view::npos || name.substr(colon + 1) != u"href") continue;
    const std::u16string_view prefix = name.substr(0, colon);
    std::u16string uri;
    // xlink:href without its declaration stays readable, as it always was here.
    if (scope.Lookup(prefix, uri) ? uri == kXlinkNamespace : prefix == u"xlink") return a;
  }
  return nullptr;
}

void SvgNames::Read(const CXmlElement* first) { Read(first, nullptr); }

void SvgNames::Read(const CXmlElement* first, const Scope* outer) {
  for (const CXmlElement* e = first; e; e = e->NextSibling()) {
    const Scope scope{outer, e};
    const size_t colon = e->name.find(u':');
    const std::u16string_view prefix =
        colon == std::u16string::npos ? u"" : std::u16string_view(e->name).substr(0, colon);
    std::u16string uri;
    const bool declared = scope.Lookup(prefix, uri);
    // Without a declared namespace an unprefixed element is read as SVG, as viewers
    // read hand-written files that leave out xmlns; a prefix nobody declared is not SVG.
    if (prefix.empty() ? !declared || uri.empty() || uri == kSvgNamespace : declared && uri == kSvgNamespace)
      names_[e] = colon == std::u16string::npos ? e->name : e->name.substr(colon + 1);

    const CXmlElemAttr* href = e->FindAttr(u"href");
    if (href == nullptr) href = XlinkHref(*e, scope);
    if (href) hrefs_[e] = href;
    Read(e->FirstChild(), &scope);
  }
}

const std::u16string& SvgNames::Name(const CXmlElement& e) const {
  static const std::u16string kNone;
  const auto found = names_.find(&e);
  return found == names_.end() ? kNone : found->second;
}

const CXmlElemAttr* SvgNames::Href(const CXmlElement& e) const {
  const auto found = hrefs_.find(&e);
  return found == hrefs_.end() ? nullptr : found->second;
}
