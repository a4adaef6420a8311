#include "engine/database/paper_size.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/database/block.h"
#include "engine/database/db_helpers.h"

namespace {

// Sizes are known for A0 and A4 only so far; the other rows stay named and
// unmatched (size 0) until their sizes are settled.
constexpr GxPaperRow kPaperTable[] = {
    {1, u"PAPER_A0", 840.0, 1188.0},
    {2, u"PAPER_A1", 0.0, 0.0},
    {3, u"PAPER_A2", 0.0, 0.0},
    {4, u"PAPER_A3", 0.0, 0.0},
    {5, u"PAPER_A4", 210.0, 297.0},
    {6, u"PAPER_A5", 0.0, 0.0},
    {7, u"PAPER_A6", 0.0, 0.0},
    {11, u"PAPER_B0", 0.0, 0.0},
    {12, u"PAPER_B1", 0.0, 0.0},
    {13, u"PAPER_B2", 0.0, 0.0},
    {14, u"PAPER_B3", 0.0, 0.0},
    {15, u"PAPER_B4", 0.0, 0.0},
    {16, u"PAPER_B5", 0.0, 0.0},
    {17, u"PAPER_B6", 0.0, 0.0},
    {21, u"PAPER_C0", 0.0, 0.0},
    {22, u"PAPER_C1", 0.0, 0.0},
    {23, u"PAPER_C2", 0.0, 0.0},
    {24, u"PAPER_C3", 0.0, 0.0},
    {25, u"PAPER_C4", 0.0, 0.0},
    {26, u"PAPER_C5", 0.0, 0.0},
    {27, u"PAPER_C6", 0.0, 0.0},
    {31, u"PAPER_ANSI_A", 0.0, 0.0},
    {32, u"PAPER_ANSI_B", 0.0, 0.0},
    {33, u"PAPER_ANSI_C", 0.0, 0.0},
    {34, u"PAPER_ANSI_D", 0.0, 0.0},
    {35, u"PAPER_ANSI_E", 0.0, 0.0},
    {36, u"PAPER_LETTER", 0.0, 0.0},
    {37, u"PAPER_LEGAL", 0.0, 0.0},
    {38, u"PAPER_EXECUTIVE", 0.0, 0.0},
    {39, u"PAPER_LEDGER", 0.0, 0.0},
};

bool HasSize(const GxPaperRow& row) { return row.width > 0.0 && row.height > 0.0; }

constexpr double kMmPerInch = 25.4;
constexpr int kUnitInches = 1;
// An unlimited paper is drawn as this square.
constexpr double kUnlimitedSide = 100.0;

}  // namespace

std::span<const GxPaperRow> PaperTable() { return kPaperTable; }

const GxPaperRow* FindPaperRow(std::int32_t id) {
  for (const GxPaperRow& row : kPaperTable)
    if (row.id == id) return &row;
  return nullptr;
}

bool GxPaperSize::Set(double w, double h) {
  if (!(w > kMinSize) || !(h > kMinSize)) return false;
  orientation = w < h ? 0 : 1;
  if (orientation == 1) std::swap(w, h);
  width = w;
  height = h;
  unlimited = false;
  id = kUserDefined;
  for (const GxPaperRow& row : kPaperTable) {
    if (!HasSize(row)) continue;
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
  if (w > kMinSize && h > kMinSize) return Set(w, h);
  if (!SetStandard(paperId)) return false;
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
  if (landscape) std::swap(w, h);
  if (units == kUnitInches) {
    w /= kMmPerInch;
    h /= kMmPerInch;
  }
  return {0.0, 0.0, w, h};
}

std::u16string GxPageSetup::GetPaperText() const {
  const GxPaperSize p = Paper();
  if (p.unlimited) return p.GetName();
  std::u16string text = p.id == GxPaperSize::kUserDefined
                            ? FormatDouble(p.width, 1, false) + u" x " + FormatDouble(p.height, 1, false) + u" mm"
                            : p.GetName();
  return text + u", " + GetLangStr(p.orientation ? u"DG_PG_ALBUM" : u"DG_PG_BOOK");
}
