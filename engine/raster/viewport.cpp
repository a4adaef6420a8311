// Paper-space viewports: the rectangle, the view of model space it shows and the
// per-viewport layer states.
#include "engine/raster/viewport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/object_markers.h"
#include "engine/core/object_registry.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/layer_tables.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/entity_common.h"
#include "shared/geometry/ge_line.h"
#include "shared/util/qv_str.h"
#include "shared/util/qv_stream.h"
#include "platform/core/text.h"

namespace {
// Before this version the view was stored as a handle followed by a window in model space; from
// here on the centre and scale are stored directly.
constexpr int kVersionViewCentre = 54;
// Older layer lists hold bare handles, without visibility, colours, line type or weight.
constexpr int kVersionLayerRecords = 65;
// Compared for equality, not as a lower bound: this one version stores the view as a centre and a
// height.
constexpr int kVersionViewHeight = 31;

// Keeping the hook in a function-local static means it exists at the first call, even if that call
// comes during static initialisation elsewhere.
GxViewportChangedHook& ViewportHook() {
  static GxViewportChangedHook hook = nullptr;
  return hook;
}

// The viewport whose layer records currently stand in for the layers' own settings, or null. It is
// a borrowed pointer, which the viewport's destructor clears.
GxDbViewport*& OverrideViewport() {
  static GxDbViewport* viewport = nullptr;
  return viewport;
}

GxDbEntity* CreateViewport(GxDbBlock* b) { return b->AppendEntity(std::make_unique<GxDbViewport>(b)); }

// A viewport's layer records name their layers and keep their own line types by
// address: while a record names one, its delete is refused, or the record would
// read a freed one, or a later record the allocator puts in its place.
void ViewportRecordUses(const GxDbEntity& e, std::vector<GxDbTableRecord*>& used) {
  // The cast relies on this function being registered for the viewport type alone, as
  // RegisterViewportEntity does.
  const auto& vp = static_cast<const GxDbViewport&>(e);
  for (const CQvObject* o = vp.layers.Head(); o; o = o->Next()) {
    const auto* r = static_cast<const GxVpLayer*>(o);
    if (GxDbLayer* layer = r->LiveLayer()) used.push_back(layer);
    if (GxDbLinetype* lt = r->linetype) used.push_back(lt);
  }
}

double VpNumber(std::u16string_view t) { return platform::StrtodC(CQvStr::ToUtf8(t).c_str(), nullptr); }

// Id 0 is the heading row. The length 12 is repeated in GetPropRow, so both change together when a
// row is added. Right, top and the fixed-scale row go through the text functions; GetProp and
// SetProp do not answer them.
const GxPropRowDef kViewportRows[12] = {
    {0, kPropTypeNone, u"PROP_VPORT", kEditValue, 0},
    {5703, kPropTypeDouble, u"PROP_LEFT", kEditValue, 0},
    {5704, kPropTypeDouble, u"PROP_BOTTOM", kEditValue, 0},
    {5705, kPropTypeDouble, u"PROP_RIGHT", kEditValue, 0},
    {5706, kPropTypeDouble, u"PROP_TOP", kEditValue, 0},
    {5711, kPropTypeDouble, u"PROP_WIDTH", kEditValue, 0},
    {5712, kPropTypeDouble, u"PROP_HEIGHT", kEditValue, 0},
    {5713, kPropTypeDouble, u"PROP_VPORT_VX", kEditValue, 0},
    {5714, kPropTypeDouble, u"PROP_VPORT_VY", kEditValue, 0},
    {5715, kPropTypeDouble, u"PROP_VPORT_VSCALE", kEditValue, 0},
    {5716, kPropTypeDouble, u"PROP_VPORT_VANGLE", kEditValue, 0},
    {5717, kPropTypeInt, u"PROP_VPORT_FIXSCALE", kEditTwoState, 0},
};
}  // namespace

// One hook at a time: registering another replaces it, and null switches the notices off.
void RegisterViewportChangedHook(GxViewportChangedHook hook) { ViewportHook() = hook; }

GxDbViewport* LayerOverride() { return OverrideViewport(); }
void SetLayerOverride(GxDbViewport* viewport) { OverrideViewport() = viewport; }

// ---- Layer records ------------------------------------------------------------------------------------

