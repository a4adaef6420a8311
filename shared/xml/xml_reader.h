#pragma once
// A small XML reader: one file into a tree of elements with their attributes and
// text. It validates nothing and knows no namespaces or document types, but it reads
// both quote kinds, the predefined and numeric character references, comments and
// CDATA sections, and refuses a file whose tags it cannot follow. Every buffer is
// bounded: an over-long name or attribute text fails the file.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "shared/util/qv_list.h"
#include "shared/util/str_word.h"

/// One attribute: name and decoded value.
class CXmlElemAttr : public CQvObject {
 public:
  CXmlElemAttr(std::u16string n, std::u16string v) : name(std::move(n)), value(std::move(v)) {}
  std::u16string name;
  std::u16string value;
};

/// One element: its name, attributes in document order, character data and children.
class CXmlElement : public CQvObject {
 public:
  explicit CXmlElement(std::u16string n, CXmlElement* owner) : name(std::move(n)), parent(owner) {}

  /// The first attribute of that exact name, or null.
  const CXmlElemAttr* FindAttr(std::u16string_view attrName) const;
  /// Copies the first attribute of that name with its NUL into the buffer of `size`
  /// characters. False with an empty buffer when there is none; false with the buffer
  /// unchanged when the value does not fit.
  bool GetAttr(std::u16string_view attrName, char16_t* buffer, std::size_t size) const;
  /// Empties the list and appends the number words (key 1) and letter words (key 2)
  /// of every attribute of that name; the number of words.
  int GetAttrWords(std::u16string_view attrName, CStrWordList& words) const;

  CXmlElement* FirstChild() const { return children ? static_cast<CXmlElement*>(children->Head()) : nullptr; }
  CXmlElement* NextSibling() const { return static_cast<CXmlElement*>(Next()); }

  std::u16string name;
  CQvList attributes;
  std::u16string text;
  CXmlElement* parent = nullptr;
  std::unique_ptr<CQvList> children;
  bool closed = false;
};

class CXmlReader {
 public:
  // Bounds of what one file may hold.
  static constexpr std::size_t kMaxNameLength = 61;
  static constexpr std::size_t kMaxAttrText = 250000;
  static constexpr std::size_t kMaxAttrName = 119;
  static constexpr std::size_t kMaxDepth = 1000;
  static constexpr unsigned long long kMaxFileBytes = 256ull << 20;

  /// Reads the whole file into the root list; false with LastError() when it cannot
  /// be opened or read, when a tag cannot be followed or is too long, or when an
  /// element is left open at the end. What was built before a failure stays.
  bool ReadFile(const std::u16string& path);
  /// The same over bytes in memory.
  bool ReadText(std::string_view bytes);

  CXmlElement* FirstRoot() const { return static_cast<CXmlElement*>(roots.Head()); }
  const std::string& LastError() const { return error_; }

  std::u16string version;
  std::u16string encoding;
  CQvList roots;

 private:
  bool Fail(const char* why);
  bool Markup();
  bool Comment();
  bool CData();
  bool Declaration();
  bool ProcessingInstruction();
  bool EndTag();
  bool StartTag(char first);
  void ParseAttributes(const std::string& text, CXmlElement* element);
  void AppendText(char c);
  void FlushText();
  int Get() { return pos_ < data_.size() ? static_cast<unsigned char>(data_[pos_++]) : -1; }
  int Peek() const { return pos_ < data_.size() ? static_cast<unsigned char>(data_[pos_]) : -1; }

  std::string_view data_;
  std::size_t pos_ = 0;
  CXmlElement* current_ = nullptr;
  std::size_t depth_ = 0;
  std::string pendingText_;
  std::string error_;
};

/// Replaces the predefined entity and numeric character references of a text; an
/// unknown or broken reference stays as written.
std::u16string XmlDecodeReferences(std::u16string_view text);
