#include "engine/entities/entity_common.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "shared/util/qv_str.h"
#include "shared/util/qv_stream.h"

bool FillPropRow(const GxPropRowDef* table, int count, int row, GxPropRow& out) {
  if (row < 0 || row >= count) return false;
  out.id = table[row].id;
  out.type = table[row].type;
  out.labelKey = table[row].labelKey;
  return true;
}

bool FillPropRowInfo(const GxPropRowDef* table, int count, int row, GxPropRowInfo& out) {
  if (row < 0 || row >= count) return false;
  const GxPropRowDef& d = table[row];
  out = GxPropRowInfo{};
  out.id = d.id;
  out.type = d.type;
  out.labelKey = d.labelKey;
  out.editKind = d.editKind;
  out.flags = d.flags;
  out.group = row == 0;
  if (d.editKind == kEditTwoState) out.choiceNames = {u"PROP_NO", u"PROP_YES", u""};
  return true;
}

void ReadCentreRecord(CQvStream& s, GxDbEntity& e, double& cx, double& cy) {
  const int v = s.Version();
  if (v <= 40) s.Skip(3 * sizeof(double));
  s.ReadDouble(cx);
  s.ReadDouble(cy);
  if (v < gx::kVersionElevation) s.ReadDouble(e.z);
}

void StartGrip(const GxDbEntity& e, int key, GxGrip& grip) {
  grip = GxGrip{};
  grip.owner = const_cast<GxDbEntity*>(&e);
  grip.key = key;
}

void SetPointGrip(const GxDbEntity& e, int key, const CGePoint& p, GxGrip& grip) {
  grip.owner = const_cast<GxDbEntity*>(&e);
  grip.key = key;
  grip.point = p;
  grip.basePoint = p;
  grip.kind = 0;
}

bool SetCentreGrips(const GxDbEntity& e, int key, const CGePoint& centre, double angle, GxGrip& grip) {
  if (key != 0 && key != 1) return false;
  SetPointGrip(e, key, centre, grip);
  if (key == 1) {
    grip.kind = 1;
    grip.angle = angle;
  }
  return true;
}

std::size_t PutGeomDoubles(void* block, std::initializer_list<double> values) {
  auto* out = static_cast<std::uint8_t*>(block);
  for (double v : values) {
    std::memcpy(out, &v, sizeof v);
    out += sizeof v;
  }
  return values.size() * sizeof(double);
}

std::size_t TakeGeomDoubles(const void* block, std::initializer_list<double*> fields) {
  const auto* in = static_cast<const std::uint8_t*>(block);
  for (double* field : fields) {
    std::memcpy(field, in, sizeof(double));
    in += sizeof(double);
  }
  return fields.size() * sizeof(double);
}

void ReportDouble(GxDbEntity* e, int id, double oldValue, double newValue, int vertex) {
  if (oldValue == newValue || e->ReportsSuspended()) return;
  NotifyEntPropDouble(e->Drawing(), e, id, oldValue, newValue, vertex);
}

bool StoreReportedDouble(GxDbEntity& e, double& field, double value, int id) {
  if (field == value) return false;
  const double old = field;
  field = value;
  ReportDouble(&e, id, old, value);
  e.MarkChanged();
  return true;
}

void MoveCentreReported(GxDbEntity& e, double& cx, double& cy, const CGePoint& v, int idX, int idY) {
  const double ox = cx, oy = cy;
  cx += v.x;
  cy += v.y;
  if (e.ReportsSuspended()) return;
  UpdateAssocHatches(&e);
  GxDrawing* d = e.Drawing();
  if (ox != cx) NotifyEntPropDouble(d, &e, idX, ox, cx);
  if (oy != cy) NotifyEntPropDouble(d, &e, idY, oy, cy);
  e.flags |= gx::kEntChanged;
}

void ReportBool(GxDbEntity* e, int id, bool oldValue, bool newValue) {
  if (oldValue == newValue || e->ReportsSuspended()) return;
  NotifyEntPropBool(e->Drawing(), e, id, oldValue, newValue);
}

std::u16string FormatLengthOf(const GxDbEntity& e, double value) {
  if (const GxDrawing* d = e.Drawing()) return d->FormatLength(value);
  return FormatDouble(value, 4);
}

std::u16string FormatAngleOf(const GxDbEntity& e, double angle, bool normalise) {
  if (const GxDrawing* d = e.Drawing()) return d->FormatAngle(angle, -1, normalise);
  return FormatDouble(normalise ? NormalizeAngle(angle) : angle, 4);
}

double LeadingDouble(std::u16string_view text) { return CQvStr::ToDouble(text); }

std::int64_t LeadingInteger(std::u16string_view text) {
  std::string ascii;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ascii += static_cast<char>(text[i++]);
  while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ascii += static_cast<char>(text[i++]);
  if (!ascii.empty() && ascii[0] == '+') ascii.erase(0, 1);
  std::int64_t v = 0;
  std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  return v;
}

