#pragma once
// The SVG names of a document's elements: which elements belong to SVG, whatever
// prefix the file binds its namespace to, and where each element's reference (href)
// stands. The XML reader keeps names as written ("svg:line"); this resolves them.

#include <string>
#include <unordered_map>

class CXmlElement;
class CXmlElemAttr;

class SvgNames {
 public:
  /// Resolves every element of the tree from `first` and its siblings.
  void Read(const CXmlElement* first);
  /// The element's name within SVG ("line" for <svg:line> or <line>), or empty for an
  /// element of another namespace. An element of no namespace counts as SVG.
  const std::u16string& Name(const CXmlElement& e) const;
  /// The element's href, the plain one before the one in the XLink namespace; null
  /// when it has neither.
  const CXmlElemAttr* Href(const CXmlElement& e) const;

 private:
  struct Scope;
  void Read(const CXmlElement* first, const Scope* outer);
  static const CXmlElemAttr* XlinkHref(const CXmlElement& e, const Scope& scope);

  std::unordered_map<const CXmlElement*, std::u16string> names_;
  std::unordered_map<const CXmlElement*, const CXmlElemAttr*> hrefs_;
};
