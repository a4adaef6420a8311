#include "engine/entities/face3d.h"

#include <cmath>
#include <cstring>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/paint_buf.h"
#include "engine/entities/entity_common.h"
#include "shared/geometry/ge_line.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/geometry/insert_xform.h"
#include "shared/util/qv_stream.h"

namespace {

constexpr int kFaceFirstCoord = 6281;  // 6281..6292: x, y, z of corners 0..3
constexpr int kFaceLastCoord = 6292;
constexpr int kFaceFirstEdge = 6293;  // 6293..6296: edges 1..4 visible
constexpr int kFaceLastEdge = 6296;
constexpr int kFaceEdgeFlags = 6297;

const char16_t* const kFaceCoordKeys[12] = {
    u"PROP_FACE_X0", u"PROP_FACE_Y0", u"PROP_FACE_Z0", u"PROP_FACE_X1", u"PROP_FACE_Y1", u"PROP_FACE_Z1",
    u"PROP_FACE_X2", u"PROP_FACE_Y2", u"PROP_FACE_Z2", u"PROP_FACE_X3", u"PROP_FACE_Y3", u"PROP_FACE_Z3",
};
const char16_t* const kFaceEdgeKeys[4] = {u"PROP_FACE_EDGE1", u"PROP_FACE_EDGE2", u"PROP_FACE_EDGE3",
                                          u"PROP_FACE_EDGE4"};

// The id of property row `row` (0 the group header) for a face of n corners.
int FaceRowId(int row, int n) {
  if (row == 0) return 0;
  const int coordRows = n == 4 ? 12 : 9;
  if (row <= coordRows) return kFaceFirstCoord + row - 1;
  return kFaceFirstEdge + row - coordRows - 1;
}

double& FaceAxis(GxDbFace::Corner& c, int axis) { return axis == 0 ? c.x : (axis == 1 ? c.y : c.z); }

}  // namespace

GxDbFace::GxDbFace(GxDbBlock* block, std::int64_t key) : GxDbEntity(block, key, gx::kTypeFace) {
  flags |= gx::kEntClosed;
}

std::vector<CGePoint> GxDbFace::VertexPoints() const {
  std::vector<CGePoint> out;
  for (int i = 0; i < Corners(); ++i) out.push_back(corners[static_cast<std::size_t>(i)].Point());
  return out;
}

void GxDbFace::SetTriangle(std::uint8_t edges, const Corner& c0, const Corner& c1, const Corner& c2) {
  edgeFlags = edges;
  corners = {c0, c1, c2, c2};
  cornerCount = 3;
  flags |= gx::kEntChanged;
}

void GxDbFace::SetQuad(std::uint8_t edges, const Corner& c0, const Corner& c1, const Corner& c2, const Corner& c3) {
  edgeFlags = edges;
  corners = {c0, c1, c2, c3};
  cornerCount = 4;
  flags |= gx::kEntChanged;
}

// ---- File record and copies ----------------------------------------------------------

bool GxDbFace::SaveData(CQvStream& s) const {
  if (!SaveBase(s)) return false;
  s.WriteByte(edgeFlags);
  for (const Corner& c : corners) {
    s.WriteDouble(c.x);
    s.WriteDouble(c.y);
    s.WriteDouble(c.z);
  }
  return !s.HasError();
}

bool GxDbFace::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  s.ReadByte(edgeFlags);
  for (Corner& c : corners) {
    s.ReadDouble(c.x);
    s.ReadDouble(c.y);
    s.ReadDouble(c.z);
  }
  cornerCount = corners[3] == corners[2] ? 3 : 4;
  return !s.HasError();
}

GxDbEntity* GxDbFace::CloneTo(GxDbBlock* target) const {
  auto* c = new GxDbFace(target);
  c->edgeFlags = edgeFlags;
  c->corners = corners;
  c->cornerCount = cornerCount;
  return c;
}

bool GxDbFace::GetGeom(void* buffer) const {
  double v[12];
  for (int i = 0; i < 4; ++i) {
    const Corner& c = corners[static_cast<std::size_t>(i)];
    v[3 * i] = c.x;
    v[3 * i + 1] = c.y;
    v[3 * i + 2] = c.z;
  }
  std::memcpy(buffer, v, sizeof v);
  return true;
}

bool GxDbFace::SetGeom(const void* buffer) {
  if (!buffer) return false;
  double v[12];
  std::memcpy(v, buffer, sizeof v);
  for (int i = 0; i < 4; ++i) corners[static_cast<std::size_t>(i)] = {v[3 * i], v[3 * i + 1], v[3 * i + 2]};
  return true;
}

// ---- Drawing and picking ----------------------------------------------------------------

