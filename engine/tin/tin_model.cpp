/*
 * Holds the surface's data: points, the triangles that refer to them by pointer, and the isolines
 * and bands derived from them. Points and triangles are appended to lists owned by the model,
 * which also hands out their numbers and widens the extents. Deletion runs in dependency order,
 * triangles before their points, and removing triangles drops the location index because its cells
 * hold their pointers. Isolines are also entered in a process-wide registry, so an outside handle
 * is looked up instead of being followed as an address.
 */
#include "engine/tin/tin_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <unordered_map>

#include "engine/core/object_markers.h"
#include "engine/tin/tin_front.h"

namespace gx::tin {

// ---------------------------------------------------------------- CTinPoint

CTinPoint::CTinPoint() : CQvObject(kTinObjectKind, kSigTinPoint) { RegisterObject(ObjectKind::kTinPoint, this); }

// The base is built afresh instead of being copied, and the copy registers under its own address.
// Texts go through the setters, so their length rules apply again. The number is taken over, so
// source and copy share it.
CTinPoint::CTinPoint(const CTinPoint& other) : CQvObject(kTinObjectKind, kSigTinPoint) {
  RegisterObject(ObjectKind::kTinPoint, this);
  SetName(other.name);
  SetNote(other.note);
  SetImageFile(other.imageFile);
  SetData(other.data);
  x = other.x;
  y = other.y;
  z = other.z;
  type = other.type;
  number = other.number;
  regionMark = other.regionMark;
}

CTinPoint::~CTinPoint() { UnregisterObject(ObjectKind::kTinPoint, this); }

void CTinPoint::SetName(std::u16string_view text) {
  // A name over 99 characters is dropped entirely, not shortened. The limit also keeps the length
  // within its one-byte field.
  if (text.empty() || text.size() > 99) {
    name.clear();
    nameLength = 0;
    return;
  }
  name.assign(text);
  nameLength = static_cast<std::uint8_t>(text.size());
}

void CTinPoint::SetData(std::u16string_view text) {
  // A text of a single character is stored as empty.
  if (text.size() < 2)
    data.clear();
  else
    data.assign(text);
}

bool CTinPoint::SplitData(std::u16string lines[10]) const {
  for (int i = 0; i < 10; ++i) lines[i].clear();
  int line = 0;
  for (char16_t c : data) {
    if (c == u'\n') {
      if (++line >= 10) return false;
      continue;
    }
    if (lines[line].size() >= 31) return false;
    lines[line].push_back(c);
  }
  return true;
}

bool CTinPoint::GetDataLine(int line, std::u16string& out) const {
  // Cleared first, so a failed call leaves an empty text and not the caller's old one.
  out.clear();
  std::u16string lines[10];
  if (line < 0 || line > 9 || !SplitData(lines)) return false;
  out = lines[line];
  return true;
}

// Existing data must itself split cleanly, or the call fails and changes nothing.
bool CTinPoint::SetDataLine(int line, std::u16string_view text) {
  std::u16string lines[10];
  if (line < 0 || line > 9 || text.size() >= 32 || !SplitData(lines)) return false;
  // A line feed inside the text would shift the lines after it.
  if (text.find(u'\n') != std::u16string_view::npos) return false;
  lines[line].assign(text);
  // All ten lines are written back with nine line feeds, even when most are empty, so each line
  // keeps its index at the next split.
  std::u16string joined;
  for (int i = 0; i < 10; ++i) {
    joined += lines[i];
    if (i < 9) joined.push_back(u'\n');
  }
  data = std::move(joined);
  return true;
}

// ---------------------------------------------------------------- CTinIsoline

// Isoline and vertex handles: bit 63 set, the isoline's serial in bits 24-62 and
// the vertex index plus one in bits 0-23 (0 for the isoline itself).
namespace {
constexpr std::uint64_t kIsoTag = 1ull << 63;
constexpr std::uint64_t kIsoIndexBits = 24;
// The low 24 bits, which tell an isoline handle (zero) from a vertex handle (not zero).
constexpr std::uint64_t kIsoIndexMask = (1ull << kIsoIndexBits) - 1;

// Maps serials to living isolines; the constructor and destructor keep it current under the lock.
struct IsoRegistry {
  std::mutex lock;
  std::uint64_t nextSerial = 1;
  std::unordered_map<std::uint64_t, CTinIsoline*> bySerial;
};
IsoRegistry& Isolines() {
  // Never freed, so isolines destroyed during process exit still find the registry.
  static auto* registry = new IsoRegistry();
  return *registry;
}
}  // namespace

CTinIsoline::CTinIsoline(std::vector<CTinIsoVertex> vertices, bool isClosed, double elevation, int isBold)
    : CQvObject(kTinObjectKind, 0), closed(isClosed), level(elevation), bold(isBold), m_vertices(std::move(vertices)) {
  IsoRegistry& r = Isolines();
  std::lock_guard<std::mutex> guard(r.lock);
  // Keeps the serial to 39 bits, so that shifted by 24 it fills bits 24 to 62 and cannot touch the
  // tag.
  m_serial = r.nextSerial++ & ((1ull << (63 - kIsoIndexBits)) - 1);
  r.bySerial[m_serial] = this;
}

CTinIsoline::~CTinIsoline() {
  IsoRegistry& r = Isolines();
  std::lock_guard<std::mutex> guard(r.lock);
  r.bySerial.erase(m_serial);
}

void* CTinIsoline::Handle() const {
  // Serial 3 gives 0x8000000003000000. The value is a key and must never be dereferenced.
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(kIsoTag | (m_serial << kIsoIndexBits)));
}

