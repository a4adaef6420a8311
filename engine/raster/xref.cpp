// External references: the process-wide list of loaded drawing files and the
// entity that shows one of them placed, scaled and turned.
#include "engine/raster/xref.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/undo.h"
#include "engine/entities/entity_common.h"
#include "shared/geometry/ge_constants.h"
#include "shared/util/qv_str.h"
#include "shared/util/qv_stream.h"
#include "platform/core/text.h"

namespace {
// A chain of external drawings deeper than this is treated as a loop.
constexpr int kMaxXrefDepth = 32;

// The list owns its records; current is a plain pointer to one of them or null, so whatever
// deletes a record has to clear it first.
struct XrefListState {
  CQvList list;
  GxXrefDrw* current = nullptr;
};

XrefListState& XrefState() {
  // Kept for the life of the process: references of drawings the host never
  // frees still lower their record's count when they go.
  static XrefListState* state = new XrefListState;
  return *state;
}

// Folds just the ASCII letters, so "Plan" equals "PLAN" while accented letters must match exactly.
// The two kinds of slash count as different characters.
bool SamePathText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::filesystem::path FsPath(std::u16string_view p) { return std::filesystem::path(CQvStr::ToUtf8(p)); }

// Gives the raw tick count of the file clock, useful for comparison with other results of this
// function. On failure it returns false and leaves the output as it was.
bool FileTime(std::u16string_view p, std::int64_t& out) {
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(FsPath(p), ec);
  if (ec) return false;
  out = static_cast<std::int64_t>(t.time_since_epoch().count());
  return true;
}

// The sign is free, since a negative scale mirrors. Zero and both limits are refused, and so is
// NaN, for which each comparison is false.
bool XrefScaleInRange(double s) {
  const double a = std::fabs(s);
  return a > 1e-7 && a < 1e9;
}

GxDbEntity* CreateXref(GxDbBlock* b) { return b->AppendEntity(std::make_unique<GxDbXref>(b)); }

// Visits the references that are not erased in each block of the drawing, paper layouts included.
// The successor is read after the visit, so a visitor must not remove the entity it is given.
template <class F>
void ForEachXref(GxDrawing* d, F visit) {
  for (GxDbTableRecord* r = d->Blocks().First(); r; r = GxDbSymbolTable::NextOf(r)) {
    auto* b = static_cast<GxDbBlock*>(r);
    for (GxDbEntity* e = b->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (e->TypeCode() == gx::kTypeXref && !e->IsErased())
        if (auto* x = dynamic_cast<GxDbXref*>(e)) visit(*x);
  }
}
}  // namespace

// ---- The list of external drawings -----------------------------------------------------------

GxXrefDrw::GxXrefDrw(std::u16string_view p) : path(p.substr(0, kMaxPath)) {}

GxXrefDrw::~GxXrefDrw() = default;

CQvList& GxXrefDrw::List() { return XrefState().list; }

// Load, Remove, Unload, SetCurrent and the entity's Unlink ask this before they touch a record.
// Null answers false.
bool GxXrefDrw::InList(const GxXrefDrw* record) { return record && List().Contains(record); }

// Cuts the path to the length the constructor stores, so a long path finds its own record again. A
// new record becomes the current one, while a found one leaves the current record alone. Neither
// case loads the file or raises the count; Link does the counting.
GxXrefDrw* GxXrefDrw::FindOrAdd(std::u16string_view p) {
  p = p.substr(0, kMaxPath);
  for (CQvObject* o = List().Head(); o; o = o->Next()) {
    auto* r = static_cast<GxXrefDrw*>(o);
    if (SamePathText(r->path, p)) return r;
  }
  GxXrefDrw* r = List().Append(std::make_unique<GxXrefDrw>(p));
  XrefState().current = r;
  return r;
}

// Searches depth first through the loaded drawings; a record without a drawing is a dead end. If A
// shows B and B shows A, the search from A for A enters B and finds A there. The depth limit also
// ends a loop that does not contain the target, and reports it as reached.
bool GxXrefDrw::Reaches(const GxXrefDrw* from, const GxXrefDrw* target, int depth) {
  if (!from || !from->drawing) return false;
  if (depth > kMaxXrefDepth) return true;
  bool found = false;
  ForEachXref(from->drawing.get(), [&](GxDbXref& x) {
    const GxXrefDrw* r = x.Record();
    if (found || !r) return;
    found = r == target || Reaches(r, target, depth + 1);
  });
  return found;
}

// The old drawing goes first, so a failure at any later step leaves the record in the list but
// unloaded. The record's path changes only on success, which lets a caller try a new path without
// losing the old one.
bool GxXrefDrw::Load(GxXrefDrw* record, const std::u16string* newPath) {
  if (!InList(record)) return false;
  record->drawing.reset();
  const std::u16string p = newPath ? newPath->substr(0, kMaxPath) : record->path;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FsPath(p), ec)) return false;
  auto d = std::make_unique<GxDrawing>();
  d->InitNew();
  // Reading the file runs LoadData for the references inside it, and their Link calls can append
  // records to the list and change the current one.
  if (!d->LoadFile(p)) return false;  // a failed read leaves no drawing behind
  // The drawing has to be in the record before the loop test, because Reaches starts from the
  // record's own drawing.
  record->drawing = std::move(d);
  // A file that shows itself, directly or through others, would be drawn without
  // end: it stays unloaded.
  if (Reaches(record, record)) {
    record->drawing.reset();
    return false;
  }
  // References to this record copy the new path into their file name at their next UpdateExtents.
  record->path = p;
  FileTime(p, record->fileTime);
  return true;
}

