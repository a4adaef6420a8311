/*
 * Reads a cloud of points from a text file and presents it as one drawing entity. LoadFile drives
 * the work: it empties the old state, lets ReadPointsFile fill points_, lays a grid over the list
 * and copies the filled cells to cells_, which GetPointArrayInfo hands to the view. A saved
 * drawing holds the path and settings but no points, so after LoadData the entity stays unloaded,
 * with its stored extents, until LoadFile runs, as the registered reload callback does. Being
 * loaded and having a grid are separate states, and drawing needs both.
 */
#include "engine/entities/point_array.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/progress.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "shared/util/qv_stream.h"

namespace {
// These ids lie above 5100, the bound below which GetProp and SetProp pass a request to the base
// entity.
enum PtArrayProp : int {
  kPtArrPath = 5112,
  kPtArrFileName = 5113,
  kPtArrLoaded = 5115,
  kPtArrCount = 5116,
  kPtArrVisible = 5117,
  kPtArrTextLimit = 5118,
  kPtArrLimit10 = 5119,
  kPtArrLimit100 = 5120,
};

const GxPropRowDef kPtArrayRows[] = {
    {0, kPropTypeNone, u"PROP_PTARR", 0, 0},
    {kPtArrFileName, kPropTypeStr, u"PROP_PTARR_FNAME", kEditValue, kPropRowReadOnly},
    {kPtArrPath, kPropTypeStr, u"PROP_PTARR_PATH", kEditValue, 0},
    {kPtArrLoaded, kPropTypeBool, u"PROP_PTARR_LOADED", kEditTwoState, kPropRowReadOnly},
    {kPtArrCount, kPropTypeInt, u"PROP_PTARR_NUM", kEditValue, kPropRowReadOnly},
    {kPtArrVisible, kPropTypeInt, u"PROP_PTARR_NUMVIS", kEditValue, kPropRowReadOnly},
    {kPtArrTextLimit, kPropTypeDouble, u"PROP_PTARR_TEXTVLIM", kEditValue, 0},
    {kPtArrLimit10, kPropTypeDouble, u"PROP_PTARR_VLIM10", kEditValue, 0},
    {kPtArrLimit100, kPropTypeDouble, u"PROP_PTARR_VLIM100", kEditValue, 0},
};
constexpr int kPtArrayRowCount = static_cast<int>(std::size(kPtArrayRows));

// The file is read in pieces of this many bytes with their terminator, as the
// format has always been read: a longer line continues as a new one.
constexpr int kPointsLineBuffer = 250;
constexpr std::int64_t kPointsPerStep = 1000;
// The grid's cell side: a little under 100 cells along the narrower side.
constexpr double kCellsAcross = 100.0;
// Makes the cell side slightly larger than a hundredth, so a narrower side of 100 units gets cells
// of 1.001, about 99.9 of them.
constexpr double kCellWiden = 1.001;

// Plus signs and exponents are separators here, so "1e5" gives the two numbers 1 and 5.
bool IsPointNumberChar(char c) { return c == '-' || c == '.' || (c >= '0' && c <= '9'); }

std::u16string PtArrDecimal(std::int64_t v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// One run of number characters as strtod reads it: the longest number at its
// start ("2.0.1" is 2, "2024-05-01" is 2024), 0 when none ("-", "."). A run
// fits in a line piece of 249 characters, so the value is always finite.
double ParsePointNumber(const char* begin, std::size_t length) {
  // The caller must pass fewer than 250 characters, since the copy and its terminator share this
  // buffer. Runs cut from one line piece keep to that.
  char run[kPointsLineBuffer];
  std::memcpy(run, begin, length);
  run[length] = '\0';
  return platform::StrtodC(run, nullptr);
}

// kNoNumbers marks blank or pure text lines, which are passed over silently; kShort marks one or
// two numbers, which the report counts.
enum class PointLine { kPoint, kNoNumbers, kShort };

// The first three numbers of a line piece as a point.
PointLine ParsePointLine(const char* line, double xyz[3]) {
  int found = 0;
  // Stops at the third number, so further columns are ignored: "7 1.5 2 9" gives 7, 1.5 and 2.
  for (const char* p = line; *p != '\0' && found < 3;) {
    if (!IsPointNumberChar(*p)) {
      ++p;
      continue;
    }
    // The terminator is not a number character, so the scan for the end of the run cannot leave
    // the line.
    const char* q = p;
    while (IsPointNumberChar(*q)) ++q;
    xyz[found++] = ParsePointNumber(p, static_cast<std::size_t>(q - p));
    p = q;
  }
  if (found == 0) return PointLine::kNoNumbers;
  return found == 3 ? PointLine::kPoint : PointLine::kShort;
}

// Accepts both kinds of slash, whichever comes last. A path without one is returned whole, and a
// path ending in one gives an empty name.
std::u16string FileNamePart(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

GxDbPtArray* NewPtArrayIn(GxDbBlock* block) {
  return block ? static_cast<GxDbPtArray*>(block->AppendEntity(GxDbPtArray::New(block))) : nullptr;
}
}  // namespace

// ---- Points file ----------------------------------------------------------------------------

std::u16string GxPointsFileReport::Describe(std::u16string_view file) const {
  std::u16string text = u"Points file ";
  text += file;
  if (!opened) return text + u": cannot be read";
  text += u": " + PtArrDecimal(points) + u" points";
  if (skippedLines == 0) return text;
  // The bracket opened here is closed at the end. With 12 skipped lines the first ten numbers are
  // listed and ", ..." stands for the other two.
  text += u", " + PtArrDecimal(skippedLines) + u" lines without a point (line";
  for (std::size_t i = 0; i < firstSkipped.size(); ++i) text += (i ? u", " : u" ") + PtArrDecimal(firstSkipped[i]);
  if (skippedLines > static_cast<std::int64_t>(firstSkipped.size())) text += u", ...";
  return text + u")";
}

// Points are appended to the list, which is not emptied here; LoadFile calls Unload first. A file
// that cannot be opened gives a report with opened still false.
GxPointsFileReport ReadPointsFile(std::u16string_view file, CItemPointList& points,
                                  const std::function<void()>& step) {
  GxPointsFileReport report;
  const std::string native = platform::MapPath(platform::Utf16ToUtf8Lossy(file)).string();
  // Binary mode leaves carriage returns in the line, which does no harm because they count as
  // separators.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(native.c_str(), "rb"), &std::fclose);
  if (!in) return report;
  report.opened = true;
  char line[kPointsLineBuffer];
  std::int64_t lineNo = 0;
  while (std::fgets(line, kPointsLineBuffer, in.get()) != nullptr) {
    // Counts pieces as fgets delivers them, so a line of 600 characters advances the number by
    // three.
    ++lineNo;
    double xyz[3] = {0, 0, 0};
    const PointLine kind = ParsePointLine(line, xyz);
    if (kind == PointLine::kShort) {
      ++report.skippedLines;
      if (report.firstSkipped.size() < GxPointsFileReport::kListed) report.firstSkipped.push_back(lineNo);
    }
    if (kind != PointLine::kPoint) continue;
    points.AddXYZ(xyz[0], xyz[1], xyz[2]);
    // The count rises even without a callback; an empty step is simply not called.
    if (++report.points % kPointsPerStep == 0 && step) step();
  }
  return report;
}

// ---- Entity -----------------------------------------------------------------------------------

GxDbPtArray::GxDbPtArray(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypePtArray) {}

// The order and widths of these fields must match LoadData exactly. The path is cut to kMaxPath so
// that it fits the reader's buffer with its terminator.
bool GxDbPtArray::SaveData(CQvStream& s) const {
  if (!SaveBase(s)) return false;
  s.WriteString(std::u16string_view(path).substr(0, kMaxPath));
  s.WriteDouble(markSize);
  s.WriteInt16(static_cast<std::int16_t>(markStyle));
  s.WriteDouble(textViewLimit);
  s.WriteDouble(viewLimit10);
  s.WriteDouble(viewLimit100);
  s.WriteDouble(extents.xMin);
  s.WriteDouble(extents.yMin);
  s.WriteDouble(extents.xMax);
  s.WriteDouble(extents.yMax);
  return !s.HasError();
}

bool GxDbPtArray::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  char16_t buf[kMaxPath + 1] = {};
  s.ReadString(buf, kMaxPath + 1);
  path = buf;
  std::int16_t style = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  s.ReadDouble(markSize);
  // The style is stored in 16 bits, so it is read through a local of that width and then widened.
  s.ReadInt16(style);
  markStyle = style;
  s.ReadDouble(textViewLimit);
  s.ReadDouble(viewLimit10);
  s.ReadDouble(viewLimit100);
  s.ReadDouble(x0);
  s.ReadDouble(y0);
  s.ReadDouble(x1);
  s.ReadDouble(y1);
  // Sorting the corners gives an ordered box even when the stored ones are swapped.
  extents = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
  // The stored extents stay in use until the points are read again, because UpdateExtents replaces
  // them only when loaded is set.
  loaded = 0;
  return !s.HasError();
}

GxDbEntity* GxDbPtArray::CloneTo(GxDbBlock* target) const {
  // The copy shares the file but reads it only when its drawing is opened again.
  auto* c = new GxDbPtArray(target);
  c->path = path;
  c->markStyle = markStyle;
  c->markSize = markSize;
  return c;
}

// Keeps the path and display settings, so a later LoadFile with an empty name can still find the
// file.
void GxDbPtArray::Unload() {
  loaded = 0;
  extents = {0, 0, 0, 0};
  points_.Clear();
  cells_.clear();
}

// The old points are dropped before the new name is checked, so a failed call leaves the entity
// empty with a zero box. The return value tells whether there is a grid to draw, not whether
// points were kept.
bool GxDbPtArray::LoadFile(std::u16string_view fileName, GxProgress* progress) {
  Unload();
  report_ = {};
  const std::u16string file(fileName.empty() ? std::u16string_view(path) : fileName);
  // The drawing stores at most 255 characters of path: a longer one could not be
  // read back, so it is not taken.
  if (file.empty() || file.size() > kMaxPath) return false;
  if (progress) progress->Open(u"Vextral", u"Loading points array...", 0);
  report_ = ReadPointsFile(file, points_, [progress] {
    if (progress) progress->Step();
  });
  points_.UpdateExtents();
  // Leaves the stored path as it was when the file gave no points, while report_ still describes
  // the attempt.
  if (points_.pointCount == 0) return false;
  if (!fileName.empty()) path = file;
  // Must be set before UpdateExtents, which otherwise would keep the zero box from Unload.
  loaded = 1;
  UpdateExtents();
  const double w = points_.extents.Width(), h = points_.extents.Height();
  // Points on one line have no area to lay a grid over: kept and counted only.
  if (!(w > 0.0) || !(h > 0.0)) return false;
  // For a cloud 200 by 50 the side is 50 / 100 * 1.001 = 0.5005, so about 400 cells lie along the
  // longer side.
  if (!points_.BuildGrid(std::min(w, h) / kCellsAcross * kCellWiden)) return false;
  BuildViewCells();
  return true;
}

// Needs a built grid and must run again whenever the grid changes, as cells_ holds copies. Empty
// cells are left out, so an index in cells_ is not a grid index.
void GxDbPtArray::BuildViewCells() {
  cells_.clear();
  for (std::int64_t k = 0; k < points_.cellCount; ++k) {
    const CItemPointCell* c = points_.GetCell(k);
    if (!c || c->pointCount == 0) continue;
    GxPointArrayCell cell;
    cell.bounds = c->box;
    cell.points.reserve(static_cast<std::size_t>(c->pointCount));
    for (const CItemPoint* p = c->First(); p; p = p->NextPoint()) cell.points.push_back({p->x, p->y, p->value});
    cells_.push_back(std::move(cell));
  }
}

double GxDbPtArray::UpdateExtents() {
  flags &= ~static_cast<std::uint32_t>(gx::kEntChanged);
  if (loaded) extents = points_.extents;
  return StoreExtents(*this, extents);
}

bool GxDbPtArray::HitTest(const GxExtents& rect, bool crossing, bool) {
  // A rectangle around the whole box selects the entity even when its points are not loaded. The
  // finer test below needs crossing mode and a grid to search.
  if (rect.Contains(extents)) return true;
  if (!crossing || !loaded || !HasGrid()) return false;
  const CGePoint centre{(rect.xMin + rect.xMax) / 2, (rect.yMin + rect.yMax) / 2};
  return points_.FindNear(centre, rect.Width() / 2) != nullptr;
}

GxPointArrayInfo GxDbPtArray::GetPointArrayInfo() const {
  GxPointArrayInfo i;
  // Points without a grid are loaded but have no cells, so they are not displayed.
  i.display = loaded && HasGrid();
  i.mode = markStyle;
  i.size = markSize;
  i.labelThreshold = textViewLimit;
  i.density1 = viewLimit10;
  i.density2 = viewLimit100;
  // Points at the entity's own vector: it must not outlive the entity, and a reload changes what
  // it shows.
  i.cells = &cells_;
  return i;
}

// ---- Properties ---------------------------------------------------------------------------

int GxDbPtArray::GetPropCount() const { return kPtArrayRowCount; }

bool GxDbPtArray::GetPropRow(int row, GxPropRow& out) const {
  return FillPropRow(kPtArrayRows, kPtArrayRowCount, row, out);
}

bool GxDbPtArray::GetRowInfo(int row, GxPropRowInfo& out) const {
  if (!FillPropRowInfo(kPtArrayRows, kPtArrayRowCount, row, out)) return false;
  // The order matches the "0" and "1" that PropToText gives for the loaded flag.
  if (out.editKind == kEditTwoState) out.choiceNames = {u"PROP_NO", u"PROP_YES", u""};
  return true;
}

int GxDbPtArray::GetProp(int id, GxPropValue& v) const {
  if (id < 5100) return GetBaseProp(id, v);
  v = GxPropValue{};
  switch (id) {
    case kPtArrCount: v.type = kPropTypeInt; v.i = static_cast<std::int32_t>(points_.pointCount); return 1;
    case kPtArrVisible: v.type = kPropTypeInt; v.i = visibleCount; return 1;
    case kPtArrTextLimit: v.type = kPropTypeDouble; v.d = textViewLimit; return 1;
    // The remaining ids, such as the path and the two thinning limits, are given as text by
    // PropToText.
    default: return 0;
  }
}

int GxDbPtArray::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  // Written as a negation so that NaN is refused along with negative values.
  if (id != kPtArrTextLimit || !(v.d >= 0.0)) return 0;
  textViewLimit = v.d;
  return 1;
}