GxVpLayer::GxVpLayer(GxDbLayer* l) : CQvObject(0, 0, l ? l->Id() : 0), layer(l) {
  if (!l) return;
  // Takes a snapshot of the layer's settings. Later changes to the layer do not reach this record,
  // which is how GetViewportInfo can tell the two apart.
  visible = !l->IsOff();
  color = l->color;
  fillColor = l->fillColor;
  linetype = l->linetype;
  lineweight = l->lineweight;
}

// Returns the layer if it still exists, else null. The registry is asked about the address before
// anything is read through it, so a record may outlive its layer. The casts pass the address as
// the CQvObject that the check expects.
GxDbLayer* GxVpLayer::LiveLayer() const {
  if (!layer) return nullptr;
  const auto* record = static_cast<const CQvObject*>(static_cast<const GxDbTableRecord*>(layer));
  return gx::IsValidHandle(gx::ObjectKind::kTableRecord, record, gx::kRecLayer) ? layer : nullptr;
}

// Returns 1 if the id was answered and 0 if not. Each colour has three ids in a row: as text, as a
// palette index and as a plain 24-bit value.
int GxVpLayer::GetProp(int id, GxPropValue& v) const {
  auto colorOf = [&](std::int32_t code, int kind) {
    // The top bit marks a palette index; without it the value holds colour components.
    const bool palette = (static_cast<std::uint32_t>(code) & 0x80000000u) != 0;
    if (kind == 0) {
      v.type = kPropTypeStr;
      v.s = ColorToStr(code);
    } else if (kind == 1) {
      v.type = kPropTypeBool;
      v.b = palette;
      const int index = static_cast<int>(static_cast<std::uint32_t>(code) & 0x7FFFFFFFu);
      // 0x80000007 reads as index 7. A component colour, or an index above 256, reads as 0, so v.b
      // is needed to tell these from a true index 0.
      v.i = palette && index >= 0 && index <= 256 ? index : 0;
      v.also = GxPropValue::kAlsoInt;
    } else {
      v.type = kPropTypeInt;
      v.i = code & 0xFFFFFF;
    }
    return 1;
  };
  switch (id) {
    case 4101: return colorOf(color, 0);
    case 4102: return colorOf(color, 1);
    case 4103: return colorOf(color, 2);
    case 4104: return colorOf(fillColor, 0);
    case 4105: return colorOf(fillColor, 1);
    case 4106: return colorOf(fillColor, 2);
    case 4111:
      v.type = kPropTypeInt64;
      v.i64 = linetype ? linetype->Id() : 0;
      // Id, name and pointer are filled together so that the caller can use whichever it needs.
      // Without a line type they are 0, empty and null.
      v.s = linetype ? linetype->Name() : std::u16string();
      v.object = linetype;
      return 1;
    case 4112:
      v.type = kPropTypeInt;
      v.i = lineweight;
      return 1;
    case 4115:
      v.type = kPropTypeBool;
      v.b = visible;
      v.i = visible ? 1 : 0;
      v.also = GxPropValue::kAlsoInt;
      return 1;
    default: return 0;
  }
}

int GxVpLayer::SetProp(int id, const GxPropValue& v) {
  // Stores an index with the top bit set, so 7 becomes 0x80000007. It takes 0 to 256 and 259;
  // other numbers leave the field alone and return 0.
  auto byIndex = [](std::int32_t& field, int index) {
    if (index == 0) field = static_cast<std::int32_t>(0x80000000u);
    else if ((index >= 1 && index <= 256) || index == 259) field = static_cast<std::int32_t>(0x80000000u | index);
    else return 0;
    return 1;
  };
  switch (id) {
    case 4101:
    case 4104: {
      // Only a real colour: the names, an index 1..255 or three components.
      std::int32_t code = 0;
      if (v.type != kPropTypeStr || !ColorFromStr(code, v.s, false)) return 0;
      const std::uint32_t index = static_cast<std::uint32_t>(code) & 0x7FFFFFFFu;
      if ((static_cast<std::uint32_t>(code) & 0x80000000u) && (index == 0 || index >= 256)) return 0;
      (id == 4101 ? color : fillColor) = code;
      return 1;
    }
    case 4102: return byIndex(color, v.i);
    case 4105: return byIndex(fillColor, v.i);
    case 4103: color = v.i & 0xFFFFFF; return 1;
    case 4106: fillColor = v.i & 0xFFFFFF; return 1;
    case 4111: {
      // Line types are looked up in the drawing that owns the layer, so once the layer is gone
      // this property cannot be set. An unknown name or id also changes nothing.
      GxDbLayer* live = LiveLayer();
      GxDrawing* d = live ? live->Drawing() : nullptr;
      if (!d) return 0;
      GxDbTableRecord* r = v.type == kPropTypeStr ? d->Linetypes().FindByName(v.s) : d->Linetypes().FindById(v.i64);
      if (!r) return 0;
      linetype = static_cast<GxDbLinetype*>(r);
      return 1;
    }
    // A double loses its fraction here: 25.9 is stored as 25.
    case 4112: lineweight = v.type == kPropTypeDouble ? static_cast<std::int32_t>(v.d) : v.i; return 1;
    case 4115: visible = v.type == kPropTypeInt ? v.i != 0 : v.b; return 1;
    default: return 0;
  }
}