void GxDbFace::Tessellate(GxPaintBuf& buf) const {
  CGePoint p[4];
  for (int i = 0; i < 4; ++i) {
    p[i] = corners[static_cast<std::size_t>(i)].Point();
    if (buf.inserts) p[i].TransformByInserts(buf.inserts);
  }
  const int n = Corners();
  for (int e = 0; e < n; ++e) {
    if (!EdgeVisible(e)) continue;
    const CGePoint ends[2] = {p[e], p[(e + 1) % n]};
    buf.AddRun(ends, 2, 0);
  }
  if (flags & gx::kEntFilled) {
    // Equal neighbouring corners (a triangle drawn as a quad) add no point.
    CGePoint fill[4];
    int m = 0;
    for (int i = 0; i < n; ++i)
      if (m == 0 || !(fill[m - 1] == p[i])) fill[m++] = p[i];
    buf.AddRun(fill, m, kRunClosed | kRunFirst | kRunLast);
  }
  buf.entityRunEnd = buf.runCount;
}

double GxDbFace::UpdateExtents() {
  flags &= ~gx::kEntChanged;
  GxExtents box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (int i = 1; i < Corners(); ++i) box.Grow(corners[static_cast<std::size_t>(i)].Point());
  return StoreExtents(*this, box);
}

bool GxDbFace::HitTest(const GxExtents& r, bool crossing, bool insideTest) {
  if (r.Contains(extents)) return true;
  if (!crossing || !r.Overlaps(extents)) return false;
  const int n = Corners();
  // Hidden edges count: the face is picked by its whole outline.
  for (int e = 0; e < n; ++e)
    if (r.HitSegment(CGeLine(corners[static_cast<std::size_t>(e)].Point(),
                             corners[static_cast<std::size_t>((e + 1) % n)].Point())))
      return true;
  if (insideTest && EngineCtx().selOptions.pickInPolygon) {
    CGePolyline outline;
    for (int i = 0; i < n; ++i) outline.AddVertex(corners[static_cast<std::size_t>(i)].Point());
    outline.SetClosed(true);
    return outline.ContainsPoint(r.Centre()) != 0;
  }
  return false;
}

bool GxDbFace::GetSnapPoints(GxOsnapQuery& q) {
  if (!(q.modes & 2)) return false;
  SnapPicker pick(q.cursor);
  for (int i = 0; i < Corners(); ++i) {
    const Corner& c = corners[static_cast<std::size_t>(i)];
    const double dx = c.x - q.cursor.x, dy = c.y - q.cursor.y;
    pick.OfferAt(2, c.Point(), std::sqrt(dx * dx + dy * dy + c.z * c.z));
  }
  return pick.WriteTo(q);
}

bool GxDbFace::GetGrip(int key, GxGrip& grip) const {
  if (key < 0 || key >= Corners()) return false;
  SetPointGrip(*this, key, corners[static_cast<std::size_t>(key)].Point(), grip);
  return true;
}

bool GxDbFace::PutGrip(int key, const CGePoint& p, double, int final) {
  if (key < 0 || key > 3) return false;
  Corner& c = corners[static_cast<std::size_t>(key)];
  c.x = p.x;
  c.y = p.y;
  if (key == 2 && cornerCount != 4 && final) corners[3] = corners[2];
  return true;
}

// ---- Transforms (no reports) ---------------------------------------------------------------

void GxDbFace::Move(const CGePoint& v) {
  for (Corner& c : corners) {
    c.x += v.x;
    c.y += v.y;
  }
  flags |= gx::kEntChanged;
  if (flags & gx::kEntHatchBoundary) UpdateAssocHatches(this);
}

void GxDbFace::Scale(const CGePoint& base, double sx, double sy) {
  for (Corner& c : corners) {
    c.x = base.x + (c.x - base.x) * sx;
    c.y = base.y + (c.y - base.y) * sy;
  }
  flags |= gx::kEntChanged;
}

void GxDbFace::Rotate(const CGePoint& centre, double angle) {
  for (Corner& c : corners) {
    CGePoint p = c.Point();
    RotatePoint(p, centre, angle);
    c.x = p.x;
    c.y = p.y;
  }
  flags |= gx::kEntChanged;
}

void GxDbFace::Mirror(const CGePoint& p1, const CGePoint& p2) {
  for (Corner& c : corners) {
    CGePoint p = c.Point();
    MirrorPointAboutLine(p, p1, p2);
    c.x = p.x;
    c.y = p.y;
  }
  flags |= gx::kEntChanged;
}

// ---- Properties ----------------------------------------------------------------------------

bool GxDbFace::GetPropRow(int row, GxPropRow& out) const {
  GxPropRowInfo info;
  if (!GetRowInfo(row, info)) return false;
  out.id = info.id;
  out.type = info.type;
  out.labelKey = info.labelKey;
  return true;
}

