/*
 * Turns the bytes of an XML text into a tree of elements in one forward pass. ReadText collects
 * the characters outside tags as pending text and hands each '<' to Markup, which picks a handler
 * by what follows. StartTag appends an element below current_ and may descend into it, EndTag
 * climbs back to the parent, and depth_ moves along with current_. Names and values are decoded
 * from UTF-8 before their references are replaced. On the finished tree, GetAttrWords cuts values
 * such as path data into numbers and letters.
 */
#include "shared/xml/xml_reader.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "shared/util/qv_str.h"

namespace {

bool XmlSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Appends a code point as UTF-16, with two units above 0xFFFF. For 0x1F600 the remainder 0xF600
// gives 0xD800 + 0x3D and 0xDC00 + 0x200, that is D83D DE00. Zero, surrogates and values beyond
// 0x10FFFF become the replacement character.
void AppendCodePoint(std::u16string& out, unsigned long cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    out.push_back(u'\uFFFD');
  } else if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// A name or value: its bytes decoded as UTF-8, then its references replaced. A value
// is kept whole (the tag's attribute text bounds it): path data of a traced picture
// runs far beyond any buffer's length, and a cut one would draw a part of the shape.
std::u16string XmlDecodeValue(std::string_view bytes) { return XmlDecodeReferences(CQvStr::FromUtf8(bytes)); }

}  // namespace

// Goes over the text once and does not look at its own output again, so &amp;lt; ends as &lt; and
// not as '<'.
std::u16string XmlDecodeReferences(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t semi = text[i] == u'&' ? text.find(u';', i + 1) : std::u16string_view::npos;
    // A semicolon more than 12 places away is not taken as the end of a reference, and the
    // ampersand stays plain text.
    if (semi == std::u16string_view::npos || semi - i > 12) {
      out.push_back(text[i]);
      continue;
    }
    const std::u16string_view ref = text.substr(i + 1, semi - i - 1);
    static const struct {
      const char16_t* name;
      char16_t ch;
    } kNamed[] = {{u"lt", u'<'}, {u"gt", u'>'}, {u"amp", u'&'}, {u"quot", u'"'}, {u"apos", u'\''}};
    bool done = false;
    for (const auto& n : kNamed)
      if (ref == n.name) {
        out.push_back(n.ch);
        done = true;
      }
    if (!done && ref.size() >= 2 && ref[0] == u'#') {
      const bool hex = ref[1] == u'x' || ref[1] == u'X';
      const std::string digits = CQvStr::ToUtf8(ref.substr(hex ? 2 : 1));
      char* end = nullptr;
      const unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      // strtoul would accept a sign or leading blanks, hence the test of the first digit; the end
      // test refuses a tail as in 65z. A number too large for it comes back as the maximum, which
      // AppendCodePoint replaces.
      if (!digits.empty() && end && *end == 0 && std::isxdigit(static_cast<unsigned char>(digits[0]))) {
        AppendCodePoint(out, cp);
        done = true;
      }
    }
    if (!done) {
      // Copies only the ampersand and goes on right behind it, so a reference further in is still
      // found: &x&lt; gives &x<.
      out.push_back(text[i]);
      continue;
    }
    i = semi;
  }
  return out;
}

// ---- CXmlElement -------------------------------------------------------------------

const CXmlElemAttr* CXmlElement::FindAttr(std::u16string_view attrName) const {
  for (CQvObject* o : attributes) {
    const auto* a = static_cast<const CXmlElemAttr*>(o);
    if (a->name == attrName) return a;
  }
  return nullptr;
}

bool CXmlElement::GetAttr(std::u16string_view attrName, char16_t* buffer, std::size_t size) const {
  const CXmlElemAttr* a = FindAttr(attrName);
  if (a == nullptr) {
    if (buffer && size) buffer[0] = 0;
    return false;
  }
  // An equal size is refused too, since the NUL needs a place of its own.
  if (buffer == nullptr || a->value.size() >= size) return false;
  a->value.copy(buffer, a->value.size());
  buffer[a->value.size()] = 0;
  return true;
}