void* CTinIsoline::VertexHandle(std::size_t index) const {
  // The index is stored plus one, so a larger index would spill into the serial bits. Vertex 0 of
  // serial 3 gives 0x8000000003000001.
  if (index >= m_vertices.size() || index + 1 > kIsoIndexMask) return nullptr;
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(kIsoTag | (m_serial << kIsoIndexBits) | (index + 1)));
}

namespace {
// Finds the isoline by serial without touching memory through the handle, so the handle of a
// deleted isoline gives null.
CTinIsoline* IsolineOfBits(std::uint64_t bits) {
  if ((bits & kIsoTag) == 0) return nullptr;
  const std::uint64_t serial = (bits & ~kIsoTag) >> kIsoIndexBits;
  IsoRegistry& r = Isolines();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.bySerial.find(serial);
  return it == r.bySerial.end() ? nullptr : it->second;
}
}  // namespace

CTinIsoline* CTinIsoline::FromHandle(const void* handle) {
  const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
  // A vertex handle is refused here, as a plain isoline handle is in FromVertexHandle.
  if ((bits & kIsoIndexMask) != 0) return nullptr;
  return IsolineOfBits(bits);
}

CTinIsoline* CTinIsoline::FromVertexHandle(const void* handle, std::size_t& index) {
  const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
  if ((bits & kIsoIndexMask) == 0) return nullptr;
  CTinIsoline* iso = IsolineOfBits(bits);
  if (!iso) return nullptr;
  // Written before the range check, so the index means something only when the result is not null.
  index = static_cast<std::size_t>((bits & kIsoIndexMask) - 1);
  return index < iso->m_vertices.size() ? iso : nullptr;
}

// ---------------------------------------------------------------- CTinModel

CTinModel::CTinModel() {
  // The same value GetPointTypeColor returns for an index out of range.
  std::fill(std::begin(pointTypeColors), std::end(pointTypeColors), 255u);
  static const char16_t* const kXmlDefaults[7] = {u"PrjName", u"AppName", u"Descr", u"Manuf", u"Ver", u"URL", u"Time"};
  for (int i = 0; i < 7; ++i) m_xml[i] = kXmlDefaults[i];
  BuildPalette();
  m_boundary.reserve(kMaxBoundary + 3);
}

CTinModel::~CTinModel() {
  // The step state refers to points and triangles refer to their corners, so both go before the
  // points.
  m_stepFront.reset();
  m_isolines.DeleteAll();
  m_bands.DeleteAll();
  m_triangles.DeleteAll();
  m_points.DeleteAll();
}

CTinModel& TheTinModel() {
  // Made once and kept for the life of the process: hosts may call the interface
  // from their own static destructors.
  static auto* model = new CTinModel();
  return *model;
}

// The fill palette runs blue - green - red. Red stays 0 up to entry 81 and rises to
// 255; green is a hump peaking at entry 122; blue is red mirrored. Between the
// control entries the curves are interpolated linearly.
namespace {
struct PaletteKey {
  int entry;
  int value;
};
// Interpolates between neighbouring control entries and rounds. For red between entries 81 (0) and
// 96 (5), entry 90 is 9/15 of the way and gets 3. A control entry shared by two spans is written
// twice with the same value.
void FillCurve(std::uint8_t* out, const PaletteKey* keys, int n) {
  for (int k = 0; k + 1 < n; ++k)
    for (int e = keys[k].entry; e <= keys[k + 1].entry; ++e) {
      const double t = static_cast<double>(e - keys[k].entry) / (keys[k + 1].entry - keys[k].entry);
      out[e] = static_cast<std::uint8_t>(std::lround(keys[k].value + (keys[k + 1].value - keys[k].value) * t));
    }
}
}  // namespace

