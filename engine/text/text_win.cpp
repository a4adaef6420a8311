/*
 * Implements a text entity drawn with an outline font of the system, kept as one line of text and
 * a box around it instead of glyph strokes. The box is the entity's geometry: UpdateExtents
 * measures the text through a cache of open faces and stores four corners, and Tessellate, HitTest
 * and GetOutline work on those corners. Setters and transforms change the fields and raise
 * kEntChanged; Tessellate and GetWinText recompute the box when they find that flag, while HitTest
 * uses the corners as they are. A screen label has no box and shrinks to its insertion point.
 */
#include "engine/text/text_win.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/entity_common.h"
#include "engine/text/text.h"
#include "engine/text/text_codes.h"
#include "engine/text/text_line_edit.h"
#include "engine/text/truetype_face.h"
#include "shared/geometry/ge_line.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/util/qv_str.h"
#include "shared/util/qv_stream.h"

namespace {

// Ids below 5100 belong to the base entity, and GetProp and SetProp pass them on. kWinDisplay and
// kWinCount can be read but not set; these two and the pixel offsets have no row in kWinRows.
enum TextWinProp : int {
  kWinStyle = 5431,
  kWinRaw = 5432,
  kWinDisplay = 5433,
  kWinCount = 5434,
  kWinAlign = 5435,
  kWinPosX = 5436,
  kWinPosY = 5437,
  kWinHeight = 5438,
  kWinPixelX = 5440,
  kWinPixelY = 5441,
  kWinWidth = 5442,
  kWinRotation = 5443,
};

constexpr double kWinMirrorReach = 100.0;

const GxPropRowDef kWinRows[] = {
    {0, kPropTypeNone, u"PROP_TEXTWIN", 0, 0},
    {kWinRaw, kPropTypeStr, u"PROP_TEXT_TEXT", 5, 0},
    {kWinStyle, kPropTypeInt64, u"PROP_TEXTSTYLE", kEditChoice, 0},
    {kWinPosX, kPropTypeDouble, u"PROP_POSX", kEditValue, 0},
    {kWinPosY, kPropTypeDouble, u"PROP_POSY", kEditValue, 0},
    {kWinAlign, kPropTypeInt, u"PROP_TEXT_ALIGN", kEditChoice, 0},
    {kWinHeight, kPropTypeDouble, u"PROP_HEIGHT", kEditValue, 0},
    {kWinRotation, kPropTypeDouble, u"PROP_ROTATION", kEditValue, 0},
    {kWinWidth, kPropTypeDouble, u"PROP_TEXT_W", kEditValue, 0},
};
constexpr int kWinRowCount = static_cast<int>(std::size(kWinRows));

// Control characters are dropped before counting, so they don't use up the limit: A, tab, B is
// kept as AB. Text past kMaxText is cut off without an error.
std::u16string WinKeptText(std::u16string_view text) {
  std::u16string out;
  out.reserve(std::min(text.size(), GxDbTextWin::kMaxText));
  for (char16_t c : text) {
    if (c < 32) continue;
    if (out.size() >= GxDbTextWin::kMaxText) break;
    out.push_back(c);
  }
  return out;
}

// Faces stay open for the life of the library: measuring runs at every extents
// update. Kept alive to the very end like the style fonts.
std::map<std::pair<std::u16string, bool>, std::unique_ptr<GxTrueTypeFace>>& WinFaces() {
  static auto* faces = new std::map<std::pair<std::u16string, bool>, std::unique_ptr<GxTrueTypeFace>>;
  return *faces;
}

}  // namespace

// With no style the face is Arial. For a stroke-font style the last dot and what follows it are
// cut, so simplex.shx asks for simplex; a TrueType name keeps its dots.
std::u16string TextWinFace(const GxDbTextStyle* style) {
  if (!style) return u"Arial";
  std::u16string face = style->FontFile();
  // A stroke-font style names a file; the system matches its title to some face.
  const std::size_t dot = face.rfind(u'.');
  if (dot != std::u16string::npos && !style->trueType) face.resize(dot);
  return face;
}