// Returns how many drawings were read again. Records that are not loaded are passed over, as are
// files whose time cannot be read or is not later than the stored one.
int GxXrefDrw::ReloadChanged() {
  int reloaded = 0;
  for (CQvObject* o = List().Head(); o;) {
    auto* r = static_cast<GxXrefDrw*>(o);
    // Taken before the load, unlike in ReloadAll. Records appended while the last one loads are
    // not visited, but they have no drawing yet and would be passed over anyway.
    CQvObject* next = o->Next();
    std::int64_t t = 0;
    if (r->drawing && FileTime(r->path, t) &&
        static_cast<std::uint64_t>(t) > static_cast<std::uint64_t>(r->fileTime) && Load(r))
      ++reloaded;
    o = next;
  }
  return reloaded;
}

// Counts the failures, where ReloadChanged counts the successes. Each record is tried whether it
// was loaded or not, and one whose file is gone loses its drawing.
int GxXrefDrw::ReloadAll() {
  int failed = 0;
  // The successor is taken after each load, so records that a load appends (the
  // external references inside a loaded file) are loaded in the same pass.
  for (CQvObject* o = List().Head(); o; o = o->Next())
    if (!Load(static_cast<GxXrefDrw*>(o))) ++failed;
  return failed;
}

// Loads the records of one folder from another and returns how many succeeded. The folder part
// keeps its last separator, so "refs/plan" matches "refs/" but neither "refs" nor a folder below
// it; an empty old folder matches bare file names. A record that fails keeps its old path but is
// unloaded.
int GxXrefDrw::ReloadDirectory(std::u16string_view oldFolder, std::u16string_view newFolder) {
  int loaded = 0;
  for (CQvObject* o = List().Head(); o; o = o->Next()) {
    auto* r = static_cast<GxXrefDrw*>(o);
    const std::size_t cut = r->path.find_last_of(u"\\/");
    const std::u16string folder = cut == std::u16string::npos ? std::u16string() : r->path.substr(0, cut + 1);
    if (!SamePathText(folder, oldFolder)) continue;
    std::u16string moved(newFolder);
    // A missing separator is added, so "lib" and "plan" give "lib/plan". An empty new folder stays
    // empty and leaves the bare file name.
    if (!moved.empty() && moved.back() != u'/' && moved.back() != u'\\') moved.push_back(u'/');
    moved += r->path.substr(cut == std::u16string::npos ? 0 : cut + 1);
    if (Load(r, &moved)) ++loaded;
  }
  return loaded;
}

// Suppose A shows B and the list holds B before A. The first pass skips B, whose count is 1, and
// deletes A, which lowers B to 0; the second pass deletes B and the third finds nothing.
void GxXrefDrw::PurgeUnused() {
  // Freeing a drawing can leave further records unused: repeat until none goes.
  for (bool again = true; again;) {
    again = false;
    for (CQvObject* o = List().Head(); o;) {
      auto* r = static_cast<GxXrefDrw*>(o);
      o = o->Next();
      if (r->refCount > 0) continue;
      if (XrefState().current == r) XrefState().current = nullptr;
      // Destroying the drawing destroys the references in it, and their Unlink lowers the counts
      // of other records in this list.
      r->drawing.reset();
      if (r->refCount > 0) continue;
      // The successor is read again from the record once its drawing has gone, and before the
      // record itself is deleted.
      o = r->Next();
      List().Delete(r);
      again = true;
    }
  }
}