// Answers -1 when no viewport is set, 0 when the viewport has no record of this layer or the id is
// unknown, and 1 when v was filled.
int OverrideLayerGet(const GxDbLayer& layer, int id, GxPropValue& v) {
  GxDbViewport* vp = OverrideViewport();
  if (!vp) return -1;
  const GxVpLayer* r = vp->FindLayer(&layer);
  return r ? r->GetProp(id, v) : 0;
}

// Uses the same results as OverrideLayerGet. On 1 the value went into the viewport's record and
// the layer itself is untouched.
int OverrideLayerPut(const GxDbLayer& layer, int id, const GxPropValue& v) {
  GxDbViewport* vp = OverrideViewport();
  if (!vp) return -1;
  GxVpLayer* r = vp->FindLayer(&layer);
  return r ? r->SetProp(id, v) : 0;
}

// ---- The entity -----------------------------------------------------------------------------------------

GxDbViewport::GxDbViewport(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypeViewport) {
  // A new viewport starts with its scale unlocked. Property 5717 sets this bit and GetViewportInfo
  // reports it as zoomLocked.
  flags &= ~kFixedScale;
}

GxDbViewport::~GxDbViewport() {
  // The override never points at a viewport that is gone.
  if (OverrideViewport() == this) OverrideViewport() = nullptr;
}

// Restores left <= right and bottom <= top after one edge was dragged or typed past its opposite.
// The widths and heights computed elsewhere are plain differences and rely on this order.
void GxDbViewport::Sort() {
  if (left > right) std::swap(left, right);
  if (bottom > top) std::swap(bottom, top);
}

void GxDbViewport::ViewChanged() {
  if (ViewportHook()) ViewportHook()(this);
}

bool GxDbViewport::SaveData(CQvStream& s) const {
  if (!SaveBase(s)) return false;
  // LoadData reads the values back in this same order; changing it needs a new version number.
  for (double v : {left, bottom, right, top, viewCentre.x, viewCentre.y, viewScale, viewAngle}) s.WriteDouble(v);
  // Records of layers that are gone are not written: reading them would fail the load.
  std::int32_t live = 0;
  // The count goes in front of the records, so it must use the same test as the writing loop
  // below. If the two differed, the reader would run into the data of whatever follows.
  for (CQvObject* o = layers.Head(); o; o = o->Next()) live += static_cast<GxVpLayer*>(o)->LiveLayer() != nullptr;
  s.WriteInt32(live);
  for (CQvObject* o = layers.Head(); o; o = o->Next()) {
    const auto* r = static_cast<const GxVpLayer*>(o);
    const GxDbLayer* layer = r->LiveLayer();
    if (!layer) continue;
    s.WriteHandle(layer->Id());
    s.WriteByte(r->visible ? 1 : 0);
    s.WriteInt32(r->color);
    s.WriteInt32(r->fillColor);
    const auto* lt = static_cast<const CQvObject*>(static_cast<const GxDbTableRecord*>(r->linetype));
    // A line type that is gone is written as 0, which LoadData takes as none. An unknown id would
    // make it reject the record.
    const bool ltLive = r->linetype && gx::IsValidHandle(gx::ObjectKind::kTableRecord, lt, gx::kRecLinetype);
    s.WriteHandle(ltLive ? r->linetype->Id() : 0);
    // Held as 32 bits in memory but stored as 16.
    s.WriteInt16(static_cast<std::int16_t>(r->lineweight));
  }
  return !s.HasError();
}