bool GxDbPtArray::PropToText(int id, std::u16string& out) const {
  switch (id) {
    case kPtArrFileName: out = FileNamePart(path); return true;
    case kPtArrPath: out = path; return true;
    case kPtArrLoaded: out = loaded ? u"1" : u"0"; return true;
    case kPtArrCount: out = PtArrDecimal(points_.pointCount); return true;
    case kPtArrVisible: out = PtArrDecimal(visibleCount); return true;
    case kPtArrTextLimit: out = FormatLengthOf(*this, textViewLimit); return true;
    case kPtArrLimit10: out = FormatLengthOf(*this, viewLimit10); return true;
    case kPtArrLimit100: out = FormatLengthOf(*this, viewLimit100); return true;
    default: return false;
  }
}

// True means the id is known, not that the value was taken: a refused number leaves the old limit
// in place.
bool GxDbPtArray::PropFromText(int id, std::u16string_view text) {
  const double v = LeadingDouble(text);
  switch (id) {
    case kPtArrTextLimit:
      if (v >= 0.0) textViewLimit = v;
      return true;
    // With a 1/100 limit of 50, 10 is taken and 50 is refused; 0 is always accepted and clears the
    // limit.
    case kPtArrLimit10:
      // The 1/10 thinning must start below the 1/100 one.
      if (v == 0.0 || (v > 0.0 && (viewLimit100 == 0.0 || v < viewLimit100))) viewLimit10 = v;
      return true;
    case kPtArrLimit100:
      // Guards the same order from the other side: with a 1/10 limit of 10, 50 is taken and 10 is
      // refused.
      if (v == 0.0 || (v > 0.0 && v > viewLimit10)) viewLimit100 = v;
      return true;
    default: return false;
  }
}

// ---- Registration -----------------------------------------------------------------------------

void RegisterPointArrayEntity() {
  RegisterEntityType(gx::kTypePtArray, [](GxDbBlock* b) -> GxDbEntity* { return NewPtArrayIn(b); });
  // The empty name makes LoadFile use the stored path. An entity of another type fails the cast
  // and gives false.
  RegisterPointArrayReload([](GxDbEntity* e, GxProgress* progress) {
    auto* a = dynamic_cast<GxDbPtArray*>(e);
    return a && a->LoadFile(u"", progress);
  });
}