// Refuses a record that is still referenced, so no entity is left pointing at a deleted one. After
// true the caller's pointer is no longer valid.
bool GxXrefDrw::Remove(GxXrefDrw* record) {
  if (!InList(record) || record->refCount != 0) return false;
  if (XrefState().current == record) XrefState().current = nullptr;
  record->drawing.reset();
  return List().Delete(record);
}

// The record, its count and the links to it stay. References then get null from LoadedDrawing
// until the record is loaded again.
void GxXrefDrw::Unload(GxXrefDrw* record) {
  if (InList(record)) record->drawing.reset();
}

// Does not look in the list, so the argument must be null or a record that still exists.
bool GxXrefDrw::FileExists(const GxXrefDrw* record) {
  std::error_code ec;
  return record && std::filesystem::is_regular_file(FsPath(record->path), ec);
}

GxXrefDrw* GxXrefDrw::GetCurrent() { return XrefState().current; }

// Null clears the choice; a record that is not in the list is ignored and the current one stays.
void GxXrefDrw::SetCurrent(GxXrefDrw* record) {
  if (!record || InList(record)) XrefState().current = record;
}

// ---- The entity ----------------------------------------------------------------------------------

GxDbXref::GxDbXref(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypeXref) {}

GxDbXref::~GxDbXref() { Unlink(); }

// The old link is released first so that one entity never counts twice. Linking to the same path
// again is harmless: the count drops and rises by one, and a record at 0 stays in the list in
// between.
void GxDbXref::Link(std::u16string_view p) {
  Unlink();
  record_ = GxXrefDrw::FindOrAdd(p);
  ++record_->refCount;
  fileName.assign(p.substr(0, GxXrefDrw::kMaxPath));
}

// The list is asked first because the record may already have been deleted. The file name is kept,
// and a record that reaches 0 remains until Remove or PurgeUnused takes it.
void GxDbXref::Unlink() {
  if (record_ && GxXrefDrw::InList(record_)) --record_->refCount;
  record_ = nullptr;
}

// Null has two causes: no link at all, or a link to a record whose file is not loaded.
GxDrawing* GxDbXref::LoadedDrawing() const { return record_ ? record_->drawing.get() : nullptr; }

// The order of the fields is the file format and must match LoadData. The path is what stands for
// the link; record and count are rebuilt by Link on reading.
bool GxDbXref::SaveData(CQvStream& s) const {
  if (!SaveBase(s)) return false;
  s.WriteString(fileName);
  s.WriteDouble(insertion.x);
  s.WriteDouble(insertion.y);
  s.WriteDouble(xScale);
  s.WriteDouble(yScale);
  s.WriteDouble(rotation);
  return !s.HasError();
}

// Gives up the old link before reading, so a record that fails to read leaves the entity without a
// link.
bool GxDbXref::LoadData(CQvStream& s) {
  Unlink();
  fileName.clear();
  if (!LoadBase(s)) return false;
  char16_t name[GxXrefDrw::kMaxPath + 1] = {};
  s.ReadString(name, GxXrefDrw::kMaxPath + 1);
  s.ReadDouble(insertion.x);
  s.ReadDouble(insertion.y);
  s.ReadDouble(xScale);
  s.ReadDouble(yScale);
  s.ReadDouble(rotation);
  if (s.HasError()) return false;
  // Linked only after the error check, so a damaged record adds nothing to the process-wide list.
  Link(name);
  flags |= gx::kEntChanged;
  return true;
}

// Goes through Link so that the copy is counted too. The copy is returned without being appended
// to the target here.
GxDbEntity* GxDbXref::CloneTo(GxDbBlock* target) const {
  // A copy shows the same file at the same place (counted like any reference).
  auto* c = new GxDbXref(target);
  if (record_) c->Link(fileName);
  c->insertion = insertion;
  c->xScale = xScale;
  c->yScale = yScale;
  c->rotation = rotation;
  return c;
}