namespace {
// A face that fails to open leaves a null slot, so the next call tries again. The pointer belongs
// to the cache and is valid until ForgetTextWinFaces clears it, so callers must not keep it.
const GxTrueTypeFace* WinFace(std::u16string_view face, bool bold) {
  auto& slot = WinFaces()[{std::u16string(face), bold}];
  if (!slot) slot = GxTrueTypeFace::Open(face, u"", bold, false);
  return slot.get();
}
}  // namespace

// Adds the advance of each UTF-16 unit, without kerning, in ems of the face. A result of -1 means
// that no face could be opened, while an empty text gives 0; Measure relies on this difference.
double MeasureTextWinEm(std::u16string_view face, bool bold, std::u16string_view text) {
  const GxTrueTypeFace* f = WinFace(face, bold);
  if (!f) return -1.0;
  double em = 0.0;
  for (char16_t c : text) em += f->AdvanceEm(c);
  return em;
}

bool MeasureTextWinFont(const GxDbTextStyle& style, double& capitalHeight, double& averageWidth) {
  const GxTrueTypeFace* f = WinFace(TextWinFace(&style), (style.flags & GxDbTextStyle::kBold) != 0);
  if (!f) return false;
  capitalHeight = f->NominalHeightEm();
  averageWidth = f->AverageWidthEm();
  return true;
}

void ForgetTextWinFaces() { WinFaces().clear(); }

GxDbTextWin::GxDbTextWin(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypeTextWin) {}

double GxDbTextWin::GetHeight(bool own) const {
  return gx::text::OwnOrStyle(height, style_, style_ ? style_->height : 0.0, own);
}

double GxDbTextWin::GetWidthFactor(bool own) const {
  return gx::text::OwnOrStyle(widthFactor, style_, style_ ? style_->widthFactor : 0.0, own);
}

bool GxDbTextWin::IsBlank() const { return gx::text::IsBlankText(text_); }

std::u16string GxDbTextWin::GetDisplayText() const { return gx::text::DecodeTextCodes(text_); }

void GxDbTextWin::GetOutline(CGePolyline& out) const {
  out.Clear();
  for (const CGePoint& p : corners_) out.AddVertex(p);
  out.SetClosed(true);
}

// ---- Setters ------------------------------------------------------------------------------------

bool GxDbTextWin::SetText(std::u16string_view text) {
  text_ = WinKeptText(text);
  flags |= gx::kEntChanged;
  return true;
}

bool GxDbTextWin::SetHeight(double h) {
  // Written as a negated comparison so that NaN is refused too. Negative heights down to -50 are
  // accepted, and for them the file record also carries the pixel offsets.
  if (!(h >= -50.0)) return false;
  if (h == height) return true;
  ReportDouble(this, kWinHeight, height, h);
  height = h;
  flags |= gx::kEntChanged;
  return true;
}

bool GxDbTextWin::SetWidthFactor(double w) {
  // 0 leaves the width to the style; other values must lie from 0.05 to 20. NaN fails each
  // comparison and is refused.
  if (!(w == 0.0 || (w >= 0.05 && w <= 20.0))) return false;
  widthFactor = w;
  flags |= gx::kEntChanged;
  return true;
}

bool GxDbTextWin::SetRotation(double a) {
  rotation = NormalizeAngle(a);
  flags |= gx::kEntChanged;
  return true;
}

bool GxDbTextWin::SetAlign(int code) {
  if (code < 0 || code > 8) return false;
  align = static_cast<std::int8_t>(code);
  flags |= gx::kEntChanged;
  return true;
}

bool GxDbTextWin::SetStyle(GxDbTextStyle* style) {
  style_ = style;
  flags |= gx::kEntChanged;
  return true;
}

bool GxDbTextWin::SetStyleByName(std::u16string_view name) {
  GxDbTextStyle* s = gx::text::TextStyleByName(*this, name);
  return s && SetStyle(s);
}

bool GxDbTextWin::SetStyleById(std::uint64_t serial) {
  GxDbTextStyle* s = gx::text::TextStyleBySerial(*this, serial);
  return s && SetStyle(s);
}

bool GxDbTextWin::SetPosition(const CGePoint& p) {
  insertion = p;
  flags |= gx::kEntChanged;
  return true;
}