void CTinModel::BuildPalette() {
  static const PaletteKey kRed[] = {{0, 0},     {81, 0},    {96, 5}, {127, 41}, {128, 43},
                                    {160, 129}, {174, 174}, {192, 213}, {224, 250}, {255, 255}};
  static const PaletteKey kGreen[] = {{0, 0},     {32, 76},   {64, 151}, {96, 220}, {122, 254},
                                      {128, 254}, {160, 218}, {192, 149}, {224, 74}, {255, 0}};
  FillCurve(palette[0], kRed, static_cast<int>(std::size(kRed)));
  FillCurve(palette[1], kGreen, static_cast<int>(std::size(kGreen)));
  for (int i = 0; i < 256; ++i) palette[2][i] = palette[0][255 - i];
  // The mirror is within one of the blue ramp's own telling entries; those hold exactly.
  static const PaletteKey kBlue[] = {{0, 255}, {32, 250}, {64, 211}, {96, 126}, {128, 41},
                                     {160, 5},  {192, 0},   {224, 0},  {255, 0}};
  // Must follow the mirroring, which would overwrite these entries: at entry 32 the mirror gives
  // 249 and this sets 250.
  for (const PaletteKey& k : kBlue) palette[2][k.entry] = static_cast<std::uint8_t>(k.value);
}

CTinPoint* CTinModel::AddPoint(std::u16string_view name, double x, double y, double z, std::uint8_t type,
                               std::u16string_view note) {
  auto p = std::make_unique<CTinPoint>();
  p->SetName(name);
  p->SetNote(note);
  p->x = x;
  p->y = y;
  p->z = z;
  p->type = type;
  p->number = nextPointNumber++;
  // Must come before the append, because GrowExtents recognises the first point by the list still
  // being empty.
  GrowExtents(*p);
  return m_points.Append(std::move(p));
}

// The extents follow every added point, so that isolines, bands and the location
// index see the whole surface without an explicit update.
void CTinModel::GrowExtents(const CTinPoint& p) {
  // The first point sets the box outright; merging it with the zeros would stretch the extents to
  // the origin.
  if (m_points.IsEmpty()) {
    extents[0] = extents[2] = p.x;
    extents[1] = extents[3] = p.y;
    extents[4] = extents[5] = p.z;
    return;
  }
  extents[0] = std::min(extents[0], p.x);
  extents[2] = std::max(extents[2], p.x);
  extents[1] = std::min(extents[1], p.y);
  extents[3] = std::max(extents[3], p.y);
  extents[4] = std::min(extents[4], p.z);
  extents[5] = std::max(extents[5], p.z);
}

CTinPoint* CTinModel::AddPointXYZ(double x, double y, double z) { return AddPoint({}, x, y, z, 0, {}); }

CTinPoint* CTinModel::AddPointCopy(const CTinPoint& source) {
  GrowExtents(source);
  CTinPoint* p = m_points.Append(std::make_unique<CTinPoint>(source));
  // The copy keeps its source's number, so the counter moves past it: copying point 7 while the
  // counter is at 5 makes the next new point 8.
  if (p->number >= nextPointNumber) nextPointNumber = p->number + 1;
  return p;
}

// With check on, repeated corners are refused as well; a null corner is refused either way.
CTinTrian* CTinModel::AddTriangle(CTinPoint* a, CTinPoint* b, CTinPoint* c, bool check) {
  if (check && (!a || !b || !c || a == b || b == c || a == c)) return nullptr;
  if (!a || !b || !c) return nullptr;  // a triangle never refers to no point
  auto t = std::make_unique<CTinTrian>(a, b, c);
  t->number = nextTriangleNumber++;
  // Called before the triangle joins the list, so the values it derives from its corners are ready
  // for the first walk.
  t->Update();
  return m_triangles.Append(std::move(t));
}