void GxDbXref::Tessellate(GxPaintBuf& buf) const { FinishTessellation(buf); }

// Each corner of the shown model's extents is taken relative to its base point, scaled, turned
// about the origin and finally shifted by the insertion point. With extents 0 to 100, base 0,0,
// scale 2, a quarter turn and insertion 10,0, x runs from -190 to 10 and y from 0 to 200.
double GxDbXref::UpdateExtents() {
  flags &= ~static_cast<std::uint32_t>(gx::kEntChanged);
  // Load can give the record another path; this is where the entity's own name catches up with it.
  if (record_) fileName = record_->path;
  GxExtents box;
  GxDrawing* d = LoadedDrawing();
  if (d && d->ModelSpace()) {
    GxDbBlock* ms = d->ModelSpace();
    // An empty model counts as a square of 100 units, so its reference still has a frame to pick.
    GxExtents m = ms->extents.IsEmpty() ? GxExtents{0, 0, 100, 100} : ms->extents;
    CGePoint c[4];
    m.GetCorners(c);
    for (int i = 0; i < 4; ++i) {
      CGePoint p{(c[i].x - ms->basePoint.x) * xScale, (c[i].y - ms->basePoint.y) * yScale};
      RotatePoint(p, {0, 0}, rotation);
      // The first corner starts the box and the other three widen it. Four are needed because a
      // turn or a negative scale changes which corners lie outermost.
      if (i == 0) box = {p.x, p.y, p.x, p.y};
      else box.Grow(p);
    }
  }
  extents = {box.xMin + insertion.x, box.yMin + insertion.y, box.xMax + insertion.x, box.yMax + insertion.y};
  extSize = std::hypot(extents.Width(), extents.Height());
  return extSize;
}

bool GxDbXref::HitTest(const GxExtents& rect, bool crossing, bool) {
  // The changed flag means the extents are out of date; LoadData sets it and UpdateExtents clears
  // it.
  if (flags & gx::kEntChanged) UpdateExtents();
  if (rect.Contains(extents)) return true;
  // A crossing window touching the frame of the shown file selects it too.
  return crossing && !extents.IsEmpty() && rect.Overlaps(extents);
}

// The buffer must hold five doubles in this order: insertion x and y, the two scales, rotation.
// SetGeom reads the same layout.
bool GxDbXref::GetGeom(void* buffer) const {
  if (!buffer) return false;
  const double g[5] = {insertion.x, insertion.y, xScale, yScale, rotation};
  std::memcpy(buffer, g, sizeof g);
  return true;
}

// Stores the values as given, without the range check, angle normalising and change reports of the
// setters, so it suits values that GetGeom produced.
bool GxDbXref::SetGeom(const void* buffer) {
  if (!buffer) return false;
  double g[5];
  std::memcpy(g, buffer, sizeof g);
  insertion = {g[0], g[1]};
  xScale = g[2];
  yScale = g[3];
  rotation = g[4];
  return true;
}

// Key 0 is the insertion point and key 1 the rotation handle at the same place. Keys 2 to 9 run
// round the extents from the lower left corner, up the left side first; even keys are corners and
// odd keys are side middles.
bool GxDbXref::GetGrip(int key, GxGrip& grip) const {
  if (key < 0 || key > 9) return false;
  grip = GxGrip{};
  grip.owner = const_cast<GxDbXref*>(this);
  grip.key = key;
  if (key <= 1) {
    grip.point = grip.basePoint = insertion;
    if (key == 1) {
      grip.kind = 1;
      grip.angle = grip.value = rotation;
    }
    return true;
  }
  const GxExtents& b = extents;
  const double mx = (b.xMin + b.xMax) / 2, my = (b.yMin + b.yMax) / 2;
  const CGePoint at[8] = {{b.xMin, b.yMin}, {b.xMin, my}, {b.xMin, b.yMax}, {mx, b.yMax},
                          {b.xMax, b.yMax}, {b.xMax, my}, {b.xMax, b.yMin}, {mx, b.yMin}};
  grip.point = grip.basePoint = at[key - 2];
  return true;
}

