/*
 * Implements a drawing entity that places a georeferenced raster on the plane as an axis-parallel
 * frame with an optional border flag. Opening a file fills the header data and derives the frame
 * from it; the outline, grips, extents and hit test are then all computed from that frame. Changes
 * to the frame set kEntChanged, and the hit test refreshes the stored extents when it finds that
 * flag. The property methods expose the same state by numeric id, and the border is the only one
 * of the entity's own values they can change.
 */
#include "engine/raster/ecw_image.h"

#include <algorithm>
#include <cmath>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "engine/entities/entity_common.h"
#include "shared/util/qv_str.h"
#include "shared/util/qv_stream.h"

namespace {
GxDbEntity* CreateEcwImage(GxDbBlock* b) { return b->AppendEntity(std::make_unique<GxDbECW>(b)); }

// Frame corners in the order of the outline and the grips: left-bottom, left-top,
// right-top, right-bottom.
void EcwCorners(const GxDbECW& e, CGePoint out[4]) {
  const double r = e.leftX + e.width, t = e.bottomY + e.height;
  out[0] = {e.leftX, e.bottomY};
  out[1] = {e.leftX, t};
  out[2] = {r, t};
  out[3] = {r, e.bottomY};
}

constexpr int kEcwRO = kPropRowReadOnly;
// Only the border row lacks the read-only flag, matching SetProp and PropFromText, which accept no
// other id of this entity. Keep the three in step when making a row editable.
const GxPropRowDef kEcwRows[] = {
    {0, kPropTypeNone, u"PROP_ECW", 0, 0},
    {1, kPropTypeStr, u"PROP_ECW_NAME", kEditValue, kEcwRO},
    {5581, kPropTypeStr, u"PROP_ECW_PATH", kEditValue, kEcwRO},
    {2, kPropTypeStr, u"PROP_ECW_SIZE", kEditValue, kEcwRO},
    {5590, kPropTypeDouble, u"PROP_WIDTH", kEditValue, kEcwRO},
    {5591, kPropTypeDouble, u"PROP_HEIGHT", kEditValue, kEcwRO},
    {5592, kPropTypeDouble, u"PROP_ECW_SCALEX", kEditValue, kEcwRO},
    {5593, kPropTypeDouble, u"PROP_ECW_SCALEY", kEditValue, kEcwRO},
    {5594, kPropTypeBool, u"PROP_IMAGE_BORDER", kEditTwoState, 0},
};
constexpr int kEcwRowCount = static_cast<int>(sizeof kEcwRows / sizeof kEcwRows[0]);

// Takes min and max because LoadData accepts stored sizes unchecked: leftX 10 with width -4 still
// gives the ordered range 6 to 10.
GxExtents EcwBox(const GxDbECW& e) {
  return {std::min(e.leftX, e.leftX + e.width), std::min(e.bottomY, e.bottomY + e.height),
          std::max(e.leftX, e.leftX + e.width), std::max(e.bottomY, e.bottomY + e.height)};
}
}  // namespace

GxDbECW::GxDbECW(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypeEcw) {}

// A view passed in is used as it is, which spares a second opening of the file. Path and frame are
// replaced only once the header has been read, so a file that cannot be opened leaves the old
// frame standing; LoadData relies on this.
bool GxDbECW::Open(std::u16string_view file, EcwViewPtr view) {
  if (!view) view = EcwOpenFileView(file);
  if (!view) return false;
  view_ = std::move(view);
  EcwFileInfo info;
  if (!EcwGetFileInfo(view_.get(), info)) return false;
  info_ = info;
  path.assign(file.substr(0, kMaxPath));
  EcwFrameOf(info, leftX, bottomY, width, height);
  flags |= gx::kEntChanged;
  return true;
}

void GxDbECW::SetBorder(bool on) {
  if (on == border) return;
  border = on;
  // Sent after the field has changed. The early return above guarantees a real change, so !on is
  // the old value.
  if (!ReportsSuspended()) NotifyEntPropBool(Drawing(), this, 5594, !on, on);
}