bool GxDbTextWin::SetPixelOffset(int x, int y) {
  // Both offsets are checked before either is stored, so a refused pair leaves the old one whole.
  // SetProp changes a single offset by passing the other one unchanged.
  if (x < -50 || x > 50 || y < -50 || y > 50) return false;
  pixelX = x;
  pixelY = y;
  flags |= gx::kEntChanged;
  return true;
}

// ---- File record ----------------------------------------------------------------------------------

bool GxDbTextWin::SaveData(CQvStream& s) const {
  if (!SaveBase(s)) return false;
  s.WriteHandle(style_ ? style_->Id() : 0);
  s.WriteDouble(insertion.x);
  s.WriteDouble(insertion.y);
  s.WriteDouble(height);
  s.WriteDouble(widthFactor);
  s.WriteDouble(rotation);
  s.WriteInt8(align);
  // The offsets are in the record for negative heights alone, and LoadData uses the sign of the
  // height it has just read to know whether they follow. Changing the condition or the order on
  // one side would shift the rest of the record.
  if (height < 0.0) {
    s.WriteInt16(static_cast<std::int16_t>(pixelX));
    s.WriteInt16(static_cast<std::int16_t>(pixelY));
  }
  s.WriteString(text_);
  return !s.HasError();
}

bool GxDbTextWin::LoadData(CQvStream& s) {
  pixelX = pixelY = 0;
  height = rotation = widthFactor = 0.0;
  align = 0;
  if (!LoadBase(s)) return false;
  const int v = s.Version();
  std::int64_t styleId = 0;
  s.ReadHandle(styleId);
  if (s.HasError()) return false;
  style_ = TextStyleById(Drawing(), styleId);
  if (!style_) {
    s.SetError();
    return false;
  }
  s.ReadDouble(insertion.x);
  s.ReadDouble(insertion.y);
  // Records before version 54 carry a z here, which has to be read to reach the height.
  if (v < 54) s.ReadDouble(z);
  s.ReadDouble(height);
  s.ReadDouble(widthFactor);
  s.ReadDouble(rotation);
  s.ReadInt8(align);
  if (height < 0.0 && v > 139) {
    std::int16_t px = 0, py = 0;
    s.ReadInt16(px);
    s.ReadInt16(py);
    pixelX = px;
    pixelY = py;
  }
  std::uint16_t count = 0;
  s.ReadUInt16(count);
  std::u16string text;
  // The count is checked before the buffer is sized. On an error the text becomes empty, and it
  // still goes through SetText, which filters control characters and marks the entity changed.
  if (!s.HasError() && count > kMaxText) {
    s.SetError();
  } else if (!s.HasError() && count > 0) {
    text.resize(count);
    if (!s.Read(text.data(), count * sizeof(char16_t))) {
      s.SetError();
      text.clear();
    }
  }
  SetText(text);
  return !s.HasError();
}

GxDbEntity* GxDbTextWin::CloneTo(GxDbBlock* target) const {
  auto* c = new GxDbTextWin(target);
  c->style_ = style_;
  c->insertion = insertion;
  c->height = height;
  c->rotation = rotation;
  c->widthFactor = widthFactor;
  c->align = align;
  c->SetText(text_);
  return c;
}

bool GxDbTextWin::BindRefs(GxDrawing* source) { return gx::text::RebindTextStyle(style_, source, Drawing()); }

// ---- Box, extents and picks ---------------------------------------------------------------------------

void GxDbTextWin::LayOutBox(double h, double l) {
  // Column 0, 1 or 2 puts the insertion at the left, centre or right of the box, and row 0, 1 or 2
  // at its bottom, middle or top. With align 5, h 10 and l 30 the column is 2 and the row 1, so
  // the box runs from x -30 to 0 and from y -5 to 5 before rotation.
  const int col = align % 3;
  const int row = align / 3;
  const double left = col == 0 ? 0.0 : col == 1 ? -l / 2 : -l;
  const double bottom = row == 0 ? 0.0 : row == 1 ? -h / 2 : -h;
  // Corners go anticlockwise from the bottom left of the unrotated text. boxOrigin_ takes the
  // first one, and HitTest joins neighbours into edges, so the order matters.
  const CGePoint local[4] = {{left, bottom}, {left + l, bottom}, {left + l, bottom + h}, {left, bottom + h}};
  const double c = std::cos(rotation), s = std::sin(rotation);
  for (int i = 0; i < 4; ++i)
    corners_[i] = {insertion.x + local[i].x * c - local[i].y * s, insertion.y + local[i].x * s + local[i].y * c};
  boxOrigin_ = corners_[0];
}