bool GxDbViewport::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  const int version = s.Version();
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  s.ReadDouble(x1);
  s.ReadDouble(y1);
  s.ReadDouble(x2);
  s.ReadDouble(y2);
  // The corners may come in either order, so they are sorted before the height is used.
  left = std::min(x1, x2);
  right = std::max(x1, x2);
  bottom = std::min(y1, y2);
  top = std::max(y1, y2);
  const double height = top - bottom;
  if (version < kVersionViewCentre) {
    std::int64_t dropped = 0;
    // Read just to step over it, which keeps the following reads in place.
    s.ReadHandle(dropped);
    if (version == kVersionViewHeight) {
      double h = 0;
      s.ReadDouble(viewCentre.x);
      s.ReadDouble(viewCentre.y);
      s.ReadDouble(h);
      // The scale is model units per paper unit: a view height of 50 in a rectangle 25 high gives
      // 2. A flat rectangle gets 1.
      viewScale = height > 0 ? h / height : 1.0;
    } else {
      double w[4] = {};
      s.ReadDoubles(w, 4);
      // The four numbers are opposite corners of the model window. For 0, 0, 200, 100 and a
      // rectangle 50 high, the centre is (100, 50) and the scale 2.
      viewCentre = {(w[0] + w[2]) / 2, (w[1] + w[3]) / 2};
      viewScale = height > 0 ? std::fabs(w[3] - w[1]) / height : 1.0;
    }
    // A view that fits nothing would divide by zero wherever it is shown.
    if (!(viewScale > 0) || !std::isfinite(viewScale)) viewScale = 1.0;
  } else {
    s.ReadDouble(viewCentre.x);
    s.ReadDouble(viewCentre.y);
    s.ReadDouble(viewScale);
  }
  s.ReadDouble(viewAngle);
  std::int32_t n = 0;
  s.ReadInt32(n);
  // Drops the records from an earlier load, which would otherwise remain in front of the new ones.
  ClearLayers();
  if (n < 0) s.SetError();
  GxDrawing* d = Drawing();
  for (std::int32_t i = 0; i < n && !s.HasError(); ++i) {
    std::int64_t layerId = 0;
    s.ReadHandle(layerId);
    // The handle has been read by this point, so skipping the rest keeps the stream in step with
    // the old layout.
    if (version < kVersionLayerRecords) continue;  // an old frozen-layer list: dropped
    std::uint8_t visible = 0;
    std::int32_t color = 0, fill = 0;
    std::int64_t ltId = 0;
    std::int16_t lw = 0;
    s.ReadByte(visible);
    s.ReadInt32(color);
    s.ReadInt32(fill);
    s.ReadHandle(ltId);
    s.ReadInt16(lw);
    // Leaves before the lookups, so that values from a read that broke off are not used.
    if (s.HasError()) break;
    // Looks in the drawing's tables, so layers and line types have to be loaded before the
    // viewports that name them.
    auto* layer = d ? static_cast<GxDbLayer*>(d->Layers().FindById(layerId)) : nullptr;
    GxDbTableRecord* lt = d && ltId != 0 ? d->Linetypes().FindById(ltId) : nullptr;
    if (!layer || (ltId != 0 && !lt)) {
      // A record of a layer or linetype the drawing lacks fails the whole load.
      s.SetError();
      break;
    }
    // The constructor first copies the layer's present settings; the lines below replace them with
    // the stored ones.
    auto* r = layers.Append(std::make_unique<GxVpLayer>(layer));
    r->visible = visible != 0;
    r->color = color;
    r->fillColor = fill;
    r->linetype = static_cast<GxDbLinetype*>(lt);
    r->lineweight = lw;
  }
  // Makes the next update recompute the extents from the rectangle just read.
  flags |= gx::kEntChanged;
  return !s.HasError();
}

// Copies the rectangle, the view and the frame setting. The clone starts without layer records,
// and it is not appended to the target block here, so that step and the ownership fall to the
// caller.
GxDbEntity* GxDbViewport::CloneTo(GxDbBlock* target) const {
  auto* c = new GxDbViewport(target);
  c->left = left;
  c->bottom = bottom;
  c->right = right;
  c->top = top;
  c->viewCentre = viewCentre;
  c->viewScale = viewScale;
  c->viewAngle = viewAngle;
  c->frameShown = frameShown;
  return c;
}

void GxDbViewport::Tessellate(GxPaintBuf& buf) const {
  const CGePoint corners[4] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
  buf.AddRun(corners, 4, kRunClosed);
  FinishTessellation(buf);
}