bool GxDbFace::GetRowInfo(int row, GxPropRowInfo& out) const {
  if (row < 0 || row >= GetPropCount()) return false;
  out = GxPropRowInfo{};
  const int id = FaceRowId(row, Corners());
  out.id = id;
  if (id == 0) {
    out.group = true;
    out.labelKey = u"PROP_FACE";
  } else if (id <= kFaceLastCoord) {
    out.type = kPropTypeDouble;
    out.labelKey = kFaceCoordKeys[id - kFaceFirstCoord];
    out.editKind = kEditValue;
  } else {
    out.type = kPropTypeBool;
    out.labelKey = kFaceEdgeKeys[id - kFaceFirstEdge];
    out.editKind = kEditTwoState;
    // The choice index is the hidden bit.
    out.choiceNames = {u"PROP_FACE_VISIBLE", u"PROP_FACE_HIDDEN", u""};
  }
  return true;
}

void GxDbFace::PutCoordinate(int corner, int axis, double value, bool alsoCopy) {
  FaceAxis(corners[static_cast<std::size_t>(corner)], axis) = value;
  if (alsoCopy && corner == 2 && cornerCount == 3) FaceAxis(corners[3], axis) = value;
}

int GxDbFace::GetProp(int id, GxPropValue& v) const {
  if (id < 5100) return GetBaseProp(id, v);
  if (id >= kFaceFirstCoord && id <= kFaceLastCoord) {
    const int k = id - kFaceFirstCoord;
    Corner c = corners[static_cast<std::size_t>(k / 3)];
    v = GxPropValue::Double(FaceAxis(c, k % 3));
    return 1;
  }
  if (id >= kFaceFirstEdge && id <= kFaceLastEdge) {
    v = GxPropValue::Bool(EdgeVisible(id - kFaceFirstEdge));
    return 1;
  }
  if (id == kFaceEdgeFlags) {
    v = GxPropValue::Int(edgeFlags);
    return 1;
  }
  return 0;
}

int GxDbFace::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  if (id >= kFaceFirstCoord && id <= kFaceLastCoord) {
    const int k = id - kFaceFirstCoord;
    // A corner beyond the face's count is not there to set.
    if (cornerCount > k / 3) PutCoordinate(k / 3, k % 3, v.d, true);
    return 1;
  }
  if (id >= kFaceFirstEdge && id <= kFaceLastEdge) {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << (id - kFaceFirstEdge));
    const bool visible = v.type == kPropTypeInt ? v.i != 0 : v.b;
    edgeFlags = visible ? (edgeFlags & ~bit) : (edgeFlags | bit);
    return 1;
  }
  if (id == kFaceEdgeFlags) {
    edgeFlags = static_cast<std::uint8_t>(v.i & 0xF);
    return 1;
  }
  return 0;
}

bool GxDbFace::PropToText(int id, std::u16string& out) const {
  if (id >= kFaceFirstCoord && id <= kFaceLastCoord) {
    GxPropValue v;
    GetProp(id, v);
    out = FormatLengthOf(*this, v.d);
    return true;
  }
  if (id >= kFaceFirstEdge && id <= kFaceLastEdge) {
    out = EdgeVisible(id - kFaceFirstEdge) ? u"0" : u"1";
    return true;
  }
  return false;
}

bool GxDbFace::PropFromText(int id, std::u16string_view text) {
  if (id >= kFaceFirstCoord && id <= kFaceLastCoord) {
    const int k = id - kFaceFirstCoord;
    // The text edit sets corner 2 alone; the count is never recounted here.
    PutCoordinate(k / 3, k % 3, LeadingDouble(text), false);
    return true;
  }
  if (id >= kFaceFirstEdge && id <= kFaceLastEdge) {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << (id - kFaceFirstEdge));
    edgeFlags = LeadingInteger(text) != 0 ? (edgeFlags | bit) : (edgeFlags & ~bit);
    return true;
  }
  return false;
}

// ---- Block add and registration --------------------------------------------------------------

GxDbFace* BlockAddFace(GxDbBlock* block, std::uint8_t edgeFlags, const GxDbFace::Corner* c, int count) {
  if (!block || !c || (count != 3 && count != 4)) return nullptr;
  auto* f = static_cast<GxDbFace*>(block->AppendEntity(GxDbFace::New(block)));
  if (!f) return nullptr;
  if (count == 3) f->SetTriangle(edgeFlags, c[0], c[1], c[2]);
  else f->SetQuad(edgeFlags, c[0], c[1], c[2], c[3]);
  f->UpdateExtents();
  return f;
}

void RegisterFaceEntity() {
  RegisterEntityType(gx::kTypeFace, [](GxDbBlock* block) -> GxDbEntity* {
    return block->AppendEntity(std::make_unique<GxDbFace>(block));
  });
}
