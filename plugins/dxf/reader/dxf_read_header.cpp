// The HEADER section: the variables the document keeps, each taken from the pair or
// pairs after its name by position, whatever their group codes.
#include <cmath>

#include "plugins/dxf/reader/dxf_doc.h"

namespace {

constexpr double kHeaderDegree = 3.141592653589793 / 180.0;

struct AcadVersion {
  std::string_view text;
  int32_t number;
};
constexpr AcadVersion kVersions[] = {{"AC1006", 1006}, {"AC1009", 1009}, {"AC1012", 1012}, {"AC1014", 1014},
                                     {"AC1015", 1015}, {"AC1018", 1018}, {"AC1021", 1021}, {"AC1024", 1024}};

// The release number of an "AC1032"-like version text; 0 for any other text.
int32_t VersionNumber(std::string_view text) {
  if (text.size() != 6 || text.substr(0, 2) != "AC") return 0;
  int32_t n = 0;
  for (const char c : text.substr(2)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// From release 2007 on (AC1021) a DXF file's text is UTF-8 whatever its code page says.
constexpr int32_t kFirstUtf8Version = 1021;

// Ranges such as 0 to 4 hold for the value taken as unsigned, so negatives are outside.
bool InRange(int32_t value, uint32_t max) { return static_cast<uint32_t>(value) <= max; }

}  // namespace

void DxfHeader::SetCodePage(std::u16string_view name) { codePage = DxfCodePageIndex(name); }

// The version and the code page decide together, whichever of them the header names
// first: from 2007 on the text is UTF-8; a file that says it is older is encoded in
// the code page it names, when this reader knows that page; without a version (or
// with a page it has no table for) the guess from the bytes stands.
void CDxfDoc::DecideEncoding() {
  if (m_fileVersion >= kFirstUtf8Version)
    m_decoding.utf8 = true;
  else if (m_fileVersion > 0 && DxfCodePageOfIndex(header.codePage) != 0)
    m_decoding.utf8 = false;
  else
    m_decoding.utf8 = m_guessedUtf8;
}

bool CDxfDoc::ReadHeader() {
  for (; cursor != nullptr; cursor = NextPair(cursor)) {
    Progress(1, 0);
    if (cursor->IsCode0("ENDSEC")) return true;
    if (cursor->code == 9 && !ReadHeaderVariable(cursor->View())) return false;
  }
  return false;
}

bool CDxfDoc::ReadHeaderVariable(std::string_view name) {
  DxfHeader& h = header;
  // Moves onto the next pair; false when the pairs end where a value was expected.
  auto next = [this]() {
    DxfItem* p = NextPair(cursor);
    if (p == nullptr) return false;
    cursor = p;
    return true;
  };
  auto integer = [&](int32_t& out) {
    if (!next()) return false;
    out = DxfToInt(*cursor);
    return true;
  };
  auto real = [&](double& out) {
    if (!next()) return false;
    out = DxfToReal(*cursor);
    return true;
  };
  auto text = [&](std::u16string& out) {
    if (!next()) return false;
    out = DecodeText(*cursor);
    return true;
  };
  auto flag = [&](bool& out) {
    int32_t v = 0;
    if (!integer(v)) return false;
    out = v != 0;
    return true;
  };
  auto ranged = [&](int32_t& out, uint32_t max) {
    int32_t v = 0;
    if (!integer(v)) return false;
    if (InRange(v, max)) out = v;
    return true;
  };
  auto point = [&](DxfPoint& out, int count) {
    DxfPoint p;
    if (!real(p.x) || !real(p.y)) return false;
    if (count == 3 && !real(p.z)) return false;
    out = p;
    return true;
  };
  // x and y by position; z only when the next pair is a 30 group, else that pair is
  // left for the loop (writers that drop z are common).
  auto extents = [&](DxfPoint& out) {
    DxfPoint p;
    if (!real(p.x) || !real(p.y)) return false;
    DxfItem* z = NextPair(cursor);
    if (z == nullptr) return false;
    if (z->code == 30) {
      cursor = z;
      p.z = DxfToReal(*z);
    }
    out = p;
    return true;
  };

  if (name == "$ACADVER") {
    if (!next()) return false;
    for (const AcadVersion& v : kVersions)
      if (cursor->Is(v.text)) h.acadVer = v.number;
    // The version decides how the text is encoded; the guess from the bytes only
    // stands in where the file says nothing.
    m_fileVersion = VersionNumber(cursor->View());
    DecideEncoding();
    return true;
  }
  if (name == "$ANGBASE") {
    double v = 0;
    if (!real(v)) return false;
    h.angBase = v * kHeaderDegree;
    return true;
  }
  if (name == "$ANGDIR") return flag(h.angDir);
  if (name == "$AUNITS") return ranged(h.aUnits, 4);
  if (name == "$AUPREC") return ranged(h.aUPrec, 8);
  if (name == "$CECOLOR") return integer(h.ceColor);
  if (name == "$CELTSCALE") return real(h.celtScale);
  if (name == "$CELTYPE") return text(h.celType);
  if (name == "$CELWEIGHT") return integer(h.celWeight);
  if (name == "$CLAYER") return text(h.cLayer);
  if (name == "$COMMENTS") {
    if (!text(h.comments)) return false;
    if (h.comments.size() < 2) h.comments.clear();
    return true;
  }
  if (name == "$DWGCODEPAGE") {
    std::u16string page;
    if (!text(page)) return false;
    h.SetCodePage(page);
    m_decoding.codePageIndex = h.codePage;
    DecideEncoding();
    return true;
  }
  if (name == "$EXTMAX") return extents(h.extMax);
  if (name == "$EXTMIN") return extents(h.extMin);
  if (name == "$HANDSEED") {
    if (!next()) return false;
    h.handSeed = DxfHandleFromText(cursor->View());
    return true;
  }
  if (name == "$INSBASE") return point(h.insBase, 3);
  if (name == "$INSUNITS") return ranged(h.insUnits, 20);
  if (name == "$LTSCALE") {
    double v = 0;
    if (!real(v)) return false;
    if (v > 0) h.ltScale = v;
    return true;
  }
  if (name == "$LUNITS") return ranged(h.lUnits, 20);
  if (name == "$LUPREC") return ranged(h.lUPrec, 8);
  if (name == "$LWDISPLAY") return flag(h.lwDisplay);
  if (name == "$PDMODE") return integer(h.pdMode);
  if (name == "$PDSIZE") return real(h.pdSize);
  if (name == "$PEXTMAX") return point(h.pExtMax, 3);
  if (name == "$PEXTMIN") return point(h.pExtMin, 3);
  if (name == "$PINSBASE") return point(h.pInsBase, 3);
  if (name == "$PLIMCHECK") return integer(h.pLimCheck);
  if (name == "$PLIMMAX") return point(h.pLimMax, 2);
  if (name == "$PLIMMIN") return point(h.pLimMin, 2);
  if (name == "$PLINEGEN") return integer(h.plineGen);
  if (name == "$PLINEWID") return real(h.plineWid);
  if (name == "$TEXTSIZE") return real(h.textSize);
  if (name == "$TEXTSTYLE") return text(h.textStyle);
  return true;
}
