/*
 * Implements an entity that shows an image file as a rectangular frame in the drawing. LoadFile
 * reads the image and takes over its extents as the box, on which tessellation, hit test, grips
 * and size properties all work. Saving stores only path, box and border, and loading tries to read
 * the image again from the path. Apart from the base properties, only the border can be set
 * through the property functions, and each such change ends in SetBorder.
 */
#include "engine/raster/big_raster.h"

#include <algorithm>
#include <cmath>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "engine/database/progress.h"
#include "engine/entities/entity_common.h"
#include "shared/util/qv_str.h"
#include "shared/util/qv_stream.h"

namespace {
// Null until a maker is registered; LoadFile then reads without showing a box.
BriLoadBoxMaker g_briLoadBox = nullptr;

// The block takes ownership through the unique_ptr; the caller gets a plain pointer to the entity
// inside it.
GxDbEntity* CreateBigRaster(GxDbBlock* b) { return b->AppendEntity(std::make_unique<GxDbBRI>(b)); }

// Corners in the order of the outline and the grips: min/min, min/max, max/max, max/min.
void BoxCorners(const GxExtents& b, CGePoint out[4]) {
  out[0] = {b.xMin, b.yMin};
  out[1] = {b.xMin, b.yMax};
  out[2] = {b.xMax, b.yMax};
  out[3] = {b.xMax, b.yMin};
}
constexpr int kBriRO = kPropRowReadOnly;
// The first column is the id that GetProp, PropToText and the setters switch on, so an id changed
// here must change there too.
const GxPropRowDef kBriRows[] = {
    {0, kPropTypeNone, u"PROP_BRI", 0, 0},
    {1, kPropTypeStr, u"PROP_ECW_NAME", kEditValue, 0},
    {5601, kPropTypeStr, u"PROP_ECW_PATH", kEditValue, 0},
    {2, kPropTypeStr, u"PROP_ECW_SIZE", kEditValue, kBriRO},
    {5609, kPropTypeDouble, u"PROP_WIDTH", kEditValue, kBriRO},
    {5610, kPropTypeDouble, u"PROP_HEIGHT", kEditValue, kBriRO},
    {5611, kPropTypeDouble, u"PROP_BRI_PIXSIZE", kEditValue, kBriRO},
    {5612, kPropTypeBool, u"PROP_IMAGE_BORDER", kEditTwoState, 0},
};
// Derived from the table, so an added row is counted without a further edit.
constexpr int kBriRowCount = static_cast<int>(sizeof kBriRows / sizeof kBriRows[0]);
}  // namespace

void SetBriLoadBoxMaker(BriLoadBoxMaker make) { g_briLoadBox = make; }

GxDbBRI::GxDbBRI(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypeBri) {}

// On a failed read the function returns before touching box, path or flags, so the previous values
// stay in force.
bool GxDbBRI::LoadFile(std::u16string_view file) {
  // The box shows for the whole read, so a file that fails early shows it too; it
  // closes giving the focus back.
  std::unique_ptr<GxProgress> loading = g_briLoadBox ? g_briLoadBox() : nullptr;
  // Shows the name without its folder: "maps/town" gives "town". Without a separator find_last_of
  // returns npos, and npos + 1 wraps to 0, which keeps the whole name.
  if (loading) loading->Open(file.substr(file.find_last_of(u"/\\") + 1), u"Loading image...", 100);
  const bool read = image_.Read(file);
  if (loading) loading->Close();
  if (!read) return false;
  double x0, y0, x1, y1;
  image_.GetExtents(x0, y0, x1, y1);
  box = {x0, y0, x1, y1};
  // LoadData passes `path` itself, so `file` may view the string being overwritten here and must
  // not be used after this line. The limit of kMaxPath characters matches the buffer LoadData
  // reads into, which has one more place for the terminator.
  path.assign(image_.fileName.substr(0, kMaxPath));
  flags |= gx::kEntChanged;
  return true;
}

void GxDbBRI::SetBorder(bool on) {
  // Setting the present value again sends no notification.
  if (on == border) return;
  border = on;
  // Sent after the member has changed, with the old value before the new one; since the two differ
  // here, the old one is !on.
  if (!ReportsSuspended()) NotifyEntPropBool(Drawing(), this, 5612, !on, on);
}

bool GxDbBRI::SaveData(CQvStream& s) const {
  if (!SaveBase(s)) return false;
  // LoadData reads in this same order: path, xMin, yMin, xMax, yMax, border byte. A change on one
  // side alone would misread drawings.
  s.WriteString(path);
  for (double v : {box.xMin, box.yMin, box.xMax, box.yMax}) s.WriteDouble(v);
  s.WriteByte(border ? 1 : 0);
  return !s.HasError();
}

bool GxDbBRI::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  char16_t name[kMaxPath + 1] = {};
  s.ReadString(name, kMaxPath + 1);
  s.ReadDouble(box.xMin);
  s.ReadDouble(box.yMin);
  s.ReadDouble(box.xMax);
  s.ReadDouble(box.yMax);
  std::uint8_t b = 0;
  s.ReadByte(b);
  // Path and border are taken over only once the whole record has been read without error.
  if (s.HasError()) return false;
  path = name;
  border = b != 0;
  // A file that is gone leaves the stored box and path: the entity shows a crossed box.
  if (!path.empty()) LoadFile(path);
  flags |= gx::kEntChanged;
  return true;
}