// Brings the cached extents in line with the rectangle and clears the changed flag. Returns the
// diagonal: 5 for a rectangle of 3 x 4.
double GxDbViewport::UpdateExtents() {
  extents = {left, bottom, right, top};
  extSize = std::hypot(right - left, top - bottom);
  flags &= ~static_cast<std::uint32_t>(gx::kEntChanged);
  return extSize;
}

bool GxDbViewport::HitTest(const GxExtents& rect, bool crossing, bool) {
  // Refreshes first, because SetGeom and LoadData change the edges without touching the extents.
  UpdateExtents();
  if (rect.Contains(extents)) return true;
  // A rectangle that is not crossing has to enclose the whole frame. A crossing one must touch an
  // edge, so a pick in the middle of the viewport misses it.
  if (!crossing) return false;
  const CGePoint c[4] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
  for (int i = 0; i < 4; ++i)
    if (rect.HitSegment(CGeLine(c[i].x, c[i].y, c[(i + 1) % 4].x, c[(i + 1) % 4].y))) return true;
  return false;
}

// The buffer must hold four doubles, 32 bytes, in the order left, bottom, right, top. SetGeom
// reads the same layout.
bool GxDbViewport::GetGeom(void* buffer) const {
  if (!buffer) return false;
  const double g[4] = {left, bottom, right, top};
  std::memcpy(buffer, g, sizeof g);
  return true;
}

// Takes the edges as they come, without sorting them, and leaves the extents for a later update.
bool GxDbViewport::SetGeom(const void* buffer) {
  if (!buffer) return false;
  double g[4];
  std::memcpy(g, buffer, sizeof g);
  left = g[0];
  bottom = g[1];
  right = g[2];
  top = g[3];
  return true;
}

bool GxDbViewport::GetGrip(int key, GxGrip& grip) const {
  // Key 0 is the centre; 1 to 4 go round the corners from left-bottom through left-top and
  // right-top to right-bottom. PutGrip depends on this numbering.
  const CGePoint at[5] = {{(left + right) / 2, (bottom + top) / 2}, {left, bottom}, {left, top}, {right, top},
                          {right, bottom}};
  if (key < 0 || key > 4) return false;
  grip = GxGrip{};
  grip.owner = const_cast<GxDbViewport*>(this);
  grip.key = key;
  grip.point = grip.basePoint = at[key];
  return true;
}

bool GxDbViewport::PutGrip(int key, const CGePoint& p, double, int) {
  if (key < 0 || key > 4) return false;
  if (key == 0) {
    // Half sizes are taken before the edges move, so dragging the centre keeps the size.
    const double hw = (right - left) / 2, hh = (top - bottom) / 2;
    left = p.x - hw;
    right = p.x + hw;
    bottom = p.y - hh;
    top = p.y + hh;
  } else {
    // The dragged corner moves; the opposite one stays.
    (key <= 2 ? left : right) = p.x;
    (key == 1 || key == 4 ? bottom : top) = p.y;
    // Dragging a corner past the opposite one swaps the sides: with edges 0 and 10, moving the
    // left one to 15 gives 10 and 15.
    Sort();
  }
  UpdateExtents();
  ViewChanged();
  return true;
}

void GxDbViewport::Move(const CGePoint& v) {
  left += v.x;
  right += v.x;
  bottom += v.y;
  top += v.y;
  // The extents can be set directly because shifting leaves the diagonal in extSize as it was.
  extents = {left, bottom, right, top};
}

// Scales the centre about the base point and the half sizes about that centre. The view scale
// stays, so a viewport made twice as wide shows twice as much of the model instead of enlarging
// it.
void GxDbViewport::Scale(const CGePoint& base, double sx, double sy) {
  const double cx = base.x + ((left + right) / 2 - base.x) * sx;
  const double cy = base.y + ((bottom + top) / 2 - base.y) * sy;
  const double hw = (right - left) / 2 * sx, hh = (top - bottom) / 2 * sy;
  left = cx - hw;
  right = cx + hw;
  bottom = cy - hh;
  top = cy + hh;
  UpdateExtents();
  ViewChanged();
}

// Turns just the centre about the given point. The rectangle stays parallel to the axes with its
// size kept, and the view angle is not changed.
void GxDbViewport::Rotate(const CGePoint& centre, double angle) {
  CGePoint c{(left + right) / 2, (bottom + top) / 2};
  const double hw = (right - left) / 2, hh = (top - bottom) / 2;
  RotatePoint(c, centre, angle);
  left = c.x - hw;
  right = c.x + hw;
  bottom = c.y - hh;
  top = c.y + hh;
  UpdateExtents();
  ViewChanged();
}

