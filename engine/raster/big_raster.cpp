#include "engine/raster/big_raster.h"

#include <algorithm>
#include <cmath>

#include "engine/database/block.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "engine/entities/entity_common.h"
#include "shared/util/qv_stream.h"

namespace {
GxDbEntity* CreateBigRaster(GxDbBlock* b) { return b->AppendEntity(std::make_unique<GxDbBRI>(b)); }

// Corners in the order of the outline and the grips: min/min, min/max, max/max, max/min.
void BoxCorners(const GxExtents& b, CGePoint out[4]) {
  out[0] = {b.xMin, b.yMin};
  out[1] = {b.xMin, b.yMax};
  out[2] = {b.xMax, b.yMax};
  out[3] = {b.xMax, b.yMin};
}
}  // namespace

GxDbBRI::GxDbBRI(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypeBri) {}

bool GxDbBRI::LoadFile(std::u16string_view file) {
  if (!image_.Read(file)) return false;
  double x0, y0, x1, y1;
  image_.GetExtents(x0, y0, x1, y1);
  box = {x0, y0, x1, y1};
  path.assign(image_.fileName.substr(0, kMaxPath));
  flags |= gx::kEntChanged;
  return true;
}

void GxDbBRI::SetBorder(bool on) {
  if (on == border) return;
  border = on;
  if (!ReportsSuspended()) NotifyEntPropBool(Drawing(), this, 5612, !on, on);
}

bool GxDbBRI::SaveData(CQvStream& s) const {
  if (!SaveBase(s)) return false;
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
  if (flags & gx::kEntChanged) UpdateExtents();
  if (rect.Contains(extents)) return true;
  const double cx = (rect.xMin + rect.xMax) / 2, cy = (rect.yMin + rect.yMax) / 2;
  if (pick && cx >= box.xMin && cx <= box.xMax && cy >= box.yMin && cy <= box.yMax) return true;
  // A crossing window selects the image when it touches the frame's sides.
  if (!crossing || !rect.Overlaps(extents)) return false;
  return !(rect.xMin > box.xMin && rect.xMax < box.xMax && rect.yMin > box.yMin && rect.yMax < box.yMax);
}

bool GxDbBRI::GetGrip(int key, GxGrip& grip) const {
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
  SetBorder(v.b || v.i != 0);
  return 1;
}

void RegisterBigRasterEntity() { RegisterEntityType(gx::kTypeBri, &CreateBigRaster); }