// Keys 0 and 1 move and turn. The others scale the reference evenly in both directions, with the
// opposite corner or side middle as the fixed anchor.
bool GxDbXref::PutGrip(int key, const CGePoint& p, double angle, int) {
  if (key == 0) {
    SetInsertPoint(p);
    return true;
  }
  if (key == 1) {
    SetRotation(angle);
    return true;
  }
  if (key < 2 || key > 9) return false;
  const GxExtents& b = extents;
  const double w = b.Width(), h = b.Height();
  const double mx = (b.xMin + b.xMax) / 2, my = (b.yMin + b.yMax) / 2;
  CGePoint anchor;
  double f = 0.0;
  if (key == 2 || key == 4 || key == 6 || key == 8) {
    // The sizes are divisors below; written this way the test also refuses NaN.
    if (!(w > 0.0) || !(h > 0.0)) return false;
    anchor = {key == 2 || key == 4 ? b.xMax : b.xMin, key == 2 || key == 8 ? b.yMax : b.yMin};
    // The larger ratio wins. With a box 10 wide and 20 high, a corner dragged to 15 across and 20
    // up from the anchor gives max(1.5, 1) = 1.5. Absolute distances keep a drag past the anchor
    // from mirroring the reference.
    f = std::max(std::fabs(p.x - anchor.x) / w, std::fabs(p.y - anchor.y) / h);
  } else if (key == 3 || key == 7) {
    if (!(w > 0.0)) return false;
    anchor = {key == 3 ? b.xMax : b.xMin, my};
    f = std::fabs(p.x - anchor.x) / w;
  } else {
    if (!(h > 0.0)) return false;
    anchor = {mx, key == 5 ? b.yMin : b.yMax};
    f = std::fabs(p.y - anchor.y) / h;
  }
  // The insertion point moves by the same factor about the anchor, which is what holds the anchor
  // still: with the anchor at 0 and factor 1.5, an insertion at 4 goes to 6.
  SetInsertPoint({anchor.x + (insertion.x - anchor.x) * f, anchor.y + (insertion.y - anchor.y) * f});
  SetScale(xScale * f, yScale * f);
  return true;
}

void GxDbXref::Report(int id, double oldValue, double newValue) {
  if (ReportsSuspended()) return;
  NotifyEntPropDouble(Drawing(), this, id, oldValue, newValue);
}

// Compares the state saved before an edit with the present one and sends one report for each value
// that differs, so the caller takes its snapshot first and calls this last.
void GxDbXref::ReportGeomChanges(const Geom& old) {
  const Geom now = CurrentGeom();
  if (now.x != old.x) Report(5844, old.x, now.x);
  if (now.y != old.y) Report(5845, old.y, now.y);
  if (now.sx != old.sx) Report(5846, old.sx, now.sx);
  if (now.sy != old.sy) Report(5847, old.sy, now.sy);
  if (now.rot != old.rot) Report(5848, old.rot, now.rot);
}

void GxDbXref::Move(const CGePoint& v) {
  const Geom old = CurrentGeom();
  insertion = {insertion.x + v.x, insertion.y + v.y};
  // A shift does not alter the size of the box, so it moves along without a new calculation.
  extents = {extents.xMin + v.x, extents.yMin + v.y, extents.xMax + v.x, extents.yMax + v.y};
  ReportGeomChanges(old);
}

void GxDbXref::Scale(const CGePoint& base, double sx, double sy) {
  // A zero factor would collapse the reference, and no later factor could bring its scale back.
  if (sx == 0.0 || sy == 0.0) return;
  const Geom old = CurrentGeom();
  insertion = {base.x + (insertion.x - base.x) * sx, base.y + (insertion.y - base.y) * sy};
  xScale *= sx;
  yScale *= sy;
  ReportGeomChanges(old);
}

// Two changes make up the turn: the insertion point travels round the centre, and the reference
// turns by the same angle about that point.
void GxDbXref::Rotate(const CGePoint& centre, double angle) {
  const Geom old = CurrentGeom();
  RotatePoint(insertion, centre, angle);
  rotation = NormalizeAngle(rotation + angle);
  ReportGeomChanges(old);
}