// Walks each value as a small state machine in which kind tells whether a word is open. The
// character that ends a word is not consumed but looked at again between words: in 10-5 the minus
// closes 10 and then opens -5.
int CXmlElement::GetAttrWords(std::u16string_view attrName, CStrWordList& words) const {
  words.Clear();
  int count = 0;
  for (CQvObject* o : attributes) {
    const auto* a = static_cast<const CXmlElemAttr*>(o);
    if (a->name != attrName) continue;
    const std::u16string& v = a->value;
    std::u16string word, mantissa;
    int kind = 0;  // 0 between words, 1 number, 2 letters
    bool exponent = false;
    auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    auto emit = [&]() {
      // Here word holds only the exponent and mantissa the part before the e. 1.5e-3 is joined
      // again, converted and written as 0.00150000.
      if (kind == 1 && exponent) {
        const double value = CQvStr::ToDouble(mantissa + u"e" + word);
        word = CQvStr::Format("%.8f", value);
        exponent = false;
      }
      CStrWord* w = words.Add(word);
      // Replaces the running index that Add gave as the key.
      w->key = kind;
      ++count;
      word.clear();
      kind = 0;
    };
    std::size_t i = 0;
    // Runs one step past the last character, with c as 0, so that a word reaching the end of the
    // value is emitted too.
    while (i <= v.size()) {
      const char16_t c = i < v.size() ? v[i] : 0;
      if (kind == 1) {
        // A second point starts the next number ("20.5.5" is 20.5 and .5, as minified
        // path data writes it); an exponent takes none.
        if (c != 0 && (isDigit(c) || (c == u'.' && !exponent && word.find(u'.') == std::u16string::npos))) {
          word.push_back(c);
          ++i;
          continue;
        }
        // Returning to kind 0 lets the exponent open like a new number: a minus becomes its first
        // character, a plus is skipped.
        if ((c == u'e' || c == u'E') && !exponent) {
          mantissa = word;
          word.clear();
          kind = 0;
          exponent = true;
          ++i;
          continue;
        }
        emit();
        continue;  // the ending character is looked at again between words
      }
      if (kind == 2) {
        // Neighbouring letters stay together, so zM0 gives zM and 0.
        if (c != 0 && c != u' ' && c != u',' && c != u'-' && c != u'.' && !isDigit(c)) {
          word.push_back(c);
          ++i;
          continue;
        }
        emit();
        continue;
      }
      if (c == 0) break;
      if (c == u' ' || c == u'+' || c == u',' || c == u'\t' || c == u'\n' || c == u'\r') {
        ++i;
        continue;
      }
      if (isDigit(c) || c == u'-' || c == u'.') {
        kind = 1;
      } else {
        kind = 2;
        exponent = false;
      }
      word.push_back(c);
      ++i;
    }
  }
  return count;
}

// ---- CXmlReader --------------------------------------------------------------------

bool CXmlReader::Fail(const char* why) {
  // The false is passed up through Markup to ReadText, which stops the pass there.
  error_ = why;
  return false;
}

bool CXmlReader::ReadFile(const std::u16string& path) {
  // Opening at the end makes tellg give the size, so the bound is checked before any content is
  // loaded.
  std::ifstream in(CQvStr::ToUtf8(path), std::ios::binary | std::ios::ate);
  if (!in) return Fail("The file cannot be opened.");
  const std::streamoff size = in.tellg();
  if (size < 0) return Fail("The file cannot be read.");
  if (static_cast<unsigned long long>(size) > kMaxFileBytes) return Fail("The file is too large.");
  in.seekg(0);
  std::stringstream s;
  s << in.rdbuf();
  if (in.bad()) return Fail("The file cannot be read.");
  const std::string bytes = s.str();
  return ReadText(bytes);
}

// Takes single bytes, so those of a longer UTF-8 sequence pass unchanged. Tabs and line breaks
// become spaces, spaces before the first text of an element are dropped, and so is everything
// outside an element.
void CXmlReader::AppendText(char c) {
  if (current_ == nullptr) return;
  const unsigned char u = static_cast<unsigned char>(c);
  if (u < 32 && c != '\n' && c != '\r' && c != '\t') return;
  if (XmlSpace(u)) c = ' ';
  if (c == ' ' && current_->text.empty() && pendingText_.empty()) return;
  pendingText_.push_back(c);
}