double ParseAngleOf(const GxDbEntity& e, std::u16string_view text) {
  double a = 0.0;
  if (const GxDrawing* d = e.Drawing()) {
    d->ParseAngle(text, a, -1);
    return a;
  }
  return LeadingDouble(text);
}

std::u16string FormatGripNumber(double value, int decimals) {
  if (decimals <= 0) {
    const double r = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
    return CQvStr::Format("%lld", static_cast<long long>(r));
  }
  return FormatDouble(value, decimals > 8 ? 8 : decimals, true, true, u'.');
}

double SnapPicker::Offer(std::uint32_t kind, const CGePoint& p) {
  const double d = cursor_.DistanceTo(p);
  OfferAt(kind, p, d);
  return d;
}

void SnapPicker::OfferAt(std::uint32_t kind, const CGePoint& p, double distance) {
  if (distance < best_) {
    best_ = distance;
    kind_ = kind;
    point_ = p;
    found_ = true;
  }
}

bool SnapPicker::WriteTo(GxOsnapQuery& q) const {
  if (!found_) return false;
  q.kind = kind_;
  q.point = point_;
  q.distance = best_;
  return true;
}

void DeferSnap(GxOsnapQuery& q, std::uint32_t kind, GxDbEntity* entity) {
  q.kind = kind;
  q.point = q.cursor;
  q.deferred = entity;
}

int DrawingCurveRes(const GxDbEntity& e) {
  const GxDrawing* d = e.Drawing();
  return d ? d->circleRes : 64;
}

std::uint8_t ClosedRunFlags(const GxDbEntity& e) {
  if (!(e.flags & gx::kEntFilled)) return kRunClosed;
  return e.lineweight == 0 ? 7 : 15;
}

void FinishTessellation(GxPaintBuf& buf) {
  if (buf.inserts) buf.TransformByInserts(buf.inserts);
  buf.entityRunEnd = buf.runCount;
}

void CopyDerivedProps(const GxDbEntity& source, GxDbEntity& target) {
  // CopyCommonTo drops the selected and marked flags and carries layer, linetype,
  // scale, lineweight, colours, fill, elevation and the XData copy.
  source.CopyCommonTo(target);
  target.refObject = source.refObject;
}

double StoreExtents(GxDbEntity& e, const GxExtents& box) {
  e.extents = box;
  return e.GxDbEntity::UpdateExtents();
}

void AnnounceMade(GxDbEntity& made) {
  made.UpdateExtents();
  NotifyEntAdded(made.Drawing(), &made, false);
}

GxDbEntity* AddDerived(const GxDbEntity& source, GxDbBlock& block, std::uint32_t dropFlags,
                       const std::function<GxDbEntity*()>& add) {
  // The add functions announce at once; the report waits until the entity has
  // the source's properties.
  const std::uint8_t skip = block.skipAddReport;
  block.skipAddReport = 1;
  GxDbEntity* made = add();
  block.skipAddReport = skip;
  if (!made) return nullptr;
  CopyDerivedProps(source, *made);
  made->flags &= ~dropFlags;
  AnnounceMade(*made);
  return made;
}

int AddExplodedPolyline(const GxDbEntity& source, GxDbBlock& block, const CGePoint* points, int count,
                        bool closed) {
  GxPolylineMaker make = FindPolylineMaker();
  if (!make) return 0;
  GxDbEntity* pl = make(&block, points, count, closed);
  if (!pl) return 0;
  CopyDerivedProps(source, *pl);
  AnnounceMade(*pl);
  return 1;
}

namespace {
struct Hooks {
  GxPolylineMaker polylineMaker = nullptr;
  GxHatchUpdater hatchUpdater = nullptr;
  GxKeyStateQuery constrainQuery = nullptr;
  double viewPixelSize = 0.0;
};
Hooks& TheHooks() {
  static Hooks hooks;
  return hooks;
}
}  // namespace

void RegisterPolylineMaker(GxPolylineMaker maker) { TheHooks().polylineMaker = maker; }
GxPolylineMaker FindPolylineMaker() { return TheHooks().polylineMaker; }
double ViewPixelSize() { return TheHooks().viewPixelSize; }
void SetViewPixelSize(double size) { TheHooks().viewPixelSize = size; }

bool TessellationCrossesRect(const GxDbEntity& e, GxPaintBuf& buf, const GxExtents& r) {
  buf.Reset();
  const double pick = ViewPixelSize();
  if (pick > 0.0) {
    buf.pixelSize = pick;
    buf.curveRes = -1;
  } else {
    buf.curveRes = 0;
  }
  e.Tessellate(buf);
  return buf.CrossesRect(r);
}
void RegisterHatchUpdater(GxHatchUpdater updater) { TheHooks().hatchUpdater = updater; }

void UpdateAssocHatches(GxDbEntity* e) {
  if (!(e->flags & gx::kEntHatchBoundary)) return;
  if (GxHatchUpdater u = TheHooks().hatchUpdater) u(e->Block(), e);
}

void RegisterConstrainQuery(GxKeyStateQuery query) { TheHooks().constrainQuery = query; }
bool GripConstrained() {
  GxKeyStateQuery q = TheHooks().constrainQuery;
  return q && q();
}