void GxDbTextWin::Measure() {
  const double h = GetHeight();
  double l = h;
  const double w = GetWidthFactor();
  const double scale = style_ && style_->ttScale > 0.0 ? style_->ttScale : 1.0;
  const bool bold = style_ && (style_->flags & GxDbTextStyle::kBold);
  const double em = MeasureTextWinEm(TextWinFace(style_), bold, text_);
  // The view draws an em of height / scale; without a face the box keeps a
  // square's width, so the text stays pickable.
  if (em >= 0.0) l = em * w * h / scale;
  width_ = l;
  LayOutBox(h, l);
}

double GxDbTextWin::UpdateExtents() {
  flags &= ~gx::kEntChanged;
  if (IsScreenLabel()) {
    // All four corners collapse onto the insertion, so nothing of an earlier box is left for picks
    // or GetWinText.
    for (CGePoint& p : corners_) p = insertion;
    boxOrigin_ = insertion;
    width_ = 0.0;
    extents = {insertion.x, insertion.y, insertion.x, insertion.y};
    extSize = 0.0;
    return 0.0;
  }
  Measure();
  GxExtents box{corners_[0].x, corners_[0].y, corners_[0].x, corners_[0].y};
  for (int i = 1; i < 4; ++i) box.Grow(corners_[i]);
  return StoreExtents(*this, box);
}

void GxDbTextWin::Tessellate(GxPaintBuf& buf) const {
  if (IsScreenLabel()) return;
  // The corners and extents are derived from the stored fields, so a drawing pass may refresh them
  // through the const pointer.
  if (flags & gx::kEntChanged) const_cast<GxDbTextWin*>(this)->UpdateExtents();
  buf.AddRun(corners_, 4, kRunClosed);
  if (buf.inserts) buf.TransformByInserts(buf.inserts);
  buf.entityRunEnd = buf.runCount;
}

// A rectangle that holds the whole extents is a hit in every mode. With inside set, the
// rectangle's centre is tested against the box, which finds a click in its blank middle; with
// crossing set, an edge that cuts the rectangle is enough. A screen label can be hit by the first
// test alone.
bool GxDbTextWin::HitTest(const GxExtents& rect, bool crossing, bool inside) {
  if (rect.Contains(extents)) return true;
  if (IsScreenLabel()) return false;
  if (inside) {
    CGePolyline outline;
    GetOutline(outline);
    if (outline.ContainsPoint(rect.Centre()) != 0) return true;
  }
  if (crossing) {
    for (int i = 0; i < 4; ++i)
      if (rect.HitSegment(CGeLine(corners_[i], corners_[(i + 1) % 4]))) return true;
  }
  return false;
}

bool GxDbTextWin::GetSnapPoints(GxOsnapQuery& q) {
  // The insertion is the one snap point offered, and only when bit 0x200 is among the requested
  // modes.
  if (!(q.modes & 0x200)) return false;
  SnapPicker picker(q.cursor);
  picker.Offer(0x200, insertion);
  return picker.WriteTo(q);
}

// ---- Geometry record --------------------------------------------------------------------------------

bool GxDbTextWin::GetGeom(void* buffer) const {
  // The byte layout is fixed: twelve doubles, two 4-byte pixel offsets, three doubles, the
  // alignment widened to 8 bytes, then the width. SetGeom walks the same sequence, so both must
  // change together, and the caller has to provide a buffer large enough for it.
  auto* b = static_cast<std::uint8_t*>(buffer);
  std::size_t at = PutGeomDoubles(b, {insertion.x, insertion.y, boxOrigin_.x, boxOrigin_.y, corners_[0].x,
                                      corners_[0].y, corners_[1].x, corners_[1].y, corners_[2].x, corners_[2].y,
                                      corners_[3].x, corners_[3].y});
  std::memcpy(b + at, &pixelX, 4);
  std::memcpy(b + at + 4, &pixelY, 4);
  at += 8;
  at += PutGeomDoubles(b + at, {height, rotation, widthFactor});
  const std::int64_t slot = align;
  std::memcpy(b + at, &slot, 8);
  at += 8;
  PutGeomDoubles(b + at, {width_, corners_[0].x});
  return true;
}