// One walk over the points looks for all three numbers. When numbers repeat, the first point in
// the list is used; a number not found stays null, and AddTriangle then returns null.
CTinTrian* CTinModel::AddTriangleByNumbers(std::int64_t a, std::int64_t b, std::int64_t c, bool check) {
  CTinPoint* found[3] = {nullptr, nullptr, nullptr};
  const std::int64_t wanted[3] = {a, b, c};
  for (CTinPoint* p = FirstPoint(); p; p = p->NextPoint())
    for (int i = 0; i < 3; ++i)
      if (!found[i] && p->number == wanted[i]) found[i] = p;
  return AddTriangle(found[0], found[1], found[2], check);
}

// Second half of every bulk delete: callers set kKeyDelete on the triangles, and this removes them
// in one pass.
void CTinModel::DeleteMarkedTriangles(bool& any) {
  any = m_triangles.DeleteByKey(kKeyDelete) > 0;
  if (any) DropLocationIndex();
}

// Marks first and deletes afterwards, so the walk never steps on from a triangle that is already
// gone.
int CTinModel::DeleteTrianglesOfPoint(CTinPoint* p) {
  int count = 0;
  for (CTinTrian* t = FirstTrian(); t; t = t->NextTrian())
    if (t->HasVertex(p)) {
      t->key = kKeyDelete;
      ++count;
    }
  bool any = false;
  if (count) DeleteMarkedTriangles(any);
  return count;
}

bool CTinModel::DeletePoint(CTinPoint* p) {
  // Checked before anything else, so a pointer that is not in this model changes nothing.
  if (!m_points.Contains(p)) return false;
  if (IsBoundaryVertex(p)) ClearBoundary();
  // Has to precede the deletion of the point, or these triangles would keep a pointer to freed
  // memory.
  DeleteTrianglesOfPoint(p);
  if (m_stepFront) {  // the step state refers to points; a deleted one ends it
    m_stepFront.reset();
    m_stepRunning = false;
  }
  return m_points.Delete(p);
}

bool CTinModel::DeleteTriangle(CTinTrian* t) {
  // A triangle not in the list leaves the index in place.
  if (!m_triangles.Delete(t)) return false;
  DropLocationIndex();
  return true;
}

int CTinModel::DeleteSelectedTriangles() {
  int count = 0;
  for (CTinTrian* t = FirstTrian(); t; t = t->NextTrian())
    if (t->IsSelected()) {
      t->key = kKeyDelete;
      ++count;
    }
  bool any = false;
  if (count) DeleteMarkedTriangles(any);
  return count;
}

void CTinModel::ClearTriangleSelection() {
  for (CTinTrian* t = FirstTrian(); t; t = t->NextTrian()) t->SetSelected(false);
}

// Isolines go along with the triangles, while the points stay and triangle numbers start again at
// 0.
void CTinModel::DeleteAllTriangles() {
  m_triangles.DeleteAll();
  m_isolines.DeleteAll();
  nextTriangleNumber = 0;
  DropLocationIndex();
}

void CTinModel::Clear() {
  m_stepFront.reset();
  m_stepRunning = false;
  m_triangles.DeleteAll();
  m_points.DeleteAll();
  m_bands.DeleteAll();
  std::fill(std::begin(extents), std::end(extents), 0.0);
  nextPointNumber = 0;
  nextTriangleNumber = 0;
  ClearBoundary();
  DropLocationIndex();
  m_inter.clear();
}

// Measures the box anew from all points. GrowExtents can only widen it, so this is what shrinks it
// after points have moved inward.
void CTinModel::UpdateExtents() {
  CTinPoint* p = FirstPoint();
  if (!p) {
    extents[0] = extents[1] = extents[2] = extents[3] = 0;
    return;
  }
  extents[0] = extents[2] = p->x;
  extents[1] = extents[3] = p->y;
  extents[4] = extents[5] = p->z;
  for (; p; p = p->NextPoint()) {
    extents[0] = std::min(extents[0], p->x);
    extents[2] = std::max(extents[2], p->x);
    extents[1] = std::min(extents[1], p->y);
    extents[3] = std::max(extents[3], p->y);
    extents[4] = std::min(extents[4], p->z);
    extents[5] = std::max(extents[5], p->z);
  }
}

void CTinModel::Update() {
  for (CTinTrian* t = FirstTrian(); t; t = t->NextTrian()) t->Update();
  UpdateExtents();
  // Bands are computed from the surface, so the old ones no longer match the updated triangles.
  m_bands.DeleteAll();
}

// For use after one point has changed: only the triangles touching it are recomputed, and their
// number is returned.
int CTinModel::UpdateTrianglesOfPoint(CTinPoint* p) {
  int count = 0;
  for (CTinTrian* t = FirstTrian(); t; t = t->NextTrian())
    if (t->HasVertex(p)) {
      t->Update();
      ++count;
    }
  if (count) UpdateExtents();
  return count;
}