// ---- View -------------------------------------------------------------------------------------------------

void GxDbViewport::SetView(const CGePoint& centre, double scale, double angle) {
  viewCentre = centre;
  // A scale that is zero, negative or not finite is ignored and the old one stays, while the
  // centre and angle are still taken.
  if (scale > 0 && std::isfinite(scale)) viewScale = scale;
  viewAngle = NormalizeAngle(angle);
  ViewChanged();
}

void GxDbViewport::SetViewportView(const CGePoint& centre, double zoom, double rotation) {
  SetView(centre, zoom, rotation);
}

// Gives the corners of the visible part of model space, starting at the left-bottom one. A
// viewport 100 wide at scale 2 covers 200 model units.
void GxDbViewport::GetViewPolygon(CGePoint out[4]) const {
  const double hw = (right - left) * viewScale / 2, hh = (top - bottom) * viewScale / 2;
  const CGePoint& c = viewCentre;
  out[0] = {c.x - hw, c.y - hh};
  out[1] = {c.x + hw, c.y - hh};
  out[2] = {c.x + hw, c.y + hh};
  out[3] = {c.x - hw, c.y + hh};
  // The window turns the opposite way to the view: turning the picture on paper by an angle is the
  // same as turning the window over the model by its negative.
  if (viewAngle != 0.0) RotatePointArray(out, 4, c, -viewAngle);
}

GxExtents GxDbViewport::GetViewExtents() const {
  CGePoint p[4];
  GetViewPolygon(p);
  // Starts from the first corner so that no outside point gets into the box. For a turned view the
  // box is larger than the window: a 20 x 20 window at 45 degrees gives about 28.3 each way.
  GxExtents box{p[0].x, p[0].y, p[0].x, p[0].y};
  for (int i = 1; i < 4; ++i) box.Grow(p[i]);
  return box;
}

GxViewportInfo GxDbViewport::GetViewportInfo() const {
  GxViewportInfo info;
  info.paperRect = {left, bottom, right, top};
  info.modelCentre = viewCentre;
  info.zoom = viewScale;
  info.rotation = viewAngle;
  info.active = active;
  info.frameVisible = frameShown;
  info.zoomLocked = (flags & kFixedScale) != 0;
  for (CQvObject* o = layers.Head(); o; o = o->Next()) {
    const auto* r = static_cast<const GxVpLayer*>(o);
    const GxDbLayer* layer = r->LiveLayer();
    if (!layer) continue;
    // Visibility is passed on for each live layer, in step with the entry pushed to the overrides
    // below.
    info.layers.emplace_back(layer->Id(), r->visible);
    GxVportLayerOverride ov;
    ov.layerId = layer->Id();
    // An override is filled in only where the record differs from the layer as it is now; equal
    // values leave the field at its default.
    if (r->color != layer->color) ov.color = r->color;
    if (r->fillColor != layer->fillColor) ov.fillColor = r->fillColor;
    if (r->lineweight != layer->lineweight) ov.lineweight = static_cast<std::int16_t>(r->lineweight);
    info.overrides.push_back(ov);
  }
  return info;
}

// Compares addresses without reading the layer, so it also works while some records belong to
// deleted layers. Callers take null as a sign to use the layer itself.
GxVpLayer* GxDbViewport::FindLayer(const GxDbLayer* layer) const {
  for (CQvObject* o = layers.Head(); o; o = o->Next())
    if (static_cast<GxVpLayer*>(o)->layer == layer) return static_cast<GxVpLayer*>(o);
  return nullptr;
}

// Keeps to one record per layer and returns null if there already is one. The new record starts
// with the layer's present settings, so adding it does not change the look. The list owns it.
GxVpLayer* GxDbViewport::AddLayer(GxDbLayer* layer) {
  if (!layer || FindLayer(layer)) return nullptr;
  return layers.Append(std::make_unique<GxVpLayer>(layer));
}

bool GxDbViewport::RemoveLayer(GxDbLayer* layer) {
  GxVpLayer* r = FindLayer(layer);
  return r && layers.Delete(r);
}

// The viewport's record wins; without one the layer's own switch decides. A null layer counts as
// not visible.
bool GxDbViewport::LayerVisible(GxDbLayer* layer) const {
  const GxVpLayer* r = FindLayer(layer);
  return r ? r->visible : layer && !layer->IsOff();
}