// Decodes the run as a whole, because one character or reference may span several bytes.
void CXmlReader::FlushText() {
  if (current_ && !pendingText_.empty()) current_->text += XmlDecodeReferences(CQvStr::FromUtf8(pendingText_));
  pendingText_.clear();
}

bool CXmlReader::ReadText(std::string_view bytes) {
  data_ = bytes;
  pos_ = 0;
  current_ = nullptr;
  depth_ = 0;
  error_.clear();
  for (;;) {
    const int c = Get();
    if (c < 0) break;
    if (c == '<') {
      // Must come before Markup, which may move current_: the pending text belongs to the element
      // that is open now.
      FlushText();
      if (!Markup()) return false;
    } else {
      AppendText(static_cast<char>(c));
    }
  }
  FlushText();
  data_ = {};
  // Each matching end tag moves current_ up by one, so it is null here only if all opened elements
  // were closed.
  if (current_ != nullptr) return Fail("An element is not closed.");
  return true;
}

bool CXmlReader::Markup() {
  const int c = Get();
  if (c < 0) return Fail("The file ends inside a tag.");
  if (c == '/') return EndTag();
  if (c == '?') return ProcessingInstruction();
  if (c == '!') {
    // Near the end substr gives a shorter view, so a text that stops after "<!" falls through to
    // Declaration and fails there.
    if (data_.substr(pos_, 2) == "--") {
      pos_ += 2;
      return Comment();
    }
    if (data_.substr(pos_, 7) == "[CDATA[") {
      pos_ += 7;
      return CData();
    }
    return Declaration();
  }
  return StartTag(static_cast<char>(c));
}

bool CXmlReader::Comment() {
  const std::size_t end = data_.find("-->", pos_);
  if (end == std::string_view::npos) return Fail("The file ends inside a comment.");
  pos_ = end + 3;
  return true;
}

bool CXmlReader::CData() {
  const std::size_t end = data_.find("]]>", pos_);
  if (end == std::string_view::npos) return Fail("The file ends inside a CDATA section.");
  // Taken as written: references are not replaced and blanks are kept, unlike text that passes
  // through AppendText.
  if (current_) current_->text += CQvStr::FromUtf8(data_.substr(pos_, end - pos_));
  pos_ = end + 3;
  return true;
}

bool CXmlReader::Declaration() {
  // A document type may carry an internal subset in brackets.
  int nested = 0;
  // Inside brackets a '>' ends only an inner declaration, such as an ENTITY in a DOCTYPE, and the
  // scan goes on.
  for (int c = Get(); c >= 0; c = Get()) {
    if (c == '[') ++nested;
    if (c == ']') --nested;
    if (c == '>' && nested <= 0) return true;
  }
  return Fail("The file ends inside a declaration.");
}

bool CXmlReader::ProcessingInstruction() {
  const std::size_t end = data_.find("?>", pos_);
  if (end == std::string_view::npos) return Fail("The file ends inside a processing instruction.");
  const std::string_view body = data_.substr(pos_, end - pos_);
  pos_ = end + 2;
  // Requires a blank or the end after xml, so that xml-stylesheet is not read as the prolog.
  if (body.substr(0, 3) == "xml" && (body.size() == 3 || XmlSpace(static_cast<unsigned char>(body[3])))) {
    // A temporary holder for ParseAttributes that does not enter the tree.
    CXmlElement prolog(u"xml", nullptr);
    ParseAttributes(std::string(body.substr(3, kMaxAttrText)), &prolog);
    if (const CXmlElemAttr* v = prolog.FindAttr(u"version")) version = v->value.substr(0, 15);
    if (const CXmlElemAttr* e = prolog.FindAttr(u"encoding")) encoding = e->value.substr(0, 15);
  }
  return true;
}