void CTinModel::RenumberPoints() {
  std::int64_t n = 0;
  for (CTinPoint* p = FirstPoint(); p; p = p->NextPoint()) p->number = n++;
  // The counter continues after the last number, so a new point cannot repeat one just given out.
  nextPointNumber = n;
}

void CTinModel::RenumberTriangles() {
  std::int64_t n = 0;
  for (CTinTrian* t = FirstTrian(); t; t = t->NextTrian()) t->number = n++;
  nextTriangleNumber = n;
}

void CTinModel::DropLocationIndex() {
  // An empty cell table is what sends TriangleAt back to walking the list; shrinking also asks for
  // the memory back.
  m_cells.clear();
  m_cells.shrink_to_fit();
  m_cellSize = 0;
  m_columns = m_rows = 0;
}

// Colours beyond a lowered count stay stored and show again if the count is raised.
bool CTinModel::SetPointTypeCount(int n) {
  if (n < 1 || n > kMaxPointTypes) return false;
  m_pointTypeCount = n;
  return true;
}

std::uint32_t CTinModel::GetPointTypeColor(int index) const {
  if (index < 0 || index >= m_pointTypeCount) return 255;
  return pointTypeColors[index];
}

bool CTinModel::SetPointTypeColor(int index, std::uint32_t color) {
  if (index < 0 || index >= m_pointTypeCount) return false;
  pointTypeColors[index] = color;
  return true;
}

bool CTinModel::SetPointType(CTinPoint* p, int type) {
  if (!p || type < 0 || type >= m_pointTypeCount) return false;
  p->type = static_cast<std::uint8_t>(type);
  return true;
}

bool CTinModel::SetIsolineStep(double s) {
  // The negated comparison rejects NaN as well as zero and negative steps.
  if (!(s > 0) || !std::isfinite(s)) return false;
  isolineStep = s;
  return true;
}

bool CTinModel::SetBoldStep(int n) {
  if (n < 2 || n > 10) return false;
  boldStep = n;
  return true;
}

bool CTinModel::SetBandStep(double b) {
  // Unlike the isoline step, zero is accepted here. The bands are rebuilt at once, so the new step
  // takes effect without a further call.
  if (!(b >= 0) || !std::isfinite(b)) return false;
  bandStep = b;
  BuildFillBands();
  return true;
}

void CTinModel::GetPaletteEntry(int index, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const {
  index = std::clamp(index, 0, 255);
  r = palette[0][index];
  g = palette[1][index];
  b = palette[2][index];
}

void CTinModel::SetPaletteEntry(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  if (index < 0 || index > 255) return;
  palette[0][255 - index] = r;
  palette[1][255 - index] = g;
  palette[2][255 - index] = b;
}

// Cuts a long text at 255 UTF-16 units, where a point's name would be cleared.
void CTinModel::SetImagesFolder(std::u16string_view text) { imagesFolder.assign(text.substr(0, 255)); }

void CTinModel::SetFileName(std::u16string_view path) { fileName.assign(path.substr(0, 255)); }

namespace {
// Longest text per entry, in the same order as the defaults in the constructor: 31 units for "Ver"
// and "Time", 127 for "URL".
constexpr std::size_t kXmlLimits[7] = {255, 255, 255, 255, 31, 127, 31};
}

void CTinModel::SetLandXmlText(LandXmlText which, std::u16string_view text) {
  const auto i = static_cast<std::size_t>(which);
  if (i >= 7) return;
  m_xml[i].assign(text.substr(0, kXmlLimits[i]));
}

const std::u16string& CTinModel::GetLandXmlText(LandXmlText which) const {
  const auto i = static_cast<std::size_t>(which);
  // An index out of range answers with entry 0, so the reference is valid for any argument.
  return m_xml[i < 7 ? i : 0];
}

// Prints with a fixed number of decimals, then drops trailing zeros but keeps one after the point:
// with two decimals 12.5 gives "12.5" and 3 gives "3.0". A decimal comma from the C locale becomes
// a point.
std::string FormatTinNumber(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text(buffer);
  for (char& c : text)
    if (c == ',') c = '.';
  // Without this test a whole number printed with no decimals would lose its own zeros, turning
  // "100" into "1".
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.push_back('0');
  }
  return text;
}

}  // namespace gx::tin