// Runs clockwise from the left-bottom corner with corners at even indices, side midpoints at odd
// ones and the centre last. Corner k of EcwCorners is therefore point 2k here, so the two
// numberings must not be mixed.
void GxDbECW::GetFramePoints(CGePoint out[9]) const {
  const double r = leftX + width, t = bottomY + height;
  const double mx = leftX + width / 2, my = bottomY + height / 2;
  out[0] = {leftX, bottomY};
  out[1] = {leftX, my};
  out[2] = {leftX, t};
  out[3] = {mx, t};
  out[4] = {r, t};
  out[5] = {r, my};
  out[6] = {r, bottomY};
  out[7] = {mx, bottomY};
  out[8] = {mx, my};
}

// The order is the file format: base data, path, left, bottom, width, height, border byte.
// LoadData reads the same sequence, so a change here needs the same change there.
bool GxDbECW::SaveData(CQvStream& s) const {
  if (!SaveBase(s)) return false;
  s.WriteString(path);
  for (double v : {leftX, bottomY, width, height}) s.WriteDouble(v);
  s.WriteByte(border ? 1 : 0);
  return !s.HasError();
}

bool GxDbECW::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  path.clear();
  info_ = EcwFileInfo{};
  char16_t name[kMaxPath + 1] = {};
  s.ReadString(name, kMaxPath + 1);
  // Values are read into locals first, so a stream error returns before the entity's frame and
  // border are touched.
  double frame[4] = {0, 0, 1, 1};
  for (double& v : frame) s.ReadDouble(v);
  std::uint8_t b = 0;
  s.ReadByte(b);
  if (s.HasError()) return false;
  path = name;
  leftX = frame[0];
  bottomY = frame[1];
  width = frame[2];
  height = frame[3];
  border = b != 0;
  // A file that is gone keeps the stored frame: the image shows as a crossed frame.
  if (!path.empty()) Open(std::u16string(path), nullptr);
  flags |= gx::kEntChanged;
  return true;
}

void GxDbECW::Tessellate(GxPaintBuf& buf) const {
  CGePoint c[4];
  EcwCorners(*this, c);
  // Only the local copy of the corners is transformed; the entity keeps its own coordinates.
  if (buf.inserts)
    for (CGePoint& p : c) p.TransformByInserts(buf.inserts);
  buf.AddRun(c, 4, 0);
  FinishTessellation(buf);
}

double GxDbECW::UpdateExtents() {
  flags &= ~static_cast<std::uint32_t>(gx::kEntChanged);
  return StoreExtents(*this, EcwBox(*this));
}

// A pick succeeds anywhere inside the frame, judged by the centre of the pick box. A crossing
// window lying strictly inside misses: with a frame from 0 to 100 on both axes, a window from 40
// to 60 selects nothing, while a pick with that same box hits.
bool GxDbECW::HitTest(const GxExtents& rect, bool crossing, bool pick) {
  if (flags & gx::kEntChanged) UpdateExtents();
  if (rect.Contains(extents)) return true;
  const GxExtents box = EcwBox(*this);
  const double cx = (rect.xMin + rect.xMax) / 2, cy = (rect.yMin + rect.yMax) / 2;
  if (pick && cx >= box.xMin && cx <= box.xMax && cy >= box.yMin && cy <= box.yMax) return true;
  // A crossing window selects the image when it touches the frame's sides.
  if (!crossing || !rect.Overlaps(extents)) return false;
  return !(rect.xMin > box.xMin && rect.xMax < box.xMax && rect.yMin > box.yMin && rect.yMax < box.yMax);
}

bool GxDbECW::GetGrip(int key, GxGrip& grip) const {
  if (key < 0 || key > 3) return false;
  CGePoint c[4];
  EcwCorners(*this, c);
  grip = GxGrip{};
  grip.owner = const_cast<GxDbECW*>(this);
  grip.key = key;
  grip.point = grip.basePoint = c[key];
  return true;
}