// Closes only the current element and passes over any other name without an error. In <a><b></a>
// the end tag does not match b, so b stays open and ReadText fails at the end.
bool CXmlReader::EndTag() {
  std::string name;
  int c = Get();
  for (; c >= 0 && c != '>' && !XmlSpace(c); c = Get()) {
    name.push_back(static_cast<char>(c));
    if (name.size() > kMaxNameLength) return Fail("A tag name is too long.");
  }
  while (c >= 0 && XmlSpace(c)) c = Get();
  if (c != '>') return Fail(c < 0 ? "The file ends inside an end tag." : "An end tag holds more than its name.");
  if (current_ && current_->name == CQvStr::FromUtf8(name)) {
    current_->closed = true;
    current_ = current_->parent;
    --depth_;
  }
  return true;
}

// Collects the name and the attribute text before it builds anything, so a tag that fails leaves
// no element behind.
bool CXmlReader::StartTag(char first) {
  if (XmlSpace(static_cast<unsigned char>(first)) || first == '>' || first == '/') return Fail("A tag has no name.");
  std::string name(1, first);
  int c = Get();
  for (; c >= 0 && c != '>' && c != '/' && !XmlSpace(c); c = Get()) {
    name.push_back(static_cast<char>(c));
    if (name.size() > kMaxNameLength) return Fail("A tag name is too long.");
  }
  if (c < 0) return Fail("The file ends inside a tag.");
  // The attribute text up to the end of the tag; quotes are followed, so a '>' in a
  // value does not end it.
  std::string attrText;
  bool empty = false;
  char quote = 0;
  for (; c >= 0; c = Get()) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = static_cast<char>(c);
    } else if (c == '>') {
      break;
    } else if (c == '/' && Peek() == '>') {
      // Consumes the '>' that Peek only looked at. A slash without it stays in the attribute text.
      Get();
      empty = true;
      break;
    }
    attrText.push_back(static_cast<char>(c));
    if (attrText.size() >= kMaxAttrText) return Fail("The attributes of a tag are too long.");
  }
  if (c < 0) return Fail("The file ends inside a tag.");
  const std::size_t firstNonSpace = attrText.find_first_not_of(" \t\r\n/");
  // An empty element without attributes adds nothing.
  if (empty && firstNonSpace == std::string::npos) return true;
  // Refuses any further element, even an empty one with attributes, once 1000 are open.
  if (depth_ >= kMaxDepth) return Fail("Elements nest too deep.");
  CQvList& list = current_ ? *(current_->children ? current_->children
                                                  : (current_->children = std::make_unique<CQvList>()))
                           : roots;
  // The list takes the element over; current_ and parent are plain pointers into the tree.
  auto* element = list.Append(std::make_unique<CXmlElement>(CQvStr::FromUtf8(name), current_));
  ParseAttributes(attrText, element);
  if (empty) {
    element->closed = true;
  } else {
    current_ = element;
    ++depth_;
  }
  return true;
}

// Reads name, equals sign and quoted value in turn and stops quietly at the first piece that
// breaks this form, keeping what came before: a='1' b=2 c='3' gives only a.
void CXmlReader::ParseAttributes(const std::string& text, CXmlElement* element) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && XmlSpace(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t eq = text.find('=', i);
    if (eq == std::string::npos) return;
    std::string name = text.substr(i, eq - i);
    while (!name.empty() && XmlSpace(static_cast<unsigned char>(name.back()))) name.pop_back();
    if (name.empty() || name.size() > kMaxAttrName) return;
    std::size_t q = eq + 1;
    while (q < text.size() && XmlSpace(static_cast<unsigned char>(text[q]))) ++q;
    if (q >= text.size() || (text[q] != '"' && text[q] != '\'')) return;
    // Looks for the same quote that opened the value, so single quotes may enclose double ones.
    const std::size_t close = text.find(text[q], q + 1);
    if (close == std::string::npos) return;
    element->attributes.Append(std::make_unique<CXmlElemAttr>(
        XmlDecodeValue(name), XmlDecodeValue(std::string_view(text).substr(q + 1, close - q - 1))));
    i = close + 1;
  }
}