void GxDbBRI::Tessellate(GxPaintBuf& buf) const {
  CGePoint c[4];
  BoxCorners(box, c);
  if (buf.inserts)
    for (CGePoint& p : c) p.TransformByInserts(buf.inserts);
  buf.AddRun(c, 4, 0);
  FinishTessellation(buf);
}

double GxDbBRI::UpdateExtents() {
  flags &= ~static_cast<std::uint32_t>(gx::kEntChanged);
  return StoreExtents(*this, box);
}

bool GxDbBRI::HitTest(const GxExtents& rect, bool crossing, bool pick) {
  // Brings extents up to date first, as the tests below compare against them.
  if (flags & gx::kEntChanged) UpdateExtents();
  if (rect.Contains(extents)) return true;
  const double cx = (rect.xMin + rect.xMax) / 2, cy = (rect.yMin + rect.yMax) / 2;
  // A pick counts anywhere on the image, judged by the centre of the small pick rectangle.
  if (pick && cx >= box.xMin && cx <= box.xMax && cy >= box.yMin && cy <= box.yMax) return true;
  // A crossing window selects the image when it touches the frame's sides.
  if (!crossing || !rect.Overlaps(extents)) return false;
  // A window strictly inside the frame touches no side. For a box from 0 to 10 in both directions,
  // a crossing window from 4 to 6 selects nothing, while one from 8 to 12 does.
  return !(rect.xMin > box.xMin && rect.xMax < box.xMax && rect.yMin > box.yMin && rect.yMax < box.yMax);
}

bool GxDbBRI::GetGrip(int key, GxGrip& grip) const {
  // The key indexes the four corners directly, so other values must be turned away before the
  // access.
  if (key < 0 || key > 3) return false;
  CGePoint c[4];
  BoxCorners(box, c);
  grip = GxGrip{};
  grip.owner = const_cast<GxDbBRI*>(this);
  grip.key = key;
  grip.point = grip.basePoint = c[key];
  return true;
}

int GxDbBRI::GetProp(int id, GxPropValue& v) const {
  // Ids below 5100 belong to the base entity, both here and in SetProp.
  if (id < 5100) return GetBaseProp(id, v);
  switch (id) {
    case 5601:
      v = GxPropValue::Str(path);
      return 1;
    case 5602:
      v = GxPropValue::Bool(image_.loaded);
      return 1;
    case 5603:
      v = GxPropValue::Int(std::int32_t(image_.widthPx));
      return 1;
    case 5604:
      v = GxPropValue::Int(std::int32_t(image_.heightPx));
      return 1;
    case 5605:
      v = GxPropValue::Double(box.xMin);
      return 1;
    case 5606:
      v = GxPropValue::Double(box.yMin);
      return 1;
    case 5607:
      v = GxPropValue::Double(box.xMax);
      return 1;
    case 5608:
      v = GxPropValue::Double(box.yMax);
      return 1;
    case 5609:
      v = GxPropValue::Double(box.Width());
      return 1;
    case 5610:
      v = GxPropValue::Double(box.Height());
      return 1;
    case 5611:
      v = GxPropValue::Double(image_.pixelSize);
      return 1;
    case 5612:
      v = GxPropValue::Bool(border);
      return 1;
    default:
      return 0;
  }
}

int GxDbBRI::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  if (id != 5612) return 0;
  // Accepts the value either as a bool or as a nonzero integer.
  SetBorder(v.b || v.i != 0);
  return 1;
}

bool GxDbBRI::PropFromText(int id, std::u16string_view text) {
  if (id != 5612) return false;
  SetBorder(LeadingInteger(text) != 0);
  return true;
}

bool GxDbBRI::PropToText(int id, std::u16string& out) const {
  switch (id) {
    case 1: {
      // The file's name without its folder and extension.
      const std::u16string& file = image_.fileName;
      const std::size_t slash = file.find_last_of(u"/\\");
      // The folder goes first, so that a dot in its name cannot be taken for the extension:
      // "v1.2/site" gives "site". Only the last dot then counts, and "site.plan.ecw" gives
      // "site.plan".
      std::u16string name = slash == std::u16string::npos ? file : file.substr(slash + 1);
      const std::size_t dot = name.find_last_of(u'.');
      if (dot != std::u16string::npos) name.resize(dot);
      out = name;
      return true;
    }
    case 2: out = CQvStr::Format("%d x %d", int(image_.widthPx), int(image_.heightPx)); return true;
    case 5601: out = image_.fileName; return true;
    case 5609:
    case 5610:
    case 5611: {
      const GxDrawing* d = Drawing();
      GxPropValue v;
      // Lengths are written in the drawing's format, so an entity without a drawing has no text
      // for them.
      if (!d || !GetProp(id, v)) return false;
      out = d->FormatLength(v.d);
      return true;
    }
    case 5612: out = border ? u"1" : u"0"; return true;
    default: return GxDbEntity::PropToText(id, out);
  }
}

int GxDbBRI::GetPropCount() const { return kBriRowCount; }

bool GxDbBRI::GetPropRow(int row, GxPropRow& out) const { return FillPropRow(kBriRows, kBriRowCount, row, out); }

bool GxDbBRI::GetRowInfo(int row, GxPropRowInfo& out) const {
  return FillPropRowInfo(kBriRows, kBriRowCount, row, out);
}

// Ties the type code to the factory above, so entities of this type can be created from the code
// alone.
void RegisterBigRasterEntity() { RegisterEntityType(gx::kTypeBri, &CreateBigRaster); }