bool GxDbTextWin::SetGeom(const void* buffer) {
  const auto* b = static_cast<const std::uint8_t*>(buffer);
  std::size_t at = TakeGeomDoubles(b, {&insertion.x, &insertion.y, &boxOrigin_.x, &boxOrigin_.y, &corners_[0].x,
                                       &corners_[0].y, &corners_[1].x, &corners_[1].y, &corners_[2].x,
                                       &corners_[2].y, &corners_[3].x, &corners_[3].y});
  std::memcpy(&pixelX, b + at, 4);
  std::memcpy(&pixelY, b + at + 4, 4);
  at += 8;
  at += TakeGeomDoubles(b + at, {&height, &rotation, &widthFactor});
  std::int64_t slot = 0;
  std::memcpy(&slot, b + at, 8);
  align = static_cast<std::int8_t>(slot);
  at += 8;
  TakeGeomDoubles(b + at, {&width_});
  // The corners just read serve until the next update; the flag makes that update rebuild them
  // from the insertion, height, rotation and alignment.
  flags |= gx::kEntChanged;
  return true;
}

// ---- Grips and transforms ------------------------------------------------------------------------------

bool GxDbTextWin::GetGrip(int key, GxGrip& grip) const {
  // Key 0 drags the insertion and key 1 turns the text. Both grips sit at the insertion, and the
  // second also carries the angle.
  if (key != 0 && key != 1) return false;
  SetPointGrip(*this, key, insertion, grip);
  if (key == 1) {
    grip.kind = 1;
    grip.angle = rotation;
  }
  return true;
}

bool GxDbTextWin::PutGrip(int key, const CGePoint& p, double a, int) {
  if (key == 0) {
    insertion = p;
  } else if (key == 1) {
    rotation = NormalizeAngle(a);
  } else {
    return false;
  }
  UpdateExtents();
  return true;
}

namespace {
// Reports what a transform changed of the placement (undo and the host see it).
void ReportWinChanges(GxDbTextWin& t, const CGePoint& oldAt, double oldHeight, double oldRotation) {
  // Must run after the fields hold their new values: the old ones come in as arguments, and the
  // new ones are read from the text.
  ReportDouble(&t, kWinPosX, oldAt.x, t.insertion.x);
  ReportDouble(&t, kWinPosY, oldAt.y, t.insertion.y);
  ReportDouble(&t, kWinHeight, oldHeight, t.height);
  ReportDouble(&t, kWinRotation, oldRotation, t.rotation);
  t.flags |= gx::kEntChanged;
}
}  // namespace

void GxDbTextWin::Move(const CGePoint& v) {
  const CGePoint old = insertion;
  insertion = {insertion.x + v.x, insertion.y + v.y};
  ReportWinChanges(*this, old, height, rotation);
}

// The height follows sy alone, and the width factor stays as it is even when sx and sy differ. A
// stored height of 5 with sy 2 becomes 10; a stored height of 0 or less starts from the style's
// height, or from 1 without a style.
void GxDbTextWin::Scale(const CGePoint& base, double sx, double sy) {
  const CGePoint old = insertion;
  const double oldHeight = height;
  insertion = {base.x + (insertion.x - base.x) * sx, base.y + (insertion.y - base.y) * sy};
  // A screen label becomes a text of the style's height in drawing units.
  height = height > 0.0 ? height * sy : sy * (style_ ? style_->height : 1.0);
  ReportWinChanges(*this, old, oldHeight, rotation);
}

void GxDbTextWin::Rotate(const CGePoint& centre, double a) {
  const CGePoint old = insertion;
  const double oldRotation = rotation;
  RotatePoint(insertion, centre, a);
  rotation = NormalizeAngle(rotation + a);
  ReportWinChanges(*this, old, height, oldRotation);
}