// Reflects the insertion point and a second point one unit along the reference's own x axis; the
// direction between the images is the new rotation. Mirroring 3,0 at angle 0 about the vertical
// axis gives -3,0 and -4,0, hence angle pi. The y scale changes sign because a reflection cannot
// be made by turning alone.
void GxDbXref::Mirror(const CGePoint& p1, const CGePoint& p2) {
  const Geom old = CurrentGeom();
  CGePoint a = insertion;
  CGePoint b{insertion.x + std::cos(rotation), insertion.y + std::sin(rotation)};
  MirrorPointAboutLine(a, p1, p2);
  MirrorPointAboutLine(b, p1, p2);
  insertion = a;
  double r = std::atan2(b.y - a.y, b.x - a.x);
  if (r < 0.0) r += 2 * ge::kPi;
  // A tiny negative angle plus a full turn can round to exactly a full turn, which has to become 0
  // to stay in the range.
  if (r >= 2 * ge::kPi) r = 0.0;
  rotation = r;
  yScale = -yScale;
  ReportGeomChanges(old);
}

// An unchanged value sends no report. The other setters of this group follow the same rule.
void GxDbXref::SetPosX(double x) {
  if (x == insertion.x) return;
  const double old = insertion.x;
  insertion.x = x;
  Report(5844, old, x);
}

void GxDbXref::SetPosY(double y) {
  if (y == insertion.y) return;
  const double old = insertion.y;
  insertion.y = y;
  Report(5845, old, y);
}

void GxDbXref::SetInsertPoint(const CGePoint& p) {
  SetPosX(p.x);
  SetPosY(p.y);
}

// False means out of range; setting the value it already has counts as success.
bool GxDbXref::SetScaleX(double s) {
  if (!XrefScaleInRange(s)) return false;
  if (s == xScale) return true;
  const double old = xScale;
  xScale = s;
  Report(5846, old, s);
  return true;
}

bool GxDbXref::SetScaleY(double s) {
  if (!XrefScaleInRange(s)) return false;
  if (s == yScale) return true;
  const double old = yScale;
  yScale = s;
  Report(5847, old, s);
  return true;
}

bool GxDbXref::SetScale(double x, double y) {
  // Both values are checked before either is stored, so a refused pair leaves the two scales as
  // they were.
  if (!XrefScaleInRange(x) || !XrefScaleInRange(y)) return false;
  SetScaleX(x);
  SetScaleY(y);
  return true;
}

void GxDbXref::SetRotation(double angle) {
  // Normalised before the comparison, so an angle that differs by a full turn need not count as a
  // change.
  angle = NormalizeAngle(angle);
  if (angle == rotation) return;
  const double old = rotation;
  rotation = angle;
  Report(5848, old, angle);
}

// ---- Properties ------------------------------------------------------------------------------------

namespace {
// Row 0 is the heading and has no property id. GetPropRow passes the number of rows separately, so
// it has to change along with this table.
const GxPropRowDef kXrefRows[8] = {
    {0, kPropTypeNone, u"PROP_XREF", kEditValue, 0},
    {5842, kPropTypeStr, u"PROP_XREF_FNAME", kEditValue, 0},
    {5843, kPropTypeStr, u"PROP_XREF_PATH", kEditValue, 0},
    {5844, kPropTypeDouble, u"PROP_POSX", kEditValue, 0},
    {5845, kPropTypeDouble, u"PROP_POSY", kEditValue, 0},
    {5846, kPropTypeDouble, u"PROP_BLKREF_SCX", kEditValue, 0},
    {5847, kPropTypeDouble, u"PROP_BLKREF_SCY", kEditValue, 0},
    {5848, kPropTypeDouble, u"PROP_ROTATION", kEditValue, 0},
};

// Accepts both kinds of slash. Together with DirPart it splits a path without loss: "refs/plan"
// gives "plan" and "refs/", and a bare name gives itself and an empty folder.
std::u16string FilePart(const std::u16string& p) {
  const std::size_t cut = p.find_last_of(u"\\/");
  return cut == std::u16string::npos ? p : p.substr(cut + 1);
}

std::u16string DirPart(const std::u16string& p) {
  const std::size_t cut = p.find_last_of(u"\\/");
  return cut == std::u16string::npos ? std::u16string() : p.substr(0, cut + 1);
}

double XrefNumber(std::u16string_view t) { return platform::StrtodC(CQvStr::ToUtf8(t).c_str(), nullptr); }
}  // namespace

bool GxDbXref::GetPropRow(int row, GxPropRow& out) const { return FillPropRow(kXrefRows, 8, row, out); }

