/*
 * Turns paper ids and millimetre sizes into one normal form and carries it to and from a page
 * setup. Sides are stored with the shorter one first and the orientation apart, so code that needs
 * the real sheet swaps them itself, as GetPaperRect does. Choose decides between an id and a size
 * and leaves the work to SetStandard or Set. Both rely on the fixed table, where the first
 * matching row wins, so the order of its rows matters.
 */
#include "engine/database/paper_size.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/database/block.h"
#include "engine/database/db_helpers.h"

namespace {

// Portrait width and height in millimetres: the standard ISO 216/269 and ANSI
// sizes (A0 as the system has always listed it).
constexpr GxPaperRow kPaperTable[] = {
    {1, u"PAPER_A0", 840.0, 1188.0},
    {2, u"PAPER_A1", 594.0, 841.0},
    {3, u"PAPER_A2", 420.0, 594.0},
    {4, u"PAPER_A3", 297.0, 420.0},
    {5, u"PAPER_A4", 210.0, 297.0},
    {6, u"PAPER_A5", 148.0, 210.0},
    {7, u"PAPER_A6", 105.0, 148.0},
    {11, u"PAPER_B0", 1000.0, 1414.0},
    {12, u"PAPER_B1", 707.0, 1000.0},
    {13, u"PAPER_B2", 500.0, 707.0},
    {14, u"PAPER_B3", 353.0, 500.0},
    {15, u"PAPER_B4", 250.0, 353.0},
    {16, u"PAPER_B5", 176.0, 250.0},
    {17, u"PAPER_B6", 125.0, 176.0},
    {21, u"PAPER_C0", 917.0, 1297.0},
    {22, u"PAPER_C1", 648.0, 917.0},
    {23, u"PAPER_C2", 458.0, 648.0},
    {24, u"PAPER_C3", 324.0, 458.0},
    {25, u"PAPER_C4", 229.0, 324.0},
    {26, u"PAPER_C5", 162.0, 229.0},
    {27, u"PAPER_C6", 114.0, 162.0},
    {31, u"PAPER_ANSI_A", 215.9, 279.4},
    {32, u"PAPER_ANSI_B", 279.4, 431.8},
    {33, u"PAPER_ANSI_C", 431.8, 558.8},
    {34, u"PAPER_ANSI_D", 558.8, 863.6},
    {35, u"PAPER_ANSI_E", 863.6, 1117.6},
    {36, u"PAPER_LETTER", 215.9, 279.4},
    {37, u"PAPER_LEGAL", 215.9, 355.6},
    {38, u"PAPER_EXECUTIVE", 184.15, 266.7},
    {39, u"PAPER_LEDGER", 279.4, 431.8},
};

// Keeps SetStandard from answering true with a 0 x 0 sheet.
bool HasSize(const GxPaperRow& row) { return row.width > 0.0 && row.height > 0.0; }

constexpr double kMmPerInch = 25.4;
constexpr int kUnitInches = 1;
// An unlimited paper is drawn as this square.
constexpr double kUnlimitedSide = 100.0;

}  // namespace

std::span<const GxPaperRow> PaperTable() { return kPaperTable; }

// The pointer leads into the static table, so it stays valid and the caller frees nothing. Ids 0
// (user-defined) and 100 (unlimited) have no row and give null.
const GxPaperRow* FindPaperRow(std::int32_t id) {
  for (const GxPaperRow& row : kPaperTable)
    if (row.id == id) return &row;
  return nullptr;
}

bool GxPaperSize::Set(double w, double h) {
  // Written as negated comparisons so that NaN is refused too.
  if (!(w > kMinSize) || !(h > kMinSize)) return false;
  orientation = w < h ? 0 : 1;
  if (orientation == 1) std::swap(w, h);
  width = w;
  height = h;
  unlimited = false;
  id = kUserDefined;
  for (const GxPaperRow& row : kPaperTable) {
    if (!HasSize(row)) continue;
    // 210.05 x 296.95 is 0.05 off in both sides and becomes A4 at exactly 210 x 297. Rows 31 and
    // 36 share one size, as do 32 and 39, so a search by size answers 31 and 32.
    if (std::fabs(row.width - w) <= kMatchTolerance && std::fabs(row.height - h) <= kMatchTolerance) {
      id = row.id;
      width = row.width;
      height = row.height;
      break;
    }
  }
  return true;
}

bool GxPaperSize::SetStandard(std::int32_t paperId) {
  // Has to come before the lookup, which knows no row 100 and would refuse it with the flag unset.
  if (paperId == kUnlimited) {
    id = kUnlimited;
    unlimited = true;
    return false;
  }
  const GxPaperRow* row = FindPaperRow(paperId);
  if (!row || !HasSize(*row)) return false;
  id = row->id;
  width = row->width;
  height = row->height;
  orientation = 0;
  unlimited = false;
  return true;
}

bool GxPaperSize::Choose(std::int32_t paperId, bool landscape, double w, double h) {
  if (paperId == kUnlimited) {
    SetStandard(kUnlimited);
    return true;
  }
  // A usable size wins over the id, and the landscape argument is then ignored: Set takes the
  // orientation from the sides.
  if (w > kMinSize && h > kMinSize) return Set(w, h);
  if (!SetStandard(paperId)) return false;
  // Must follow SetStandard, which puts the orientation back to 0.
  orientation = landscape ? 1 : 0;
  return true;
}

std::u16string GxPaperSize::GetName() const {
  if (unlimited) return GetLangStr(u"PAPER_UNLIMITED");
  if (const GxPaperRow* row = FindPaperRow(id)) return GetLangStr(row->key);
  return GetLangStr(u"PAPER_CUSTOM");
}

// ---- Page setup ---------------------------------------------------------------------------------

GxPaperSize GxPageSetup::Paper() const {
  GxPaperSize p;
  p.id = paperId;
  p.orientation = landscape ? 1 : 0;
  p.width = paperWidth;
  p.height = paperHeight;
  // The page has no field for the flag; the id alone carries it, which is why SetPaper writes
  // kUnlimited whenever the flag is set.
  p.unlimited = paperId == GxPaperSize::kUnlimited;
  return p;
}

void GxPageSetup::SetPaper(const GxPaperSize& p) {
  paperId = p.unlimited ? GxPaperSize::kUnlimited : p.id;
  landscape = p.orientation ? 1 : 0;
  paperWidth = p.width;
  paperHeight = p.height;
}

GxExtents GxPageSetup::GetPaperRect(int units) const {
  if (paperId == GxPaperSize::kUnlimited) return {0.0, 0.0, kUnlimitedSide, kUnlimitedSide};
  double w = paperWidth;
  double h = paperHeight;
  // A landscape 127 x 254 sheet becomes 254 wide and 127 high, or 10 x 5 in inches.
  if (landscape) std::swap(w, h);
  if (units == kUnitInches) {
    w /= kMmPerInch;
    h /= kMmPerInch;
  }
  return {0.0, 0.0, w, h};
}

std::u16string GxPageSetup::GetPaperText() const {
  if (!hasPaper) return {};
  const GxPaperSize p = Paper();
  if (p.unlimited) return p.GetName();
  // The sides appear as stored, shorter first, even for landscape; the word added at the end tells
  // the orientation.
  std::u16string text = p.id == GxPaperSize::kUserDefined
                            ? FormatDouble(p.width, 1, false) + u" x " + FormatDouble(p.height, 1, false) + u" mm"
                            : p.GetName();
  return text + u", " + GetLangStr(p.orientation ? u"DG_PG_ALBUM" : u"DG_PG_BOOK");
}