// Without a record the change goes to the layer itself, and so reaches other viewports that have
// no record of it. Call AddLayer first to keep it to this viewport. The colour, line type and
// weight setters below work the same way.
void GxDbViewport::SetLayerVisible(GxDbLayer* layer, bool visible) {
  if (GxVpLayer* r = FindLayer(layer)) r->visible = visible;
  else if (layer) layer->SetOff(!visible);
}

std::int32_t GxDbViewport::LayerColor(GxDbLayer* layer, bool fill) const {
  const GxVpLayer* r = FindLayer(layer);
  if (r) return fill ? r->fillColor : r->color;
  return layer ? (fill ? layer->fillColor : layer->color) : 0;
}

void GxDbViewport::SetLayerColor(GxDbLayer* layer, bool fill, std::int32_t color) {
  if (GxVpLayer* r = FindLayer(layer)) (fill ? r->fillColor : r->color) = color;
  else if (layer) (fill ? layer->fillColor : layer->color) = color;
}

GxDbLinetype* GxDbViewport::LayerLinetype(GxDbLayer* layer) const {
  const GxVpLayer* r = FindLayer(layer);
  // A record without a line type returns null here; it does not fall back to the layer's.
  return r ? r->linetype : layer ? layer->linetype : nullptr;
}

void GxDbViewport::SetLayerLinetype(GxDbLayer* layer, GxDbLinetype* linetype) {
  // Null is ignored, so this call cannot take a line type away.
  if (!linetype) return;
  if (GxVpLayer* r = FindLayer(layer)) r->linetype = linetype;
  else if (layer) layer->linetype = linetype;
}

std::int32_t GxDbViewport::LayerLineweight(GxDbLayer* layer) const {
  const GxVpLayer* r = FindLayer(layer);
  return r ? r->lineweight : layer ? layer->lineweight : 0;
}

void GxDbViewport::SetLayerLineweight(GxDbLayer* layer, std::int32_t lineweight) {
  if (GxVpLayer* r = FindLayer(layer)) r->lineweight = lineweight;
  else if (layer) layer->lineweight = lineweight;
}

// ---- Properties -------------------------------------------------------------------------------------------

bool GxDbViewport::GetPropRow(int row, GxPropRow& out) const { return FillPropRow(kViewportRows, 12, row, out); }

int GxDbViewport::GetProp(int id, GxPropValue& v) const {
  // Ids below 5100 belong to the properties shared by entities and are left to the base class.
  if (id < 5100) return GetBaseProp(id, v);
  auto dbl = [&v](double d) {
    v.type = kPropTypeDouble;
    v.d = d;
    return 1;
  };
  switch (id) {
    case 5703: return dbl(left);
    case 5704: return dbl(bottom);
    case 5711: return dbl(right - left);
    case 5712: return dbl(top - bottom);
    case 5713: return dbl(viewCentre.x);
    case 5714: return dbl(viewCentre.y);
    case 5715: return dbl(viewScale);
    case 5716: return dbl(viewAngle);
    default: return 0;
  }
}

int GxDbViewport::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  // Lets whole numbers serve for lengths; other types are read from the double field.
  const double d = v.type == kPropTypeInt ? static_cast<double>(v.i) : v.d;
  switch (id) {
    // Moves the viewport instead of stretching it. The right edge has to go first, while left
    // still holds the old value: edges 10 and 30 with a new left of 15 become 15 and 35.
    case 5703: right += d - left; left = d; break;
    case 5704: top += d - bottom; bottom = d; break;
    // Width and height grow from the left and bottom edges. A size not above 0 is ignored, though
    // the call still returns 1.
    case 5711: if (d > 0) right = left + d; break;
    case 5712: if (d > 0) top = bottom + d; break;
    // The view values (5713-5716) take only texts; undo and redo of a dropped
    // frame set the view as a whole.
    default: return 0;
  }
  UpdateExtents();
  ViewChanged();
  return 1;
}

bool GxDbViewport::PropToText(int id, std::u16string& out) const {
  // Lengths, scales and angles are written in the drawing's own format, so without a drawing there
  // is no text.
  const GxDrawing* d = Drawing();
  if (!d) return false;
  switch (id) {
    case 5703: out = d->FormatLength(left); return true;
    case 5704: out = d->FormatLength(bottom); return true;
    case 5705: out = d->FormatLength(right); return true;
    case 5706: out = d->FormatLength(top); return true;
    case 5711: out = d->FormatLength(right - left); return true;
    case 5712: out = d->FormatLength(top - bottom); return true;
    case 5713: out = d->FormatLength(viewCentre.x); return true;
    case 5714: out = d->FormatLength(viewCentre.y); return true;
    case 5715: out = d->FormatScale(viewScale); return true;
    case 5716: out = d->FormatAngle(viewAngle); return true;
    case 5717: out = (flags & kFixedScale) ? u"1" : u"0"; return true;
    default: return false;
  }
}