void GxDbTextWin::Mirror(const CGePoint& p1, const CGePoint& p2) {
  const CGePoint old = insertion;
  const double oldRotation = rotation;
  // A second point further along the text is taken before the insertion is mirrored, and the
  // direction between the two mirrored points is the new angle. A text at 30 degrees mirrored
  // about a horizontal line ends at -30 degrees, which is then normalised.
  CGePoint ahead{insertion.x + kWinMirrorReach * std::cos(rotation), insertion.y + kWinMirrorReach * std::sin(rotation)};
  MirrorPointAboutLine(insertion, p1, p2);
  MirrorPointAboutLine(ahead, p1, p2);
  // The outline font cannot draw mirrored: the text keeps reading forwards.
  rotation = NormalizeAngle(insertion.AngleTo(ahead));
  ReportWinChanges(*this, old, height, oldRotation);
}

// ---- View ----------------------------------------------------------------------------------------------

GxWinTextInfo GxDbTextWin::GetWinText() const {
  if (flags & gx::kEntChanged) const_cast<GxDbTextWin*>(this)->UpdateExtents();
  GxWinTextInfo t;
  t.insertion = insertion;
  for (int i = 0; i < 4; ++i) t.corners[i] = corners_[i];
  // A screen label hands on its stored height, while other texts hand on the height after the
  // style has been applied. The width factor goes out as stored, with the style's own beside it as
  // defaultWidthFactor.
  t.height = IsScreenLabel() ? height : GetHeight();
  t.widthFactor = widthFactor;
  t.rotation = rotation;
  t.align = align;
  t.text = text_;
  t.faceName = TextWinFace(style_);
  if (style_) {
    t.heightRatio = style_->ttScale;
    t.widthRatio = style_->ttWidthRatio;
    t.defaultWidthFactor = style_->widthFactor;
  }
  return t;
}

// ---- Properties ------------------------------------------------------------------------------------------

bool GxDbTextWin::GetPropRow(int row, GxPropRow& out) const { return FillPropRow(kWinRows, kWinRowCount, row, out); }

bool GxDbTextWin::GetRowInfo(int row, GxPropRowInfo& out) const {
  if (!FillPropRowInfo(kWinRows, kWinRowCount, row, out)) return false;
  if (out.id == kWinStyle) out.values = TextStyleSerials(Drawing(), true);
  if (out.id == kWinAlign) out.values = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  return true;
}

int GxDbTextWin::GetProp(int id, GxPropValue& v) const {
  // The values returned below are the stored ones, so a height or width factor of 0 comes back as
  // 0 when the style decides. The result is 1 for an id known here and 0 otherwise.
  if (id < 5100) return GetBaseProp(id, v);
  switch (id) {
    case kWinStyle:
      v.type = kPropTypeInt64;
      v.i64 = style_ ? style_->Id() : 0;
      v.s = style_ ? style_->Name() : std::u16string();
      return 1;
    case kWinRaw: v = GxPropValue::Str(text_); return 1;
    case kWinDisplay: v = GxPropValue::Str(GetDisplayText()); return 1;
    case kWinCount: v = GxPropValue::Int(static_cast<std::int32_t>(text_.size())); return 1;
    case kWinAlign: v = GxPropValue::Int(align); return 1;
    case kWinPosX: v = GxPropValue::Double(insertion.x); return 1;
    case kWinPosY: v = GxPropValue::Double(insertion.y); return 1;
    case kWinHeight: v = GxPropValue::Double(height); return 1;
    case kWinPixelX: v = GxPropValue::Int(pixelX); return 1;
    case kWinPixelY: v = GxPropValue::Int(pixelY); return 1;
    case kWinWidth: v = GxPropValue::Double(widthFactor); return 1;
    case kWinRotation: v = GxPropValue::Double(rotation); return 1;
    default: return 0;
  }
}