int GxDbXref::GetProp(int id, GxPropValue& v) const {
  // Ids below 5100 belong to the properties shared with the base class; SetProp draws the same
  // line.
  if (id < 5100) return GetBaseProp(id, v);
  auto dbl = [&v](double d) {
    v.type = kPropTypeDouble;
    v.d = d;
    return 1;
  };
  auto str = [&v](std::u16string s) {
    v.type = kPropTypeStr;
    v.s = std::move(s);
    return 1;
  };
  switch (id) {
    // The full path has an id here but no row in the table.
    case 5841: return str(fileName);
    case 5842: return str(FilePart(fileName));
    case 5843: return str(DirPart(fileName));
    case 5844: return dbl(insertion.x);
    case 5845: return dbl(insertion.y);
    case 5846: return dbl(xScale);
    case 5847: return dbl(yScale);
    case 5848: return dbl(rotation);
    default: return 0;
  }
}

int GxDbXref::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  // Whole numbers are accepted for these properties and widened; other types are read through the
  // double member.
  const double d = v.type == kPropTypeInt ? static_cast<double>(v.i) : v.d;
  switch (id) {
    case 5844: SetPosX(d); return 1;
    case 5845: SetPosY(d); return 1;
    case 5846: return SetScaleX(d) ? 1 : 0;
    case 5847: return SetScaleY(d) ? 1 : 0;
    case 5848: SetRotation(d); return 1;
    default: return 0;
  }
}

bool GxDbXref::PropToText(int id, std::u16string& out) const {
  // Lengths, scales and angles are written by the drawing's own formatting, so an entity without a
  // drawing has no text.
  const GxDrawing* d = Drawing();
  if (!d) return false;
  switch (id) {
    case 5842: out = FilePart(fileName); return true;
    case 5843: out = DirPart(fileName); return true;
    case 5844: out = d->FormatLength(insertion.x); return true;
    case 5845: out = d->FormatLength(insertion.y); return true;
    case 5846: out = d->FormatScale(xScale); return true;
    case 5847: out = d->FormatScale(yScale); return true;
    case 5848: out = d->FormatAngle(rotation); return true;
    default: return false;
  }
}

bool GxDbXref::PropFromText(int id, std::u16string_view t) {
  GxDrawing* d = Drawing();
  if (!d) return false;
  switch (id) {
    case 5844: SetPosX(XrefNumber(t)); return true;
    // True says that the id is handled here, even when the setter finds the number out of range
    // and keeps the old scale.
    case 5845: SetPosY(XrefNumber(t)); return true;
    case 5846: SetScaleX(XrefNumber(t)); return true;
    case 5847: SetScaleY(XrefNumber(t)); return true;
    case 5848: {
      double a = 0.0;
      d->ParseAngle(t, a);
      SetRotation(a);
      return true;
    }
    default: return false;
  }
}

// ---- Services -----------------------------------------------------------------------------------------

GxDbXref* AddXref(GxDbBlock* block, std::u16string_view path, const CGePoint& at, double sx, double sy,
                  double angle) {
  if (!block || path.empty()) return nullptr;
  GxDbXref* x = nullptr;
  {
    // Undo recording and events are held off while the reference is set up. The inner block ends
    // before the announcement, so the addition is announced once, with the finished values in
    // place.
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    x = static_cast<GxDbXref*>(block->AppendEntity(std::make_unique<GxDbXref>(block)));
    if (!x) return nullptr;
    // This counts the reference but does not load the file, so the record may have no drawing yet.
    x->Link(path);
    x->SetInsertPoint(at);
    x->SetScale(sx, sy);
    x->SetRotation(angle);
    x->UpdateExtents();
  }
  block->AnnounceAdded(x);
  return x;
}

void UpdateXrefs(GxDrawing* d) {
  if (!d) return;
  // References come before blocks, because the extents of a block are built from those of its
  // entities.
  ForEachXref(d, [](GxDbXref& x) { x.UpdateExtents(); });
  for (GxDbTableRecord* r = d->Blocks().First(); r; r = GxDbSymbolTable::NextOf(r))
    static_cast<GxDbBlock*>(r)->UpdateExtents(nullptr);
}

// The list is shared by the whole process, so the drawing passed in does not limit what is
// reloaded.
int ReloadChangedXrefs(GxDrawing*) { return GxXrefDrw::ReloadChanged(); }