bool GxDbViewport::PropFromText(int id, std::u16string_view t) {
  GxDrawing* d = Drawing();
  if (!d) return false;
  const double v = VpNumber(t);
  switch (id) {
    // Left and bottom shift the whole rectangle, as in SetProp, whereas right and top below move a
    // single edge.
    case 5703: right += v - left; left = v; break;
    case 5704: top += v - bottom; bottom = v; break;
    // With edges 10 and 30, typing 5 leaves 10 and 5, which Sort turns into 5 and 10.
    case 5705: right = v; Sort(); break;
    case 5706: top = v; Sort(); break;
    case 5711: if (v > 0) right = left + v; break;
    case 5712: if (v > 0) top = bottom + v; break;
    case 5713: viewCentre.x = v; break;
    case 5714: viewCentre.y = v; break;
    // A refused number keeps the old scale, but the result is still true because the property is
    // known.
    case 5715: if (v > 0 && std::isfinite(v)) viewScale = v; break;
    case 5716: {
      double a = 0.0;
      d->ParseAngle(t, a);
      viewAngle = a;
      break;
    }
    case 5717:
      if (std::atoi(CQvStr::ToUtf8(t).c_str()) != 0) flags |= kFixedScale;
      else flags &= ~kFixedScale;
      // Returns early because the flag affects neither the extents nor the view, so the hook is
      // not called.
      return true;
    default: return false;
  }
  UpdateExtents();
  ViewChanged();
  return true;
}

// ---- Services ------------------------------------------------------------------------------------------------

GxDbViewport* AddViewport(GxDbBlock* layout, double x, double y, double width, double height,
                          const CGePoint& centre, double scale, double angle) {
  // Viewports live on layout blocks. The drawing is needed as well, since its model space supplies
  // the default view.
  if (!layout || layout->BlockKind() != gx::kBlockLayout || !layout->Drawing()) return nullptr;
  auto* vp = static_cast<GxDbViewport*>(layout->AppendEntity(std::make_unique<GxDbViewport>(layout)));
  if (!vp) return nullptr;
  // A negative width or height is allowed: x = 10 with width -4 covers 6 to 10.
  vp->left = std::min(x, x + width);
  vp->right = std::max(x, x + width);
  vp->bottom = std::min(y, y + height);
  vp->top = std::max(y, y + height);
  vp->UpdateExtents();
  vp->ViewChanged();
  if (scale > 0 && std::isfinite(scale)) {
    vp->SetView(centre, scale, angle);
  } else {
    GxDbBlock* model = layout->Drawing()->ModelSpace();
    // Entities may have changed since their extents were last computed, so these are brought up to
    // date before the model is measured.
    if (model) model->UpdateChangedEntities();
    // An empty model is shown as if it covered 0 to 100 both ways.
    const GxExtents m = model && !model->extents.IsEmpty() ? model->extents : GxExtents{0, 0, 100, 100};
    const double w = vp->right - vp->left, h = vp->top - vp->bottom;
    // A rectangle without width or height shows the model at its own size.
    double fit = 1.0;
    // The larger ratio makes both directions fit, with 2 percent to spare: a 100 x 100 model in a
    // 50 x 25 rectangle gives 1.02 * 4 = 4.08.
    if (w > 0 && h > 0) fit = 1.02 * std::max(m.Width() / w, m.Height() / h);
    // A model without size, such as a single point, yields 0 here and is shown at scale 1.
    if (!(fit > 0) || !std::isfinite(fit)) fit = 1.0;
    vp->SetView(m.Centre(), fit, 0.0);
  }
  // Comes last, so whoever is told about the new viewport finds its rectangle and view complete.
  layout->AnnounceAdded(vp);
  return vp;
}

// Must run before drawings with viewports are loaded, so that the type can be created. The second
// call makes the viewport's layer records count as uses of the layers and line types they name.
void RegisterViewportEntity() {
  RegisterEntityType(gx::kTypeViewport, &CreateViewport);
  RegisterRecordUses(gx::kTypeViewport, &ViewportRecordUses);
}