int GxDbTextWin::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  // Numbers may arrive as an int or a double, so both forms are prepared; a double is truncated
  // for the integer properties, 2.9 giving 2.
  const double d = v.type == kPropTypeInt ? v.i : v.d;
  const int i = v.type == kPropTypeDouble ? static_cast<int>(v.d) : v.i;
  switch (id) {
    case kWinStyle: {
      // A style is taken by name from a string or by id from a 64-bit integer, the same id that
      // GetProp returns. One that isn't found leaves the style as it was.
      if (v.type == kPropTypeStr) return SetStyleByName(v.s) ? 1 : 0;
      if (v.type != kPropTypeInt64 || !Drawing()) return 0;
      GxDbTableRecord* r = Drawing()->TextStyles().FindById(v.i64);
      return r && SetStyle(static_cast<GxDbTextStyle*>(r)) ? 1 : 0;
    }
    case kWinRaw: return SetText(v.s) ? 1 : 0;
    case kWinAlign: return SetAlign(i) ? 1 : 0;
    case kWinPosX: return SetPosX(d) ? 1 : 0;
    case kWinPosY: return SetPosY(d) ? 1 : 0;
    case kWinHeight: return SetHeight(d) ? 1 : 0;
    case kWinPixelX: return SetPixelOffset(i, pixelY) ? 1 : 0;
    case kWinPixelY: return SetPixelOffset(pixelX, i) ? 1 : 0;
    case kWinWidth: return SetWidthFactor(d) ? 1 : 0;
    case kWinRotation: return SetRotation(d) ? 1 : 0;
    default: return 0;
  }
}

bool GxDbTextWin::PropToText(int id, std::u16string& out) const {
  const GxDrawing* d = Drawing();
  switch (id) {
    case kWinStyle:
      // The style goes out as its serial, not as the id that GetProp gives, because PropFromText
      // looks it up by serial.
      out = CQvStr::Format("%llu", static_cast<unsigned long long>(style_ ? style_->serial : 0));
      return true;
    case kWinRaw: out = text_.substr(0, 7999); return true;
    case kWinAlign: out = CQvStr::Format("%d", align); return true;
    case kWinPosX: out = FormatLengthOf(*this, insertion.x); return true;
    case kWinPosY: out = FormatLengthOf(*this, insertion.y); return true;
    case kWinHeight: out = height != 0.0 ? FormatLengthOf(*this, height) : GetLangStr(u"PROP_BYSTYLE"); return true;
    case kWinWidth:
      out = widthFactor > 0.0 ? (d ? d->FormatScale(widthFactor) : FormatLengthOf(*this, widthFactor))
                              : GetLangStr(u"PROP_BYSTYLE");
      return true;
    case kWinRotation: out = FormatAngleOf(*this, rotation, true); return true;
    default: return false;
  }
}

bool GxDbTextWin::PropFromText(int id, std::u16string_view text) {
  // True means that the id is handled here. A value the setter refuses, such as an alignment of 9,
  // leaves the field as it was.
  switch (id) {
    case kWinStyle: SetStyleById(static_cast<std::uint64_t>(LeadingInteger(text))); return true;
    case kWinRaw: SetText(text); return true;
    case kWinAlign: SetAlign(static_cast<int>(LeadingInteger(text))); return true;
    case kWinPosX: SetPosX(LeadingDouble(text)); return true;
    case kWinPosY: SetPosY(LeadingDouble(text)); return true;
    case kWinHeight: SetHeight(LeadingDouble(text)); return true;
    case kWinWidth: SetWidthFactor(LeadingDouble(text)); return true;
    case kWinRotation: SetRotation(ParseAngleOf(*this, text)); return true;
    default: return false;
  }
}

// ---- Creation -----------------------------------------------------------------------------------------------

GxDbTextWin* BlockNewTextWin(GxDbBlock* block) {
  if (!block) return nullptr;
  auto* t = static_cast<GxDbTextWin*>(block->AppendEntity(std::make_unique<GxDbTextWin>(block)));
  if (!t) return nullptr;
  // Undo and events stay off until the function returns, so the defaults set below are not
  // recorded as edits, although SetHeight reports its change.
  UndoSuspend quiet(block->Drawing());
  EventsOff off;
  if (GxDbTextStyle* s = CurrentTextStyle(block->Drawing())) {
    // The style's values are copied into the text, so a later change of the style's height doesn't
    // reach it unless the copied height is 0. An alignment outside 0 to 8 is skipped and the text
    // keeps its initial one.
    t->SetStyle(s);
    t->SetHeight(s->height);
    t->SetWidthFactor(s->widthFactor);
    t->SetRotation(s->rotation);
    if (s->alignment >= 0 && s->alignment <= 8) t->SetAlign(s->alignment);
  }
  return t;
}