namespace {
// The links of deleted references: undo links them to their file again (loading it
// when it was loaded), redo lets them go and drops the record nothing uses. Their
// erased state has records of its own after this one in the same step.
class CUndoXrefLinks : public CUndoRecord {
 public:
  // Keeps entity ids and the path instead of pointers, since Redo may delete the record and a
  // later Undo then gets a new one through Link.
  CUndoXrefLinks(std::vector<std::int64_t> ids, std::u16string path, bool loaded)
      : CUndoRecord(kUndoXrefLinks), m_ids(std::move(ids)), m_path(std::move(path)), m_loaded(loaded) {}

  void Undo(GxDrawing& d) override {
    GxXrefDrw* record = nullptr;
    for (std::int64_t id : m_ids) {
      GxDbXref* x = XrefOf(d, id);
      if (!x) continue;
      x->Link(m_path);
      record = x->Record();
    }
    // Loaded once, after the links are back, and only if it was loaded at the time of the erase
    // and is not loaded now.
    if (record && m_loaded && !record->drawing) GxXrefDrw::Load(record);
    UpdateXrefs(&d);
  }
  void Redo(GxDrawing& d) override {
    GxXrefDrw* record = nullptr;
    for (std::int64_t id : m_ids) {
      GxDbXref* x = XrefOf(d, id);
      if (!x) continue;
      // Noted before Unlink, which clears the entity's pointer to it.
      if (x->Record()) record = x->Record();
      x->Unlink();
    }
    // References elsewhere, in this or another drawing, keep the count above 0 and the record in
    // place.
    if (record && record->refCount == 0) GxXrefDrw::Remove(record);
    UpdateXrefs(&d);
  }
  void HeldEntityIds(std::vector<std::int64_t>& out) const override { out.insert(out.end(), m_ids.begin(), m_ids.end()); }

 private:
  static GxDbXref* XrefOf(GxDrawing& d, std::int64_t id) {
    GxDbEntity* e = d.FindEntity(id);
    // The type code is checked before the cast; an id that finds nothing, or another kind of
    // entity, is skipped by both callers.
    return e && e->TypeCode() == gx::kTypeXref ? static_cast<GxDbXref*>(e) : nullptr;
  }
  std::vector<std::int64_t> m_ids;
  std::u16string m_path;
  bool m_loaded;
};
}  // namespace

// Erases the references of this drawing to one record and returns their number. The record stays
// in the list even at count 0, so dropping it is a separate call.
int EraseXrefReferences(GxDrawing& d, GxXrefDrw* record) {
  if (!GxXrefDrw::InList(record)) return 0;
  // A reference that cannot be erased keeps its file.
  std::vector<GxDbXref*> refs;
  for (GxDbTableRecord* r = d.Blocks().First(); r; r = GxDbSymbolTable::NextOf(r))
    for (GxDbEntity* e = static_cast<GxDbBlock*>(r)->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (!e->IsErased() && !(e->flags & gx::kEntNotErasable) && e->TypeCode() == gx::kTypeXref &&
          static_cast<GxDbXref*>(e)->Record() == record)
        refs.push_back(static_cast<GxDbXref*>(e));
  if (refs.empty()) return 0;
  std::vector<std::int64_t> ids;
  for (GxDbXref* x : refs) ids.push_back(x->Id());
  GxUndoList& undo = d.Undo();
  // Read once, so that the group is closed exactly when it was opened.
  const bool recording = undo.IsRecording();
  // The links' record goes first in the step: undo takes it last, when the
  // references are back, so their extents are those of the file they show.
  if (recording) {
    undo.BeginGroup();
    undo.AddAlways(std::make_unique<CUndoXrefLinks>(ids, record->path, record->drawing != nullptr));
  }
  for (GxDbXref* x : refs) {
    x->SetErased(true);
    x->Unlink();
  }
  if (recording) undo.EndGroup();
  // The erased references no longer belong to their blocks' extents, so these are worked out
  // again.
  for (GxDbTableRecord* r = d.Blocks().First(); r; r = GxDbSymbolTable::NextOf(r))
    static_cast<GxDbBlock*>(r)->UpdateExtents(nullptr);
  return static_cast<int>(refs.size());
}

// Lets the database create this entity from its type code, so it has to run before a drawing that
// contains references is read.
void RegisterXrefEntity() { RegisterEntityType(gx::kTypeXref, &CreateXref); }