int GxDbECW::GetProp(int id, GxPropValue& v) const {
  if (id < 5100) return GetBaseProp(id, v);
  switch (id) {
    case 5581: v = GxPropValue::Str(path); return 1;
    case 5582: v = GxPropValue::Bool(view_ != nullptr); return 1;
    case 5583: v = GxPropValue::Int(std::int32_t(info_.columns)); return 1;
    case 5584: v = GxPropValue::Int(std::int32_t(info_.rows)); return 1;
    case 5585: v = GxPropValue::Int(info_.bands); return 1;
    case 5586: v = GxPropValue::Double(leftX); return 1;
    case 5587: v = GxPropValue::Double(bottomY); return 1;
    case 5588: v = GxPropValue::Double(leftX + width); return 1;
    case 5589: v = GxPropValue::Double(bottomY + height); return 1;
    case 5590: v = GxPropValue::Double(width); return 1;
    case 5591: v = GxPropValue::Double(height); return 1;
    // Drawing units per cell, for example width 500 over 1000 columns gives 0.5. The column count
    // is zero when no header has been read, hence the guard against dividing by it.
    case 5592: v = GxPropValue::Double(info_.columns ? width / info_.columns : 0.0); return 1;
    case 5593: v = GxPropValue::Double(info_.rows ? height / info_.rows : 0.0); return 1;
    case 5594: v = GxPropValue::Bool(border); return 1;
    default: return 0;
  }
}

int GxDbECW::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  if (id != 5594) return 0;
  SetBorder(v.b || v.i != 0);
  return 1;
}

bool GxDbECW::PropFromText(int id, std::u16string_view text) {
  if (id != 5594) return false;
  SetBorder(LeadingInteger(text) != 0);
  return true;
}

int GxDbECW::GetPropCount() const { return kEcwRowCount; }

bool GxDbECW::GetPropRow(int row, GxPropRow& out) const { return FillPropRow(kEcwRows, kEcwRowCount, row, out); }

bool GxDbECW::GetRowInfo(int row, GxPropRowInfo& out) const {
  return FillPropRowInfo(kEcwRows, kEcwRowCount, row, out);
}

// Turns an origin and signed cell sizes into a left-bottom corner with sizes that are not
// negative. With originY 1000, 200 rows and cellSizeY -0.5, the height is 100 and the bottom 900,
// so the origin is the top edge. The size must be computed before the corner in the negative
// branches, since the corner is derived from it.
void EcwFrameOf(const EcwFileInfo& info, double& left, double& bottom, double& width, double& height) {
  const double cols = info.columns, rows = info.rows;
  if (info.cellSizeX > 0) {
    left = info.originX;
    width = cols * info.cellSizeX;
  } else {
    width = -(cols * info.cellSizeX);
    left = info.originX - width;
  }
  if (info.cellSizeY > 0) {
    bottom = info.originY;
    height = rows * info.cellSizeY;
  } else {
    height = -(rows * info.cellSizeY);
    bottom = info.originY - height;
  }
}

// Ids 1 and 2 are display-only rows put together here: the path's last part after either kind of
// slash, and columns x rows x bands. Lengths need the drawing for their format, so they fail
// without one.
bool GxDbECW::PropToText(int id, std::u16string& out) const {
  switch (id) {
    case 1: {
      const std::size_t cut = path.find_last_of(u"/\\");
      out = cut == std::u16string::npos ? path : path.substr(cut + 1);
      return true;
    }
    case 2:
      out = CQvStr::Format("%d x %d x %d", int(info_.columns), int(info_.rows), int(info_.bands));
      return true;
    case 5581: out = path; return true;
    case 5590:
    case 5591:
    case 5592:
    case 5593: {
      const GxDrawing* d = Drawing();
      GxPropValue v;
      if (!d || !GetProp(id, v)) return false;
      out = d->FormatLength(v.d);
      return true;
    }
    case 5594: out = border ? u"1" : u"0"; return true;
    default: return GxDbEntity::PropToText(id, out);
  }
}

GxDbECW* BlockAddEcw(GxDbBlock* block, std::u16string_view file) {
  if (!block || !EcwLibraryLoaded()) return nullptr;
  EcwViewPtr view = EcwOpenFileView(file);
  if (!view) return nullptr;
  // Appended only after the file has opened, so a bad file leaves no empty entity in the block.
  // The block owns the entity; the returned pointer is just for access.
  auto* e = static_cast<GxDbECW*>(block->AppendEntity(std::make_unique<GxDbECW>(block)));
  e->Open(file, std::move(view));
  return e;
}

void RegisterEcwEntity() { RegisterEntityType(gx::kTypeEcw, &CreateEcwImage); }
